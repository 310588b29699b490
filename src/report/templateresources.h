#ifndef TEMPLATERESOURCES_H
#define TEMPLATERESOURCES_H

#include "diagrampicture.h"
#include "picturelimits.h"
#include "resourcefolder.h"

#include <QHash>
#include <QImage>
#include <QString>

// The pictures and diagrams of one template load, each file read and parsed
// once however often the template refers to it, under any spelling of its
// name. All of them together stay within the template's budgets of
// PictureLimits; what would go past them is left out with its reason.
class TemplateResources
{
public:
    explicit TemplateResources(const QString &folder,
                               qint64 pixelBudget = PictureLimits::maxTemplatePixels,
                               qint64 diagramByteBudget = PictureLimits::maxTemplateDiagramBytes,
                               DiagramPicture::Parsing parsing = DiagramPicture::ParseNow);

    // A decoded picture, or a null image and *why.
    QImage picture(const QString &name, QString *why);
    // A parsed diagram, or a null one and *why.
    DiagramPicture diagram(const QString &name, QString *why);

private:
    // What one file gave: its content, or why there is none.
    template <typename T> struct Loaded
    {
        T value;
        QString why;
    };
    // The entry of name in cache, loaded through load(url, &why) the first time.
    template <typename T, typename Load>
    T cached(QHash<QString, Loaded<T>> *cache, const QString &name, QString *why, Load load);
    // Keys: the file's canonical path, or the name itself for data: URLs.
    QString key(const QString &name) const;

    ResourceFolder m_folder;
    QHash<QString, Loaded<QImage>> m_pictures;
    QHash<QString, Loaded<DiagramPicture>> m_diagrams;
    qint64 m_pixelsLeft;
    qint64 m_diagramBytesLeft;
    DiagramPicture::Parsing m_parsing;
};

#endif // TEMPLATERESOURCES_H
