#include "qcpdocumentobject.h"

#include "logging.h"
#include "picturelimits.h"
#include "xmlchars.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>
#include <QTextDocument>
#include <qcustomplot.h>

#include <cmath>

namespace {

// Paints everything around the axis rects in the plot's background colour.
// QSvgGenerator ignores clipping, so graphs zoomed past the axis rect would
// otherwise run over the tick labels; this mask cuts them off instead.
class MarginMask : public QCPLayerable
{
public:
    MarginMask(QCustomPlot *plot, const QString &layer) : QCPLayerable(plot, layer) {}

protected:
    void applyDefaultAntialiasingHint(QCPPainter *painter) const override
    {
        painter->setAntialiasing(false);
    }
    void draw(QCPPainter *painter) override
    {
        QPainterPath outside;
        outside.setFillRule(Qt::OddEvenFill);
        outside.addRect(QRectF(mParentPlot->viewport()));
        for (QCPAxisRect *axisRect : mParentPlot->axisRects()) {
            // The same rectangle QCPLayer clips plottables to.
            outside.addRect(QRectF(axisRect->rect().translated(0, -1)));
        }
        // QCustomPlot's background is white unless changed, and Tracebook
        // never changes it; the plot offers no getter for it.
        painter->fillPath(outside, Qt::white);
    }
};

QByteArray recordSvg(QCustomPlot *plot, int width, int height, const DiagramState &state)
{
    // The mask goes right above the layer with the graphs; items there that
    // are not clipped (the cursor readouts) move above the mask meanwhile.
    QCPLayer *graphs = plot->layer(QStringLiteral("main"));
    if (!graphs)
        graphs = plot->currentLayer();
    const QString maskName = QStringLiteral("tracebook-svg-mask");
    const QString freeName = QStringLiteral("tracebook-svg-unclipped");
    plot->addLayer(maskName, graphs, QCustomPlot::limAbove);
    plot->addLayer(freeName, plot->layer(maskName), QCustomPlot::limAbove);
    QList<QPair<QCPAbstractItem *, QCPLayer *>> moved;
    for (int i = 0; i <= graphs->index(); ++i) {
        for (QCPLayerable *layerable : plot->layer(i)->children()) {
            auto *item = qobject_cast<QCPAbstractItem *>(layerable);
            if (item && !item->clipToAxisRect())
                moved.append({item, plot->layer(i)});
        }
    }
    for (const auto &entry : qAsConst(moved))
        entry.first->setLayer(freeName);
    auto *mask = new MarginMask(plot, maskName);

    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(width, height));
    generator.setViewBox(QRect(0, 0, width, height));
    // The resolution a recording on screen has, so fonts keep their size.
    generator.setResolution(plot->logicalDpiX());
    generator.setTitle(QStringLiteral("Tracebook diagram"));
    // Only numbers, names and punctuation: nothing XML would have to escape.
    generator.setDescription(QString::fromUtf8(state.toJson()));
    QCPPainter painter;
    painter.begin(&generator);
    plot->toPainter(&painter, width, height);
    painter.end();

    delete mask;
    for (const auto &entry : qAsConst(moved))
        entry.first->setLayer(entry.second);
    plot->removeLayer(plot->layer(freeName));
    plot->removeLayer(plot->layer(maskName));
    // The generator writes texts' characters as they are, control characters too.
    return XmlChars::replaceForbidden(svg);
}

bool isUsable(const QRectF &rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) &&
           std::isfinite(rect.height()) && rect.width() > 0 && rect.height() > 0;
}

} // namespace

QCPDocumentObject::QCPDocumentObject(QObject *parent) : QObject(parent)
{
    static const bool registered = [] {
        qRegisterMetaType<DiagramPicture>("DiagramPicture");
        return QMetaType::registerEqualsComparator<DiagramPicture>();
    }();
    Q_UNUSED(registered)
}

QSizeF QCPDocumentObject::intrinsicSize(QTextDocument *doc, int posInDocument,
                                        const QTextFormat &format)
{
    Q_UNUSED(posInDocument)
    const DiagramPicture diagram = picture(format);
    if (diagram.isNull()) {
        qCDebug(lcTracebook, "%s Plot object is empty", Q_FUNC_INFO);
        return QSizeF(10, 10);
    }
    // A diagram wider than the text (a 680 px one on a page printed at screen
    // resolution) would run past the right margin and be cut off; shrink it.
    if (!doc)
        return diagram.size();
    return PictureLimits::fitted(diagram.size() * PictureLimits::deviceScale(doc),
                                 PictureLimits::availableArea(doc));
}

void QCPDocumentObject::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc,
                                   int posInDocument, const QTextFormat &format)
{
    Q_UNUSED(doc)
    Q_UNUSED(posInDocument)
    const DiagramPicture diagram = picture(format);
    if (diagram.isNull() || !isUsable(rect))
        return;

    // The largest size with the diagram's aspect ratio inside rect, from its
    // top-left corner.
    const QSizeF finalSize = diagram.size().scaled(rect.size(), Qt::KeepAspectRatio);
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
    diagram.paint(painter, QRectF(rect.topLeft(), finalSize));
    painter->restore();
}

QTextCharFormat QCPDocumentObject::generatePlotFormat(QCustomPlot *plot, int width, int height,
                                                      double msPerKey, QString *errorString)
{
    return generatePlotFormat(plot, width, height, DiagramState::fromPlot(plot, msPerKey),
                              errorString);
}

QTextCharFormat QCPDocumentObject::generatePlotFormat(QCustomPlot *plot, int width, int height,
                                                      const DiagramState &state,
                                                      QString *errorString)
{
    const int side = int(PictureLimits::maxDiagramSide);
    width = qBound(1, width, side);
    height = qBound(1, height, side);
    const QByteArray svg = recordSvg(plot, width, height, state);
    QString why;
    const DiagramPicture diagram = DiagramPicture::fromSvg(svg, &why);
    if (diagram.isNull()) {
        if (errorString)
            *errorString = tr("The diagram could not be recorded: %1.").arg(why);
        return QTextCharFormat();
    }
    return pictureFormat(diagram);
}

QTextCharFormat QCPDocumentObject::pictureFormat(const DiagramPicture &picture,
                                                 const QTextImageFormat &source)
{
    QTextCharFormat format;
    format.setObjectType(PlotTextFormat);
    if (!picture.isNull())
        format.setProperty(PicturePropertyId, QVariant::fromValue(picture));
    if (source.isValid())
        format.setProperty(SourcePropertyId, QVariant::fromValue<QTextFormat>(source));
    return format;
}

DiagramPicture QCPDocumentObject::picture(const QTextFormat &format)
{
    if (format.objectType() != PlotTextFormat)
        return DiagramPicture();
    return qvariant_cast<DiagramPicture>(format.property(PicturePropertyId));
}

QTextImageFormat QCPDocumentObject::source(const QTextFormat &format)
{
    if (format.objectType() != PlotTextFormat)
        return QTextImageFormat();
    return format.property(SourcePropertyId).value<QTextFormat>().toImageFormat();
}
