#ifndef UPTODATECHECK_H
#define UPTODATECHECK_H

#include <QCoreApplication>
#include <QJsonObject>
#include <QString>

// What a report was made from, kept in a small file beside it (REPORT.pdf.tracebook.json), so
// that a later run with --skip-up-to-date keeps a report whose recording, template and settings
// are unchanged instead of making it again. The record is written after the PDF, replacing the
// old one whole, and holds the PDF's own SHA-256: a PDF changed since, or written by a run that
// ended before its record, is made again. The record keeps the report's results line too, so
// the run that keeps the report still gives its line and its verdict.
class UpToDateCheck
{
    Q_DECLARE_TR_FUNCTIONS(UpToDateCheck)

public:
    struct Inputs
    {
        QString recordingSha256;
        QString templateSha256;      // the template's HTML
        QString templateFilesSha256; // the pictures and diagram files it names, together
        QJsonObject settings;        // whatever else goes into the report: version, time zone
    };

    // Records past this size are no records of this program's and are not read.
    static constexpr qint64 MaxRecordBytes = 1024 * 1024;

    static QString recordFor(const QString &report);

    // The results line kept with report when report was made from inputs and is unchanged since;
    // an empty object when it must be made again.
    static QJsonObject storedResult(const QString &report, const Inputs &inputs);
    static bool write(const QString &report, const Inputs &inputs, const QJsonObject &result,
                      QString *errorString);

    // Lower-case hex of several files' SHA-256s taken together, each under its name; a file
    // that cannot be read counts as empty hash, so its coming back changes the result.
    static QString sha256OfFiles(const QStringList &files);
};

#endif // UPTODATECHECK_H
