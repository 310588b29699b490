#ifndef LOADEDTEMPLATE_H
#define LOADEDTEMPLATE_H

#include "reportdocument.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTextDocumentFragment>
#include <QVariant>

#include <memory>

// A template read and parsed once for many reports. Each report starts from a copy of its own,
// so nothing one recording fills in stays for the next, and no file of the template is read
// again: the copies share the pictures and diagrams loaded the first time.
class LoadedTemplate
{
public:
    // As TemplateFile::load.
    bool load(const QString &fileName, QString *errorString, QStringList *problems = nullptr,
              QStringList *files = nullptr);

    // The template as loaded; copies are made from it, so leave it unchanged.
    const ReportDocument &document() const { return m_doc; }

    // A new document with the template's text, formats, pictures, diagrams, title and test
    // procedure, as a fresh load would give it.
    std::unique_ptr<ReportDocument> copy() const;

private:
    ReportDocument m_doc;
    QTextDocumentFragment m_content;
    QHash<QString, QVariant> m_pictures;
};

#endif // LOADEDTEMPLATE_H
