#ifndef PDFEXPORT_H
#define PDFEXPORT_H

#include <QCoreApplication>
#include <QString>

class QTextDocument;

// Prints a report document to an A4 portrait PDF with 20 mm margins.
class PdfExport
{
    Q_DECLARE_TR_FUNCTIONS(PdfExport)

public:
    static bool print(QTextDocument *doc, const QString &fileName, QString *errorString);

private:
    PdfExport() = delete;
};

#endif // PDFEXPORT_H
