#include "compactgraph.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

CompactGraph::CompactGraph(QCPAxis *keyAxis, QCPAxis *valueAxis) : QCPGraph(keyAxis, valueAxis)
{
    mPyramid = std::make_shared<const MinMaxPyramid>();
}

CompactGraph::~CompactGraph() = default;

void CompactGraph::setValues(const SampleColumn &values)
{
    setValues(values, nullptr);
}

void CompactGraph::setValues(const SampleColumn &values,
                             std::shared_ptr<const MinMaxPyramid> pyramid)
{
    if (!pyramid || pyramid->sampleCount() != values.size())
        pyramid = std::make_shared<const MinMaxPyramid>(values);
    mValues = values;
    mPyramid = std::move(pyramid);
    mDataContainer->clear();
}

// ---------------------------------------------------------------- one-dimensional interface

int CompactGraph::dataCount() const
{
    return mValues.size();
}

double CompactGraph::dataMainKey(int index) const
{
    if (index >= 0 && index < mValues.size())
        return index;
    qDebug() << Q_FUNC_INFO << "Index out of bounds" << index;
    return 0;
}

double CompactGraph::dataSortKey(int index) const
{
    return dataMainKey(index);
}

double CompactGraph::dataMainValue(int index) const
{
    if (index >= 0 && index < mValues.size())
        return mValues.at(index);
    qDebug() << Q_FUNC_INFO << "Index out of bounds" << index;
    return 0;
}

QCPRange CompactGraph::dataValueRange(int index) const
{
    if (index >= 0 && index < mValues.size())
        return QCPRange(mValues.at(index), mValues.at(index));
    qDebug() << Q_FUNC_INFO << "Index out of bounds" << index;
    return QCPRange(0, 0);
}

QPointF CompactGraph::dataPixelPosition(int index) const
{
    if (index >= 0 && index < mValues.size())
        return coordsToPixels(index, mValues.at(index));
    qDebug() << Q_FUNC_INFO << "Index out of bounds" << index;
    return QPointF();
}

// The keys are 0, 1, ..., n - 1, so the binary searches of a point container reduce to
// rounding. A NaN key compares false with every key, which puts the lower bound at the first
// point and the upper bound past the last one, as std::lower_bound and std::upper_bound do.
int CompactGraph::findBegin(double sortKey, bool expandedRange) const
{
    const int n = mValues.size();
    int lowerBound; // first index i with !(i < sortKey)
    if (!(sortKey > 0))
        lowerBound = 0;
    else if (sortKey > n - 1)
        lowerBound = n;
    else
        lowerBound = int(std::ceil(sortKey));
    if (expandedRange && lowerBound > 0)
        --lowerBound;
    return lowerBound;
}

int CompactGraph::findEnd(double sortKey, bool expandedRange) const
{
    const int n = mValues.size();
    int upperBound; // first index i with sortKey < i
    if (std::isnan(sortKey) || sortKey >= n - 1)
        upperBound = n;
    else if (sortKey < 0)
        upperBound = 0;
    else
        upperBound = int(std::floor(sortKey)) + 1;
    if (expandedRange && upperBound < n)
        ++upperBound;
    return upperBound;
}

QCPDataSelection CompactGraph::selectTestRect(const QRectF &rect, bool onlySelectable) const
{
    QCPDataSelection result;
    if ((onlySelectable && mSelectable == QCP::stNone) || mValues.isEmpty())
        return result;
    if (!mKeyAxis || !mValueAxis)
        return result;

    double key1, value1, key2, value2;
    pixelsToCoords(rect.topLeft(), key1, value1);
    pixelsToCoords(rect.bottomRight(), key2, value2);
    const QCPRange keyRange(key1, key2);
    const QCPRange valueRange(value1, value2);
    const int begin = findBegin(keyRange.lower, false);
    const int end = findEnd(keyRange.upper, false);
    int segmentBegin = -1;
    for (int i = begin; i < end; ++i) {
        const bool inside = valueRange.contains(mValues.at(i)) && keyRange.contains(i);
        if (segmentBegin == -1 && inside) {
            segmentBegin = i;
        } else if (segmentBegin != -1 && !inside) {
            result.addDataRange(QCPDataRange(segmentBegin, i), false);
            segmentBegin = -1;
        }
    }
    if (segmentBegin != -1)
        result.addDataRange(QCPDataRange(segmentBegin, end), false);
    result.simplify();
    return result;
}

