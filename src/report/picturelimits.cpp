#include "picturelimits.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintDevice>
#include <QScreen>
#include <QTextDocument>

#include <cmath>

namespace {

void setWhy(QString *why, const QString &text)
{
    if (why)
        *why = text;
}

// QImageReader says "Unknown error" for a picture cut short.
QString readerProblem(const QImageReader &reader)
{
    if (reader.error() == QImageReader::UnknownError || reader.errorString().isEmpty())
        return PictureLimits::tr("the file is damaged or incomplete");
    return reader.errorString();
}

bool isUsable(const QSizeF &size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 &&
           size.height() > 0;
}

} // namespace

QList<QByteArray> PictureLimits::shownFormats()
{
    // No SVG, XPM or other formats that can name further files or run long.
    return {"png", "jpeg", "gif", "bmp"};
}

QList<QByteArray> PictureLimits::importFormats()
{
    return {"png", "jpeg"};
}

QImage PictureLimits::read(QIODevice *device, const QList<QByteArray> &formats, QString *why,
                           qint64 *pixelBudget)
{
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (format.isEmpty() || !formats.contains(format)) {
        QStringList names;
        for (const QByteArray &name : formats)
            names << QString::fromLatin1(name.toUpper());
        setWhy(why, tr("it is not a %1 picture").arg(names.join(tr(" or "))));
        return QImage();
    }
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        setWhy(why, tr("its size cannot be read: %1").arg(readerProblem(reader)));
        return QImage();
    }
    if (qint64(size.width()) * size.height() > maxPixels) {
        setWhy(why, tr("at %1 x %2 pixels it is larger than the %3 megapixels a picture may have")
                        .arg(size.width())
                        .arg(size.height())
                        .arg(maxPixels / 1000000));
        return QImage();
    }
    if (pixelBudget && qint64(size.width()) * size.height() > *pixelBudget) {
        setWhy(why, tr("at %1 x %2 pixels it would take the template's pictures past the %3 "
                       "megapixels they may have together")
                        .arg(size.width())
                        .arg(size.height())
                        .arg(maxTemplatePixels / 1000000));
        return QImage();
    }
    // Spent even when decoding fails halfway: the work is done all the same.
    if (pixelBudget)
        *pixelBudget -= qint64(size.width()) * size.height();
    reader.setAutoTransform(true);
    const bool shrink = qMax(size.width(), size.height()) > maxDecodedSide;
    const QSize shrunk = size.scaled(maxDecodedSide, maxDecodedSide, Qt::KeepAspectRatio);
    // Decoders that shrink while decoding (JPEG) do it best themselves; for
    // the others Qt would scale the whole picture smoothly, seconds for 100
    // megapixels.
    const bool decoderShrinks = reader.supportsOption(QImageIOHandler::ScaledSize);
    if (shrink && decoderShrinks)
        reader.setScaledSize(shrunk);
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        setWhy(why, tr("it cannot be decoded: %1").arg(readerProblem(reader)));
        return QImage();
    }
    if (shrink && !decoderShrinks) {
        // Past twice the kept size (8192 pixels) smoothing costs a second and
        // more and shows nothing: such a picture is drawn far smaller still.
        const bool huge = image.width() >= 2 * shrunk.width();
        image = image.scaled(shrunk, Qt::IgnoreAspectRatio,
                             huge ? Qt::FastTransformation : Qt::SmoothTransformation);
    }
    if (shrink) {
        // Shown at the size it was made for, drawn from fewer pixels.
        image.setDevicePixelRatio(qreal(qMax(size.width(), size.height())) /
                                  qMax(image.width(), image.height()));
    }
    return image;
}

QImage PictureLimits::read(const QByteArray &bytes, const QList<QByteArray> &formats, QString *why,
                           qint64 *pixelBudget)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return read(&buffer, formats, why, pixelBudget);
}

QSizeF PictureLimits::fitted(const QSizeF &natural, const QSizeF &area)
{
    if (!isUsable(natural) || !isUsable(area))
        return natural;
    if (natural.width() <= area.width() && natural.height() <= area.height())
        return natural;
    return natural.scaled(area, Qt::KeepAspectRatio);
}

QSizeF PictureLimits::pageTextArea(qreal dpi)
{
    QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                       QPageLayout::Millimeter);
    const QRectF area = layout.paintRect(QPageLayout::Inch);
    return QSizeF(area.width() * dpi, area.height() * dpi);
}

qreal PictureLimits::deviceScale(const QTextDocument *doc)
{
    const QPaintDevice *device = doc ? doc->documentLayout()->paintDevice() : nullptr;
    if (!device)
        return 1;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal screenDpi = screen ? screen->logicalDotsPerInchY() : 96;
    return device->logicalDpiY() / screenDpi;
}

QSizeF PictureLimits::availableArea(const QTextDocument *doc)
{
    qreal dpi = 96;
    const QPaintDevice *device = doc ? doc->documentLayout()->paintDevice() : nullptr;
    if (device)
        dpi = device->logicalDpiY();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        dpi = screen->logicalDotsPerInchY();
    QSizeF area = pageTextArea(dpi);
    if (!doc)
        return area;

    const qreal margin = doc->documentMargin();
    if (doc->textWidth() > 0)
        area.setWidth(doc->textWidth() - 2 * margin);
    const QSizeF page = doc->pageSize();
    if (page.height() > 0 && std::isfinite(page.height()))
        area.setHeight(page.height() - 2 * margin);
    // Room for the descent of the line that holds the picture, so a picture
    // of the full height still fits on one page.
    area.rheight() -=
        QFontMetricsF(doc->defaultFont(), const_cast<QPaintDevice *>(device)).height();
    return area.expandedTo(QSizeF(1, 1));
}
