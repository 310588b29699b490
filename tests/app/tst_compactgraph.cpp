// CompactGraph against a plain QCPGraph holding the same samples: the data interface, the line
// it draws, the rendered diagram, and the size of its vector output.
#include "compactgraph.h"
#include "qcpdocumentobject.h"

#include <QPaintEngine>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>
#include <map>
#include <memory>

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Less the side margins of 40, 597 pixel columns remain. The tests set the same margins by hand,
// so a change here or there has to be made in both places, or the limits built on AreaWidth no
// longer fit.
constexpr int PlotWidth = 677;
constexpr int PlotHeight = 400;
// Plotting area between the fixed margins.
constexpr int AreaWidth = PlotWidth - 40 - 40;

// Exact equality without a tolerance, except that NaN counts as equal to NaN. Infinities match
// when their signs do, and 0.0 equals -0.0.
bool same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// 17 significant digits tell any two doubles apart, so a failure message cannot show the same text
// for two values that differ.
QByteArray num(double v)
{
    return QByteArray::number(v, 'g', 17);
}

// Exposes the line each graph type computes for the current view.
class PlainProbe : public QCPGraph
{
public:
    using QCPGraph::QCPGraph;
    // Follows the steps of a draw up to the optimised line. The functions called are protected in
    // QCPGraph, which is why a derived class is needed.
    QVector<QCPGraphData> lineData() const
    {
        QCPGraphDataContainer::const_iterator begin, end;
        getVisibleDataBounds(begin, end, QCPDataRange(0, dataCount()));
        QVector<QCPGraphData> out;
        // An empty range has no first point to look at, so it gives an empty line without calling
        // getOptimizedLineData().
        if (begin != end)
            getOptimizedLineData(&out, begin, end);
        return out;
    }
    // The same line after conversion to pixels, in the order in which it is drawn.
    QVector<QPointF> lines() const
    {
        QVector<QPointF> out;
        getLines(&out, QCPDataRange(0, dataCount()));
        return out;
    }
};

class CompactProbe : public CompactGraph
{
public:
    using CompactGraph::CompactGraph;
    // Counterpart of PlainProbe::lineData() with indices in place of iterators. Equal names and
    // return types let a test compare the two graphs directly.
    QVector<QCPGraphData> lineData() const
    {
        int begin, end;
        getVisibleIndexBounds(begin, end, QCPDataRange(0, dataCount()));
        QVector<QCPGraphData> out;
        getCompactLineData(&out, begin, end);
        return out;
    }
    QVector<QPointF> lines() const
    {
        QVector<QPointF> out;
        getCompactLines(&out, QCPDataRange(0, dataCount()));
        return out;
    }
    // Returns a half-open range: first is the first index in view and second is one past the last.
    QPair<int, int> visibleBounds() const
    {
        int begin, end;
        getVisibleIndexBounds(begin, end, QCPDataRange(0, dataCount()));
        return {begin, end};
    }
};

// The factors reduce to (i % 1000) / 10, so values climb from 0 to 99.9 and drop back every 1000
// samples. With 120000 samples on 597 pixels a column holds about 201 of them and spans some 20
// units, or nearly the full height where a tooth ends.
QVector<double> sawTooth(int count)
{
    QVector<double> values(count);
    for (int i = 0; i < count; ++i)
        values[i] = (i % 1000) / 100.0 * 100.0 / 10.0;
    return values;
}

// Uses the sample's index as its key, since that is the key CompactGraph reports for its values.
void setPlainValues(QCPGraph *graph, const QVector<double> &values)
{
    QVector<QCPGraphData> points(values.size());
    for (int i = 0; i < values.size(); ++i)
        points[i] = QCPGraphData(i, values[i]);
    // The keys ascend already; true tells QCustomPlot so and spares it the sorting.
    graph->data()->set(points, true);
}

// Signals like a recording's: a slow wave with noise that dips below zero, a square wave,
// a sawtooth with single-sample spikes and a random walk, in percent.
QVector<double> channelValues(int channel, int count)
{
    // A fixed seed per channel makes the values the same in every run and on every call, so plain
    // and compact graphs can be filled by separate calls.
    QRandomGenerator random(quint32(17 + channel));
    QVector<double> values(count);
    double walk = 50;
    for (int i = 0; i < count; ++i) {
        // bounded(2.0) gives 0 up to but excluding 2, so the noise lies in -1 to 1.
        const double noise = random.bounded(2.0) - 1.0;
        double v = 0;
        switch (channel) {
        case 0:
            // Stays between 6 and 84 outside the dip: 45, plus or minus 35 from the wave and 4
            // from the noise. One wave takes 30000 samples.
            v = 45 + 35 * std::sin(6.283185307179586 * i / 30000.0) + 4 * noise;
            // The dip to between -9 and -7 is the one stretch with negative values in this
            // channel. Several tests place their views at 70000 to 72000 to include it, so moving
            // it would weaken them.
            if (i >= 70000 && i < 72000)
                v = -8 + noise;
            break;
        case 1:
            // Integer division gives the number of the half period: samples 0 to 6999 lie around
            // 20, the next 7000 around 70.
            v = ((i / 7000) % 2 ? 70 : 20) + 2 * noise;
            break;
        case 2:
            // Climbs from 10 to just below 70 over 9000 samples. Each multiple of 5003 is raised
            // by 25 on its own, a peak that is lost if a column's maximum misses a single sample.
            v = 10 + 60.0 * (i % 9000) / 9000 + (i % 5003 == 0 ? 25 : 0);
            break;
        default:
            // Steps by at most 0.8 and is held within 0 to 100.
            walk = std::min(100.0, std::max(0.0, walk + 0.8 * noise));
            v = walk;
            break;
        }
        values[i] = v;
    }
    return values;
}

// Some NaN runs (also at the start of pixel columns) and infinite spikes.
QVector<double> awkwardValues(int count)
{
    QVector<double> values = channelValues(0, count);
    QRandomGenerator random(3);
    for (int i = 0; i < count; ++i) {
        // r runs from 0 to 999: values below 8 give NaN, 8 gives plus and 9 minus infinity. For
        // 120000 samples that is about 960 NaN and 120 of each infinity.
        const int r = random.bounded(1000);
        if (r < 8)
            values[i] = NaN;
        else if (r == 8)
            values[i] = Inf;
        else if (r == 9)
            values[i] = -Inf;
    }
    // One long gap in addition to the scattered ones. With 120000 samples it covers 40000 to
    // 40499, which the zoomed views of 39000 to 41500 show in the middle. The second condition
    // keeps short vectors within bounds.
    for (int i = count / 3; i < count / 3 + 500 && i < count; ++i)
        values[i] = NaN;
    return values;
}

