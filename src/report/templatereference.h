#ifndef TEMPLATEREFERENCE_H
#define TEMPLATEREFERENCE_H

#include "recording.h"
#include "testprocedure.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// The reference recording of a template's procedure, kept beside the template as
// "<template name>-reference-<content hash>.csv", so a template and the run it judges by travel
// together and a changed reference never takes an old one's name.
class QTextDocument;

class TemplateReference
{
    Q_DECLARE_TR_FUNCTIONS(TemplateReference)

public:
    // Copies source (any readable file) into the template's folder under its content name,
    // created exclusively and on disk before the template refers to it; a file of that name
    // with the same content is used as it is. Returns the name; empty and *errorString when it
    // cannot be stored. Paths created are appended to *created.
    static QString store(const QString &source, const QString &templateFile, QStringList *created,
                         QString *errorString);

    // Makes path (chosen by the user, anywhere) the reference of doc's procedure. Only a file
    // chosen so is read from outside the template's folder.
    static void choose(QTextDocument *doc, const QString &path);
    // The file doc's reference stands for: the one chosen, or a name inside the folder of the
    // template doc came from, confined like its pictures. Empty and *why when there is none or
    // it is refused.
    static QString source(const QTextDocument *doc, QString *why);

    // Reads doc's reference through the recording reader. False and *why (naming the file)
    // when it is missing, refused or unreadable.
    static bool load(const QTextDocument *doc, Recording *out, QString *why);

    // The names store() makes, for a template of this base name.
    static QString namePattern(const QString &templateStem);

private:
    TemplateReference() = delete;
};

#endif // TEMPLATEREFERENCE_H
