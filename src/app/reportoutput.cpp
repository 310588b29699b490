/*
 * Prepares the editor's report for showing or printing, with its fields filled and its identity
 * tied to the recording. setRecordingFile() notes a file's size and time; prepare() compares the
 * file with that note, gathers the values and leaves the document to use in a Prepared, from which
 * attachments() then works. For Pdf use the identity comes from a ReportProvenance; otherwise the
 * recording is hashed once and the hash kept until another file is set.
 */
#include "reportoutput.h"

#include "procedurecontrols.h"
#include "quotedtext.h"
#include "recordingarchive.h"
#include "recordingfields.h"
#include "recordingplot.h"
#include "reportidentity.h"
#include "reportprovenance.h"
#include "reportsettings.h"
#include "templatefields.h"
#include "templateprocedure.h"
#include "userfields.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTextDocument>
#include <QTextEdit>

// Defined here, where ReportProvenance is a complete type, as deleting it through Prepared's
// pointer requires.
ReportOutput::Prepared::Prepared() = default;
ReportOutput::Prepared::~Prepared() = default;

ReportOutput::ReportOutput(QTextEdit *editor, RecordingPlot *diagram,
                           const ProcedureControls *procedure,
                           std::function<QString()> recordingName,
                           std::function<QString()> templateFile)
    : m_editor(editor), m_diagram(diagram), m_procedure(procedure),
      m_recordingName(std::move(recordingName)), m_templateFile(std::move(templateFile))
{
}

ReportOutput::~ReportOutput() = default;

void ReportOutput::setRecordingFile(const QString &path)
{
    const QFileInfo file(path);
    m_recordingFile = path.isEmpty() ? QString() : file.absoluteFilePath();
    // A missing file is noted as -1, a size no file has, so one that turns up later at this path,
    // even an empty one, is refused by prepare() as changed.
    m_recordingSize = file.exists() ? file.size() : -1;
    m_recordingModified = file.lastModified();
    // The hash belongs to the former file and would give the new recording the old report ID.
    m_recordingSha256.clear();
}

std::unique_ptr<RecordingArchive> ReportOutput::startArchive() const
{
    // Null when there is nothing to archive. The result is meant for prepare(), which uses it if
    // it still names the loaded recording.
    if (!m_diagram->hasRecording() || m_recordingFile.isEmpty())
        return nullptr;
    return std::make_unique<RecordingArchive>(m_recordingFile);
}

bool ReportOutput::prepare(Prepared *out, QString *errorString, Use use,
                           std::unique_ptr<RecordingArchive> archive) const
{
    QTextDocument *report = m_editor->document();
    const TemplateFields::Values own = ReportSettings::of(report).fieldValues();
    TemplateFields::Values values;
    m_procedure->settle();
    if (m_diagram->hasRecording()) {
        values = recordingFields(m_diagram->recording(), m_recordingName());
        // Goes in second, so the procedure's value wins where the recording has a field of the
        // same name.
        values.insert(m_procedure->fields());
    }
    if (m_diagram->hasRecording() && !m_recordingFile.isEmpty()) {
        // A report's ID and attachments stand for the bytes that were loaded, nothing else.
        const QFileInfo file(m_recordingFile);
        const QString name = QuotedText::shortened(QDir::toNativeSeparators(m_recordingFile));
        if (!file.exists()) {
            *errorString = tr("The recording %1 is no longer there, so the report cannot name "
                              "what it was made from.")
                               .arg(name);
            return false;
        }
        if (file.size() != m_recordingSize || file.lastModified() != m_recordingModified) {
            *errorString = tr("The recording %1 was changed after it was loaded. Load it again, "
                              "so the report shows and carries the same data.")
                               .arg(name);
            return false;
        }
        // The template: the editor's file while the report is as saved there, else the report
        // as it stands (--verify then says it cannot make it again from the file).
        const QString templateFile = m_templateFile();
        QByteArray templateSha256;
        if (!templateFile.isEmpty() && !report->isModified())
            templateSha256 = ReportIdentity::fileSha256(templateFile);
        // Still empty for a report without a file, for an edited one and when the file could not
        // be hashed; the report's HTML is then hashed in its place.
        if (templateSha256.isEmpty())
            templateSha256 =
                QCryptographicHash::hash(report->toHtml().toUtf8(), QCryptographicHash::Sha256)
                    .toHex();
        ReportIdentity::Fields userFields;
        for (auto it = own.cbegin(); it != own.cend(); ++it)
            userFields.insert(it.key(), it.value());
        if (use == Pdf) {
            // An archive started before another recording was loaded holds the wrong file, so a
            // new one is made.
            if (!archive || archive->fileName() != m_recordingFile)
                archive = std::make_unique<RecordingArchive>(m_recordingFile);
            out->provenance = std::make_unique<ReportProvenance>(std::move(archive), templateFile,
                                                                 templateSha256, userFields);
            if (!out->provenance->addFields(&values, errorString))
                return false;
        } else {
            // The preview asks again at every change of its view.
            QString why;
            // A failed hash stays empty, so the next call tries again and fills why anew.
            if (m_recordingSha256.isEmpty())
                m_recordingSha256 = ReportIdentity::fileSha256(m_recordingFile, &why);
            const QByteArray sha256 = m_recordingSha256;
            if (sha256.isEmpty()) {
                *errorString = tr("The recording %1 cannot be read: %2").arg(name, why);
                return false;
            }
            values.insert(QString::fromLatin1(ReportProvenance::ReportIdField),
                          ReportIdentity::reportId(sha256, templateSha256, userFields));
            values.insert(QString::fromLatin1(ReportProvenance::RecordingSha256Field),
                          QString::fromLatin1(sha256));
        }
    }
    // Has to be done before the report's own values join the others, or each of them would clash
    // with itself. A clash stops the preparation instead of letting an own value replace one from
    // the recording.
    QSet<QString> taken = UserFields::reservedNames();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        taken.insert(it.key());
    const QStringList clashes = UserFields::clashes(own, taken);
    if (!clashes.isEmpty()) {
        *errorString = UserFields::clashMessage(clashes);
        return false;
    }
    values.insert(own);
    out->fields = values;
    // With no values the editor's own document is handed out, so the receiver must not alter it.
    // Otherwise document points to the copy, which lives no longer than the Prepared that owns it.
    if (values.isEmpty()) {
        out->document = report;
        return true;
    }
    out->copy = TemplateFields::filledCopy(report, values);
    // The copy carries no properties: its pages take the report's furniture.
    ReportSettings::set(out->copy.get(), ReportSettings::of(report));
    if (m_diagram->hasRecording())
        m_procedure->refreshChecksTables(out->copy.get());
    out->document = out->copy.get();
    return true;
}

bool ReportOutput::attachments(const Prepared &report, QList<PdfAttachment> *out,
                               QString *errorString) const
{
    out->clear();
    // No provenance is a success with an empty list: prepare() makes one only for Pdf use with a
    // recording that has a file.
    if (!report.provenance)
        return true;
    // The names are read from the editor's document, since the prepared copy already has values in
    // their place.
    QTextDocument *editor = m_editor->document();
    return report.provenance->attachments(report.fields, TemplateProcedure::of(editor),
                                          TemplateFields::names(editor), out, errorString);
}
