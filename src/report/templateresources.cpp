/*
 * Serves pictures and diagrams from two caches, one per kind, through the same lookup in cached().
 * A miss asks the folder to load the file and hands it a pointer to what is left of that kind's
 * budget; a hit leaves the budget alone. A failed load is cached with its reason too, so asking
 * again repeats the answer without another attempt.
 */
#include "templateresources.h"

#include <QUrl>

TemplateResources::TemplateResources(const QString &folder, qint64 pixelBudget,
                                     qint64 diagramByteBudget, DiagramPicture::Parsing parsing)
    : m_folder(folder), m_pixelsLeft(pixelBudget), m_diagramBytesLeft(diagramByteBudget),
      m_parsing(parsing)
{
}

QString TemplateResources::key(const QString &name) const
{
    const QString canonical = m_folder.canonicalPath(QUrl(name));
    // Missing and refused names keep their own key, so each is reported as written.
    return canonical.isEmpty() ? QStringLiteral("name:") + name : canonical;
}

template <typename T, typename Load>
T TemplateResources::cached(QHash<QString, Loaded<T>> *cache, const QString &name, QString *why,
                            Load load)
{
    const QString k = key(name);
    auto it = cache->constFind(k);
    if (it == cache->constEnd()) {
        Loaded<T> loaded;
        // The first spelling asked for does the loading; later spellings with the same canonical
        // path get its result.
        loaded.value = load(QUrl(name), &loaded.why);
        it = cache->insert(k, loaded);
    }
    *why = it->why;
    return it->value;
}

QImage TemplateResources::picture(const QString &name, QString *why)
{
    return cached(&m_pictures, name, why, [this](const QUrl &url, QString *reason) {
        return m_folder.picture(url, reason, &m_pixelsLeft);
    });
}

DiagramPicture TemplateResources::diagram(const QString &name, QString *why)
{
    return cached(&m_diagrams, name, why, [this](const QUrl &url, QString *reason) {
        return m_folder.diagram(url, reason, &m_diagramBytesLeft, m_parsing);
    });
}