// Indexed by channel. The colours have to differ, as vectorOutputIsBounded() tells the graphs
// apart by nothing else.
const QColor channelColors[4] = {Qt::red, Qt::blue, Qt::darkGreen, Qt::magenta};

// The diagram as the window configures it, with plain or compact graphs.
std::unique_ptr<QCustomPlot> makePlot(bool compact, const QVector<QVector<double>> &channels,
                                      bool verticalKeys = false)
{
    auto plot = std::make_unique<QCustomPlot>();
    plot->resize(PlotWidth, PlotHeight);
    // Automatic margins depend on the tick labels. Fixed ones keep the plotting area at the same
    // pixels in the plots that are compared.
    plot->axisRect(0)->setAutoMargins(QCP::msNone);
    plot->axisRect(0)->setMargins(QMargins(40, 100, 40, 50));
    for (int i = 0; i < channels.size(); ++i) {
        // With vertical keys the time runs along the y axis, so the two axes swap their roles.
        QCPAxis *keyAxis = verticalKeys ? plot->yAxis : plot->xAxis;
        QCPAxis *valueAxis = verticalKeys ? plot->xAxis : plot->yAxis;
        // The plot takes ownership of a graph created on its axes, so the raw pointer needs no
        // delete.
        QCPGraph *graph =
            compact ? new CompactGraph(keyAxis, valueAxis) : new QCPGraph(keyAxis, valueAxis);
        graph->setName(QStringLiteral("P%1").arg(i + 1));
        graph->setPen(QPen(channelColors[i]));
        // Just the first graph has a fill. Its colour with alpha 20 is repeated in
        // vectorOutputIsBounded(), which looks the fill's points up by it.
        if (i == 0)
            graph->setBrush(QBrush(QColor(0, 0, 255, 20), Qt::SolidPattern));
        // graph is a QCPGraph pointer for both kinds, so the cast is needed to reach setValues().
        // It is valid because the same flag chose the type above.
        if (compact)
            static_cast<CompactGraph *>(graph)->setValues(channels[i]);
        else
            setPlainValues(graph, channels[i]);
    }
    // These ranges suit horizontal keys. With verticalKeys the x axis carries the values, so the
    // caller has to set both ranges afterwards. value(0) gives an empty vector when there are no
    // channels, where an index would assert.
    plot->xAxis->setRange(0, channels.value(0).size());
    plot->yAxis->setRange(0, 101);
    plot->axisRect(0)->setupFullAxesBox(true);
    plot->xAxis->setLabel(QStringLiteral("t0: 2025-05-13 12:00:00"));
    plot->xAxis->setLabelColor(Qt::darkRed);
    plot->legend->setVisible(true);
    QFont legendFont = plot->font();
    legendFont.setPointSize(8);
    plot->legend->setFont(legendFont);
    plot->legend->setSelectedFont(legendFont);
    plot->setInteractions(QCP::iRangeDrag);
    plot->setSelectionRectMode(QCP::srmZoom);
    return plot;
}

QImage renderOnScreen(QCustomPlot *plot)
{
    // Replots at once instead of queueing the update, so that the grabbed picture shows the
    // current state of the graphs.
    plot->replot(QCustomPlot::rpImmediateRefresh);
    return plot->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Where the comparison images go, beside the test binary in the build tree.
QString renderFolder()
{
    // The application path needs an application object, which QTEST_MAIN provides before a test
    // runs.
    const QString folder = QCoreApplication::applicationDirPath() + "/compactgraph-render";
    // Succeeds also if the folder exists already. A failure is not checked here but shows up when
    // the tests verify that their images were saved.
    QDir().mkpath(folder);
    return folder;
}

// A faint copy of the reference with every differing pixel in full red.
QImage diffImage(const QImage &a, const QImage &b, int *differing, int *largest)
{
    // The loops run over the size of a and read b at the same places, so both images must be
    // equally large.
    QImage diff(a.size(), QImage::Format_ARGB32);
    *differing = 0;
    *largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // The largest difference among the three colour channels; alpha is ignored. (255, 0,
            // 0) against (250, 3, 0) gives 5.
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            *largest = std::max(*largest, d);
            if (d > 0) {
                ++*differing;
                diff.setPixel(x, y, qRgb(255, 0, 0));
            } else {
                // Shrinks the distance to white to a quarter: black becomes 255 - 63 = 192 and
                // white stays 255, so the red pixels stand out.
                const int g = 255 - (255 - qGray(p)) / 4;
                diff.setPixel(x, y, qRgb(g, g, g));
            }
        }
    }
    return diff;
}

// Counts what a recorded picture draws, per pen colour (or brush colour for fills).
class CountingEngine : public QPaintEngine
{
public:
    // Claims support for all features, so that QPainter passes the drawing on as it is instead of
    // emulating parts of it with images, which would spoil the counts.
    CountingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    // QPainter reports just what has changed, and the other fields of the state must not be relied
    // on. Pen, brush and opacity are therefore kept here until the next change.
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & DirtyPen)
            mPen = state.pen();
        if (state.state() & DirtyBrush)
            mBrush = state.brush();
        // SVG keeps a fill's transparency apart from its colour, as opacity.
        if (state.state() & DirtyOpacity)
            mOpacity = state.opacity();
    }
    void drawPolygon(const QPointF *, int pointCount, PolygonDrawMode) override { add(pointCount); }
    // Each move and each line of a path is one element, so a path of straight lines counts as many
    // elements as it has points.
    void drawPath(const QPainterPath &path) override { add(path.elementCount()); }
    // A separate line has two end points, so a polyline split into single lines counts about twice
    // its points.
    void drawLines(const QLineF *, int lineCount) override { add(2 * lineCount); }
    // A diagram turned into a bitmap would arrive here or in drawImage(). The test demands that
    // this count stays at zero.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { ++images; }
    void drawImage(const QRectF &, const QImage &, const QRectF &,
                   Qt::ImageConversionFlags) override
    {
        ++images;
    }
    // Text is swallowed, so that the shapes of letters do not get into the point counts.
    void drawTextItem(const QPointF &, const QTextItem &) override {}

    // The key is a colour including its alpha, so the faint blue fill of P1 and the solid blue
    // line of P2 are counted apart.
    std::map<QRgb, int> points;
    int images = 0;

