#ifndef PDFPAGETEXT_H
#define PDFPAGETEXT_H

#include <QString>
#include <QStringList>
#include <QVector>

// The text of a PDF's pages as poppler's pdftotext reads it, line by line: blanks collapsed, empty
// lines left out, so two PDFs of the same report compare equal line for line.
namespace PdfPageText {

QStringList lines(const QString &pageText);
// false, with *errorString set, when the PDF cannot be read; a page without text has no lines.
bool read(const QString &pdfFile, QVector<QStringList> *pages, QString *errorString);

} // namespace PdfPageText

#endif // PDFPAGETEXT_H
