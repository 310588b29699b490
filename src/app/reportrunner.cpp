#include "reportrunner.h"

#include "batchplan.h"
#include "batchsummary.h"
#include "batchworkers.h"
#include "commandline.h"
#include "outputtarget.h"
#include "procedurefields.h"
#include "proceduretexts.h"
#include "quotedtext.h"
#include "recording.h"
#include "recordingfields.h"
#include "reportmaker.h"
#include "reportprovenance.h"
#include "resultslog.h"
#include "standardoutput.h"
#include "templatefields.h"
#include "templatereference.h"
#include "userfields.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTextStream>

#include <memory>

namespace {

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
    const auto fail = [&](const QString &file, const QString &reason) {
        err << ReportMaker::failureLine(file, reason) << Qt::endl;
    };

    // The template is read once; every report starts from a copy of it.
    ReportMaker maker(commandLine);
    // One report is waited for as a whole: its recording is read while the template loads.
    if (commandLine.recordings.size() == 1 && commandLine.batch.manifest.isEmpty() &&
        !commandLine.batch.worker && !commandLine.batch.skipUpToDate)
        maker.readAhead(commandLine.recordings.first());
    // The list is read first, so that the report processes of a run can start up while this
    // one reads and checks the template; what is wrong with the list is told after it as ever.
    BatchPlan plan;
    QString planError;
    const bool planned = plan.build(commandLine, &planError);
    const BatchOptions &batch = commandLine.batch;
    const int jobs = planned ? batch.jobsFor(plan.items().size()) : 1;
    std::unique_ptr<BatchWorkers> workers;
    if (jobs > 1 && !batch.worker) {
        // The workers get the same arguments, so they make the reports as this process would.
        workers = std::make_unique<BatchWorkers>(QCoreApplication::applicationFilePath(),
                                                 QCoreApplication::arguments().mid(1), jobs);
        workers->startEarly();
    }
    QString error;
    QStringList problems;
    QStringList templateFiles;
    const bool loaded = maker.loadTemplate(&error, &problems, &templateFiles);
    if (error.isEmpty())
        error = tr("cannot read the template");
    QString fieldsError;
    const bool fieldsRead = loaded && maker.readUserFields(&fieldsError);
    if (commandLine.batch.worker)
        return BatchWorkers::serve(maker, !loaded ? error : fieldsRead ? QString() : fieldsError);
    if (!loaded) {
        fail(commandLine.templatePath, error);
        return 1;
    }
    if (!fieldsRead) {
        err << "tracebook: " << fieldsError << Qt::endl;
        return CommandLine::UsageError;
    }
    // Warnings are left out with --quiet; failures never are.
    const auto warn = [&](const QString &file, const QString &text) {
        if (!commandLine.quiet)
            err << ReportMaker::warningLine(file, text) << Qt::endl;
    };
    for (const QString &problem : qAsConst(problems))
        warn(commandLine.templatePath, problem);
    const TestProcedure &procedure = maker.procedure();
    QSet<QString> known = knownFields();
    const TemplateFields::Values judged = procedureFields(procedure, ProcedureResult());
    for (auto it = judged.cbegin(); it != judged.cend(); ++it)
        known.insert(it.key());
    for (const ProcedureCheck &check : procedure.checks)
        known.insert(ProcedureTexts::fieldName(check));
    for (const QString &name : ReportProvenance::fieldNames())
        known.insert(name);
    // The report's own fields may not take the name of one the program fills.
    const TemplateFields::Values &userValues = maker.userValues();
    const QStringList clashes =
        UserFields::clashes(userValues, known + UserFields::reservedNames());
    if (!clashes.isEmpty()) {
        err << "tracebook: " << UserFields::clashMessage(clashes) << Qt::endl;
        return CommandLine::UsageError;
    }
    for (auto it = userValues.cbegin(); it != userValues.cend(); ++it)
        known.insert(it.key());
    for (const QString &name : TemplateFields::names(&maker.templateDocument())) {
        if (!known.contains(name))
            warn(commandLine.templatePath, tr("unknown field {{%1}} is left as written").arg(name));
    }

    if (!planned) {
        err << QStringLiteral("tracebook: ") << planError << Qt::endl;
        return plan.isUsageError() ? CommandLine::UsageError : 1;
    }
    if (batch.sharded() && !commandLine.quiet)
        err << tr("tracebook: share %1/%2: %3 of %4 recordings")
                   .arg(batch.shardIndex)
                   .arg(batch.shardCount)
                   .arg(plan.items().size())
                   .arg(plan.allRecordings().size())
            << Qt::endl;

    if (!commandLine.outputDir.isEmpty() && !QDir().mkpath(commandLine.outputDir)) {
        fail(commandLine.outputDir, tr("cannot create the output folder"));
        return 1;
    }

    // What the run reads, by device and inode, so that no report overwrites it
    // under another spelling or through a link: every recording of the list, also those of
    // other shares.
    QHash<OutputTarget::FileId, QString> inputs;
    const auto addInput = [&](const QString &file, const QString &what) {
        const OutputTarget::FileId id = OutputTarget::fileId(file);
        if (!id.isNull() && !inputs.contains(id))
            inputs.insert(id, what);
    };
    addInput(commandLine.templatePath, tr("the template %1").arg(native(commandLine.templatePath)));
    QString noReference;
    const QString reference = TemplateReference::source(&maker.templateDocument(), &noReference);
    for (const QString &file : qAsConst(templateFiles))
        addInput(file, file == reference
                           ? tr("the reference recording %1 of the template").arg(native(file))
                           : tr("the picture or diagram %1 of the template").arg(native(file)));
    for (const QString &recording : plan.allRecordings())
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
    // A reference that is there but cannot be read; a missing one was named with the template.
    if (!maker.referenceProblem().isEmpty() && !problems.contains(maker.referenceProblem()))
        warn(commandLine.templatePath, maker.referenceProblem());
    QVector<BatchItem> items = plan.items();
    for (BatchItem &item : items) {
        if (!item.refusal.isEmpty() || item.output == StandardOutput::name())
            continue;
        const QString overwritten = inputs.value(OutputTarget::fileId(item.output));
        if (!overwritten.isEmpty())
            item.refusal = tr("its report %1 would overwrite %2; nothing was written")
                               .arg(native(item.output), overwritten);
    }

    const TestProcedure &judgedBy = maker.procedure();
    BatchSummary summary(!commandLine.summaryColumns.isEmpty() ? commandLine.summaryColumns
                         : !judgedBy.summaryColumns.isEmpty()
                             ? judgedBy.summaryColumns
                             : BatchSummary::defaultColumns(judgedBy));
    QSet<QString> written;
    ResultsLog results(commandLine.templatePath);
    int failed = 0;
    int incomplete = 0;
    int failedVerdicts = 0;
    const auto deliver = [&](int, const ReportOutcome &outcome) {
        for (const QString &line : outcome.messages)
            err << line << Qt::endl;
        results.append(outcome.result);
        summary.addResultsLine(outcome.result);
        if (outcome.status != ReportOutcome::Failed)
            written.insert(outcome.result.value(QStringLiteral("output")).toString());
        if (outcome.status == ReportOutcome::Failed)
            ++failed;
        if (outcome.incomplete)
            ++incomplete;
        if (outcome.verdictFailed)
            ++failedVerdicts;
    };
    if (workers) {
        workers->run(items, maker, deliver);
    } else {
        for (int k = 0; k < items.size(); ++k)
            deliver(k, maker.make(items.at(k), k + 1, items.size()));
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
