#include "reportprovenance.h"

#include "procedurefile.h"
#include "reportrecord.h"
#include "timezonechoice.h"

#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

QStringList ReportProvenance::fieldNames()
{
    return {QString::fromLatin1(ReportIdField), QString::fromLatin1(RecordingSha256Field)};
}

ReportProvenance::ReportProvenance(const QString &recording, const QString &templatePath,
                                   const QByteArray &templateSha256,
                                   const ReportIdentity::Fields &userFields)
    : ReportProvenance(std::make_unique<RecordingArchive>(recording), templatePath, templateSha256,
                       userFields)
{
}

ReportProvenance::ReportProvenance(std::unique_ptr<RecordingArchive> archive,
                                   const QString &templatePath, const QByteArray &templateSha256,
                                   const ReportIdentity::Fields &userFields)
    : m_templatePath(templatePath), m_templateSha256(templateSha256), m_userFields(userFields),
      m_archive(std::move(archive))
{
}

QString ReportProvenance::attachmentName(const QString &recording)
{
    const QString name = QFileInfo(recording).fileName();
    if (name == QLatin1String(ReportRecord::AttachmentName) ||
        name == QLatin1String(ReportRecord::ProcedureName))
        return QStringLiteral("recording-") + name;
    return name;
}

bool ReportProvenance::addFields(TemplateFields::Values *values, QString *errorString)
{
    if (m_sha256.isEmpty()) {
        QString why;
        m_sha256 = m_archive->sha256(&why);
        if (m_sha256.isEmpty()) {
            *errorString = why;
            return false;
        }
        m_reportId = ReportIdentity::reportId(m_sha256, m_templateSha256, m_userFields);
    }
    values->insert(QString::fromLatin1(ReportIdField), m_reportId);
    values->insert(QString::fromLatin1(RecordingSha256Field), QString::fromLatin1(m_sha256));
    return true;
}

bool ReportProvenance::attachments(const TemplateFields::Values &values,
                                   const TestProcedure &procedure, const QStringList &printed,
                                   QList<PdfAttachment> *out, QString *errorString)
{
    PdfAttachment recording;
    if (!m_archive->deflated(&recording.data, &recording.size, errorString))
        return false;
    const QFileInfo file(m_archive->fileName());
    recording.name = attachmentName(m_archive->fileName());
    recording.description = tr("The recording this report was made from");
    recording.relationship = "Source";
    recording.mimeType = "text/csv";
    recording.deflated = true;
    recording.modified = file.lastModified();

    ReportRecord record;
    record.reportId = m_reportId;
    record.recordingName = recording.name;
    record.recordingSha256 = m_sha256;
    record.recordingSize = recording.size;
    record.templateName = QFileInfo(m_templatePath).fileName();
    record.templatePath = QDir::toNativeSeparators(QFileInfo(m_templatePath).absoluteFilePath());
    record.templateSha256 = m_templateSha256;
    record.timeZone = TimeZoneChoice::isChosen() ? TimeZoneChoice::chosenName().toUtf8()
                                                 : QTimeZone::systemTimeZoneId();
    record.userFields = m_userFields;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        record.fields.insert(it.key(), it.value());
    record.printed = printed;

    QList<PdfAttachment> files{recording};
    if (!procedure.checks.isEmpty() || !procedure.windows.isEmpty()) {
        PdfAttachment json;
        json.name = QString::fromLatin1(ReportRecord::ProcedureName);
        json.description = tr("The test procedure that judged the recording");
        json.relationship = "Source";
        json.mimeType = "application/json";
        json.data = ProcedureFile::toJson(procedure);
        json.modified = QFileInfo(m_templatePath).lastModified();
        files.append(json);
        record.procedure = json.name;
    }
    PdfAttachment recordFile;
    recordFile.name = QString::fromLatin1(ReportRecord::AttachmentName);
    recordFile.description = tr("How this report was made: recording, template, fields");
    recordFile.relationship = "Supplement";
    recordFile.mimeType = "application/json";
    recordFile.data = record.toJson();
    recordFile.modified = QDateTime::currentDateTime();
    files.append(recordFile);
    *out = files;
    return true;
}
