#ifndef PDFEXPORT_H
#define PDFEXPORT_H

#include "pdfattachment.h"
#include "templatefields.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

class QTextDocument;

// Prints a report document to an A4 portrait PDF with 20 mm margins, its pages with their
// furniture (PageFurniture, from the report's fields: {{report_id}}, {{timezone}}) and its
// document information ({{title}}, {{author}}, {{subject}}: PdfInfo). The PDF
// replaces the target only once complete, and only a regular file or a new
// name is a target (OutputTarget): devices, FIFOs and sockets are refused. Every PDF is made
// one for the archive (PdfArchival), with the attachments given.
class PdfExport
{
    Q_DECLARE_TR_FUNCTIONS(PdfExport)

public:
    static bool print(QTextDocument *doc, const QString &fileName, QString *errorString,
                      const TemplateFields::Values &fields = TemplateFields::Values(),
                      const QList<PdfAttachment> &attachments = {});

private:
    PdfExport() = delete;
};

#endif // PDFEXPORT_H
