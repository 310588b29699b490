// How long a replot of the diagram takes at one recording length, in a fresh process.
//
//   bench_replot [--plain] [--shape saw|noise|steps|constant|gaps] N
//
// Fills four channels of N samples with recording-like percentages (or, with --shape, channel
// P1 with that shape and the others constant), puts them into the four
// graphs of a 677 x 400 diagram configured as the window's (CompactGraph, or with --plain a
// QCPGraph holding key/value points, as before) and reports, median (and minimum) of 31:
//   - the replot of the full view, and of a view zoomed to 1 % of the keys, panned by a pixel
//     between replots; beside them the same replot with the graphs hidden (axes, grid,
//     legend and the window's repaint alone);
//   - the four graphs finding the line points of the full view without drawing them, the only
//     part of a replot that depends on the number of samples;
//   - the hit test that every mouse press on the diagram makes on the four graphs (median of 5);
// and the time to hand the samples to the graphs (building the pyramids), the pyramids'
// memory against the values' and the process's peak memory (VmHWM).
// bench/replot_figures.sh runs it for the usual sizes.

#include "compactgraph.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QtNumeric>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int Width = 677;
constexpr int Height = 400;
constexpr int Replots = 31;

// Waves, steps, a sawtooth with single-sample spikes and a wandering signal, all with noise.
// Their periods scale with the length, so the full view looks alike at every size and only
// the number of samples per pixel column changes.
QVector<double> channelValues(int channel, int count)
{
    QVector<double> values(count);
    double *v = values.data();
    quint32 state = 12345u + 977u * quint32(channel);
    const double turn = 6.283185307179586 / count;
    const int step = std::max(1, count / 17);
    const int tooth = std::max(1, count / 13);
    const int spike = std::max(1, count / 23);
    for (int i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = int(state >> 22) / 512.0 - 1.0;
        switch (channel) {
        case 0:
            v[i] = 45 + 35 * std::sin(4 * turn * i) + 4 * noise;
            break;
        case 1:
            v[i] = ((i / step) % 2 ? 70 : 20) + 2 * noise;
            break;
        case 2:
            v[i] = 10 + 60.0 * (i % tooth) / tooth + (i % spike == 0 ? 25 : 0);
            break;
        default:
            v[i] = 50 + 25 * std::sin(3 * turn * i) * std::cos(11 * turn * i) + 3 * noise;
            break;
        }
    }
    return values;
}