private:
    void add(int count)
    {
        QColor color = mPen.style() != Qt::NoPen ? mPen.color() : mBrush.color();
        // Both ways to express a faint fill end at the same key: alpha 20 with opacity 1, and an
        // opaque colour with opacity 20/255.
        color.setAlphaF(color.alphaF() * mOpacity);
        // A colour met for the first time starts at 0, as operator[] creates the missing entry.
        points[color.rgba()] += count;
    }
    QPen mPen;
    QBrush mBrush;
    qreal mOpacity = 1;
};

class CountingDevice : public QPaintDevice
{
public:
    QPaintEngine *paintEngine() const override { return &engine; }
    // paintEngine() is const in the base class but has to return a pointer that is not, hence
    // mutable. The engine lives inside the device, so a painter must have ended before the device
    // goes.
    mutable CountingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmWidthMM:
            return PlotWidth;
        case PdmHeight:
        case PdmHeightMM:
            return PlotHeight;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // This metric carries the pixel ratio as an integer in units of Qt's fixed scale, so a
            // ratio of 1 is the scale itself.
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }
};

// A key range to show. As an aggregate it can be written as View{lower, upper} in the rows.
struct View
{
    double lower;
    double upper;
};

} // namespace

// Needed to store a View in a test table and fetch it again. The macro specialises a template of
// Qt, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(View)

class TestCompactGraph : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test knows this name and calls the slot once before the first test.
    void initTestCase();

    void setValuesSharesTheVector();
    void interfaceMatchesPlainGraph_data();
    void interfaceMatchesPlainGraph();
    void selectTestMatchesPlainGraph_data();
    void selectTestMatchesPlainGraph();
    void lineMatchesPlainGraph_data();
    void lineMatchesPlainGraph();
    void envelopeMatchesDirectComputation_data();
    void envelopeMatchesDirectComputation();
    void renderingMatchesPlainGraph_data();
    void renderingMatchesPlainGraph();
    void tallColumnsCoverTheSame_data();
    void tallColumnsCoverTheSame();
    void vectorOutputIsBounded();
};

void TestCompactGraph::initTestCase()
{
    // The same font wherever the test runs, so both renderings lay out text alike.
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels does not depend on the screen's resolution, as one in points would.
    font.setPixelSize(12);
    QApplication::setFont(font);
}

void TestCompactGraph::setValuesSharesTheVector()
{
    QCustomPlot plot;
    auto *graph = new CompactGraph(plot.xAxis, plot.yAxis);
    // Creating the graph is enough to register it with the plot and its legend, just as for a
    // QCPGraph.
    QCOMPARE(plot.graph(0), graph);
    QCOMPARE(plot.legend->itemCount(), 1);

    const QVector<double> values = channelValues(1, 5000);
    graph->setValues(values);
    // Compares addresses, not contents: the graph must use the storage of the given vector instead
    // of a copy.
    QCOMPARE(graph->values().span(0, values.size(), nullptr), values.constData());
    QCOMPARE(graph->pyramid()->sampleCount(), qint64(5000));
    // The cast reaches the container of the base class. It stays empty, so the samples are not
    // held a second time as key and value pairs.
    QCOMPARE(static_cast<QCPGraph *>(graph)->data()->size(), 0);

    // A pyramid of other values is not used.
    const QVector<double> other(100, 7.0);
    auto stale = std::make_shared<const MinMaxPyramid>(other.constData(), other.size());
    graph->setValues(values, stale);
    // The stale pyramid covers 100 samples and the graph has 5000. It must be replaced by one
    // built from the values, or ranges and lines would come from the wrong data.
    QVERIFY(graph->pyramid() != stale);
    QCOMPARE(graph->pyramid()->sampleCount(), qint64(5000));
    auto fitting = std::make_shared<const MinMaxPyramid>(values.constData(), values.size());
    graph->setValues(values, fitting);
    // Compares the pointers: a pyramid that fits is taken over rather than built again.
    QCOMPARE(graph->pyramid(), fitting);
}

void TestCompactGraph::interfaceMatchesPlainGraph_data()
{
    QTest::addColumn<QVector<double>>("values");

    QTest::newRow("no samples") << QVector<double>();
    QTest::newRow("one sample") << QVector<double>{42.5};
    QTest::newRow("one NaN sample") << QVector<double>{NaN};
    QTest::newRow("two samples") << QVector<double>{-3, 8};
    QTest::newRow("NaN at both ends") << QVector<double>{NaN, NaN, 4, -2, 9, NaN};
    QTest::newRow("NaN first, then one number") << QVector<double>{NaN, 0};
    QTest::newRow("only positive") << QVector<double>{5, 1, 7, 0.5, 3};
    QTest::newRow("only negative") << QVector<double>{-5, -1, -7, -0.5, -3};
    QTest::newRow("zeros") << QVector<double>(20, 0.0);
    QTest::newRow("infinities") << QVector<double>{1, Inf, -2, -Inf, 3, NaN};
    // Takes samples 69500 to 70499: the first half lies on the wave and is positive, the second
    // half in the dip and is negative.
    QTest::newRow("mixed signs, 1000") << channelValues(0, 72000).mid(69500, 1000);
    QTest::newRow("recording-like, 120000") << channelValues(0, 120000);
    QTest::newRow("NaN and infinities, 20000") << awkwardValues(20000);
}

