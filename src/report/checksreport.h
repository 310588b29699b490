#ifndef CHECKSREPORT_H
#define CHECKSREPORT_H

#include "testprocedure.h"

#include <QCoreApplication>
#include <QStringList>
#include <QVector>

class QTextCursor;
class QTextDocument;
class QTextTable;

// Writes the checks of a test procedure into the report as a text table: one row per check
// (check, window, channel, measurement, measured value, limits, result), then the verdict and
// the decision rule. Made again for every recording, like the measurement tables.
class ChecksReport
{
public:
    // Replaces a selection, starts a new paragraph unless the cursor stands at the start of one,
    // and leaves the cursor in the paragraph after the table.
    static QTextTable *insert(QTextCursor &cursor, const TestProcedure &procedure,
                              const ProcedureResult &result);

    // The checks tables insert() wrote into doc, in document order, recognised by their header.
    static QVector<QTextTable *> tables(QTextDocument *doc);
    // Replaces a table insert() made by one for this procedure and result, in its place.
    static QTextTable *refill(QTextTable *table, const TestProcedure &procedure,
                              const ProcedureResult &result);

    static QStringList columnTitles();
    static QString tr(const char *text);

private:
    ChecksReport() = delete;
};

#endif // CHECKSREPORT_H