// ---------------------------------------------------------------- ranges and hit test

QCPRange CompactGraph::getKeyRange(bool &foundRange, QCP::SignDomain inSignDomain) const
{
    foundRange = false;
    QCPRange range;
    const int n = mValues.size();
    // Keys are never negative; positive keys start at index 1.
    const int from = inSignDomain == QCP::sdPositive ? 1 : 0;
    if (n == 0 || inSignDomain == QCP::sdNegative)
        return range;
    int first = from;
    while (first < n && std::isnan(mValues.at(first)))
        ++first;
    if (first == n)
        return range;
    int last = n - 1;
    while (std::isnan(mValues.at(last)))
        --last;
    range.lower = first;
    range.upper = last;
    foundRange = true;
    return range;
}

QCPRange CompactGraph::getValueRange(bool &foundRange, QCP::SignDomain inSignDomain,
                                     const QCPRange &inKeyRange) const
{
    foundRange = false;
    QCPRange range;
    int begin = 0;
    int end = mValues.size();
    if (inKeyRange != QCPRange()) {
        begin = findBegin(inKeyRange.lower, false);
        end = findEnd(inKeyRange.upper, false);
    }
    if (begin >= end)
        return range;

    if (inSignDomain == QCP::sdBoth) {
        const MinMaxPyramid::Range r = mPyramid->range(mValues, begin, end - 1);
        if (r.isValid()) {
            range.lower = r.min;
            range.upper = r.max;
            foundRange = true;
        }
        return range;
    }

    // One sign only: only logarithmic value axes ask this, and the pyramid knows no signs.
    const bool positive = inSignDomain == QCP::sdPositive;
    bool found = false;
    for (int i = begin; i < end; ++i) {
        const double v = mValues.at(i);
        if (positive ? !(v > 0) : !(v < 0))
            continue;
        if (!found || v < range.lower)
            range.lower = v;
        if (!found || v > range.upper)
            range.upper = v;
        found = true;
    }
    foundRange = found;
    return range;
}

double CompactGraph::selectTest(const QPointF &pos, bool onlySelectable, QVariant *details) const
{
    if ((onlySelectable && mSelectable == QCP::stNone) || mValues.isEmpty())
        return -1;
    if (!mKeyAxis || !mValueAxis)
        return -1;
    if (!mKeyAxis.data()->axisRect()->rect().contains(pos.toPoint()) &&
        !mParentPlot->interactions().testFlag(QCP::iSelectPlottablesBeyondAxisRect))
        return -1;

    int closestIndex = mValues.size();
    const double result = pointDistance(pos, closestIndex);
    if (details)
        details->setValue(QCPDataSelection(QCPDataRange(closestIndex, closestIndex + 1)));
    return result;
}

double CompactGraph::pointDistance(const QPointF &pixelPoint, int &closestIndex) const
{
    closestIndex = mValues.size();
    if (mValues.isEmpty() || (mLineStyle == lsNone && mScatterStyle.isNone()))
        return -1.0;

    double minDistSqr = std::numeric_limits<double>::max();
    const double tolerance = mParentPlot->selectionTolerance();
    double posKeyMin, posKeyMax, dummy;
    pixelsToCoords(pixelPoint - QPointF(tolerance, tolerance), posKeyMin, dummy);
    pixelsToCoords(pixelPoint + QPointF(tolerance, tolerance), posKeyMax, dummy);
    if (posKeyMin > posKeyMax)
        std::swap(posKeyMin, posKeyMax);
    const int begin = findBegin(posKeyMin, true);
    const int end = findEnd(posKeyMax, true);
    // Zoomed out, the tolerance spans many thousand samples; a sample already known bounds
    // the search (see findClosestSample). The sample under the pointer gives the first bound.
    if (begin < end) {
        const int under =
            std::min(std::max(findBegin(0.5 * (posKeyMin + posKeyMax), false), begin), end - 1);
        const double underDistSqr =
            QCPVector2D(coordsToPixels(under, mValues.at(under)) - pixelPoint).lengthSquared();
        const double bound =
            std::isnan(underDistSqr) ? std::numeric_limits<double>::max() : underDistSqr;
        findClosestSample(pixelPoint, begin, end, bound, minDistSqr, closestIndex);
    }

    if (mLineStyle != lsNone) {
        QVector<QPointF> lines;
        getCompactLines(&lines, QCPDataRange(0, dataCount()));
        const QCPVector2D p(pixelPoint);
        const int step = mLineStyle == lsImpulse ? 2 : 1;
        for (int i = 0; i < lines.size() - 1; i += step)
            minDistSqr =
                std::min(minDistSqr, p.distanceSquaredToLine(lines.at(i), lines.at(i + 1)));
    }
    return std::sqrt(minDistSqr);
}