// Uses QCPGraph as the reference: each query goes to both graphs and must give the same answer,
// also for keys and indices outside the data.
void TestCompactGraph::interfaceMatchesPlainGraph()
{
    QFETCH(QVector<double>, values);
    // Both graphs share one plot and its axes, so their pixel positions can be compared as well.
    QCustomPlot plot;
    plot.resize(PlotWidth, PlotHeight);
    auto *plain = new QCPGraph(plot.xAxis, plot.yAxis);
    auto *compact = new CompactGraph(plot.xAxis, plot.yAxis);
    setPlainValues(plain, values);
    compact->setValues(values);
    plot.xAxis->setRange(-2, values.size() + 2);
    plot.yAxis->setRange(-50, 150);
    plot.replot();
    const QCPPlottableInterface1D *a = plain->interface1D();
    const QCPPlottableInterface1D *b = compact->interface1D();
    QVERIFY(b);

    const int n = values.size();
    QCOMPARE(b->dataCount(), a->dataCount());
    QCOMPARE(b->sortKeyIsMainKey(), a->sortKeyIsMainKey());

    QByteArray diff;
    // Keeps the first mismatch and goes on; later ones are often consequences of it. The single
    // check after the loops then reports it.
    auto expect = [&](bool ok, const QByteArray &what) {
        if (!ok && diff.isEmpty())
            diff = what;
    };

    // Covers positions before, on, between and after the samples. Infinity, NaN, 1e300 and the
    // largest int are there because a key becomes an index, and these do not convert to an int, or
    // leave no room to add one.
    const double keys[] = {-Inf,    -1e300,  -5,        -1,          -0.5,      -0.0,    0,
                           0.25,    0.5,     1,         1.5,         2.999,     3,       n / 2.0,
                           n - 1.5, n - 1.0, n - 0.999, n - 0.5,     double(n), n + 0.5, n + 10.0,
                           1e300,   Inf,     NaN,       2147483647.0};
    for (double key : keys) {
        for (bool expanded : {false, true}) {
            const QByteArray at = " at key " + num(key) + (expanded ? " expanded" : "");
            expect(b->findBegin(key, expanded) == a->findBegin(key, expanded),
                   "findBegin" + at + ": " + QByteArray::number(b->findBegin(key, expanded)) +
                       " instead of " + QByteArray::number(a->findBegin(key, expanded)));
            expect(b->findEnd(key, expanded) == a->findEnd(key, expanded),
                   "findEnd" + at + ": " + QByteArray::number(b->findEnd(key, expanded)) +
                       " instead of " + QByteArray::number(a->findEnd(key, expanded)));
        }
    }

    // Every index for short data, a spread for long; one beyond each end.
    QVector<int> indices = {-1, n};
    // Long data is sampled every 397th index: 120000 samples give 303 checks instead of 120000. Up
    // to 2000 samples, the step is 1.
    for (int i = 0; i<n; i += n> 2000 ? 397 : 1)
        indices << i;
    // The steps of 397 usually miss the last sample: with 120000 they end at 119894. So it is
    // added by hand.
    if (n > 0)
        indices << n - 1;
    for (int i : indices) {
        const QByteArray at = " at index " + QByteArray::number(i);
        // Runs for -1 and n too, so the answers of QCPGraph to an index out of range have to be
        // matched as well.
        expect(same(b->dataMainKey(i), a->dataMainKey(i)), "dataMainKey" + at);
        expect(same(b->dataSortKey(i), a->dataSortKey(i)), "dataSortKey" + at);
        expect(same(b->dataMainValue(i), a->dataMainValue(i)), "dataMainValue" + at);
        const QCPRange rb = b->dataValueRange(i);
        const QCPRange ra = a->dataValueRange(i);
        expect(same(rb.lower, ra.lower) && same(rb.upper, ra.upper), "dataValueRange" + at);
        const QPointF pb = b->dataPixelPosition(i);
        const QPointF pa = a->dataPixelPosition(i);
        expect(same(pb.x(), pa.x()) && same(pb.y(), pa.y()), "dataPixelPosition" + at);
    }

    const std::pair<QCP::SignDomain, const char *> domains[] = {
        {QCP::sdBoth, "both"}, {QCP::sdNegative, "negative"}, {QCP::sdPositive, "positive"}};
    for (const auto &domain : domains) {
        // The flags start out different, so a compact graph that leaves its flag untouched does
        // not match by luck when the plain graph reports false.
        bool foundA = false;
        bool foundB = true;
        QCPRange ra = plain->getKeyRange(foundA, domain.first);
        QCPRange rb = compact->getKeyRange(foundB, domain.first);
        expect(foundA == foundB && same(ra.lower, rb.lower) && same(ra.upper, rb.upper),
               QByteArray("getKeyRange, sign ") + domain.second + ": " + num(rb.lower) + ".." +
                   num(rb.upper) + " found " + QByteArray::number(foundB) + " instead of " +
                   num(ra.lower) + ".." + num(ra.upper) + " found " + QByteArray::number(foundA));

        // The default range means no restriction. The others cut between samples, hold one sample,
        // fall into the gap between two (2.2 to 2.7), reach over an end or miss the data
        // altogether.
        const QCPRange keyRanges[] = {QCPRange(),
                                      QCPRange(0, n - 1),
                                      QCPRange(0.5, 3.5),
                                      QCPRange(-10, 2),
                                      QCPRange(2.2, 2.7),
                                      QCPRange(3, 3),
                                      QCPRange(n - 3.2, n + 5),
                                      QCPRange(-5, -1),
                                      QCPRange(n + 1, n + 9),
                                      QCPRange(n / 3.0, n / 2.0)};
        for (const QCPRange &keyRange : keyRanges) {
            ra = plain->getValueRange(foundA, domain.first, keyRange);
            rb = compact->getValueRange(foundB, domain.first, keyRange);
            expect(foundA == foundB && same(ra.lower, rb.lower) && same(ra.upper, rb.upper),
                   QByteArray("getValueRange, sign ") + domain.second + ", keys " +
                       num(keyRange.lower) + ".." + num(keyRange.upper) + ": " + num(rb.lower) +
                       ".." + num(rb.upper) + " found " + QByteArray::number(foundB) +
                       " instead of " + num(ra.lower) + ".." + num(ra.upper) + " found " +
                       QByteArray::number(foundA));
        }
    }
    QVERIFY2(diff.isEmpty(), diff.constData());

    // What a rescale does with these ranges.
    plot.xAxis->setRange(-2, 2);
    plot.yAxis->setRange(-2, 2);
    plain->rescaleAxes();
    const QCPRange plainKeys = plot.xAxis->range();
    const QCPRange plainValues = plot.yAxis->range();
    // Both rescales must start from the same ranges, because QCustomPlot keeps the old width where
    // the data has no extent: a single sample of 42.5 gives values from 40.5 to 44.5 after
    // starting at -2 to 2.
    plot.xAxis->setRange(-2, 2);
    plot.yAxis->setRange(-2, 2);
    compact->rescaleAxes();
    QCOMPARE(plot.xAxis->range(), plainKeys);
    QCOMPARE(plot.yAxis->range(), plainValues);
}

