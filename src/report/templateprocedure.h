#ifndef TEMPLATEPROCEDURE_H
#define TEMPLATEPROCEDURE_H

#include "testprocedure.h"

#include <QByteArray>
#include <QString>

class QTextDocument;

// The test procedure travels with the report document it belongs to, and is stored inside the
// template's HTML as a JSON block in its head:
//
//   <script type="application/json" id="tracebook-procedure">{...}</script>
//
// One file, so the template's atomic save keeps the procedure and the report together, and a
// reviewer reads and diffs the JSON where the template is.
class TemplateProcedure
{
public:
    static TestProcedure of(const QTextDocument *doc);
    static void set(QTextDocument *doc, const TestProcedure &procedure);

    // The HTML with the procedure's block in its head; unchanged for an empty procedure.
    static QString embed(const QString &html, const TestProcedure &procedure);
    // Takes the first procedure block out of html; false when there is none. json gets its
    // text (bounded by the template's own size).
    static bool extract(QString *html, QByteArray *json);

private:
    TemplateProcedure() = delete;
};

#endif // TEMPLATEPROCEDURE_H