// Looks through samples [lo, hi) in index order for one closer than minDistSqr, as a plain
// scan would (ties go to the first), but skips every part whose bounding box in pixels lies
// farther away than bound or the best distance so far. Halving at block edges keeps the
// pyramid's answers exact and cheap.
void CompactGraph::findClosestSample(const QPointF &pixelPoint, int lo, int hi, double bound,
                                     double &minDistSqr, int &closestIndex) const
{
    const MinMaxPyramid::Range r = mPyramid->range(mValues, lo, hi - 1);
    if (!r.isValid())
        return; // NaN only: no distance to compare
    const QPointF corner1 = coordsToPixels(lo, r.min);
    const QPointF corner2 = coordsToPixels(hi - 1, r.max);
    auto gap = [](double x, double a, double b) {
        return x < std::min(a, b) ? std::min(a, b) - x : std::max(0.0, x - std::max(a, b));
    };
    const double dx = gap(pixelPoint.x(), corner1.x(), corner2.x());
    const double dy = gap(pixelPoint.y(), corner1.y(), corner2.y());
    // The margin keeps rounding in the box from hiding a sample at the same distance.
    if (dx * dx + dy * dy > std::min(bound, minDistSqr) * (1 + 1e-9) + 1e-9)
        return;

    constexpr int BlockSize = MinMaxPyramid::BlockSize;
    if (hi - lo <= BlockSize) {
        for (int i = lo; i < hi; ++i) {
            const double distSqr =
                QCPVector2D(coordsToPixels(i, mValues.at(i)) - pixelPoint).lengthSquared();
            if (distSqr < minDistSqr) {
                minDistSqr = distSqr;
                closestIndex = i;
            }
        }
        return;
    }
    int mid = (lo + (hi - lo) / 2) / BlockSize * BlockSize;
    if (mid <= lo)
        mid = (lo / BlockSize + 1) * BlockSize;
    findClosestSample(pixelPoint, lo, mid, bound, minDistSqr, closestIndex);
    findClosestSample(pixelPoint, mid, hi, bound, minDistSqr, closestIndex);
}

// ---------------------------------------------------------------- drawing

void CompactGraph::draw(QCPPainter *painter)
{
    if (!mKeyAxis || !mValueAxis)
        return;
    if (mKeyAxis.data()->range().size() <= 0 || mValues.isEmpty())
        return;
    if (mLineStyle == lsNone && mScatterStyle.isNone())
        return;

    QVector<QPointF> lines;
    QVector<QPointF> scatters;
    QList<QCPDataRange> selectedSegments, unselectedSegments, allSegments;
    getDataSegments(selectedSegments, unselectedSegments);
    allSegments << unselectedSegments << selectedSegments;
    for (int i = 0; i < allSegments.size(); ++i) {
        const bool isSelectedSegment = i >= unselectedSegments.size();
        // Unselected segments reach over to the neighbouring selected points, so the line has
        // no gaps.
        const QCPDataRange lineDataRange =
            isSelectedSegment ? allSegments.at(i) : allSegments.at(i).adjusted(-1, 1);
        getCompactLines(&lines, lineDataRange);

        if (isSelectedSegment && mSelectionDecorator)
            mSelectionDecorator->applyBrush(painter);
        else
            painter->setBrush(mBrush);
        painter->setPen(Qt::NoPen);
        drawFill(painter, &lines);

        if (mLineStyle != lsNone) {
            if (isSelectedSegment && mSelectionDecorator)
                mSelectionDecorator->applyPen(painter);
            else
                painter->setPen(mPen);
            painter->setBrush(Qt::NoBrush);
            if (mLineStyle == lsImpulse)
                drawImpulsePlot(painter, lines);
            else
                drawLinePlot(painter, withoutTallRuns(painter, lines));
        }

        QCPScatterStyle scatterStyle = mScatterStyle;
        if (isSelectedSegment && mSelectionDecorator)
            scatterStyle = mSelectionDecorator->getFinalScatterStyle(mScatterStyle);
        if (!scatterStyle.isNone()) {
            getCompactScatters(&scatters, allSegments.at(i));
            drawScatterPlot(painter, scatters, scatterStyle);
        }
    }
    if (mSelectionDecorator)
        mSelectionDecorator->drawDecoration(painter, selection());
}

