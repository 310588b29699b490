// How long opening a recording takes, against the floor of merely reading its file.
//
//   bench_load [--naive] [N ...]    (default N: 120000 10000000 samples per channel)
//
// For each N it writes a recording with the device's line shape to a temporary file and
// reports, best of three with a warm cache: mapping the file and counting its lines (and, for
// reference, the same through readAll), RecordingReader::readFile, handing the samples to four
// graphs of a QCustomPlot as the window does, and the first replot of a 700 x 400 plot; then the
// ratio of the three together to the reading floor. Below each row: a second floor, taking
// the values' memory fresh from the system.
// --naive adds, for N up to 200000, the obvious QTextStream + split + setData way.

#include "largearrays.h"
#include "recordingreader.h"

#include "benchrecording.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <qcustomplot.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>

namespace {

constexpr int Runs = 3;

double bestOf(const std::function<void()> &prepare, const std::function<void()> &measured,
              const std::function<void()> &finish = {})
{
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < Runs; ++run) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        measured();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
        if (finish)
            finish();
    }
    return best;
}

bool writeRecording(const QString &path, int samples)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return BenchRecording::write(
        samples, [&file](const QByteArray &piece) { return file.write(piece) == piece.size(); });
}

qint64 countLines(const char *p, const char *end)
{
    qint64 lines = 0;
    while (const void *lf = std::memchr(p, '\n', size_t(end - p))) {
        ++lines;
        p = static_cast<const char *>(lf) + 1;
    }
    return lines;
}

// The floor: mapping the file (as the reader does) and counting its lines.
qint64 mapAndCountLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const qint64 size = file.size();
    const uchar *data = file.map(0, size);
    if (!data)
        return -1;
    const char *p = reinterpret_cast<const char *>(data);
    const qint64 lines = countLines(p, p + size);
    file.unmap(const_cast<uchar *>(data));
    return lines;
}

// For reference: the same through QFile::readAll, which copies into fresh memory.
qint64 readAllAndCountLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = file.readAll();
    return countLines(data.constData(), data.constData() + data.size());
}

// Another floor: taking fresh memory for the four channels' values from the system, as any
// reader that keeps them as doubles must, each page written once. In a virtual machine this
// can cost as much as parsing them.
double freshValuesMemory(int samples)
{
    QElapsedTimer timer;
    timer.start();
    for (int k = 0; k < 4; ++k) {
        // Straight from the system: malloc would hand back what the last round gave it.
        const std::size_t bytes = std::size_t(samples) * sizeof(double);
        void *data =
            mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (data == MAP_FAILED)
            return -1;
        LargeArrays::adviseHugePages(data, qint64(bytes));
        for (std::size_t i = 0; i < bytes; i += 4096)
            static_cast<volatile char *>(data)[i] = 1;
        munmap(data, bytes);
    }
    return timer.nsecsElapsed() / 1e6;
}

// What the window does with a recording's values: key and value pairs for each graph.
void setGraphData(QCustomPlot *plot, const Recording &rec)
{
    for (int k = 0; k < 4; ++k) {
        const SampleColumn &values = rec.values[k];
        QVector<QCPGraphData> points(values.size());
        for (int i = 0; i < values.size(); ++i) {
            points[i].key = i;
            points[i].value = values[i];
        }
        plot->graph(k)->data()->set(points, true);
    }
}

QCustomPlot *newPlot(int samples)
{
    auto *plot = new QCustomPlot;
    plot->resize(700, 400);
    for (int k = 0; k < 4; ++k)
        plot->addGraph();
    plot->xAxis->setRange(0, samples);
    plot->yAxis->setRange(0, 100);
    plot->show();
    return plot;
}

