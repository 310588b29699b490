#ifndef USERFIELDS_H
#define USERFIELDS_H

#include "templatefields.h"

#include <QCoreApplication>
#include <QSet>
#include <QString>
#include <QStringList>

// The report's own fields, filled by the user: customer, item, serial number, operator... They
// come with the template as defaults (ReportSettings), from a fields file (one NAME=VALUE a
// line) and from --set NAME=VALUE, each later one winning. Their values are text: a value such as
// "<b>" is printed as written, never read as markup. A user field never replaces a field the
// program fills itself ({{start}}, {{verdict}}...): that is an error.
class UserFields
{
    Q_DECLARE_TR_FUNCTIONS(UserFields)

public:
    static constexpr qint64 MaxFileSize = 256 * 1024;
    static constexpr int MaxValueLength = 4000;

    // Letters, digits, '_', '.' and '-', as a field is written in a template.
    static bool isValidName(const QString &name);

    // "NAME=VALUE": the value is everything after the first '=', kept as written.
    static bool parseAssignment(const QString &text, QString *name, QString *value, QString *why);

    // A fields file: UTF-8, one NAME=VALUE a line; empty lines and lines starting with '#' are
    // skipped. Errors name the file and, where there is one, the line.
    static bool readFile(const QString &fileName, TemplateFields::Values *values,
                         QString *errorString);

    // The fields the program fills itself, whatever the recording: these cannot be user fields.
    static QSet<QString> reservedNames();

    // The user's fields that would replace one of taken, sorted; empty when none does.
    static QStringList clashes(const TemplateFields::Values &user, const QSet<QString> &taken);
    static QString clashMessage(const QStringList &names);

private:
    UserFields() = delete;
};

#endif // USERFIELDS_H