// Qt's raster engine fills a polygon in time that grows far faster than its number of edges
// once many of them cross each scan line, as they do under hundreds of columns of noise: one
// fill polygon then costs tens of milliseconds. Cut at whole pixel columns into slices a few
// columns wide, the same fill costs about two and covers the same pixels, since a cut on a
// pixel edge leaves no partly covered pixel to be blended twice. Vector output keeps the one
// polygon, so that viewers show no seams.
void CompactGraph::drawFill(QCPPainter *painter, QVector<QPointF> *lines) const
{
    QPaintEngine *engine = painter->paintEngine();
    if (mChannelFillGraph || !engine || engine->type() != QPaintEngine::Raster) {
        QCPGraph::drawFill(painter, lines);
        return;
    }
    if (mLineStyle == lsImpulse)
        return;
    if (painter->brush().style() == Qt::NoBrush || painter->brush().color().alpha() == 0)
        return;
    applyFillAntialiasingHint(painter);
    const QVector<QPointF> outline = fillOutline(painter, *lines);
    const QVector<QCPDataRange> segments = getNonNanSegments(&outline, keyAxis()->orientation());
    for (const QCPDataRange &segment : segments)
        drawFillInSlices(painter, getFillPolygon(&outline, segment));
}

// polygon is the base point under the first line point, the line points with ascending key
// pixels, and the base point under the last one.
void CompactGraph::drawFillInSlices(QCPPainter *painter, const QPolygonF &polygon) const
{
    constexpr int PointsPerSlice = 8;
    const bool vertical = keyAxis()->orientation() == Qt::Vertical;
    auto key = [vertical](const QPointF &p) { return vertical ? p.y() : p.x(); };
    auto value = [vertical](const QPointF &p) { return vertical ? p.x() : p.y(); };
    auto point = [vertical](double k, double v) {
        return vertical ? QPointF(v, k) : QPointF(k, v);
    };

    const int n = polygon.size();
    const bool finite = std::all_of(polygon.cbegin(), polygon.cend(), [](const QPointF &p) {
        return std::isfinite(p.x()) && std::isfinite(p.y());
    });
    if (n < 2 * PointsPerSlice + 2 || !finite || value(polygon.first()) != value(polygon.last())) {
        painter->drawPolygon(polygon);
        return;
    }
    const double base = value(polygon.first());
    QPolygonF slice;
    slice.reserve(PointsPerSlice + 6);
    slice << polygon.first();
    int sinceCut = 0;
    for (int j = 1; j < n - 1; ++j) {
        const QPointF &a = polygon.at(j);
        slice << a;
        if (++sinceCut < PointsPerSlice || j + 1 >= n - 1)
            continue;
        const QPointF &b = polygon.at(j + 1);
        const double cut = std::floor(key(b));
        if (!(key(a) < key(b)) || cut < key(a))
            continue;
        const double v = value(a) + (value(b) - value(a)) * (cut - key(a)) / (key(b) - key(a));
        slice << point(cut, v) << point(cut, base);
        painter->drawPolygon(slice);
        slice.clear();
        slice << point(cut, base) << point(cut, v);
        sinceCut = 0;
    }
    slice << polygon.last();
    painter->drawPolygon(slice);
}

