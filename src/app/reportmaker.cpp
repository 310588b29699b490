/*
 * Turns recordings into PDF reports, one per call, from a template loaded once. loadTemplate() has
 * to come first, then readUserFields(), which starts from the template's defaults and adds to the
 * inputs laid down there; make() can then run for one recording after another. It looks for a
 * report that is still up to date, and failing that reads the recording, judges it, fills a copy
 * of the template, redraws the diagrams and prints. Failures come back as an outcome with a
 * message and a results line, and outcomes can pass through JSON.
 */
#include "reportmaker.h"

#include "batchplan.h"
#include "commandline.h"
#include "diagramredraw.h"
#include "loadnotes.h"
#include "pdfexport.h"
#include "procedurefields.h"
#include "proceduretexts.h"
#include "qcpdocumentobject.h"
#include "recording.h"
#include "recordingarchive.h"
#include "recordingfields.h"
#include "recordingreader.h"
#include "reportprovenance.h"
#include "reportreadahead.h"
#include "reportsettings.h"
#include "standardoutput.h"
#include "templatefields.h"
#include "templateprocedure.h"
#include "templatereference.h"
#include "timezonechoice.h"
#include "tracebookversion.h"
#include "userfields.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QTimeZone>

#include <system_error>

namespace {

// One line per message, whatever the reason's own line breaks.
QString oneLine(QString text)
{
    // A reason such as "cannot open:\n  denied" becomes "cannot open: denied"; simplified() also
    // trims both ends and folds tabs and repeated spaces.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.simplified();
}

// Shared by toJson() and fromJson(), so that writer and reader of an outcome cannot drift apart in
// their names.
const QString statusKey = QStringLiteral("status");
const QString messagesKey = QStringLiteral("messages");
const QString resultKey = QStringLiteral("result");
const QString incompleteKey = QStringLiteral("incomplete");
const QString verdictFailedKey = QStringLiteral("verdictFailed");

} // namespace

QJsonObject ReportOutcome::toJson() const
{
    return {{statusKey, int(status)},
            {messagesKey, QJsonArray::fromStringList(messages)},
            {resultKey, result},
            {incompleteKey, incomplete},
            {verdictFailedKey, verdictFailed}};
}

ReportOutcome ReportOutcome::fromJson(const QJsonObject &json)
{
    ReportOutcome outcome;
    // A missing status, one that is not a number or one outside the enum ends as Failed: 0 is
    // Written, 1 is Kept, and 7 would be Failed. Damaged JSON thus does not pass for a report that
    // was made.
    const int status = json.value(statusKey).toInt(Failed);
    outcome.status = status == Written ? Written : status == Kept ? Kept : Failed;
    for (const QJsonValue &message : json.value(messagesKey).toArray())
        outcome.messages << message.toString();
    outcome.result = json.value(resultKey).toObject();
    outcome.incomplete = json.value(incompleteKey).toBool();
    outcome.verdictFailed = json.value(verdictFailedKey).toBool();
    return outcome;
}

// The command line is held by reference, so it must outlive the ReportMaker.
ReportMaker::ReportMaker(const CommandLine &commandLine)
    : m_commandLine(commandLine), m_results(commandLine.templatePath)
{
}

QString ReportMaker::failureLine(const QString &file, const QString &reason)
{
    // Both texts go into one arg() call, which replaces in a single pass; chained calls would take
    // a "%2" inside a file name for a place to fill.
    return QStringLiteral("tracebook: %1: %2").arg(QDir::toNativeSeparators(file), oneLine(reason));
}

QString ReportMaker::warningLine(const QString &file, const QString &text)
{
    return QStringLiteral("tracebook: %1: %2")
        .arg(QDir::toNativeSeparators(file), tr("warning: %1").arg(oneLine(text)));
}

// Defined here, where ReportReadAhead is a complete type, as the unique_ptr to it requires.
ReportMaker::~ReportMaker() = default;

void ReportMaker::readAhead(const QString &recording)
{
    try {
        // A second call replaces the read begun by the first, as one slot is held. make() takes it
        // or drops it.
        m_readAhead = std::make_unique<ReportReadAhead>(recording);
    } catch (const std::system_error &) {
        // No thread to read ahead on: the report reads it when it comes to it, and says why
        // if it cannot.
        m_readAhead.reset();
    }
}

