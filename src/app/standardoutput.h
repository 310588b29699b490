#ifndef STANDARDOUTPUT_H
#define STANDARDOUTPUT_H

#include "pdfattachment.h"
#include "templatefields.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

class QTextDocument;

// A report written to standard output ("--output -"): printed whole into a
// temporary file first and copied out only then, so whatever reads the
// stream never gets the start of a PDF whose printing failed.
class StandardOutput
{
    Q_DECLARE_TR_FUNCTIONS(StandardOutput)

public:
    // The output name that stands for standard output.
    static QString name() { return QStringLiteral("-"); }

    static bool printPdf(QTextDocument *doc, QString *errorString,
                         const TemplateFields::Values &fields = TemplateFields::Values(),
                         const QList<PdfAttachment> &attachments = {});

private:
    StandardOutput() = delete;
};

#endif // STANDARDOUTPUT_H