namespace {

constexpr double TallPixels = 32;
constexpr int MinRunColumns = 8;

// Consecutive line points in one pixel column, with the vertical extent of the points and of the
// halves of the segments joining them to the neighbouring columns. A gap (NaN) is a column of its
// own with x = NoColumn.
struct PixelColumn
{
    static constexpr int NoColumn = std::numeric_limits<int>::min();
    int x;
    int first; // index of the first point
    int last;  // index of the last point
    double top;
    double bottom;
};

QVector<PixelColumn> pixelColumns(const QVector<QPointF> &lines)
{
    QVector<PixelColumn> columns;
    columns.reserve(lines.size() / 2 + 1);
    for (int i = 0; i < lines.size(); ++i) {
        const QPointF &p = lines.at(i);
        if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
            columns.append(PixelColumn{PixelColumn::NoColumn, i, i, 0, 0});
            continue;
        }
        const int x = int(std::floor(p.x()));
        if (!columns.isEmpty() && columns.last().x == x && columns.last().last == i - 1) {
            PixelColumn &c = columns.last();
            c.last = i;
            c.top = std::min(c.top, p.y());
            c.bottom = std::max(c.bottom, p.y());
        } else {
            columns.append(PixelColumn{x, i, i, p.y(), p.y()});
        }
    }
    for (int k = 0; k + 1 < columns.size(); ++k) {
        PixelColumn &a = columns[k];
        PixelColumn &b = columns[k + 1];
        if (a.x == PixelColumn::NoColumn || b.x == PixelColumn::NoColumn || b.x != a.x + 1)
            continue;
        const double middle = 0.5 * (lines.at(a.last).y() + lines.at(b.first).y());
        a.top = std::min(a.top, middle);
        a.bottom = std::max(a.bottom, middle);
        b.top = std::min(b.top, middle);
        b.bottom = std::max(b.bottom, middle);
    }
    return columns;
}

// The end of the run of adjacent tall columns starting at column k (k itself when there is none
// long enough to count).
int tallRunEnd(const QVector<PixelColumn> &columns, int k)
{
    int end = k;
    while (end < columns.size() && columns.at(end).x != PixelColumn::NoColumn &&
           columns.at(end).bottom - columns.at(end).top >= TallPixels &&
           (end == k || columns.at(end).x == columns.at(end - 1).x + 1))
        ++end;
    return end - k >= MinRunColumns ? end : k;
}

double middleX(const QVector<QPointF> &lines, const PixelColumn &column)
{
    return 0.5 * (lines.at(column.first).x() + lines.at(column.last).x());
}

} // namespace

// Where every pixel column's samples span much of the plot (a saw tooth of a period far below the
// view, broad noise), the line runs up and down each column twice, and antialiased stroking of
// those long, nearly vertical segments costs tens of milliseconds. Runs of such columns are
// filled instead, one rectangle per run of columns with the same extent, a pixel wide about the
// column's points as the zigzag's strokes are on average; the line keeps the points where it
// enters and leaves a run. Lone tall columns (a step, a spike) stay lines: they cost little and
// keep their antialiased look. On screen only; vector output keeps every segment.
bool CompactGraph::drawsTallRuns(QCPPainter *painter) const
{
    QPaintEngine *engine = painter->paintEngine();
    return engine && engine->type() == QPaintEngine::Raster && mLineStyle == lsLine &&
           keyAxis()->orientation() == Qt::Horizontal;
}