bool ReportMaker::loadTemplate(QString *errorString, QStringList *problems, QStringList *files)
{
    QStringList named;
    if (!m_template.load(m_commandLine.templatePath, errorString, problems, &named))
        return false;
    m_procedure = TemplateProcedure::of(&m_template.document());
    m_templateSha256 = ReportIdentity::fileSha256(m_commandLine.templatePath);
    // A reference that cannot be loaded does not fail the template: m_reference stays null, the
    // reason is kept in m_referenceWhyNone, and make() passes both on to the redraw.
    if (!m_procedure.reference.isEmpty()) {
        Recording read;
        if (TemplateReference::load(&m_template.document(), &read, &m_referenceWhyNone))
            m_reference = ReferenceRecording::make(std::move(read), m_procedure.reference.file);
    }
    // The hashes and settings are gathered only when reports may be skipped. The settings are
    // assigned as a whole, which would wipe the fields readUserFields() adds, so that call has to
    // come later.
    if (m_commandLine.batch.skipUpToDate) {
        m_inputs.templateSha256 = m_results.templateHash();
        m_inputs.templateFilesSha256 = UpToDateCheck::sha256OfFiles(named);
        // Everything besides the recording and the template that changes what a report says.
        m_inputs.settings = {
            {QStringLiteral("version"), QStringLiteral(TRACEBOOK_VERSION)},
            {QStringLiteral("timeZone"), TimeZoneChoice::isChosen()
                                             ? TimeZoneChoice::chosenName()
                                             : QString::fromUtf8(QTimeZone::systemTimeZoneId())}};
    }
    if (files)
        *files = named;
    return true;
}

bool ReportMaker::readUserFields(QString *errorString)
{
    // Later sources win: with customer A in the template, B in the fields file and C from --set,
    // the reports get C. The assignment starts afresh, so nothing stays from an earlier call.
    m_userValues = ReportSettings::of(&m_template.document()).fieldValues();
    if (!m_commandLine.fieldsFile.isEmpty() &&
        !UserFields::readFile(m_commandLine.fieldsFile, &m_userValues, errorString))
        return false;
    for (const QString &assignment : m_commandLine.setFields) {
        QString name, value, why;
        // Checked when the command line was read.
        if (UserFields::parseAssignment(assignment, &name, &value, &why))
            m_userValues.insert(name, value);
    }
    if (m_commandLine.batch.skipUpToDate) {
        // The merged values are recorded, not where they came from, so moving a value from --set
        // into the file leaves the inputs equal.
        QJsonObject fields;
        for (auto it = m_userValues.cbegin(); it != m_userValues.cend(); ++it)
            fields.insert(it.key(), it.value());
        m_inputs.settings.insert(QStringLiteral("fields"), fields);
    }
    return true;
}

ReportOutcome ReportMaker::refuse(const QString &recording, const QString &reason) const
{
    // The status is left at its default, Failed. The recording is hashed only when a results log
    // was asked for, as hashing reads the file.
    ReportOutcome outcome;
    outcome.messages << failureLine(recording, reason);
    const QString hash =
        m_commandLine.results.isEmpty() ? QString() : ResultsLog::sha256(recording);
    outcome.result =
        m_results.line(recording, hash, QString(), {}, m_procedure, nullptr, oneLine(reason));
    return outcome;
}