void TestCompactGraph::selectTestMatchesPlainGraph_data()
{
    QTest::addColumn<View>("view");
    // The views differ in density on the 597 pixels: about 201 samples per pixel, then about 2,
    // then some 28 pixels per sample.
    QTest::newRow("full view") << View{0, 120000};
    QTest::newRow("zoomed to 1 %") << View{60000, 61200};
    QTest::newRow("a few samples") << View{70990.5, 71012};
}

void TestCompactGraph::selectTestMatchesPlainGraph()
{
    QFETCH(View, view);
    const QVector<double> values = channelValues(0, 120000);
    QCustomPlot plot;
    plot.resize(PlotWidth, PlotHeight);
    auto *plain = new QCPGraph(plot.xAxis, plot.yAxis);
    auto *compact = new CompactGraph(plot.xAxis, plot.yAxis);
    setPlainValues(plain, values);
    compact->setValues(values);
    plot.axisRect()->setAutoMargins(QCP::msNone);
    plot.axisRect()->setMargins(QMargins(40, 100, 40, 50));
    plot.xAxis->setRange(view.lower, view.upper);
    plot.yAxis->setRange(-20, 101);
    plot.replot();

    QByteArray diff;
    // The grid starts 10 pixels outside the plotting area, which spans 40 to 637 across and 100 to
    // 350 down, and ends up to 10 pixels beyond it. So positions outside are compared too. Both
    // loops stop at the first mismatch.
    for (int x = 30; x < PlotWidth - 30 && diff.isEmpty(); x += 7) {
        for (int y = 90; y < PlotHeight - 40 && diff.isEmpty(); y += 9) {
            const QPointF pos(x + 0.5, y);
            QVariant detailsA, detailsB;
            const double da = plain->selectTest(pos, false, &detailsA);
            const double db = compact->selectTest(pos, false, &detailsB);
            const QCPDataSelection sa = detailsA.value<QCPDataSelection>();
            const QCPDataSelection sb = detailsB.value<QCPDataSelection>();
            // Compares the distance as well as the sample reported as nearest, since two graphs
            // can agree on one and not on the other.
            if (!same(da, db) || sa != sb)
                diff = "at " + QByteArray::number(x) + "," + QByteArray::number(y) + ": " +
                       num(db) + " instead of " + num(da);
        }
    }
    QVERIFY2(diff.isEmpty(), diff.constData());

    // A part of the area, the whole of it, a spot of 3 by 3 pixels, and a place in the margin
    // where nothing can be hit.
    const QRectF rects[] = {QRectF(100, 120, 50, 200), QRectF(40, 100, 597, 250),
                            QRectF(300, 250, 3, 3), QRectF(0, 0, 20, 20)};
    for (const QRectF &rect : rects)
        QCOMPARE(compact->selectTestRect(rect, false), plain->selectTestRect(rect, false));
}

void TestCompactGraph::lineMatchesPlainGraph_data()
{
    QTest::addColumn<View>("view");
    QTest::addColumn<bool>("awkward");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("adaptive");
    QTest::addColumn<bool>("logarithmic");

    // Being a constant, n may stand in View{0, n}; an int variable would be an error there, as
    // braces forbid the narrowing to double.
    const int n = 120000;
    QTest::newRow("full view") << View{0, n} << false << false << false << true << false;
    QTest::newRow("zoomed to 1 %")
        << View{50000, 51200} << false << false << false << true << false;
    // This view and the next lie on either side of two samples per pixel: 1195 / 597 is 2.002 and
    // 1190 / 597 is 1.993. Both graphs must change over between single samples and condensed
    // columns at the same point.
    QTest::newRow("just two samples per pixel")
        << View{50000, 51195} << false << false << false << true << false;
    QTest::newRow("just under two per pixel")
        << View{50000, 51190} << false << false << false << true << false;
    QTest::newRow("fewer samples than pixels")
        << View{50000.3, 50300.6} << false << false << false << true << false;
    QTest::newRow("past the end") << View{110000, 135000} << false << false << false << true
                                  << false;
    QTest::newRow("before the start")
        << View{-20000, 5000} << false << false << false << true << false;
    // The test demands a line that is not empty in this view too, so the graphs have to return the
    // points nearest to it.
    QTest::newRow("outside the data")
        << View{200000, 300000} << false << false << false << true << false;
    QTest::newRow("NaN and infinities") << View{0, n} << true << false << false << true << false;
    // Includes the gap of 500 NaN samples from 40000 on, which is about 119 pixels wide here.
    QTest::newRow("NaN and infinities, zoomed")
        << View{39000, 41500} << true << false << false << true << false;
    QTest::newRow("reversed key axis") << View{0, n} << false << true << false << true << false;
    QTest::newRow("vertical key axis") << View{0, n} << false << false << true << true << false;
    QTest::newRow("vertical and reversed")
        << View{1000, 9000} << true << true << true << true << false;
    QTest::newRow("adaptive sampling off")
        << View{50000, 60000} << false << false << false << false << false;
    // Sparse on the left, dense on the right: runs next to single samples.
    QTest::newRow("logarithmic key axis") << View{1, n} << false << false << false << true << true;
    // A logarithmic axis needs a lower end above zero. The upper end lies at twice the data's
    // length, so the line stops before the right edge.
    QTest::newRow("logarithmic, NaN and infinities")
        << View{30, 2 * n} << true << false << false << true << true;
    QTest::newRow("logarithmic and reversed")
        << View{1, n} << false << true << false << true << true;
}

