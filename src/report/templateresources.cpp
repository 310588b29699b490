#include "templateresources.h"

#include <QUrl>

TemplateResources::TemplateResources(const QString &folder, qint64 pixelBudget,
                                     qint64 diagramByteBudget)
    : m_folder(folder), m_pixelsLeft(pixelBudget), m_diagramBytesLeft(diagramByteBudget)
{
}

QString TemplateResources::key(const QString &name) const
{
    const QString canonical = m_folder.canonicalPath(QUrl(name));
    // Missing and refused names keep their own key, so each is reported as written.
    return canonical.isEmpty() ? QStringLiteral("name:") + name : canonical;
}

QImage TemplateResources::picture(const QString &name, QString *why)
{
    const QString k = key(name);
    auto it = m_pictures.constFind(k);
    if (it == m_pictures.constEnd()) {
        Picture picture;
        picture.image = m_folder.picture(QUrl(name), &picture.why, &m_pixelsLeft);
        it = m_pictures.insert(k, picture);
    }
    *why = it->why;
    return it->image;
}

DiagramPicture TemplateResources::diagram(const QString &name, QString *why)
{
    const QString k = key(name);
    auto it = m_diagrams.constFind(k);
    if (it == m_diagrams.constEnd()) {
        Diagram diagram;
        diagram.diagram = m_folder.diagram(QUrl(name), &diagram.why, &m_diagramBytesLeft);
        it = m_diagrams.insert(k, diagram);
    }
    *why = it->why;
    return it->diagram;
}
