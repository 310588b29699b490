#ifndef REPORTRECORD_H
#define REPORTRECORD_H

#include "reportidentity.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QMap>
#include <QString>
#include <QStringList>

// What a report says about its own making, carried in its PDF as the attachment
// "tracebook-record.json", so that --verify can check the PDF against the recording in it and
// make the report again:
//
//   {"tracebookRecord": 1, "reportId": "3f2a...", "recording": {"name": "run7.csv",
//    "sha256": "...", "size": 123}, "template": {"name": "T.html", "path": "/abs/T.html",
//    "sha256": "..."}, "procedure": "tracebook-procedure.json" or null, "timezone": "UTC",
//    "userFields": {...}, "fields": {...every field's value...}, "printed": [fields in the text]}
//
// Read strictly and within bounds: it comes from a PDF that anyone may have changed.
struct ReportRecord
{
    Q_DECLARE_TR_FUNCTIONS(ReportRecord)

public:
    static constexpr int MaxBytes = 1 << 20;
    static constexpr const char *AttachmentName = "tracebook-record.json";
    static constexpr const char *ProcedureName = "tracebook-procedure.json";

    QString reportId;
    QString recordingName;
    QByteArray recordingSha256;
    qint64 recordingSize = 0;
    QString templateName;
    QString templatePath;
    QByteArray templateSha256;
    QString procedure; // the procedure attachment's name; empty without one
    QByteArray timeZone;
    ReportIdentity::Fields userFields;
    QMap<QString, QString> fields;
    QStringList printed;

    QByteArray toJson() const;
    static bool fromJson(const QByteArray &json, ReportRecord *record, QString *errorString);
};

#endif // REPORTRECORD_H
