/*
 * Reads NAME=VALUE assignments, singly or from a file, and finds those whose names the program
 * fills itself. readFile() passes each line that is neither blank nor a comment to
 * parseAssignment(), which checks the name and the value's length. Clashes are not looked for
 * while reading: a caller compares the values with a set of taken names through clashes() and
 * words the result with clashMessage().
 */
#include "userfields.h"

#include "quotedtext.h"
#include "recording.h"
#include "recordingfields.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCodec>

bool UserFields::isValidName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.-]{1,64}$"));
    return pattern.match(name).hasMatch();
}

bool UserFields::parseAssignment(const QString &text, QString *name, QString *value, QString *why)
{
    // Splits at the first '=', so a value may contain more of them. The name is trimmed but the
    // value is not: "customer = A=B" gives "customer" and " A=B". The outputs are written only
    // once all checks have passed.
    const int equals = text.indexOf(QLatin1Char('='));
    if (equals < 0) {
        *why = tr("\"%1\" is no NAME=VALUE").arg(QuotedText::shortened(text));
        return false;
    }
    const QString candidate = text.left(equals).trimmed();
    if (!isValidName(candidate)) {
        *why = tr("\"%1\" is no field name: use letters, digits, '_', '.' and '-'")
                   .arg(QuotedText::shortened(candidate));
        return false;
    }
    const QString rest = text.mid(equals + 1);
    if (rest.size() > MaxValueLength) {
        *why =
            tr("the value of %1 is longer than %2 characters").arg(candidate).arg(MaxValueLength);
        return false;
    }
    *name = candidate;
    *value = rest;
    return true;
}

bool UserFields::readFile(const QString &fileName, TemplateFields::Values *values,
                          QString *errorString)
{
    const QString shown = QuotedText::shortened(QDir::toNativeSeparators(fileName));
    auto fail = [&](const QString &why) {
        *errorString = shown + QStringLiteral(": ") + why;
        return false;
    };
    QFile file(fileName);
    if (QFileInfo(fileName).isDir())
        return fail(tr("it is a folder"));
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // A FIFO or device has no size to trust: read one byte past the limit to tell.
    const QByteArray data = file.read(MaxFileSize + 1);
    if (data.size() > MaxFileSize)
        return fail(
            tr("larger than %1 KiB; a fields file holds a few lines").arg(MaxFileSize / 1024));
    QTextCodec::ConverterState state;
    QString text =
        QTextCodec::codecForName("UTF-8")->toUnicode(data.constData(), data.size(), &state);
    if (state.invalidChars > 0)
        return fail(tr("not UTF-8 text"));
    // A byte order mark left in place would become part of the first name and make it invalid.
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    if (text.contains(QChar(0)))
        return fail(tr("not a text file"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // '#' starts a comment only at the beginning of a line; after a value it belongs to the
        // value.
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        QString name, value, why;
        if (!parseAssignment(line, &name, &value, &why))
            return fail(tr("line %1: %2").arg(i + 1).arg(why));
        // Stored line by line, so values already holds the earlier lines when a later one fails.
        values->insert(name, value);
    }
    return true;
}

QSet<QString> UserFields::reservedNames()
{
    static const QSet<QString> names = [] {
        QSet<QString> set;
        // An empty recording is enough, as only the keys are used. This relies on
        // recordingFields() giving its names whatever the recording holds.
        const TemplateFields::Values recorded = recordingFields(Recording(), QString());
        for (auto it = recorded.cbegin(); it != recorded.cend(); ++it)
            set.insert(it.key());
        for (const char *name : {"verdict", "failed_checks", "report_id", "recording_sha256"})
            set.insert(QLatin1String(name));
        return set;
    }();
    return names;
}

QStringList UserFields::clashes(const TemplateFields::Values &user, const QSet<QString> &taken)
{
    QStringList names;
    for (auto it = user.cbegin(); it != user.cend(); ++it) {
        if (taken.contains(it.key()))
            names.append(it.key());
    }
    // Gives the message the same order whatever order the container has.
    names.sort();
    return names;
}

QString UserFields::clashMessage(const QStringList &names)
{
    QStringList shown;
    for (const QString &name : names)
        shown.append(QStringLiteral("{{%1}}").arg(name));
    // The number of names is passed so that a translation can choose its plural form.
    return tr("%1 cannot be set: the program fills it from the recording or the report itself",
              nullptr, names.size())
        .arg(shown.join(QStringLiteral(", ")));
}
