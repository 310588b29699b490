// Exporting samples to CSV (SampleExport, as "Export Samples..." and --export-csv do) beside
// `wc -l` of the CSV written, the least any tool that reads every line of it costs.
//   build/bench/bench_export [SAMPLES...]      default: 10000000
#include "benchrecording.h"
#include "recording.h"
#include "recordingreader.h"
#include "sampleexport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// For each size, writes a recording to a temporary file, reads it back, and times exporting all
// its samples against wc -l on the exported file. Both timings go through medianOf, which signals
// failure with a negative time. The order matters: wc counts the file the export has just left,
// and that count also checks the export before a row is printed.
constexpr int Runs = 3;

// Stops at the first failing run and returns -1, which no real time can be. Otherwise it returns
// the middle of the three sorted times, index 3 / 2 = 1.
template <typename F> double medianOf(F measured)
{
    double times[Runs];
    for (double &time : times) {
        QElapsedTimer timer;
        timer.start();
        if (!measured())
            return -1;
        time = timer.nsecsElapsed() / 1e6;
    }
    std::sort(std::begin(times), std::end(times));
    return times[Runs / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QVector<int> sizes;
    // Arguments that are not positive numbers are skipped; if none remain, the default size
    // applies.
    for (int i = 1; i < argc; ++i)
        if (const int n = QByteArray(argv[i]).toInt(); n > 0)
            sizes << n;
    if (sizes.isEmpty())
        sizes = {10000000};

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "No temporary directory\n");
        return 1;
    }
    const QString input = dir.filePath(QStringLiteral("recording.csv"));
    const QString output = dir.filePath(QStringLiteral("samples.csv"));

    std::printf("%10s %9s %11s %10s %9s\n", "samples", "CSV MB", "export", "wc -l", "ratio");
    for (const int samples : qAsConst(sizes)) {
        {
            // The inner scope closes the file, flushing its buffer, before the reader opens it.
            QFile file(input);
            if (!file.open(QIODevice::WriteOnly) ||
                !BenchRecording::write(samples, [&file](const QByteArray &piece) {
                    return file.write(piece) == piece.size();
                })) {
                std::fprintf(stderr, "Could not write %s\n", qPrintable(input));
                return 1;
            }
        }
        Recording recording;
        QString error;
        if (!RecordingReader::readFile(input, &recording, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        // Only the recording in memory is used from here on, so the input's disk space is freed
        // before the export writes.
        QFile::remove(input);

        // The index of the last sample, inclusive: 10000000 samples give 9999999.
        const qint64 last = qint64(recording.sampleCount()) - 1;
        const double exportMs =
            medianOf([&] { return SampleExport::write(recording, 0, last, output, &error); });
        if (exportMs < 0) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        QByteArray counted;
        const double wcMs = medianOf([&] {
            // Starting the process counts towards the time, as it does for anyone running the
            // tool.
            QProcess wc;
            wc.start(QStringLiteral("wc"), {QStringLiteral("-l"), output});
            // -1 waits without a limit; the default would give up after 30 seconds on a very large
            // file.
            if (!wc.waitForFinished(-1) || wc.exitCode() != 0)
                return false;
            counted = wc.readAllStandardOutput();
            return true;
        });
        // wc prints the count before the path, so the first field is the number. The export must
        // have one line more than there are samples: with last = 9999999, the count must be
        // 10000001.
        if (wcMs < 0 || counted.split(' ').value(0).toLongLong() != last + 2) {
            std::fprintf(stderr, "wc -l failed or counted %s\n", counted.constData());
            return 1;
        }
        std::printf("%10d %9.1f %8.1f ms %7.1f ms %8.2fx\n", recording.sampleCount(),
                    QFile(output).size() / 1e6, exportMs, wcMs, exportMs / wcMs);
        QFile::remove(output);
    }
    return 0;
}
