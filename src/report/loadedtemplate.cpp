#include "loadedtemplate.h"

#include "reportsettings.h"
#include "resourcefolder.h"
#include "templatefile.h"
#include "templateprocedure.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QUrl>

bool LoadedTemplate::load(const QString &fileName, QString *errorString, QStringList *problems,
                          QStringList *files)
{
    m_doc.setUndoRedoEnabled(false);
    if (!TemplateFile::load(&m_doc, fileName, errorString, problems, files))
        return false;
    m_content = QTextDocumentFragment(&m_doc);

    // The pictures as the load left them (placeholders included), under the names the text uses.
    m_pictures.clear();
    const auto keep = [&](const QString &name) {
        if (!name.isEmpty() && !m_pictures.contains(name))
            m_pictures.insert(name, m_doc.resource(QTextDocument::ImageResource, QUrl(name)));
    };
    for (QTextBlock block = m_doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                keep(format.toImageFormat().name());
        }
    }
    for (const QTextFormat &format : m_doc.allFormats())
        keep(format.stringProperty(QTextFormat::BackgroundImageUrl));
    return true;
}

std::unique_ptr<ReportDocument> LoadedTemplate::copy() const
{
    auto doc = std::make_unique<ReportDocument>();
    // A report is never edited: no undo steps to keep.
    doc->setUndoRedoEnabled(false);
    ResourceFolder::setTemplateFile(doc.get(), ResourceFolder::templateFile(&m_doc));
    for (auto it = m_pictures.cbegin(); it != m_pictures.cend(); ++it)
        doc->addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
    doc->setMetaInformation(QTextDocument::DocumentTitle,
                            m_doc.metaInformation(QTextDocument::DocumentTitle));
    QTextCursor(doc.get()).insertFragment(m_content);
    doc->rootFrame()->setFrameFormat(m_doc.rootFrame()->frameFormat());
    TemplateProcedure::set(doc.get(), TemplateProcedure::of(&m_doc));
    ReportSettings::set(doc.get(), ReportSettings::of(&m_doc));
    doc->setModified(false);
    return doc;
}
