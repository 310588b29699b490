#include "qcpdocumentobject.h"

#include "logging.h"

#include <QPainter>
#include <QTextDocument>
#include <qcustomplot.h>

QCPDocumentObject::QCPDocumentObject(QObject *parent) : QObject(parent) {}

QSizeF QCPDocumentObject::intrinsicSize(QTextDocument *doc, int posInDocument,
                                        const QTextFormat &format)
{
    Q_UNUSED(posInDocument)
    const QPicture picture = qvariant_cast<QPicture>(format.property(PicturePropertyId));
    if (picture.isNull()) {
        qCDebug(lcTracebook) << Q_FUNC_INFO << "Plot object is empty";
        return QSizeF(10, 10);
    }
    QSizeF size(picture.boundingRect().size());
    // A diagram wider than the text (a 680 px one on a page printed at screen
    // resolution) would run past the right margin and be cut off; shrink it.
    if (doc && doc->textWidth() > 0) {
        const qreal available = doc->textWidth() - 2 * doc->documentMargin();
        if (available > 0 && size.width() > available)
            size.scale(available, size.height(), Qt::KeepAspectRatio);
    }
    return size;
}

void QCPDocumentObject::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc,
                                   int posInDocument, const QTextFormat &format)
{
    Q_UNUSED(doc)
    Q_UNUSED(posInDocument)
    const QPicture picture = qvariant_cast<QPicture>(format.property(PicturePropertyId));
    if (picture.isNull())
        return;

    const QRect bounds = picture.boundingRect();
    if (bounds.width() <= 0)
        return;
    const QSize finalSize = bounds.size().scaled(rect.size().toSize(), Qt::KeepAspectRatio);
    const double scaleFactor = finalSize.width() / double(bounds.width());

    // Clip and move in the caller's coordinates before scaling; scaling first
    // would scale the clip rect and the origin too and push the diagram out
    // of its place whenever the factor is not 1.
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
    painter->translate(rect.topLeft());
    painter->scale(scaleFactor, scaleFactor);
    painter->drawPicture(-bounds.topLeft(), picture);
    painter->restore();
}

QTextCharFormat QCPDocumentObject::generatePlotFormat(QCustomPlot *plot, int width, int height)
{
    QPicture picture;
    QCPPainter qcpPainter;
    qcpPainter.begin(&picture);
    plot->toPainter(&qcpPainter, width, height);
    qcpPainter.end();
    return pictureFormat(picture);
}

QTextCharFormat QCPDocumentObject::pictureFormat(const QPicture &picture)
{
    QTextCharFormat format;
    format.setObjectType(PlotTextFormat);
    format.setProperty(PicturePropertyId, QVariant::fromValue(picture));
    return format;
}
