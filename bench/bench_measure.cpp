// What measuring between two cursors costs: building the range statistics when a recording is
// loaded, and one update of the measurement while a cursor is dragged.
//
//   bench_measure [N ...]    (default N: 120000 20000000 samples per channel)
//
// For each N a recording with the device's line shape is generated in memory and parsed with
// RecordingReader::parse, the bulk of a load (best of three). Then:
//  - build: MeasurementStatistics for the four channels (best of three), against the parse
//    time, and the memory the summaries take beside the samples;
//  - query: one range() per channel for 2000 random cursor pairs (median, 99th percentile and
//    maximum, in microseconds);
//  - update: the window's diagram and table with the recording and two cursors, one of them moved
//  to 2000
//    random keys with moveCursor, which is what each mouse move of a drag does (cursor texts,
//    statistics, table texts; the repaint is queued): median, 99th percentile and maximum;
//  - replot: for context, one full replot of the 700 x 400 diagram at that size;
//  - then, on a line of its own, every window measurement once over all samples of channel 1,
//    TimeAbove at the channel's mean (best of three), and TimeAbove's share of it.

#include "measurementstatistics.h"
#include "recordingplot.h"
#include "recordingreader.h"
#include "recordingview.h"
#include "windowmeasurement.h"

#include "benchrecording.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QTableWidget>
#include <qcustomplot.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

namespace {

constexpr int Runs = 3;
constexpr int Moves = 2000;

double bestOf(const std::function<void()> &measured)
{
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        measured();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

struct Spread
{
    double median;
    double p99;
    double maximum;
};

Spread spread(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() * 99 / 100], times.back()};
}

void rightClick(QCustomPlot *plot, RecordingView *view, double key)
{
    const QPointF pos(plot->xAxis->coordToPixel(key), plot->yAxis->coordToPixel(50));
    QMouseEvent press(QEvent::MouseButtonPress, pos, plot->mapToGlobal(pos.toPoint()),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    view->showVals(&press);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QVector<int> sizes;
    for (int i = 1; i < argc; ++i)
        if (const int n = QByteArray(argv[i]).toInt(); n > 0)
            sizes << n;
    if (sizes.isEmpty())
        sizes = {120000, 20000000};

    std::printf("%10s %9s %9s %6s %10s %8s %20s %20s %9s\n", "samples", "parse", "build", "ratio",
                "summaries", "of data", "query med/p99/max", "update med/p99/max", "replot");
    for (const int requested : qAsConst(sizes)) {
        const QByteArray text = BenchRecording::text(requested);
        Recording rec;
        QString error;
        bool ok = true;
        const double parse = bestOf([&] {
            rec = Recording();
            ok = RecordingReader::parse(text, &rec, &error);
        });
        if (!ok) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        const int n = rec.sampleCount();

        MeasurementStatistics stats[4];
        const double build = bestOf([&] {
            for (int k = 0; k < 4; ++k)
                stats[k] = MeasurementStatistics(rec.values[k]);
        });
        qint64 summaryBytes = 0;
        for (const auto &s : stats)
            summaryBytes += s.summaryBytes();
        const double dataBytes = 4.0 * n * sizeof(double);

        // Before the recording moves into the diagram.
        const double msPerSample = rec.tb;
        const double fullScale = rec.e[0];
        const double level = stats[0].range(0, n - 1).mean / 100 * fullScale;
        double sink = 0;
        const auto measureAll = [&](int from, int to) {
            for (int k = from; k < to; ++k)
                sink += WindowMeasurement::measure(stats[0], WindowMeasurement::Kind(k), 0, n - 1,
                                                   msPerSample, fullScale, level);
        };
        const double allKinds = bestOf([&] { measureAll(0, WindowMeasurement::KindCount); });
        const double timeAbove = bestOf(
            [&] { measureAll(WindowMeasurement::TimeAbove, WindowMeasurement::TimeAbove + 1); });

        QRandomGenerator random(7);
        std::vector<double> queries;
        for (int q = 0; q < Moves; ++q) {
            const int a = int(random.bounded(n));
            const int b = int(random.bounded(n));
            QElapsedTimer timer;
            timer.start();
            for (const auto &s : stats)
                sink += s.range(a, b).mean;
            queries.push_back(timer.nsecsElapsed() / 1e3);
        }

        QCustomPlot plot;
        QTableWidget table;
        RecordingPlot diagram(&plot, RecordingPlot::standardColors());
        RecordingView view(&diagram, &table);
        diagram.setupPlot();
        plot.resize(700, 400);
        plot.show();
        diagram.setRecording(std::move(rec), QStringLiteral("t0: bench"));
        plot.replot();
        rightClick(&plot, &view, n * 0.25);
        rightClick(&plot, &view, n * 0.75);
        std::vector<double> updates;
        for (int m = 0; m < Moves; ++m) {
            const double key = random.bounded(double(n));
            QElapsedTimer timer;
            timer.start();
            diagram.moveCursor(1, key);
            updates.push_back(timer.nsecsElapsed() / 1e3);
        }
        const double replot = bestOf([&] { plot.replot(); });

        const Spread q = spread(queries);
        const Spread u = spread(updates);
        std::printf("%10d %6.1f ms %6.1f ms %5.1f%% %7.0f KB %7.2f%% %6.1f/%5.0f/%5.0f us "
                    "%6.1f/%5.0f/%5.0f us %6.1f ms\n",
                    n, parse, build, 100 * build / parse, summaryBytes / 1024.0,
                    100 * summaryBytes / dataBytes, q.median, q.p99, q.maximum, u.median, u.p99,
                    u.maximum, replot);
        std::printf("%10s all %d window measurements over the %d samples: %.2f ms (TimeAbove "
                    "%.2f ms)\n",
                    "", int(WindowMeasurement::KindCount), n, allKinds, timeAbove);
        if (sink == 42) // keeps the queries from being optimised away
            std::printf(" ");
    }
    return 0;
}
