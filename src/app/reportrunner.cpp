#include "reportrunner.h"

#include "batchsummary.h"
#include "commandline.h"
#include "diagramredraw.h"
#include "loadnotes.h"
#include "outputtarget.h"
#include "pdfexport.h"
#include "procedurefields.h"
#include "proceduretexts.h"
#include "qcpdocumentobject.h"
#include "quotedtext.h"
#include "recording.h"
#include "recordingfields.h"
#include "recordingreader.h"
#include "referencerecording.h"
#include "reportdocument.h"
#include "resultslog.h"
#include "standardoutput.h"
#include "templatefields.h"
#include "templatefile.h"
#include "templateprocedure.h"
#include "templatereference.h"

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
    // Warnings are left out with --quiet; failures never are.
    const auto warn = [&](const QString &file, const QString &text) {
        if (!commandLine.quiet)
            err << program << ": " << QDir::toNativeSeparators(file) << ": "
                << tr("warning: %1").arg(oneLine(text)) << Qt::endl;
    };
    for (const QString &problem : qAsConst(problems))
        warn(commandLine.templatePath, problem);
    const TestProcedure procedure = TemplateProcedure::of(&probe);
    QSet<QString> known = knownFields();
    const TemplateFields::Values judged = procedureFields(procedure, ProcedureResult());
    for (auto it = judged.cbegin(); it != judged.cend(); ++it)
        known.insert(it.key());
    for (const ProcedureCheck &check : procedure.checks)
        known.insert(ProcedureTexts::fieldName(check));
    for (const QString &name : TemplateFields::names(&probe)) {
        if (!known.contains(name))
            warn(commandLine.templatePath, tr("unknown field {{%1}} is left as written").arg(name));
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
    for (const auto &[account, refusal] :
         {std::pair(commandLine.results, tr("the results would overwrite %1; nothing was written")),
          std::pair(commandLine.summary,
                    tr("the summary would overwrite %1; nothing was written"))}) {
        const QString overwritten =
            account.isEmpty() ? QString() : inputs.value(OutputTarget::fileId(account));
        if (!overwritten.isEmpty()) {
            fail(account, refusal.arg(overwritten));
            return 1;
        }
    }
    // One reference for the whole batch, read once and shared by every recording's diagram.
    std::shared_ptr<const ReferenceRecording> reference;
    QString referenceWhyNone;
    if (!procedure.reference.isEmpty()) {
        Recording read;
        if (TemplateReference::load(&probe, &read, &referenceWhyNone))
            reference = ReferenceRecording::make(std::move(read), procedure.reference.file);
        else if (!problems.contains(referenceWhyNone)) // a missing one was named already
            warn(commandLine.templatePath, referenceWhyNone);
    }
    BatchSummary summary(!commandLine.summaryColumns.isEmpty() ? commandLine.summaryColumns
                         : !procedure.summaryColumns.isEmpty()
                             ? procedure.summaryColumns
                             : BatchSummary::defaultColumns(procedure));
    ResultsLog results(commandLine.templatePath);
    int failedVerdicts = 0;
    int incomplete = 0;

    const int total = commandLine.recordings.size();
    int failed = 0;
    QSet<QString> written;
    for (int k = 0; k < total; ++k) {
        QElapsedTimer timer;
        timer.start();
        const QString &input = commandLine.recordings.at(k);
        TemplateFields::Values values;
        ProcedureResult result;
        bool judgedHere = false;
        // Every way out of this recording leaves its line in the results.
        auto failed_ = [&](const QString &file, const QString &reason) {
            fail(file, reason);
            results.add(input, QString(), values, procedure, judgedHere ? &result : nullptr,
                        oneLine(reason));
            summary.addRefused(input, oneLine(reason));
            ++failed;
        };
        const QString output = commandLine.output.isEmpty()
                                   ? outputFor(commandLine.outputDir, input)
                                   : commandLine.output;
        const bool toStandardOutput = output == StandardOutput::name();
        const QString outputKey = QFileInfo(output).absoluteFilePath();
        if (!toStandardOutput && written.contains(outputKey)) {
            failed_(input, tr("its report %1 would replace the one written for an earlier "
                              "recording of the same name")
                               .arg(QDir::toNativeSeparators(output)));
            continue;
        }
        const QString overwritten =
            toStandardOutput ? QString() : inputs.value(OutputTarget::fileId(output));
        if (!overwritten.isEmpty()) {
            failed_(input, tr("its report %1 would overwrite %2; nothing was written")
                               .arg(native(output), overwritten));
            continue;
        }

        Recording recording;
        if (!RecordingReader::readFile(input, &recording, &error)) {
            failed_(input, error);
            continue;
        }
        for (const QString &note : LoadNotes::of(recording))
            warn(input, note);
        const bool complete = recording.samplesMissing() == 0;
        ReportDocument doc;
        QCPDocumentObject diagrams;
        doc.documentLayout()->registerHandler(QCPDocumentObject::PlotTextFormat, &diagrams);
        if (!TemplateFile::load(&doc, commandLine.templatePath, &error)) {
            failed_(commandLine.templatePath, error);
            continue;
        }
        const QString name = QFileInfo(input).completeBaseName();
        values = recordingFields(recording, name);
        DiagramRedraw redraw(std::move(recording), name, QCoreApplication::applicationVersion());
        redraw.setReference(reference, referenceWhyNone);
        result = redraw.judge(procedure);
        judgedHere = true;
        values.insert(procedureFields(procedure, result));
        TemplateFields::fill(&doc, values);
        // A report without its diagram is no report: nothing is written for this recording.
        if (redraw.apply(&doc, &error) < 0) {
            failed_(input, error);
            continue;
        }
        const bool printed = toStandardOutput ? StandardOutput::printPdf(&doc, &error)
                                              : PdfExport::print(&doc, output, &error);
        if (!printed) {
            failed_(input, error);
            continue;
        }
        written.insert(outputKey);
        results.add(input, output, values, procedure, &result, QString());
        summary.addReport(input, values, procedure, result, output);
        if (result.hasVerdict() && !result.passed())
            ++failedVerdicts;
        if (!complete)
            ++incomplete;
        if (commandLine.quiet)
            continue;
        err << QStringLiteral("[%1/%2] %3 -> %4 (%5 s)")
                   .arg(k + 1)
                   .arg(total)
                   .arg(QDir::toNativeSeparators(input),
                        toStandardOutput ? tr("standard output") : QDir::toNativeSeparators(output))
                   .arg(double(timer.elapsed()) / 1000.0, 0, 'f', 2);
        if (result.hasVerdict())
            err << ' ' << ProcedureTexts::verdict(result);
        err << Qt::endl;
    }
    if (!commandLine.results.isEmpty() && !results.write(commandLine.results, &error)) {
        fail(commandLine.results, error);
        return 1;
    }
    if (!commandLine.summary.isEmpty()) {
        const QString title =
            tr("Batch summary: %1").arg(QFileInfo(commandLine.templatePath).completeBaseName());
        if (written.contains(QFileInfo(commandLine.summary).absoluteFilePath())) {
            fail(commandLine.summary, tr("the summary would replace a report of this batch; it "
                                         "was not written"));
            return 1;
        }
        if (!summary.write(commandLine.summary, title, &error)) {
            fail(commandLine.summary, error);
            return 1;
        }
    }
    if (failed > 0)
        return 1;
    if (incomplete > 0)
        return CommandLine::RecordingIncomplete;
    return failedVerdicts > 0 ? CommandLine::VerdictFailed : 0;
}