QVector<QPointF> CompactGraph::withoutTallRuns(QCPPainter *painter,
                                               const QVector<QPointF> &lines) const
{
    const QPen pen = painter->pen();
    if (!drawsTallRuns(painter) || pen.style() != Qt::SolidLine || pen.widthF() > 1 ||
        pen.brush().style() != Qt::SolidPattern || lines.size() < 2 * MinRunColumns)
        return lines;
    const QVector<PixelColumn> columns = pixelColumns(lines);
    QVector<QPointF> rest;
    rest.reserve(lines.size());
    const QColor color = pen.color();
    for (int k = 0; k < columns.size();) {
        const int end = tallRunEnd(columns, k);
        if (end == k) {
            for (int j = columns.at(k).first; j <= columns.at(k).last; ++j)
                rest.append(lines.at(j));
            ++k;
            continue;
        }
        for (int r = k; r < end;) {
            const double top = columns.at(r).top;
            const double bottom = columns.at(r).bottom;
            int next = r + 1;
            while (next < end && columns.at(next).top == top && columns.at(next).bottom == bottom)
                ++next;
            painter->fillRect(
                QRectF(QPointF(middleX(lines, columns.at(r)) - 0.5, top - 0.5),
                       QPointF(middleX(lines, columns.at(next - 1)) + 0.5, bottom + 0.5)),
                color);
            r = next;
        }
        rest.append(lines.at(columns.at(k).first));
        rest.append(QPointF(NaN, NaN));
        rest.append(lines.at(columns.at(end - 1).last));
        k = end;
    }
    return rest;
}

// The fill under such runs, too, would trace the zigzag: each of their columns gets one point in
// the middle of its extent, which covers on average what the zigzag's fill covered.
QVector<QPointF> CompactGraph::fillOutline(QCPPainter *painter, const QVector<QPointF> &lines) const
{
    if (!drawsTallRuns(painter) || lines.size() < 2 * MinRunColumns)
        return lines;
    const QVector<PixelColumn> columns = pixelColumns(lines);
    QVector<QPointF> outline;
    outline.reserve(lines.size());
    for (int k = 0; k < columns.size();) {
        const int end = tallRunEnd(columns, k);
        if (end == k) {
            for (int j = columns.at(k).first; j <= columns.at(k).last; ++j)
                outline.append(lines.at(j));
            ++k;
            continue;
        }
        outline.append(lines.at(columns.at(k).first));
        for (int r = k; r < end; ++r)
            outline.append(QPointF(middleX(lines, columns.at(r)),
                                   0.5 * (columns.at(r).top + columns.at(r).bottom)));
        outline.append(lines.at(columns.at(end - 1).last));
        k = end;
    }
    return outline;
}

void CompactGraph::getVisibleIndexBounds(int &begin, int &end,
                                         const QCPDataRange &rangeRestriction) const
{
    if (rangeRestriction.isEmpty() || !mKeyAxis) {
        begin = end = mValues.size();
        return;
    }
    const QCPRange keyRange = mKeyAxis->range();
    const QCPDataRange visible(findBegin(keyRange.lower), findEnd(keyRange.upper));
    const QCPDataRange bounded =
        visible.bounded(rangeRestriction.bounded(QCPDataRange(0, mValues.size())));
    begin = bounded.begin();
    end = bounded.end();
}

// Adaptive sampling draws only where there are at least two samples per pixel on average.
bool CompactGraph::isSampled(int begin, int end) const
{
    if (!mAdaptiveSampling || !mKeyAxis || begin >= end)
        return false;
    const double keyPixelSpan =
        std::abs(mKeyAxis->coordToPixel(begin) - mKeyAxis->coordToPixel(end - 1));
    if (!(2 * keyPixelSpan + 2 < double(std::numeric_limits<int>::max())))
        return false;
    return end - begin >= int(2 * keyPixelSpan + 2);
}

