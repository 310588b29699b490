#ifndef TEMPLATEFIELDS_H
#define TEMPLATEFIELDS_H

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class QTextDocument;

// Fills the fields a report template may hold, written {{name}}, with the
// values of one recording. The editor and the stored template keep the fields
// as typed; only the document that is printed gets the values.
class TemplateFields
{
public:
    using Values = QHash<QString, QString>;

    // Replaces every known field in doc, keeping the format of the field's
    // first character, also where formatting splits a field. Unknown fields
    // stay as written; their names are returned once each, in document order.
    static QStringList fill(QTextDocument *doc, const Values &values);

    // A copy of doc with its fields filled, ready to print: embedded diagrams
    // draw in it, and the pictures it needs come from doc.
    static std::unique_ptr<QTextDocument> filledCopy(QTextDocument *doc, const Values &values);

    // Names of all fields in doc, once each, in document order.
    static QStringList names(const QTextDocument *doc);

private:
    TemplateFields() = delete;
};

#endif // TEMPLATEFIELDS_H
