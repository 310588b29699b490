/*
 * Paints a stored reference run into the plot on every replot, and supplies the matching legend
 * entry. Setting the reference only stores it with its time shift and per-channel data; the
 * drawing then goes through the shown channels one by one. For each it maps the visible pixels
 * back to a range of reference samples, gathers them as columns of minimum and maximum, and paints
 * each stretch without gaps as a band with a line over it. The legend entry uses the same pen and
 * brush, so both always look alike.
 */
#include "referenceoverlay.h"

#include <algorithm>
#include <cmath>

namespace {

const QString layerName = QStringLiteral("reference");

// Runs while the base class is being constructed, because QCPLayerable takes a layer name and the
// layer has to exist by then. A second overlay on the same plot would share the layer.
QString ensureLayer(QCustomPlot *plot)
{
    if (!plot->layer(layerName))
        plot->addLayer(layerName, plot->layer(QStringLiteral("main")), QCustomPlot::limBelow);
    return layerName;
}

} // namespace

ReferenceOverlay::ReferenceOverlay(QCustomPlot *plot) : QCPLayerable(plot, ensureLayer(plot)) {}

// Stores only; the caller has to replot to see the change.
void ReferenceOverlay::setReference(std::shared_ptr<const ReferenceRecording> reference,
                                    double shiftMs, double msPerKey, const Channel (&channels)[4])
{
    m_reference = std::move(reference);
    m_shiftMs = shiftMs;
    // The key conversion divides by this, so zero or a negative value falls back to 1.
    m_msPerKey = msPerKey > 0 ? msPerKey : 1;
    std::copy(std::begin(channels), std::end(channels), std::begin(m_channels));
}

void ReferenceOverlay::clear()
{
    // Shift and channels keep their old values, which is harmless because draw() stops at the null
    // reference.
    m_reference.reset();
}

QPen ReferenceOverlay::linePen(const QColor &color)
{
    QColor light = color;
    light.setAlpha(150);
    QPen pen(light, 1.2, Qt::DashLine);
    return pen;
}

QBrush ReferenceOverlay::bandBrush(const QColor &color)
{
    QColor light = color;
    light.setAlpha(40);
    return QBrush(light);
}

QRect ReferenceOverlay::clipRect() const
{
    // Besides clipping the painter, this rectangle tells drawChannel() which pixels need samples.
    return mParentPlot->axisRect(0)->rect();
}

void ReferenceOverlay::applyDefaultAntialiasingHint(QCPPainter *painter) const
{
    // The false is only this item's default; the plot's own antialiasing settings for plottables
    // can override it.
    applyAntialiasingHint(painter, false, QCP::aePlottables);
}

void ReferenceOverlay::draw(QCPPainter *painter)
{
    if (!m_reference)
        return;
    for (int channel = 0; channel < 4; ++channel)
        if (m_channels[channel].shown)
            drawChannel(painter, channel);
}