ReportOutcome ReportMaker::make(const BatchItem &item, int number, int total)
{
    QElapsedTimer timer;
    timer.start();
    const QString &input = item.recording;
    const QString &output = item.output;
    if (!item.refusal.isEmpty())
        return refuse(input, item.refusal);

    ReportOutcome outcome;
    const bool quiet = m_commandLine.quiet;
    const bool toStandardOutput = output == StandardOutput::name();
    // Gives lines such as "[3/12] a.rec -> a.pdf (1.53 s)". The paths and the end go in with one
    // arg() call, so percent signs in a file name stay as they are.
    const auto progress = [&](const QString &end) {
        if (!quiet)
            outcome.messages << QStringLiteral("[%1/%2] %3 -> %4 %5")
                                    .arg(number)
                                    .arg(total)
                                    .arg(QDir::toNativeSeparators(input),
                                         toStandardOutput ? tr("standard output")
                                                          : QDir::toNativeSeparators(output),
                                         end);
    };
    // What a report was made from is recorded beside its file, so a report sent to standard output
    // has no place for it and is made each time.
    const bool recorded = m_commandLine.batch.skipUpToDate && !toStandardOutput;
    // A copy for this recording; m_inputs keeps what the recordings share and must not take up the
    // hash of one of them.
    UpToDateCheck::Inputs inputs = m_inputs;
    // The results line takes the hash the report's provenance makes anyway; only the check
    // for a report up to date needs it before.
    if (recorded)
        inputs.recordingSha256 = ResultsLog::sha256(input);
    if (recorded) {
        const QJsonObject stored = UpToDateCheck::storedResult(output, inputs);
        if (!stored.isEmpty()) {
            outcome.status = ReportOutcome::Kept;
            outcome.result = m_results.kept(stored, input, output);
            outcome.verdictFailed = stored.value(QStringLiteral("verdict")).toString() ==
                                    ProcedureResult::verdictText(false);
            // A stored line without this field counts as complete. The number is compared as text,
            // so anything but "0" marks the outcome incomplete.
            const QString missing = stored.value(QStringLiteral("fields"))
                                        .toObject()
                                        .value(QStringLiteral("samples_missing"))
                                        .toString(QStringLiteral("0"));
            outcome.incomplete = missing != QLatin1String("0");
            progress(tr("(up to date)"));
            return outcome;
        }
    }

    TemplateFields::Values values;
    ProcedureResult result;
    // Tells the failure line below whether result holds a verdict yet; a recording that cannot
    // even be read gets a null pointer instead of an empty result.
    bool judged = false;
    // Every way out of this recording leaves its line in the results.
    const auto failed = [&](const QString &file, const QString &reason) {
        outcome.messages << failureLine(file, reason);
        if (inputs.recordingSha256.isEmpty() && !m_commandLine.results.isEmpty())
            inputs.recordingSha256 = ResultsLog::sha256(input);
        outcome.result = m_results.line(input, inputs.recordingSha256, QString(), values,
                                        m_procedure, judged ? &result : nullptr, oneLine(reason));
        return outcome;
    };

    ReportIdentity::Fields userFields;
    for (auto it = m_userValues.cbegin(); it != m_userValues.cend(); ++it)
        userFields.insert(it.key(), it.value());
    std::unique_ptr<ReportReadAhead> ahead;
    // The read ahead is taken over only for the same recording. One begun for another path is
    // dropped by the reset below, and the file is then read here in the usual way.
    if (m_readAhead && m_readAhead->isFor(input))
        ahead = std::move(m_readAhead);
    m_readAhead.reset();
    const int threads = m_commandLine.batch.threadsPerReport();
    ReportProvenance provenance(ahead ? ahead->takeArchive()
                                      : std::make_unique<RecordingArchive>(input, threads),
                                m_commandLine.templatePath, m_templateSha256, userFields);
    Recording recording;
    QString error;
    RecordingReader::Options reading;
    reading.threads = threads;
    if (ahead ? !ahead->takeRecording(&recording, &error)
              : !RecordingReader::readFile(input, &recording, &error, reading))
        return failed(input, error);
    if (!quiet) {
        for (const QString &note : LoadNotes::of(recording))
            outcome.messages << warningLine(input, note);
    }
    // Taken now, as are the recording's fields below, because the recording is moved into the
    // redraw and must not be read afterwards.
    const bool complete = recording.samplesMissing() == 0;
    // Filling and redrawing change the document, so they work on a copy and the template stays
    // ready for the next recording.
    const std::unique_ptr<ReportDocument> doc = m_template.copy();
    QCPDocumentObject diagrams;
    doc->documentLayout()->registerHandler(QCPDocumentObject::PlotTextFormat, &diagrams);
    const QString name = QFileInfo(input).completeBaseName();
    values = recordingFields(recording, name);
    DiagramRedraw redraw(std::move(recording), name, QCoreApplication::applicationVersion());
    redraw.setReference(m_reference, m_referenceWhyNone);
    result = redraw.judge(m_procedure);
    judged = true;
    values.insert(procedureFields(m_procedure, result));
    // Inserted after the recording's and the procedure's fields, so a user value wins where names
    // are equal. The provenance fields follow, once these are in.
    values.insert(m_userValues);
    if (!provenance.addFields(&values, &error))
        return failed(input, error);
    // Empty here unless the up-to-date check has already hashed the file; the hash made for the
    // provenance then serves, without another read.
    if (inputs.recordingSha256.isEmpty())
        inputs.recordingSha256 =
            values.value(QString::fromLatin1(ReportProvenance::RecordingSha256Field));
    // Collected before fill(), which puts values in the place of the names.
    const QStringList printedFields = TemplateFields::names(doc.get());
    TemplateFields::fill(doc.get(), values);
    // A report without its diagram is no report: nothing is written for this recording.
    if (redraw.apply(doc.get(), &error) < 0)
        return failed(input, error);
    QList<PdfAttachment> attachments;
    // The attachments are built before printing, so a failure here ends the recording before an
    // output file is begun.
    if (!provenance.attachments(values, m_procedure, printedFields, &attachments, &error))
        return failed(input, error);
    const bool printed = toStandardOutput
                             ? StandardOutput::printPdf(doc.get(), &error, values, attachments)
                             : PdfExport::print(doc.get(), output, &error, values, attachments);
    if (!printed)
        return failed(input, error);

    outcome.status = ReportOutcome::Written;
    outcome.result =
        m_results.line(input, inputs.recordingSha256, output, values, m_procedure, &result, {});
    outcome.verdictFailed = result.hasVerdict() && !result.passed();
    outcome.incomplete = !complete;
    // The report itself is already printed, so failing to record its inputs is a warning and the
    // status stays Written; under quiet even the warning is left out.
    if (recorded && !UpToDateCheck::write(output, inputs, outcome.result, &error) && !quiet)
        outcome.messages << warningLine(
            output, tr("what it was made from cannot be recorded beside it, so --skip-up-to-date "
                       "will make it again: %1")
                        .arg(error));
    // 1534 ms is shown as "(1.53 s)". The time covers the whole call, including the check for an
    // up-to-date report.
    QString end = QStringLiteral("(%1 s)").arg(double(timer.elapsed()) / 1000.0, 0, 'f', 2);
    if (result.hasVerdict())
        end += QLatin1Char(' ') + ProcedureTexts::verdict(result);
    progress(end);
    return outcome;
}
