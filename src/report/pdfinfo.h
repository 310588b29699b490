#ifndef PDFINFO_H
#define PDFINFO_H

#include "templatefields.h"

#include <QCoreApplication>
#include <QMap>
#include <QString>

// The entries of a PDF's document information that Qt's PDF writer does not set: Author and
// Subject from the report's fields {{author}} and {{subject}}, and the creation date in the zone
// the report's times are in when one was chosen (Qt writes the machine's). PdfArchival writes
// them into the finished PDF.
class PdfInfo
{
    Q_DECLARE_TR_FUNCTIONS(PdfInfo)

public:
    using Entries = QMap<QString, QString>; // "Author" -> text; "CreationDate" -> PDF date

    static Entries forReport(const TemplateFields::Values &fields);
    // A PDF date, "D:20250513124000+02'00'", of now in the chosen zone; empty when none was
    // chosen, as Qt's own date then holds.
    static QString creationDate();

private:
    PdfInfo() = delete;
};

#endif // PDFINFO_H
