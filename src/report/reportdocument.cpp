#include "reportdocument.h"

#include "pictureobject.h"
#include "resourcefolder.h"

#include <QAbstractTextDocumentLayout>

ReportDocument::ReportDocument(QObject *parent) : QTextDocument(parent)
{
    PictureObject::ensureInstalled(this);
}

QVariant ReportDocument::loadResource(int type, const QUrl &name)
{
    // Style sheets and anything else stay unread.
    if (type != QTextDocument::ImageResource)
        return QVariant();
    QString why;
    QImage image = ResourceFolder(ResourceFolder::folderOf(this)).picture(name, &why);
    if (image.isNull()) {
        m_problems.insert(name, why);
        image = ResourceFolder::placeholder();
    } else {
        m_problems.remove(name);
    }
    addResource(type, name, image);
    return image;
}