// Follows QCPGraph's adaptive sampling point for point. Where there are at least two samples
// per pixel, the samples are taken in runs that fall into one pixel column (the run starts at
// the column's edge, where the first sample's pixel rounds to, and ends before the next edge).
// A run of one sample is drawn as itself; a longer run becomes its minimum and maximum, at a
// quarter and three quarters of the column. The extremes come from the pyramid, so a run costs
// O(log n) whatever its length.
//
// QCPGraph also repeats a run's first or last sample where the line comes from or goes on to a
// sample more than a pixel away. With keys one apart that cannot happen: a run of two samples
// needs a column wider than one key, a neighbour more than a column away a narrower one.
void CompactGraph::getCompactLineData(QVector<QCPGraphData> *lineData, int begin, int end) const
{
    lineData->clear();
    QCPAxis *keyAxis = mKeyAxis.data();
    if (!keyAxis || begin >= end)
        return;
    const SampleColumn &values = mValues;

    const int dataCount = end - begin;
    if (!isSampled(begin, end)) {
        lineData->resize(dataCount);
        for (int i = 0; i < dataCount; ++i)
            (*lineData)[i] = QCPGraphData(begin + i, values[begin + i]);
        return;
    }

    const int reversedFactor = keyAxis->pixelOrientation();
    const int reversedRound = reversedFactor == -1 ? 1 : 0;
    const bool keyEpsilonVariable = keyAxis->scaleType() == QCPAxis::stLogarithmic;
    auto columnStart = [&](int index) {
        return keyAxis->pixelToCoord(int(keyAxis->coordToPixel(index) + reversedRound));
    };
    auto columnWidth = [&](double startKey) {
        return std::abs(startKey -
                        keyAxis->pixelToCoord(keyAxis->coordToPixel(startKey) + reversedFactor));
    };

    double startKey = columnStart(begin);
    double keyEpsilon = columnWidth(startKey);
    const double keyPixelSpan =
        std::abs(keyAxis->coordToPixel(begin) - keyAxis->coordToPixel(end - 1));
    lineData->reserve(int(std::min(double(dataCount), 4 * keyPixelSpan + 8)));
    for (int first = begin; first < end;) {
        // The run holds every sample with a key below the next column edge, and always its
        // first sample.
        const double limit = startKey + keyEpsilon;
        int last = first;
        if (limit > first + 1.0) {
            const double below = std::ceil(limit) - 1;
            last = below >= end - 1 ? end - 1 : int(below);
        }
        const int next = last + 1;

        if (last > first) {
            double minValue = NaN;
            double maxValue = NaN;
            // A run that starts with NaN keeps NaN as its extremes, as QCPGraph's does.
            if (!std::isnan(values[first])) {
                const MinMaxPyramid::Range r = mPyramid->range(values, first, last);
                minValue = r.min;
                maxValue = r.max;
            }
            lineData->append(QCPGraphData(startKey + keyEpsilon * 0.25, minValue));
            lineData->append(QCPGraphData(startKey + keyEpsilon * 0.75, maxValue));
        } else {
            lineData->append(QCPGraphData(first, values[first]));
        }
        if (next >= end)
            break;
        startKey = columnStart(next);
        if (keyEpsilonVariable)
            keyEpsilon = columnWidth(startKey);
        first = next;
    }
}

void CompactGraph::getCompactLines(QVector<QPointF> *lines, const QCPDataRange &dataRange) const
{
    int begin, end;
    getVisibleIndexBounds(begin, end, dataRange);
    if (begin == end || mLineStyle == lsNone) {
        lines->clear();
        return;
    }
    QVector<QCPGraphData> lineData;
    getCompactLineData(&lineData, begin, end);
    // Key pixels ascending keeps the fill and line code simple.
    if (mKeyAxis->rangeReversed() != (mKeyAxis->orientation() == Qt::Vertical))
        std::reverse(lineData.begin(), lineData.end());

    switch (mLineStyle) {
    case lsNone:
        lines->clear();
        break;
    case lsLine:
        *lines = dataToLines(lineData);
        break;
    case lsStepLeft:
        *lines = dataToStepLeftLines(lineData);
        break;
    case lsStepRight:
        *lines = dataToStepRightLines(lineData);
        break;
    case lsStepCenter:
        *lines = dataToStepCenterLines(lineData);
        break;
    case lsImpulse:
        *lines = dataToImpulseLines(lineData);
        break;
    }
}

void CompactGraph::getCompactScatters(QVector<QPointF> *scatters,
                                      const QCPDataRange &dataRange) const
{
    scatters->clear();
    int begin, end;
    getVisibleIndexBounds(begin, end, dataRange);
    if (begin == end)
        return;
    QVector<QCPGraphData> points;
    getCompactLineData(&points, begin, end);
    // Every sample is a point of the line when zoomed in; then the scatter skip applies.
    const bool everySample = !isSampled(begin, end);
    const int modulo = everySample ? mScatterSkip + 1 : 1;
    scatters->reserve(points.size() / modulo + 1);
    for (const QCPGraphData &point : qAsConst(points)) {
        if (std::isnan(point.value) || (everySample && int(point.key) % modulo != 0))
            continue;
        scatters->append(coordsToPixels(point.key, point.value));
    }
}
