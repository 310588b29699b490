// How long judging a recording by a test procedure takes once it is loaded: what the window
// does again whenever the recording or the procedure changes. 50 checks of every measurement
// in 10 windows (fixed times, events, events after events, durations), over a recording of
// the given length, in the loaded recording's own block summaries.
//
//   build/bench/bench_procedure [samples...]   (default 120000 20000000)
//
// Prints per size: the best and the median of 21 evaluations, and the events' share.
#include "benchrecording.h"
#include "measurementstatistics.h"
#include "recordingreader.h"
#include "testprocedure.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

TestProcedure procedure(double lengthMs)
{
    TestProcedure p;
    for (int w = 0; w < 10; ++w) {
        ProcedureWindow window;
        window.name = QStringLiteral("w%1").arg(w);
        switch (w % 4) {
        case 0: // fixed, a tenth of the recording each
            window.start = TimePoint::fixed(lengthMs * w / 10);
            window.end = TimePoint::fixed(lengthMs * (w + 1) / 10 - 1);
            break;
        case 1: // P1 up to a level late in its saw tooth, then a duration
            window.start = TimePoint::crossing(0, true, 218, 5);
            window.end = TimePoint::duration(lengthMs / 3);
            break;
        case 2: // P3 down, searched after a time, to the end
            window.start = TimePoint::crossing(2, false, 10, 0);
            window.start.after = std::make_shared<TimePoint>(TimePoint::fixed(lengthMs / 2));
            window.end = TimePoint::fixed(lengthMs - 1);
            break;
        default: // the whole recording
            window.start = TimePoint::fixed(0);
            window.end = TimePoint::fixed(lengthMs - 1);
            break;
        }
        p.windows.append(window);
    }
    for (int c = 0; c < 50; ++c) {
        ProcedureCheck check;
        check.name = QStringLiteral("c%1").arg(c);
        check.window = p.windows.at(c % 10).name;
        check.channel = c % 4;
        // The measurements of a run alone; those against a reference: bench_reference.
        check.measurement = WindowMeasurement::Kind(c % WindowMeasurement::DeviationMax);
        check.level = 100;
        check.upper = 1e9;
        p.checks.append(check);
    }
    return p;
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
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        if (const int n = QByteArray(argv[i]).toInt(); n > 0)
            sizes.push_back(n);
    if (sizes.empty())
        sizes = {120000, 20000000};

    std::printf("%10s %8s %12s %12s %14s\n", "samples", "checks", "best ms", "median ms",
                "events only ms");
    for (const int n : sizes) {
        Recording recording;
        QString error;
        if (!RecordingReader::parse(BenchRecording::text(n), &recording, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        // Built once after the load, as the loading thread does.
        MeasurementStatistics statistics[4];
        MeasurementTable::Channel channels[4];
        for (int k = 0; k < 4; ++k) {
            statistics[k] = MeasurementStatistics(recording.values[k]);
            channels[k] = {&statistics[k], recording.e[k], QString::fromStdString(recording.u[k])};
        }
        const double lengthMs = double(recording.sampleCount()) * recording.tb;
        const TestProcedure full = procedure(lengthMs);
        TestProcedure windowsOnly = full;
        windowsOnly.checks.clear();

        std::vector<double> times;
        std::vector<double> eventTimes;
        int failed = 0;
        for (int round = 0; round < 21; ++round) {
            QElapsedTimer timer;
            timer.start();
            const ProcedureResult result = full.evaluate(channels, recording.tb);
            times.push_back(timer.nsecsElapsed() / 1e6);
            failed = result.failedCount();
            timer.restart();
            windowsOnly.evaluate(channels, recording.tb);
            eventTimes.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::printf("%10d %8d %12.3f %12.3f %14.3f   (%d not passed)\n", recording.sampleCount(),
                    int(full.checks.size()), *std::min_element(times.begin(), times.end()),
                    median(times), median(eventTimes), failed);
    }
    return 0;
}
