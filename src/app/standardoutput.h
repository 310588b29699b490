#ifndef STANDARDOUTPUT_H
#define STANDARDOUTPUT_H

#include "templatefields.h"

#include <QCoreApplication>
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
                         const TemplateFields::Values &fields = TemplateFields::Values());

private:
    StandardOutput() = delete;
};

#endif // STANDARDOUTPUT_H
