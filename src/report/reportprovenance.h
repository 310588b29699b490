#ifndef REPORTPROVENANCE_H
#define REPORTPROVENANCE_H

#include "pdfattachment.h"
#include "recordingarchive.h"
#include "reportidentity.h"
#include "templatefields.h"
#include "testprocedure.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <memory>

// What one report carries to prove where it came from: the fields {{report_id}} and
// {{recording_sha256}}, and the files that go into its PDF: the recording, the template's
// procedure and the record of the report's making (ReportRecord). Starts reading the recording
// at once, beside the report's own reading of it.
class ReportProvenance
{
    Q_DECLARE_TR_FUNCTIONS(ReportProvenance)

public:
    static constexpr const char *ReportIdField = "report_id";
    static constexpr const char *RecordingSha256Field = "recording_sha256";
    static QStringList fieldNames();

    ReportProvenance(const QString &recording, const QString &templatePath,
                     const QByteArray &templateSha256, const ReportIdentity::Fields &userFields);
    // With the recording's archive already under way (started for this recording file).
    ReportProvenance(std::unique_ptr<RecordingArchive> archive, const QString &templatePath,
                     const QByteArray &templateSha256, const ReportIdentity::Fields &userFields);

    // Adds the two fields; false, with *errorString set, when the recording cannot be read.
    bool addFields(TemplateFields::Values *values, QString *errorString);
    // The PDF's attachments, once the recording is compressed. values: every field of the
    // report; printed: the fields the template holds.
    bool attachments(const TemplateFields::Values &values, const TestProcedure &procedure,
                     const QStringList &printed, QList<PdfAttachment> *out, QString *errorString);

    // The name the recording goes into the PDF under: its own, unless it would take the
    // name of one of the report's own attachments.
    static QString attachmentName(const QString &recording);

private:
    const QString m_templatePath;
    const QByteArray m_templateSha256;
    const ReportIdentity::Fields m_userFields;
    std::unique_ptr<RecordingArchive> m_archive;
    QByteArray m_sha256;
    QString m_reportId;
};

#endif // REPORTPROVENANCE_H