// The obvious way, for comparison: a QString per line and per field.
double naiveLoad(const QString &path, QCustomPlot *plot)
{
    QElapsedTimer timer;
    timer.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QTextStream in(&file);
    QStringList header;
    for (int i = 0; i < 15; ++i)
        header << in.readLine().split(QLatin1Char(',')).constLast();
    const int count = header.at(5).toInt() * 1000;
    double e[4];
    for (int k = 0; k < 4; ++k)
        e[k] = header.at(7 + k).toDouble();
    QVector<double> keys(count);
    QVector<double> values[4];
    for (auto &v : values)
        v.resize(count);
    for (int i = 0; i < count; ++i) {
        const QStringList fields = in.readLine().split(QLatin1Char(','));
        keys[i] = i;
        for (int k = 0; k < 4; ++k)
            values[k][i] = fields.value(k + 1).toDouble() * 100 / e[k];
    }
    for (int k = 0; k < 4; ++k)
        plot->graph(k)->setData(keys, values[k], false);
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    bool naive = false;
    QVector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--naive") == 0)
            naive = true;
        else if (const int n = QByteArray(argv[i]).toInt(); n > 0)
            sizes << n;
    }
    if (sizes.isEmpty())
        sizes = {120000, 10000000};

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "No temporary directory\n");
        return 1;
    }

    std::printf("%10s %8s %11s %13s %11s %9s %9s %11s %7s\n", "samples", "file MB", "map+count",
                "readAll+count", "readFile", "set data", "replot", "total", "ratio");
    for (const int requested : qAsConst(sizes)) {
        const QString path = dir.filePath(QStringLiteral("bench.csv"));
        if (!writeRecording(path, requested)) {
            std::fprintf(stderr, "Could not write %s\n", qPrintable(path));
            return 1;
        }
        const double megabytes = QFile(path).size() / 1e6;
        mapAndCountLines(path); // warm the cache

        qint64 lines = 0;
        const double readCount = bestOf({}, [&] { lines = mapAndCountLines(path); });
        qint64 readAllLines = 0;
        const double readAllCount = bestOf({}, [&] { readAllLines = readAllAndCountLines(path); });

        Recording rec;
        QString error;
        bool ok = true;
        const double readFile = bestOf([&] { rec = Recording(); },
                                       [&] { ok = RecordingReader::readFile(path, &rec, &error); });
        if (!ok) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        if (lines != 15 + qint64(rec.sampleCount()) || readAllLines != lines) {
            std::fprintf(stderr, "Line count %lld does not match %d samples\n",
                         static_cast<long long>(lines), rec.sampleCount());
            return 1;
        }

        QCustomPlot *plot = nullptr;
        const double setData = bestOf(
            [&] {
                delete plot;
                plot = newPlot(rec.sampleCount());
            },
            [&] { setGraphData(plot, rec); });
        double replot = std::numeric_limits<double>::max();
        for (int run = 0; run < Runs; ++run) {
            delete plot;
            plot = newPlot(rec.sampleCount());
            setGraphData(plot, rec);
            QElapsedTimer timer;
            timer.start();
            plot->replot();
            replot = std::min(replot, timer.nsecsElapsed() / 1e6);
        }
        delete plot;
        plot = nullptr;

        const double total = readFile + setData + replot;
        std::printf("%10d %8.1f %8.1f ms %10.1f ms %8.1f ms %6.2f ms %6.1f ms %8.1f ms %6.2fx\n",
                    rec.sampleCount(), megabytes, readCount, readAllCount, readFile, setData,
                    replot, total, total / readCount);

        double fresh = std::numeric_limits<double>::max();
        for (int run = 0; run < Runs; ++run)
            fresh = std::min(fresh, freshValuesMemory(rec.sampleCount()));
        std::printf("%10s fresh memory for the values, every page written once: %.1f ms\n", "",
                    fresh);

        if (naive && rec.sampleCount() <= 200000) {
            rec = Recording();
            QCustomPlot *naivePlot = newPlot(requested);
            double best = std::numeric_limits<double>::max();
            for (int run = 0; run < Runs; ++run)
                best = std::min(best, naiveLoad(path, naivePlot));
            QElapsedTimer timer;
            timer.start();
            naivePlot->replot();
            const double naiveReplot = timer.nsecsElapsed() / 1e6;
            delete naivePlot;
            std::printf("%10s %8s %11s %13s %8.1f ms %9s %6.1f ms %8.1f ms %6.2fx  "
                        "(QTextStream + split + setData; its load includes setData)\n",
                        "naive", "", "", "", best, "", naiveReplot, best + naiveReplot,
                        (best + naiveReplot) / readCount);
        }
        QFile::remove(path);
    }
    return 0;
}