// Compares the computed points themselves, before any painting, so a deviation is found that might
// be too small to show in a rendered image.
void TestCompactGraph::lineMatchesPlainGraph()
{
    QFETCH(View, view);
    QFETCH(bool, awkward);
    QFETCH(bool, reversed);
    QFETCH(bool, vertical);
    QFETCH(bool, adaptive);
    QFETCH(bool, logarithmic);

    const QVector<double> values = awkward ? awkwardValues(120000) : channelValues(0, 120000);
    QCustomPlot plot;
    plot.resize(PlotWidth, PlotHeight);
    plot.axisRect()->setAutoMargins(QCP::msNone);
    plot.axisRect()->setMargins(QMargins(40, 100, 40, 50));
    QCPAxis *keyAxis = vertical ? plot.yAxis : plot.xAxis;
    QCPAxis *valueAxis = vertical ? plot.xAxis : plot.yAxis;
    // Same axes and same settings for both; the probes differ in nothing but the graph type below
    // them.
    auto *plain = new PlainProbe(keyAxis, valueAxis);
    auto *compact = new CompactProbe(keyAxis, valueAxis);
    setPlainValues(plain, values);
    compact->setValues(values);
    plain->setAdaptiveSampling(adaptive);
    compact->setAdaptiveSampling(adaptive);
    if (logarithmic)
        keyAxis->setScaleType(QCPAxis::stLogarithmic);
    keyAxis->setRange(view.lower, view.upper);
    keyAxis->setRangeReversed(reversed);
    valueAxis->setRange(-20, 101);
    // Lays out the plot. Until then the axis rectangle lacks its final size, and the lines below
    // depend on the pixels per key.
    plot.replot();

    const QVector<QCPGraphData> want = plain->lineData();
    const QVector<QCPGraphData> got = compact->lineData();
    QVERIFY(!want.isEmpty());
    // Has to come before the loop, which uses the index of one list for both.
    QCOMPARE(got.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        const QByteArray what = "point " + QByteArray::number(i) + ": " + num(got[i].key) + ", " +
                                num(got[i].value) + " instead of " + num(want[i].key) + ", " +
                                num(want[i].value);
        // No tolerance: keys and values must be identical, so the compact graph has to repeat the
        // reference's arithmetic and not just its result on the screen.
        QVERIFY2(same(got[i].key, want[i].key) && same(got[i].value, want[i].value),
                 what.constData());
    }
    // Checks the step to pixel coordinates too, where axis direction and orientation come in.
    const QVector<QPointF> wantLines = plain->lines();
    const QVector<QPointF> gotLines = compact->lines();
    QCOMPARE(gotLines.size(), wantLines.size());
    for (int i = 0; i < wantLines.size(); ++i)
        QVERIFY2(same(gotLines[i].x(), wantLines[i].x()) && same(gotLines[i].y(), wantLines[i].y()),
                 QByteArray::number(i).constData());
}

void TestCompactGraph::envelopeMatchesDirectComputation_data()
{
    QTest::addColumn<View>("view");
    // 119 993 samples, and key ranges whose width has no factor in common with the 597 pixels:
    // no sample falls onto a pixel edge but those at the range's ends.
    QTest::newRow("full view") << View{0, 119993};
    // 40013 keys on 597 pixels. 597 is 3 times 199 and neither divides 40013, so the condition
    // described above holds. Check this again when a range or PlotWidth changes.
    QTest::newRow("zoomed to a third") << View{40000, 80013};
    QTest::newRow("zoomed to 3 %") << View{1234, 4317};
    QTest::newRow("fewer samples than pixels") << View{50000.3, 50400.9};
}

// Does not rely on QCPGraph: the extremes per pixel column are computed from the samples and
// compared with those of the line.
void TestCompactGraph::envelopeMatchesDirectComputation()
{
    QFETCH(View, view);
    // This channel has peaks of a single sample, so an envelope that skips samples shows up as a
    // wrong maximum.
    const QVector<double> values = channelValues(2, 119993);
    QCustomPlot plot;
    plot.resize(PlotWidth, PlotHeight);
    plot.axisRect()->setAutoMargins(QCP::msNone);
    plot.axisRect()->setMargins(QMargins(40, 100, 40, 50));
    auto *graph = new CompactProbe(plot.xAxis, plot.yAxis);
    graph->setValues(values);
    plot.xAxis->setRange(view.lower, view.upper);
    plot.replot();

    const auto bounds = graph->visibleBounds();
    // Fewer samples than pixel columns: then the line is expected to keep the single samples.
    const bool sparse = bounds.second - bounds.first < AreaWidth;
    // Per pixel column, the extremes of the samples that fall into it.
    std::map<int, std::pair<double, double>> direct;
    for (int k = bounds.first; k < bounds.second; ++k) {
        const double px = plot.xAxis->coordToPixel(k);
        // A sample on an edge could be counted to either neighbour after rounding, and the
        // comparison would fail by chance. Samples at the ends of the view do lie on an edge and
        // are exempt.
        QVERIFY2(k == view.lower || k == view.upper || std::abs(px - std::round(px)) > 1e-7,
                 "sample on a pixel edge");
        const int column = int(std::floor(px));
        auto it = direct.find(column);
        if (it == direct.end())
            direct[column] = {values[k], values[k]};
        else
            it->second = {std::min(it->second.first, values[k]),
                          std::max(it->second.second, values[k])};
    }
    // Guards against passing with hardly any data. The sparse view still fills about 400 columns,
    // as its samples lie about 1.5 pixels apart.
    QVERIFY(direct.size() > 300);

    std::map<int, std::pair<double, double>> drawn;
    const QVector<QCPGraphData> line = graph->lineData();
    for (const QCPGraphData &point : line) {
        // Converts the key back to a pixel column, so it does not matter where within the column
        // the graph has put its points.
        const int column = int(std::floor(plot.xAxis->coordToPixel(point.key)));
        auto it = drawn.find(column);
        if (it == drawn.end())
            drawn[column] = {point.value, point.value};
        else
            it->second = {std::min(it->second.first, point.value),
                          std::max(it->second.second, point.value)};
    }
    QCOMPARE(drawn.size(), direct.size());
    for (const auto &column : direct) {
        const auto it = drawn.find(column.first);
        QVERIFY2(it != drawn.end(), QByteArray::number(column.first).constData());
        const QByteArray what = "column " + QByteArray::number(column.first) + ": " +
                                num(it->second.first) + ".." + num(it->second.second) +
                                " instead of " + num(column.second.first) + ".." +
                                num(column.second.second);
        // Minimum and maximum must be equal to the last bit; a graph may thin out samples but not
        // alter the extremes.
        QVERIFY2(it->second == column.second, what.constData());
    }
    // Zoomed in, the line runs through each sample, and dense, through two points per column.
    if (sparse)
        QCOMPARE(line.size(), bounds.second - bounds.first);
    else
        QVERIFY(line.size() <= 2 * int(direct.size()));
}

