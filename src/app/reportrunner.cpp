#include "reportrunner.h"

#include "commandline.h"
#include "diagramredraw.h"
#include "outputtarget.h"
#include "pdfexport.h"
#include "qcpdocumentobject.h"
#include "quotedtext.h"
#include "recording.h"
#include "recordingfields.h"
#include "recordingreader.h"
#include "reportdocument.h"
#include "standardoutput.h"
#include "templatefields.h"
#include "templatefile.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTextDocument>
#include <QTextStream>

#include <memory>

namespace {

// One line per failure, whatever the reason's own line breaks.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.simplified();
}

const QSet<QString> &knownFields()
{
    static const QSet<QString> names = [] {
        Recording empty;
        QSet<QString> set;
        const TemplateFields::Values values = recordingFields(empty, QString());
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            set.insert(it.key());
        return set;
    }();
    return names;
}

QString native(const QString &fileName)
{
    return QuotedText::shortened(QDir::toNativeSeparators(fileName));
}

} // namespace

QString ReportRunner::outputFor(const QString &outputDir, const QString &recording)
{
    return QDir(outputDir).filePath(QFileInfo(recording).completeBaseName() +
                                    QStringLiteral(".pdf"));
}

int ReportRunner::run(const CommandLine &commandLine, QTextStream &err)
{
    const QString program = QStringLiteral("tracebook");
    auto fail = [&](const QString &file, const QString &reason) {
        err << program << ": " << QDir::toNativeSeparators(file) << ": " << oneLine(reason)
            << Qt::endl;
    };

    // Read once to learn its fields and what it leaves out; each report then
    // starts from a fresh load, so nothing one recording fills in stays for the next.
    ReportDocument probe;
    QString error;
    QStringList problems;
    QStringList templateFiles;
    if (!TemplateFile::load(&probe, commandLine.templatePath, &error, &problems, &templateFiles)) {
        fail(commandLine.templatePath, error.isEmpty() ? tr("cannot read the template") : error);
        return 1;
    }
    for (const QString &problem : qAsConst(problems))
        err << program << ": " << QDir::toNativeSeparators(commandLine.templatePath) << ": "
            << tr("warning: %1").arg(oneLine(problem)) << Qt::endl;
    for (const QString &name : TemplateFields::names(&probe)) {
        if (!knownFields().contains(name))
            err << program << ": " << QDir::toNativeSeparators(commandLine.templatePath) << ": "
                << tr("warning: unknown field {{%1}} is left as written").arg(name) << Qt::endl;
    }

    if (!commandLine.outputDir.isEmpty() && !QDir().mkpath(commandLine.outputDir)) {
        fail(commandLine.outputDir, tr("cannot create the output folder"));
        return 1;
    }

    // What the run reads, by device and inode, so that no report overwrites it
    // under another spelling or through a link.
    QHash<OutputTarget::FileId, QString> inputs;
    const auto addInput = [&](const QString &file, const QString &what) {
        const OutputTarget::FileId id = OutputTarget::fileId(file);
        if (!id.isNull() && !inputs.contains(id))
            inputs.insert(id, what);
    };
    addInput(commandLine.templatePath, tr("the template %1").arg(native(commandLine.templatePath)));
    for (const QString &file : qAsConst(templateFiles))
        addInput(file, tr("the picture or diagram %1 of the template").arg(native(file)));
    for (const QString &recording : commandLine.recordings)
        addInput(recording, tr("the recording %1").arg(native(recording)));

    const int total = commandLine.recordings.size();
    int failed = 0;
    QSet<QString> written;
    for (int k = 0; k < total; ++k) {
        QElapsedTimer timer;
        timer.start();
        const QString &input = commandLine.recordings.at(k);
        const QString output = commandLine.output.isEmpty()
                                   ? outputFor(commandLine.outputDir, input)
                                   : commandLine.output;
        const bool toStandardOutput = output == StandardOutput::name();
        const QString outputKey = QFileInfo(output).absoluteFilePath();
        if (!toStandardOutput && written.contains(outputKey)) {
            fail(input, tr("its report %1 would replace the one written for an earlier "
                           "recording of the same name")
                            .arg(QDir::toNativeSeparators(output)));
            ++failed;
            continue;
        }
        const QString overwritten =
            toStandardOutput ? QString() : inputs.value(OutputTarget::fileId(output));
        if (!overwritten.isEmpty()) {
            fail(input, tr("its report %1 would overwrite %2; nothing was written")
                            .arg(native(output), overwritten));
            ++failed;
            continue;
        }

        Recording recording;
        if (!RecordingReader::readFile(input, &recording, &error)) {
            fail(input, error);
            ++failed;
            continue;
        }
        ReportDocument doc;
        QCPDocumentObject diagrams;
        doc.documentLayout()->registerHandler(QCPDocumentObject::PlotTextFormat, &diagrams);
        if (!TemplateFile::load(&doc, commandLine.templatePath, &error)) {
            fail(commandLine.templatePath, error);
            ++failed;
            continue;
        }
        const QString name = QFileInfo(input).completeBaseName();
        TemplateFields::fill(&doc, recordingFields(recording, name));
        DiagramRedraw redraw(std::move(recording), name, QCoreApplication::applicationVersion());
        // A report without its diagram is no report: nothing is written for this recording.
        if (redraw.apply(&doc, &error) < 0) {
            fail(input, error);
            ++failed;
            continue;
        }
        const bool printed = toStandardOutput ? StandardOutput::printPdf(&doc, &error)
                                              : PdfExport::print(&doc, output, &error);
        if (!printed) {
            fail(input, error);
            ++failed;
            continue;
        }
        written.insert(outputKey);
        err << QStringLiteral("[%1/%2] %3 -> %4 (%5 s)")
                   .arg(k + 1)
                   .arg(total)
                   .arg(QDir::toNativeSeparators(input),
                        toStandardOutput ? tr("standard output") : QDir::toNativeSeparators(output))
                   .arg(double(timer.elapsed()) / 1000.0, 0, 'f', 2)
            << Qt::endl;
    }
    return failed == 0 ? 0 : 1;
}