void ReferenceOverlay::drawChannel(QCPPainter *painter, int channel) const
{
    const Recording &ref = m_reference->recording;
    const SampleColumn &values = ref.values[channel];
    const qint64 n = values.size();
    const Channel &c = m_channels[channel];
    // Positions are percentages of the run's full scale, so a zero there would divide by zero.
    if (n == 0 || c.runFullScale == 0)
        return;
    QCPAxis *keys = mParentPlot->xAxis;
    QCPAxis *valueAxis = mParentPlot->yAxis;
    const double refMs = m_reference->msPerSample();
    const double refScale = ref.e[channel];
    // Reference sample j lies on the run's key (j * refMs + shift) / msPerKey.
    const auto keyOf = [&](double j) { return (j * refMs + m_shiftMs) / m_msPerKey; };
    // The inverse of keyOf. With 10 ms per sample, a shift of 50 and 1000 ms per key, sample 20
    // lies at key 0.25, and key 0.25 leads back to sample 20.
    const auto indexOf = [&](double key) { return (key * m_msPerKey - m_shiftMs) / refMs; };
    // Reference percent to the unit, and a unit value to the run's percent.
    const auto unit = [&](double percent) { return percent / 100 * refScale; };
    // Samples are percent of the reference's own full scale, which may differ from the run's. 50 %
    // of a reference scale of 10 is 5 units, drawn at 25 % when the run's full scale is 20.
    const auto y = [&](double unitValue) {
        return valueAxis->coordToPixel(unitValue / c.runFullScale * 100);
    };
    const auto half = [&](double unitValue) { return c.band.halfWidth(unitValue, c.runFullScale); };

    const QRect area = clipRect();
    // One sample more on each side lets the line run past the edges instead of ending inside them:
    // edges at samples 12.4 and 20.3 give 11 to 22. The limits are clamped to the existing
    // samples, and lo ends up above hi when the reference lies wholly outside the view.
    const double lo = std::max(0.0, std::floor(indexOf(keys->pixelToCoord(area.left())) - 1));
    const double hi =
        std::min(double(n - 1), std::ceil(indexOf(keys->pixelToCoord(area.right() + 1)) + 1));
    if (lo > hi)
        return;

    // One point per sample when zoomed in, else one column of min and max per pixel.
    struct Column
    {
        double x;
        double min; // unit
        double max;
    };
    QVector<Column> columns;
    if (hi - lo <= area.width()) {
        for (qint64 j = qint64(lo); j <= qint64(hi); ++j) {
            const double v = unit(values[int(j)]);
            columns.append({keys->coordToPixel(keyOf(double(j))), v, v});
        }
    } else {
        const MinMaxPyramid *pyramid = ref.pyramid[channel].get();
        std::shared_ptr<const MinMaxPyramid> built;
        // A pyramid is used only if it covers exactly these samples. Otherwise one is built for
        // this call, and "built" keeps it alive while the raw pointer is in use.
        if (!pyramid || pyramid->sampleCount() != n) {
            built = std::make_shared<const MinMaxPyramid>(values);
            pyramid = built.get();
        }
        for (int px = area.left(); px <= area.right(); ++px) {
            const double from = std::ceil(indexOf(keys->pixelToCoord(px)));
            // The tiny subtraction makes each pixel's range half open, so no sample is counted
            // twice: pixel edges at samples 10, 12 and 14 give 10 to 11 and then 12 to 13.
            const double to = std::floor(indexOf(keys->pixelToCoord(px + 1)) - 1e-9);
            // A pixel without a sample adds no column, so the line bridges it; only an invalid
            // range below leaves a gap.
            if (to < 0 || from > n - 1 || to < from)
                continue;
            const MinMaxPyramid::Range r = pyramid->range(values, qint64(std::max(from, 0.0)),
                                                          qint64(std::min(to, double(n - 1))));
            if (!r.isValid()) {
                // NaN marks the gap that splits the drawing further down.
                columns.append({px + 0.5, qQNaN(), qQNaN()});
                continue;
            }
            // A negative full scale turns the order round.
            const double a = unit(r.min);
            const double b = unit(r.max);
            columns.append({px + 0.5, std::min(a, b), std::max(a, b)});
        }
    }

    // Runs of columns without gaps, each drawn as one band and one line.
    const bool withBand = !c.band.isEmpty();
    // Each pass skips NaN columns, then takes the stretch up to the next NaN or the end, so start
    // moves forward until the columns are used up.
    int start = 0;
    while (start < columns.size()) {
        while (start < columns.size() && std::isnan(columns.at(start).min))
            ++start;
        int end = start;
        while (end < columns.size() && !std::isnan(columns.at(end).min))
            ++end;
        if (end > start) {
            if (withBand) {
                // The outline runs along the upper edge left to right and back along the lower
                // edge. The half-width can depend on the value, so both ends of a column are
                // tried: a maximum of 1 ± 3 and a minimum of -10 ± 20 put the upper edge at 10,
                // not 4.
                QPolygonF band;
                for (int i = start; i < end; ++i) {
                    const Column &col = columns.at(i);
                    band << QPointF(col.x,
                                    y(std::max(col.max + half(col.max), col.min + half(col.min))));
                }
                for (int i = end - 1; i >= start; --i) {
                    const Column &col = columns.at(i);
                    band << QPointF(col.x,
                                    y(std::min(col.min - half(col.min), col.max - half(col.max))));
                }
                painter->setPen(Qt::NoPen);
                painter->setBrush(bandBrush(c.color));
                painter->drawPolygon(band);
            }
            QPolygonF line;
            for (int i = start; i < end; ++i) {
                const Column &col = columns.at(i);
                // Minimum and maximum at the same x make a vertical stroke, so short peaks stay
                // visible; a flat column needs one point.
                line << QPointF(col.x, y(col.min));
                if (col.max != col.min)
                    line << QPointF(col.x, y(col.max));
            }
            painter->setPen(linePen(c.color));
            painter->setBrush(Qt::NoBrush);
            painter->drawPolyline(line);
        }
        start = end;
    }
}

ReferenceLegendItem::ReferenceLegendItem(QCPLegend *legend, const QColor &color, bool band,
                                         const QString &text)
    : QCPAbstractLegendItem(legend), m_color(color), m_band(band), m_text(text)
{
}

void ReferenceLegendItem::draw(QCPPainter *painter)
{
    painter->setFont(mFont);
    painter->setPen(QPen(mTextColor));
    const QSize icon = mParentLegend->iconSize();
    // Text is measured as in minimumOuterSizeHint(); change both together, or the entry no longer
    // fits the space it asked for.
    const QRect textRect =
        painter->fontMetrics().boundingRect(0, 0, 0, icon.height(), Qt::TextDontClip, m_text);
    const int textHeight = std::max(textRect.height(), icon.height());
    const QRect iconRect(mRect.topLeft(), icon);
    painter->drawText(mRect.x() + icon.width() + mParentLegend->iconTextPadding(), mRect.y(),
                      textRect.width(), textHeight, Qt::TextDontClip, m_text);
    // Keeps the icon's clipping, pen and brush from leaking into whatever is painted next.
    painter->save();
    painter->setClipRect(iconRect, Qt::IntersectClip);
    if (m_band) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(ReferenceOverlay::bandBrush(m_color));
        // Leaves a fifth free above and below: an icon 18 high gets a band 10.8 high.
        painter->drawRect(
            QRectF(iconRect).adjusted(0, icon.height() * 0.2, 0, -icon.height() * 0.2));
    }
    painter->setPen(ReferenceOverlay::linePen(m_color));
    const double middle = iconRect.top() + iconRect.height() / 2.0;
    // QRect::right() is left + width - 1, hence the + 1 to reach the true edge.
    painter->drawLine(QLineF(iconRect.left(), middle, iconRect.right() + 1, middle));
    painter->restore();
}

QSize ReferenceLegendItem::minimumOuterSizeHint() const
{
    const QSize icon = mParentLegend->iconSize();
    const QFontMetrics metrics(mFont);
    const QRect textRect = metrics.boundingRect(0, 0, 0, icon.height(), Qt::TextDontClip, m_text);
    // The layout expects the outer size, so the margins are added to the content's size.
    return QSize(icon.width() + mParentLegend->iconTextPadding() + textRect.width(),
                 std::max(textRect.height(), icon.height())) +
           QSize(mMargins.left() + mMargins.right(), mMargins.top() + mMargins.bottom());
}
