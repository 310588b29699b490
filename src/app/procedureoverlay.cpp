/*
 * Keeps the spans and limits last given to setShapes() and paints them when the plot draws its
 * main layer, bands first and dashed lines over them. Shapes stay in axis coordinates and become
 * pixels in each draw(), so they follow zooming and resizing. Setting them does not redraw the
 * plot; they show at its next replot.
 */
#include "procedureoverlay.h"

ProcedureOverlay::ProcedureOverlay(QCustomPlot *plot) : QCPLayerable(plot, QStringLiteral("main"))
{
}

void ProcedureOverlay::setShapes(const QVector<Span> &spans, const QVector<Limit> &limits)
{
    m_spans = spans;
    m_limits = limits;
}

QRect ProcedureOverlay::clipRect() const
{
    return mParentPlot->axisRect(0)->rect();
}

void ProcedureOverlay::applyDefaultAntialiasingHint(QCPPainter *painter) const
{
    applyAntialiasingHint(painter, false, QCP::aeItems);
}

void ProcedureOverlay::draw(QCPPainter *painter)
{
    QCPAxis *keys = mParentPlot->xAxis;
    QCPAxis *values = mParentPlot->yAxis;
    const QRect area = clipRect();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(255, 170, 0, 40));
    for (const Span &span : qAsConst(m_spans)) {
        const double left = keys->coordToPixel(span.fromKey);
        const double right = keys->coordToPixel(span.toKey);
        // At least a pixel wide, so a window of one sample still shows.
        QRectF band(QPointF(std::min(left, right), area.top()),
                    QPointF(std::max(left, right), area.bottom()));
        if (band.width() < 1)
            band.setWidth(1);
        // Cuts off what lies outside the visible axis range when the diagram is zoomed in.
        painter->drawRect(band.intersected(QRectF(area)));
    }
    painter->setBrush(Qt::NoBrush);
    for (const Limit &limit : qAsConst(m_limits)) {
        QPen pen(limit.color, 1.5, Qt::DashLine);
        painter->setPen(pen);
        const double y = values->coordToPixel(limit.value);
        painter->drawLine(
            QLineF(keys->coordToPixel(limit.fromKey), y, keys->coordToPixel(limit.toKey), y));
    }
}
