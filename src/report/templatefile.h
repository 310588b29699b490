#ifndef TEMPLATEFILE_H
#define TEMPLATEFILE_H

#include "diagrampicture.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class QTextDocument;

// Reads and writes report templates: HTML files with their pictures and
// diagrams beside them, in the template's own folder or below it. Diagrams
// are SVG files named after the template and their content; a save writes
// new diagram files first, the HTML last, and only then removes the diagram
// files the template no longer uses, so an interrupted save leaves the old
// template as it was. Saves of one template do not cross: each holds a
// lock beside it until its unused diagrams are gone, and a diagram file is
// only removed when no template of the folder refers to it.
class TemplateFile
{
    Q_DECLARE_TR_FUNCTIONS(TemplateFile)

public:
    // A second save of the same template waits this long for the first.
    static constexpr int SaveLockWaitMs = 3000;

    static bool save(const QTextDocument *doc, const QString &fileName, QString *errorString);
    // Replaces doc's content. Pictures and diagrams that were left out
    // (refused, missing or broken) are listed in *problems, one per line;
    // the files in the template's folder that its pictures and diagrams name,
    // shown or not, in *files as absolute paths. Diagrams loaded with
    // ParseWhenDrawn carry the name they were loaded from, for
    // DeferredDiagrams; the problems of their parse are not known yet.
    static bool load(QTextDocument *doc, const QString &fileName, QString *errorString,
                     QStringList *problems = nullptr, QStringList *files = nullptr,
                     DiagramPicture::Parsing parsing = DiagramPicture::ParseNow);
    // A line of *problems: what was left out and why.
    static QString leftOut(const QString &name, const QString &why);

private:
    TemplateFile() = delete;
};

#endif // TEMPLATEFILE_H
