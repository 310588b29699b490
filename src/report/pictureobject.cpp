/*
 * Sizes and paints the inline pictures of a text document. The layout asks intrinsicSize for the
 * room a picture needs and later has drawObject paint into the rectangle it assigned; both get
 * their pixels through image, which turns whatever resource the document holds into a QImage.
 * Nothing is cached here, so a resource held as bytes is decoded again each time image is called.
 * The handler has to be on the document's layout first, which install and ensureInstalled see to.
 */
#include "pictureobject.h"

#include "picturelimits.h"
#include "resourcefolder.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <cmath>

namespace {

// A missing, zero, negative or non-finite length counts as not given, so the picture's own size
// decides instead.
bool usableLength(const QTextImageFormat &format, int property)
{
    if (!format.hasProperty(property))
        return false;
    const qreal value = format.doubleProperty(property);
    return std::isfinite(value) && value > 0;
}

} // namespace

PictureObject::PictureObject(QObject *parent) : QObject(parent) {}

QImage PictureObject::image(QTextDocument *doc, const QTextImageFormat &format, bool *jpeg)
{
    if (jpeg)
        *jpeg = false;
    if (!doc)
        return ResourceFolder::placeholder();
    const QVariant resource = doc->resource(QTextDocument::ImageResource, QUrl(format.name()));
    QImage picture;
    if (resource.userType() == QMetaType::QImage || resource.userType() == QMetaType::QPixmap) {
        picture = resource.userType() == QMetaType::QImage ? resource.value<QImage>()
                                                           : resource.value<QPixmap>().toImage();
        // Decoded already: the name is all that tells what the file was.
        const QString suffix = QFileInfo(format.name()).suffix().toLower();
        if (jpeg)
            *jpeg = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
    } else if (resource.userType() == QMetaType::QByteArray) {
        const QByteArray bytes = resource.toByteArray();
        // Raw bytes show by their signature what they are, whatever the name ends in.
        if (jpeg)
            *jpeg = bytes.startsWith("\xFF\xD8\xFF");
        picture = PictureLimits::read(bytes, PictureLimits::shownFormats(), nullptr);
    }
    return picture.isNull() ? ResourceFolder::placeholder() : picture;
}

QSizeF PictureObject::intrinsicSize(QTextDocument *doc, int posInDocument,
                                    const QTextFormat &format)
{
    Q_UNUSED(posInDocument)
    const QTextImageFormat imageFormat = format.toImageFormat();
    const bool hasWidth = usableLength(imageFormat, QTextFormat::ImageWidth);
    const bool hasHeight = usableLength(imageFormat, QTextFormat::ImageHeight);

    QSizeF size(imageFormat.width(), imageFormat.height());
    // With both lengths given the picture is not even fetched. With one, the other follows from
    // the aspect ratio: a width of 200 for a 400 x 100 picture gives a height of 50.
    if (!hasWidth || !hasHeight) {
        const QImage picture = image(doc, imageFormat);
        const QSizeF pixels = QSizeF(picture.size()) / picture.devicePixelRatio();
        if (!hasWidth && !hasHeight)
            size = pixels;
        else if (!hasWidth)
            size.setWidth(size.height() * pixels.width() / pixels.height());
        else
            size.setHeight(size.width() * pixels.height() / pixels.width());
    }
    // Scaled before fitting because the available area is in device pixels too: at 600 dpi against
    // a 96 dpi screen, 100 pixels become 625.
    size *= PictureLimits::deviceScale(doc);
    return PictureLimits::fitted(size, PictureLimits::availableArea(doc));
}

void PictureObject::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc,
                               int posInDocument, const QTextFormat &format)
{
    Q_UNUSED(posInDocument)
    if (!rect.isValid())
        return;
    bool jpeg = false;
    const QImage picture = image(doc, format.toImageFormat(), &jpeg);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // A PDF would store the picture as JPEG, and thin lines and text in a screenshot or logo
    // would get halos; only what was JPEG already may stay so.
    painter->setRenderHint(QPainter::LosslessImageRendering, !jpeg);
    painter->drawImage(rect, picture);
    painter->restore();
}

QObject *PictureObject::install(QTextDocument *doc, PictureObject *handler)
{
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    // Fetched before registerHandler, which replaces it; afterwards the old handler could not be
    // returned.
    QTextObjectInterface *current = layout->handlerForObject(QTextFormat::ImageObject);
    if (dynamic_cast<PictureObject *>(current))
        return nullptr;
    layout->registerHandler(QTextFormat::ImageObject, handler);
    return dynamic_cast<QObject *>(current);
}

void PictureObject::ensureInstalled(QTextDocument *doc)
{
    QTextObjectInterface *current =
        doc->documentLayout()->handlerForObject(QTextFormat::ImageObject);
    // Checked before creating one, as install would turn down a second and leave it idle until doc
    // is deleted. With doc as parent the handler goes when the document does.
    if (!dynamic_cast<PictureObject *>(current))
        install(doc, new PictureObject(doc));
}
