#include "batchplan.h"

#include "commandline.h"
#include "reportrunner.h"
#include "standardoutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextCodec>

#include <algorithm>

namespace {

QString native(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName);
}

} // namespace

bool BatchPlan::parseList(const QByteArray &data, const QString &listName, const QString &folder,
                          QStringList *recordings, QString *errorString)
{
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    const QDir base(folder);
    int lineNumber = 0;
    qsizetype start = 0;
    // A UTF-8 byte order mark is no part of the first path.
    if (data.startsWith("\xEF\xBB\xBF"))
        start = 3;
    while (start < data.size()) {
        ++lineNumber;
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        const QByteArray line = data.mid(start, end - start);
        start = end + 1;
        const auto refuse = [&](const QString &why) {
            *errorString = QStringLiteral("%1:%2: %3").arg(listName).arg(lineNumber).arg(why);
            return false;
        };
        if (line.size() > MaxLineBytes)
            return refuse(tr("the line is longer than %1 bytes; is this a list of recordings?")
                              .arg(MaxLineBytes));
        if (line.contains('\0'))
            return refuse(tr("the line holds a NUL byte; is this a list of recordings?"));
        QTextCodec::ConverterState state;
        const QString text = utf8->toUnicode(line.constData(), line.size(), &state).trimmed();
        if (state.invalidChars > 0 || state.remainingChars > 0)
            return refuse(tr("the line is not UTF-8 text"));
        if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;
        recordings->append(QDir::cleanPath(base.filePath(QDir::fromNativeSeparators(text))));
    }
    return true;
}

bool BatchPlan::readList(const QString &fileName, QStringList *recordings, QString *errorString)
{
    QFile file;
    QString name = native(fileName);
    QString folder = QStringLiteral(".");
    bool opened = false;
    if (fileName == QLatin1String("-")) {
        name = tr("standard input");
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        const QFileInfo info(fileName);
        if (info.isDir()) {
            *errorString = tr("%1: it is a folder, not a list of recordings").arg(name);
            return false;
        }
        // Relative to the list's folder as spelt, so paths stay as short as the user wrote them.
        folder = info.path();
        file.setFileName(fileName);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        *errorString = QStringLiteral("%1: %2").arg(name, file.errorString());
        return false;
    }
    // Read in pieces: a pipe tells no size, and a list past the bound is refused unread.
    QByteArray data;
    while (data.size() <= MaxListBytes) {
        const QByteArray piece = file.read(1024 * 1024);
        if (piece.isEmpty())
            break;
        data += piece;
    }
    if (file.error() != QFileDevice::NoError) {
        *errorString = QStringLiteral("%1: %2").arg(name, file.errorString());
        return false;
    }
    if (data.size() > MaxListBytes) {
        *errorString =
            tr("%1: the list is larger than %2 MB").arg(name).arg(MaxListBytes / (1024 * 1024));
        return false;
    }
    return parseList(data, name, folder, recordings, errorString);
}

QStringList BatchPlan::share(const QStringList &sorted, int index, int count)
{
    const qint64 total = sorted.size();
    const qint64 begin = total * index / count;
    const qint64 end = total * (index + 1) / count;
    return sorted.mid(int(begin), int(end - begin));
}

bool BatchPlan::build(const CommandLine &commandLine, QString *errorString)
{
    m_items.clear();
    m_usageError = false;
    m_all = commandLine.recordings;
    const BatchOptions &batch = commandLine.batch;
    if (!batch.manifest.isEmpty()) {
        QStringList listed;
        if (!readList(batch.manifest, &listed, errorString))
            return false;
        if (listed.isEmpty()) {
            *errorString = tr("%1: lists no recording")
                               .arg(batch.manifest == QLatin1String("-") ? tr("standard input")
                                                                         : native(batch.manifest));
            return false;
        }
        m_all += listed;
    }
    if (!commandLine.output.isEmpty() && m_all.size() != 1) {
        m_usageError = true;
        *errorString =
            tr("--output takes one recording; use --output-dir for %1.").arg(m_all.size());
        return false;
    }
    if (batch.sharded()) {
        for (QString &path : m_all)
            path = QDir::cleanPath(path);
        std::sort(m_all.begin(), m_all.end());
    }

    // The first recording to claim a report name keeps it, in every process alike, whether its
    // report gets made or not: two shards never write the same file.
    QHash<QString, int> claimed;
    const QStringList mine =
        batch.sharded() ? share(m_all, batch.shardIndex, batch.shardCount) : m_all;
    const int first =
        batch.sharded() ? int(qint64(m_all.size()) * batch.shardIndex / batch.shardCount) : 0;
    for (int i = 0; i < first + mine.size(); ++i) {
        const QString &recording = m_all.at(i);
        const QString output = commandLine.output.isEmpty()
                                   ? ReportRunner::outputFor(commandLine.outputDir, recording)
                                   : commandLine.output;
        QString refusal;
        if (output != StandardOutput::name()) {
            const QString key = QFileInfo(output).absoluteFilePath();
            if (claimed.contains(key))
                refusal = tr("its report %1 would replace the one for the earlier recording %2 "
                             "of the same name")
                              .arg(native(output), native(m_all.at(claimed.value(key))));
            else
                claimed.insert(key, i);
        }
        if (i >= first)
            m_items.append({recording, output, refusal});
    }
    return true;
}
