// Judging a run against its reference: what every recording of a batch with a reference costs
// beyond its load.
//
//   build/bench/bench_reference [samples]            (default 20000000)
//     deviation of all four channels over the whole run against a reference of the same
//     length, 0.5 ms off its time grid so every value is interpolated, with a band on each
//     channel: best and median of 7, one core.
//   build/bench/bench_reference --memory [samples]   (default 10000000)
//     resident memory of the run alone (read, with its summaries), then with the reference
//     read, prepared and compared: the ratio of the two. Run it in a fresh process.
#include "benchrecording.h"
#include "measurementstatistics.h"
#include "recordingreader.h"
#include "referencecomparison.h"
#include "referencerecording.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

bool read(int samples, Recording *out)
{
    QString error;
    if (!RecordingReader::parse(BenchRecording::text(samples), out, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    return true;
}

// Resident memory of this process in bytes.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

ReferenceSettings settings()
{
    ReferenceSettings s;
    s.file = QStringLiteral("reference.csv");
    s.offsetMs = 0.5;
    for (ToleranceBand &band : s.bands) {
        band.absolute = 0.5;
        band.percentReference = 1;
    }
    return s;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool memory = argc > 1 && QByteArray(argv[1]) == "--memory";
    const int argument = memory ? 2 : 1;
    int n = argc > argument ? QByteArray(argv[argument]).toInt() : 0;
    if (n <= 0)
        n = memory ? 10000000 : 20000000;

    if (memory) {
        const qint64 base = residentBytes();
        Recording run;
        if (!read(n, &run))
            return 1;
        MeasurementStatistics statistics[4];
        MeasurementTable::Channel channels[4];
        for (int k = 0; k < 4; ++k) {
            statistics[k] = MeasurementStatistics(run.values[k]);
            channels[k] = {&statistics[k], run.e[k], QString::fromStdString(run.u[k])};
        }
        const qint64 alone = residentBytes() - base;
        Recording read2;
        if (!read(n, &read2))
            return 1;
        const auto reference = ReferenceRecording::make(std::move(read2), QStringLiteral("ref"));
        MeasurementTable::Channel referenceChannels[4];
        reference->channels(referenceChannels);
        const ReferenceComparison comparison(channels, run.tb, referenceChannels,
                                             reference->msPerSample(), settings());
        qint64 outside = 0;
        for (int k = 0; k < 4; ++k)
            outside += comparison.deviation(k, 0, run.sampleCount() - 1).outside;
        const qint64 both = residentBytes() - base;
        std::printf("%10s %14s %14s %8s\n", "samples", "run alone MB", "with ref MB", "ratio");
        std::printf("%10d %14.1f %14.1f %8.3f   (%lld outside)\n", run.sampleCount(),
                    alone / 1048576.0, both / 1048576.0, double(both) / double(alone),
                    static_cast<long long>(outside));
        return 0;
    }

    Recording run;
    Recording read2;
    if (!read(n, &run) || !read(n, &read2))
        return 1;
    MeasurementStatistics statistics[4];
    MeasurementTable::Channel channels[4];
    for (int k = 0; k < 4; ++k) {
        statistics[k] = MeasurementStatistics(run.values[k]);
        channels[k] = {&statistics[k], run.e[k], QString::fromStdString(run.u[k])};
    }
    const auto reference = ReferenceRecording::make(std::move(read2), QStringLiteral("ref"));
    MeasurementTable::Channel referenceChannels[4];
    reference->channels(referenceChannels);
    std::vector<double> times;
    qint64 compared = 0;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer timer;
        timer.start();
        const ReferenceComparison comparison(channels, run.tb, referenceChannels,
                                             reference->msPerSample(), settings());
        compared = 0;
        for (int k = 0; k < 4; ++k)
            compared += comparison.deviation(k, 0, run.sampleCount() - 1).compared;
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("%10s %10s %12s %12s\n", "samples", "channels", "best ms", "median ms");
    std::printf("%10d %10d %12.1f %12.1f   (%lld compared)\n", run.sampleCount(), 4,
                *std::min_element(times.begin(), times.end()), median(times),
                static_cast<long long>(compared));
    return 0;
}
