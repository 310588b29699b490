#include "pdfpagetext.h"

#include "guardedprocess.h"

#include <QElapsedTimer>
#include <QStandardPaths>

namespace PdfPageText {

namespace {

// Bounds for a PDF that may come from anywhere; a report's pages take a fraction of a second.
constexpr int TimeoutMs = 60000;
constexpr qint64 MaxTextBytes = qint64(64) << 20;

} // namespace

QStringList lines(const QString &pageText)
{
    QStringList result;
    for (const QString &line : pageText.split(QLatin1Char('\n'))) {
        const QString simple = line.simplified();
        if (!simple.isEmpty())
            result.append(simple);
    }
    return result;
}

bool read(const QString &pdfFile, QVector<QStringList> *pages, QString *errorString)
{
    // poppler's pdftotext in a process of its own: the program does not carry poppler's
    // libraries at every start, and a PDF that upsets poppler cannot take it down.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (program.isEmpty()) {
        *errorString = QStringLiteral("pdftotext (Debian's poppler-utils) is not installed");
        return false;
    }
    GuardedProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setProgram(program);
    process.setArguments({QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("--"),
                          pdfFile, QStringLiteral("-")});
    QByteArray text;
    if (!process.start() || !process.waitForStarted(TimeoutMs)) {
        *errorString = process.errorString();
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(1000);
        text += process.readAllStandardOutput();
        if (text.size() > MaxTextBytes || timer.elapsed() > TimeoutMs) {
            process.kill();
            process.waitForFinished();
            *errorString = QStringLiteral("its text is too long to read");
            return false;
        }
    }
    text += process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *errorString = QStringLiteral("pdftotext cannot read its pages");
        return false;
    }
    pages->clear();
    // pdftotext ends every page with a form feed.
    QStringList texts = QString::fromUtf8(text).split(QLatin1Char('\f'));
    if (!texts.isEmpty() && texts.last().trimmed().isEmpty())
        texts.removeLast();
    for (const QString &page : qAsConst(texts))
        pages->append(lines(page));
    return true;
}

} // namespace PdfPageText