void TestCompactGraph::renderingMatchesPlainGraph_data()
{
    QTest::addColumn<View>("view");
    QTest::addColumn<double>("valueUpper");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<QString>("p1"); // recording, awkward or saw tooth
    QTest::newRow("full view") << View{0, 120000} << 101.0 << false << false
                               << QString("recording");
    // Lies wholly within the dip, so P1 runs around -8, close to the lower end of the value axis
    // at -10.
    QTest::newRow("zoomed to 1 %")
        << View{70500, 71700} << 101.0 << false << false << QString("recording");
    // Crosses the end of the dip at 72000, where P1 jumps up between two neighbouring samples.
    QTest::newRow("few samples") << View{71950.5, 72120} << 101.0 << false << false
                                 << QString("recording");
    // An upper end of 86 just clears P1's peak of 84, while the spikes of P3 can reach 95 and are
    // clipped.
    QTest::newRow("fitted values")
        << View{0, 120000} << 86.0 << false << false << QString("recording");
    // The data ends at 120000, so it fills the left quarter of the view and the fill has to stop
    // there.
    QTest::newRow("dragged past the end")
        << View{90000, 210000} << 101.0 << false << false << QString("recording");
    QTest::newRow("reversed key axis")
        << View{0, 120000} << 101.0 << true << false << QString("recording");
    QTest::newRow("vertical key axis")
        << View{0, 120000} << 101.0 << false << true << QString("recording");
    QTest::newRow("NaN and infinite samples")
        << View{0, 120000} << 101.0 << false << false << QString("awkward");
    QTest::newRow("NaN and infinite samples, zoomed")
        << View{39000, 41500} << 101.0 << false << false << QString("awkward");
    // Zoomed in, the saw tooth is a line like any other; in full view see tallColumnsCoverTheSame.
    QTest::newRow("saw tooth, zoomed to 2 %")
        << View{60000, 62400} << 101.0 << false << false << QString("saw tooth");
}

void TestCompactGraph::renderingMatchesPlainGraph()
{
    QFETCH(View, view);
    QFETCH(double, valueUpper);
    QFETCH(bool, reversed);
    QFETCH(bool, vertical);
    QFETCH(QString, p1);
    QVector<QVector<double>> channels;
    // Just the first channel changes with the row; the other three are the same throughout.
    for (int c = 0; c < 4; ++c)
        channels << (c == 0 && p1 == "awkward"     ? awkwardValues(120000)
                     : c == 0 && p1 == "saw tooth" ? sawTooth(120000)
                                                   : channelValues(c, 120000));
    const auto plain = makePlot(false, channels, vertical);
    const auto compact = makePlot(true, channels, vertical);
    for (QCustomPlot *plot : {plain.get(), compact.get()}) {
        QCPAxis *keyAxis = vertical ? plot->yAxis : plot->xAxis;
        QCPAxis *valueAxis = vertical ? plot->xAxis : plot->yAxis;
        keyAxis->setRange(view.lower, view.upper);
        keyAxis->setRangeReversed(reversed);
        valueAxis->setRange(-10, valueUpper);
        plot->show();
        // A window has to be on the screen before it is grabbed, so that its final size and font
        // are in effect.
        QVERIFY(QTest::qWaitForWindowExposed(plot));
    }
    const QImage want = renderOnScreen(plain.get());
    const QImage got = renderOnScreen(compact.get());
    // Fails first if the window was resized or the screen has a pixel ratio other than 1, before
    // the images are compared pixel by pixel.
    QCOMPARE(got.size(), QSize(PlotWidth, PlotHeight));
    QCOMPARE(want.size(), got.size());

    int differing = 0;
    int largest = 0;
    const QImage diff = diffImage(want, got, &differing, &largest);
    // The row's name becomes part of the file name, with dashes for spaces: "few samples" gives
    // few-samples-diff.png.
    const QString base = renderFolder() + "/" + QString(QTest::currentDataTag()).replace(' ', '-');
    // The images are saved before the checks on the differences, so they are there to look at when
    // those fail.
    QVERIFY(want.save(base + "-qcpgraph.png"));
    QVERIFY(got.save(base + "-compactgraph.png"));
    QVERIFY(diff.save(base + "-diff.png"));

    // Every graph really draws: hiding it changes the picture.
    for (int c = 0; c < 4; ++c) {
        // Hides one graph at a time and shows it again before the check. Two empty pictures would
        // be equal too, so without this step the comparison could pass with nothing drawn.
        compact->graph(c)->setVisible(false);
        int changed = 0;
        int largestChange = 0;
        diffImage(got, renderOnScreen(compact.get()), &changed, &largestChange);
        compact->graph(c)->setVisible(true);
        QVERIFY2(changed > 200, QByteArray::number(c).constData());
    }
    // The limits below allow 677 * 400 / 1000 = 270 differing pixels, none of them off by more
    // than 8 of 255 levels.
    const QByteArray what = QByteArray::number(differing) + " pixels differ, by up to " +
                            QByteArray::number(largest) + "; see " + base.toUtf8() + "-diff.png";
    // The fill's slices may round a pixel differently, by a level.
    QVERIFY2(differing <= PlotWidth * PlotHeight / 1000 && largest <= 8, what.constData());
}

void TestCompactGraph::tallColumnsCoverTheSame_data()
{
    QTest::addColumn<QString>("p1");
    QTest::addColumn<View>("view");
    QTest::newRow("saw tooth") << QString("saw tooth") << View{0, 120000};
    // Data covers the left half of this view, so the filled columns have to end at its middle.
    QTest::newRow("saw tooth, dragged past the end") << QString("saw tooth") << View{60000, 180000};
    QTest::newRow("noise over the whole range") << QString("noise") << View{0, 120000};
}

