#ifndef COMPACTGRAPH_H
#define COMPACTGRAPH_H

#include "minmaxpyramid.h"
#include "samplecolumn.h"

#include <QVector>
#include <qcustomplot.h>

#include <memory>

// A graph whose samples are a plain vector of values: sample i has the key i. It draws through
// a MinMaxPyramid: per pixel column the line runs through the minimum and maximum of the
// samples that fall into it, exactly where QCPGraph's adaptive sampling puts them, but each
// column costs O(log n) instead of a visit to every sample. A replot costs about the same at
// any recording length, on screen and in vector output (QCustomPlot::toPainter into a QPicture,
// SVG or PDF), where the line has two points per pixel column. Zoomed in to fewer samples than
// pixels, the line runs through every sample.
//
// Create it on the plot's axes where addGraph() would be called; like any graph it registers
// with the plot and its legend, so plot->graph(i) returns it:
//
//     auto *graph = new CompactGraph(plot->xAxis, plot->yAxis);
//     graph->setValues(values);           // builds the pyramid, one pass over the values
//     graph->setValues(values, pyramid);  // or hands over one built while the values were read
//
// The vector is shared, not copied. Callers then use it as a QCPGraph: pen, brush (the fill
// down to value 0), legend, line style, the one-dimensional data interface (dataCount,
// findBegin, findEnd, dataMainKey, dataSortKey, dataMainValue, dataValueRange,
// dataPixelPosition, selectTestRect), getKeyRange, getValueRange, rescaleAxes and selectTest
// all answer from the values.
//
// QCPGraph's own point container stays empty and is never drawn, so data(), setData() and
// addData() are hidden here. Two things read that container directly and therefore see no
// points: a channel fill towards a CompactGraph (setChannelFillGraph) and QCPItemTracer.
// Scatter symbols sit on the drawn line's points: on every sample when zoomed in, on each
// column's extremes otherwise.
class CompactGraph : public QCPGraph
{
    Q_OBJECT

public:
    CompactGraph(QCPAxis *keyAxis, QCPAxis *valueAxis);
    ~CompactGraph() override;

    void setValues(const SampleColumn &values);
    // pyramid must have been built from exactly these values; a null or mismatched one is
    // rebuilt.
    void setValues(const SampleColumn &values, std::shared_ptr<const MinMaxPyramid> pyramid);
    const SampleColumn &values() const { return mValues; }
    std::shared_ptr<const MinMaxPyramid> pyramid() const { return mPyramid; }

    // QCPPlottableInterface1D
    int dataCount() const override;
    double dataMainKey(int index) const override;
    double dataSortKey(int index) const override;
    double dataMainValue(int index) const override;
    QCPRange dataValueRange(int index) const override;
    QPointF dataPixelPosition(int index) const override;
    bool sortKeyIsMainKey() const override { return true; }
    QCPDataSelection selectTestRect(const QRectF &rect, bool onlySelectable) const override;
    int findBegin(double sortKey, bool expandedRange = true) const override;
    int findEnd(double sortKey, bool expandedRange = true) const override;

    // QCPAbstractPlottable
    double selectTest(const QPointF &pos, bool onlySelectable,
                      QVariant *details = nullptr) const override;
    QCPRange getKeyRange(bool &foundRange,
                         QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool &foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange &inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter *painter) override;
    void drawFill(QCPPainter *painter, QVector<QPointF> *lines) const override;

    // The counterparts of QCPGraph's getVisibleDataBounds, getOptimizedLineData, getLines and
    // getScatters, on sample indices.
    void getVisibleIndexBounds(int &begin, int &end, const QCPDataRange &rangeRestriction) const;
    void getCompactLineData(QVector<QCPGraphData> *lineData, int begin, int end) const;
    void getCompactLines(QVector<QPointF> *lines, const QCPDataRange &dataRange) const;
    void getCompactScatters(QVector<QPointF> *scatters, const QCPDataRange &dataRange) const;

private:
    // Fills runs of pixel columns that the line spans far up and down, on screen, and returns the
    // line without them.
    QVector<QPointF> withoutTallRuns(QCPPainter *painter, const QVector<QPointF> &lines) const;
    // The line with one point per column of such runs, for the fill under it.
    QVector<QPointF> fillOutline(QCPPainter *painter, const QVector<QPointF> &lines) const;
    bool drawsTallRuns(QCPPainter *painter) const;
    bool isSampled(int begin, int end) const;
    void drawFillInSlices(QCPPainter *painter, const QPolygonF &polygon) const;
    double pointDistance(const QPointF &pixelPoint, int &closestIndex) const;
    void findClosestSample(const QPointF &pixelPoint, int lo, int hi, double bound,
                           double &minDistSqr, int &closestIndex) const;

    using QCPGraph::addData;
    using QCPGraph::data;
    using QCPGraph::setData;

    SampleColumn mValues;
    std::shared_ptr<const MinMaxPyramid> mPyramid;
};

#endif