// Shapes that put the drawing to the test, on P1; the other channels stay constant. The saw
// tooth is a device's i % 1000 / 100 at a full scale of 10: a period of 1000 samples, so from
// some 2000 samples per pixel column on every column spans the whole range.
QVector<double> shapedValues(const QByteArray &shape, int channel, int count)
{
    QVector<double> values(count, 20.0 + 10 * channel);
    if (channel != 0)
        return values;
    double *v = values.data();
    quint32 state = 4711u;
    for (int i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = (state >> 8) / double(1 << 24); // 0 .. 1
        if (shape == "saw")
            v[i] = (i % 1000) / 100.0 * 100.0 / 10.0;
        else if (shape == "noise")
            v[i] = 100 * noise;
        else if (shape == "steps")
            v[i] = ((i / std::max(1, count / 40)) % 2) ? 80 : 10;
        else if (shape == "constant")
            v[i] = 50;
        else // gaps: noise with a gap of NaN in every tenth of the recording
            v[i] = (i % std::max(1, count / 10)) < count / 40 ? qQNaN() : 100 * noise;
    }
    return values;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double minimum(const std::vector<double> &times)
{
    return *std::min_element(times.begin(), times.end());
}

// The line points a graph computes for the current view, without drawing them.
class PlainLines : public QCPGraph
{
public:
    using QCPGraph::QCPGraph;
    int linePoints() const
    {
        QVector<QPointF> lines;
        getLines(&lines, QCPDataRange(0, dataCount()));
        return lines.size();
    }
};

class CompactLines : public CompactGraph
{
public:
    using CompactGraph::CompactGraph;
    int linePoints() const
    {
        QVector<QPointF> lines;
        getCompactLines(&lines, QCPDataRange(0, dataCount()));
        return lines.size();
    }
};

double replotMs(QCustomPlot *plot)
{
    QElapsedTimer timer;
    timer.start();
    plot->replot(QCustomPlot::rpImmediateRefresh);
    return timer.nsecsElapsed() / 1e6;
}

long peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    bool plain = false;
    int count = 0;
    QByteArray shape;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plain") == 0)
            plain = true;
        else if (std::strcmp(argv[i], "--shape") == 0 && i + 1 < argc)
            shape = argv[++i];
        else
            count = QByteArray(argv[i]).toInt();
    }
    const QList<QByteArray> shapes = {"saw", "noise", "steps", "constant", "gaps"};
    if (count <= 0 || (!shape.isEmpty() && !shapes.contains(shape))) {
        std::fprintf(stderr,
                     "usage: bench_replot [--plain] [--shape saw|noise|steps|constant|gaps] "
                     "SAMPLES\n");
        return 2;
    }

    QVector<QVector<double>> channels;
    for (int c = 0; c < 4; ++c)
        channels << (shape.isEmpty() ? channelValues(c, count) : shapedValues(shape, c, count));

    QCustomPlot plot;
    plot.resize(Width, Height);
    plot.axisRect(0)->setAutoMargins(QCP::msNone);
    plot.axisRect(0)->setMargins(QMargins(40, 100, 40, 50));
    const QColor colors[4] = {Qt::red, Qt::blue, Qt::darkGreen, Qt::magenta};
    QElapsedTimer timer;
    double setMs = 0;
    qint64 pyramidBytes = 0;
    for (int c = 0; c < 4; ++c) {
        QCPGraph *graph = plain ? static_cast<QCPGraph *>(new PlainLines(plot.xAxis, plot.yAxis))
                                : new CompactLines(plot.xAxis, plot.yAxis);
        graph->setName(QStringLiteral("P%1").arg(c + 1));
        graph->setPen(QPen(colors[c]));
        if (c == 0)
            graph->setBrush(QBrush(QColor(0, 0, 255, 20), Qt::SolidPattern));
        if (plain) {
            QVector<QCPGraphData> points(count);
            for (int i = 0; i < count; ++i)
                points[i] = QCPGraphData(i, channels[c][i]);
            channels[c] = QVector<double>();
            timer.start();
            graph->data()->set(points, true);
        } else {
            timer.start();
            auto *compact = static_cast<CompactGraph *>(graph);
            compact->setValues(channels[c]);
            pyramidBytes += compact->pyramid()->memoryBytes();
        }
        setMs += timer.nsecsElapsed() / 1e6;
    }
    plot.xAxis->setRange(0, count);
    plot.yAxis->setRange(0, 101);
    plot.axisRect(0)->setupFullAxesBox(true);
    plot.xAxis->setLabel(QStringLiteral("t0: 2025-05-13 12:00:00"));
    plot.xAxis->setLabelColor(Qt::darkRed);
    plot.legend->setVisible(true);
    QFont legendFont = plot.font();
    legendFont.setPointSize(8);
    plot.legend->setFont(legendFont);
    plot.legend->setSelectedFont(legendFont);
    plot.show();
    app.processEvents();
    replotMs(&plot); // label caches and paint buffers

    std::vector<double> full, zoomed;
    for (int r = 0; r < Replots; ++r) {
        plot.xAxis->setRange(0, count);
        full.push_back(replotMs(&plot));
    }
    const double zoomWidth = count / 100.0;
    const double pixel = zoomWidth / (Width - 80);
    for (int r = 0; r < Replots; ++r) {
        const double lower = count * 0.45 + r * pixel;
        plot.xAxis->setRange(lower, lower + zoomWidth);
        zoomed.push_back(replotMs(&plot));
    }

    // The part that depends on the number of samples: finding the line points of the full view.
    std::vector<double> lineTimes;
    int points = 0;
    plot.xAxis->setRange(0, count);
    for (int r = 0; r < Replots; ++r) {
        timer.start();
        points = 0;
        for (int c = 0; c < 4; ++c)
            points += plain ? static_cast<PlainLines *>(plot.graph(c))->linePoints()
                            : static_cast<CompactLines *>(plot.graph(c))->linePoints();
        lineTimes.push_back(timer.nsecsElapsed() / 1e6);
    }

    // What every mouse press on the diagram costs before the window sees it: the plot asks each
    // graph how far the pointer is from its line.
    std::vector<double> hits;
    plot.xAxis->setRange(0, count);
    plot.replot(QCustomPlot::rpImmediateRefresh);
    for (int r = 0; r < 5; ++r) {
        const QPointF pos(40 + 597 * (r + 1) / 6.0, 200);
        timer.start();
        for (int c = 0; c < 4; ++c)
            plot.graph(c)->selectTest(pos, false);
        hits.push_back(timer.nsecsElapsed() / 1e6);
    }

    // The floor: the same replot with the graphs hidden.
    std::vector<double> empty;
    for (int c = 0; c < 4; ++c)
        plot.graph(c)->setVisible(false);
    plot.xAxis->setRange(0, count);
    for (int r = 0; r < Replots; ++r)
        empty.push_back(replotMs(&plot));

    const double valuesMb = 4.0 * count * sizeof(double) / 1e6;
    std::printf(
        "%-8s %-8s %9d samples: full view %6.2f ms (min %5.2f), zoomed 1 %% %6.2f ms (min %5.2f),"
        " no graphs %4.2f ms; line points %6.2f ms (%d); hit test %6.2f ms;"
        " set data %6.1f ms; pyramids %5.2f MB (%.1f %% of %.0f MB values);"
        " VmHWM %4.0f MB\n",
        plain ? "QCPGraph" : "Compact", shape.isEmpty() ? "mixed" : shape.constData(), count,
        median(full), minimum(full), median(zoomed), minimum(zoomed), median(empty),
        median(lineTimes), points, median(hits), setMs, pyramidBytes / 1e6,
        plain ? 0.0 : 100.0 * pyramidBytes / 1e6 / valuesMb, plain ? 0.0 : valuesMb,
        peakMemoryKb() / 1024.0);
    return 0;
}