// Where every pixel column spans much of the plot, the compact graph fills the columns instead of
// stroking QCPGraph's zigzag through them: the same pixels are covered, in the pen's colour,
// though not with the zigzag's antialiased shades.
void TestCompactGraph::tallColumnsCoverTheSame()
{
    QFETCH(QString, p1);
    QFETCH(View, view);
    QVector<QVector<double>> channels;
    // The noise reaches over 0 to 100. With about 201 samples per column nearly every column spans
    // most of that height.
    QRandomGenerator random(3);
    QVector<double> noise(120000);
    for (double &v : noise)
        v = random.bounded(100.0);
    // The other channels are flat lines at 20, 40 and 60, so P1 alone has tall columns and the
    // lines merely cross its band.
    for (int c = 0; c < 4; ++c)
        channels << (c > 0           ? QVector<double>(120000, 20.0 * c)
                     : p1 == "noise" ? noise
                                     : sawTooth(120000));
    const auto plain = makePlot(false, channels);
    const auto compact = makePlot(true, channels);
    for (QCustomPlot *plot : {plain.get(), compact.get()}) {
        plot->xAxis->setRange(view.lower, view.upper);
        plot->yAxis->setRange(-10, 101);
        plot->show();
        QVERIFY(QTest::qWaitForWindowExposed(plot));
    }
    const QImage want = renderOnScreen(plain.get());
    const QImage got = renderOnScreen(compact.get());
    // Taken after the picture under test: with the graphs hidden, what remains is the background
    // against which coverage is measured.
    for (int c = 0; c < 4; ++c)
        compact->graph(c)->setVisible(false);
    const QImage background = renderOnScreen(compact.get());
    const QString base = renderFolder() + "/" + QString(QTest::currentDataTag()).replace(' ', '-');
    QVERIFY(want.save(base + "-qcpgraph.png"));
    QVERIFY(got.save(base + "-compactgraph.png"));

    // A pixel is covered where the graphs changed it clearly; P1 in red covers the band.
    auto covered = [&background](const QImage &image, int x, int y) {
        // The threshold of 64 leaves out the fill: blue with alpha 20 on white lowers red and
        // green by about 20, whereas a red pen stroke lowers green and blue by far more.
        const QRgb p = image.pixel(x, y);
        const QRgb q = background.pixel(x, y);
        return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                         std::abs(qBlue(p) - qBlue(q))}) > 64;
    };
    int coveredByBoth = 0;
    int coveredByOne = 0;
    int notRed = 0;
    for (int y = 0; y < want.height(); ++y) {
        for (int x = 0; x < want.width(); ++x) {
            const bool a = covered(want, x, y);
            const bool b = covered(got, x, y);
            // The conditions count as 0 or 1, so each pixel adds to at most one of the two sums.
            coveredByBoth += a && b;
            coveredByOne += a != b;
            const QRgb p = got.pixel(x, y);
            // Red, however light its shade: P1's pen blended with the white or the fill.
            auto red = [](QRgb c) { return qRed(c) > qGreen(c) + 40 && qRed(c) > qBlue(c) + 40; };
            // Counts a pixel where the reference shows red but the compact graph does not. Where
            // another line hides P1 in the reference, nothing is demanded.
            notRed += a && b && red(want.pixel(x, y)) && !red(p);
        }
    }
    const QByteArray what = QByteArray::number(coveredByBoth) + " covered by both, " +
                            QByteArray::number(coveredByOne) + " by one of them, " +
                            QByteArray::number(notRed) + " not red";
    // The band is much of the plot; strokes and fills shade its edges differently, and where the
    // other channels' lines cross it, both show them.
    QVERIFY2(coveredByBoth > AreaWidth * 50, what.constData());
    // At the least coverage accepted above, 597 * 50 = 29850 pixels, this allows 1194 pixels
    // covered by one graph alone, and the next check 597 of another colour.
    QVERIFY2(coveredByOne <= coveredByBoth / 25, what.constData());
    QVERIFY2(notRed <= coveredByBoth / 50, what.constData());
}

// The embedded diagram and the PDF are vector drawings: the number of points drawn per graph
// stays at about two per pixel column whatever the number of samples.
void TestCompactGraph::vectorOutputIsBounded()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    qint64 pdfSize[2] = {};
    // The second size is nearly 17 times the first. If the output grew with the samples, both the
    // point counts and the file size would show it.
    const int sizes[2] = {120000, 2000000};
    for (int s = 0; s < 2; ++s) {
        QVector<QVector<double>> channels;
        for (int c = 0; c < 4; ++c)
            channels << channelValues(c, sizes[s]);
        const auto plot = makePlot(true, channels);

        // Goes the same way as a diagram embedded in a document: the plot is packed into a text
        // format and taken out again as a picture.
        const QTextCharFormat format =
            QCPDocumentObject::generatePlotFormat(plot.get(), PlotWidth, PlotHeight);
        const DiagramPicture picture = QCPDocumentObject::picture(format);
        QVERIFY(!picture.isNull());
        // Declared before the painter, which refers to it, so it is destroyed after it.
        CountingDevice device;
        QPainter painter(&device);
        picture.paint(&painter, QRectF(QPointF(0, 0), picture.size()));
        // Ends the painting before the counts are read and the device is destroyed.
        painter.end();

        QCOMPARE(device.engine.images, 0);
        for (int c = 0; c < 4; ++c) {
            // The pen's colour finds the graph's points; a graph that drew nothing gives 0 and
            // fails the lower limit. The accepted range is 597 to 2 * 597 + 16 = 1210 points.
            const int points = device.engine.points[channelColors[c].rgba()];
            const QByteArray what = QByteArray::number(sizes[s]) + " samples, channel " +
                                    QByteArray::number(c) + ": " + QByteArray::number(points) +
                                    " points";
            // The line plus the legend's short line.
            QVERIFY2(points >= AreaWidth && points <= 2 * AreaWidth + 16, what.constData());
        }
        // The fill has no pen, so its points are filed under the brush colour set in makePlot().
        // At most 2 * 597 + 32 = 1226 are allowed, a little more than for a line, as the outline
        // must be closed.
        const int fillPoints = device.engine.points[QColor(0, 0, 255, 20).rgba()];
        QVERIFY2(fillPoints >= AreaWidth && fillPoints <= 2 * AreaWidth + 32,
                 QByteArray::number(fillPoints).constData());

        const QString pdf = dir.filePath(QString::number(sizes[s]) + ".pdf");
        QVERIFY(plot->savePdf(pdf, PlotWidth, PlotHeight));
        pdfSize[s] = QFileInfo(pdf).size();
    }
    // The larger file may exceed the smaller by less than a quarter: 100000 bytes allow up to
    // 124999. Equal sizes cannot be asked for, since the two plots show different values and
    // labels.
    QVERIFY2(pdfSize[1] < pdfSize[0] * 5 / 4,
             (QByteArray::number(pdfSize[0]) + " and " + QByteArray::number(pdfSize[1]) + " bytes")
                 .constData());
}

// Creates the application object with widget support that the plots need, then runs the slots. The
// moc file is included for the class with Q_OBJECT in this .cpp file.
QTEST_MAIN(TestCompactGraph)
#include "tst_compactgraph.moc"
