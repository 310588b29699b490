#ifndef PDFARCHIVAL_H
#define PDFARCHIVAL_H

#include "pdfattachment.h"
#include "pdfinfo.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

// Makes a printed PDF one for the archive (PDF/A-3, level B): XMP metadata that mirrors the
// document information and names the PDF/A part and level, an sRGB output intent, attached
// files with their relationship to the report, listed in the catalog's /AF, and a document ID.
// Qt already embeds every font it prints with. Rewrites the file through qpdf, in place, with
// the document information entries given (PdfInfo) set first.
class PdfArchival
{
    Q_DECLARE_TR_FUNCTIONS(PdfArchival)

public:
    static bool finish(const QString &pdfFile, const PdfInfo::Entries &info,
                       const QList<PdfAttachment> &attachments, QString *errorString);

    // The XMP packet for the document information given (keys as in the PDF's /Info, without
    // the slash; dates already in XMP form).
    static QByteArray xmp(const QList<QPair<QString, QString>> &info);
    // "D:20250513104000+02'00'" -> "2025-05-13T10:40:00+02:00"; empty when it is none.
    static QString xmpDate(const QString &pdfDate);
    // The same moment as a PDF date.
    static QString pdfDate(const QDateTime &time);

private:
    PdfArchival() = delete;
};

#endif // PDFARCHIVAL_H
