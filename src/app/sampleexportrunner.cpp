/*
 * Exports samples without a window: it reads the first recording named on the command line, turns
 * the optional times into sample numbers and writes the CSV. Each step that fails ends the run
 * through one helper, which prints the reason and gives exit status 1. The success line goes to
 * the same error stream and reports the sample count and the time taken.
 */
#include "sampleexportrunner.h"

#include "commandline.h"
#include "outputtarget.h"
#include "recording.h"
#include "recordingreader.h"
#include "sampleexport.h"

#include <QElapsedTimer>
#include <QTextStream>

#include <cmath>

std::pair<qint64, qint64> SampleExportRunner::samplesBetween(const Recording &recording,
                                                             std::optional<double> fromMs,
                                                             std::optional<double> toMs)
{
    // A sample interval that is not positive counts as 1 ms, which also keeps the divisions below
    // from dividing by zero.
    const double msPerSample = recording.tb > 0 ? recording.tb : 1;
    const qint64 lastHeld = qint64(recording.sampleCount()) - 1;
    // Clamped before converting, so a huge time cannot overflow the sample number.
    qint64 first = 0;
    // Rounding goes inwards, so only samples inside the window count. At 0.5 ms per sample, 1.2 to
    // 2.9 ms is 2.4 to 5.8 samples and gives 3 to 5. The bounds reach one past the recording, so a
    // window wholly before or after it yields first > last.
    qint64 last = lastHeld;
    if (fromMs)
        first = qint64(std::ceil(qBound(-1.0, *fromMs / msPerSample, double(lastHeld) + 1)));
    if (toMs)
        last = qint64(std::floor(qBound(-1.0, *toMs / msPerSample, double(lastHeld))));
    return {qMax<qint64>(first, 0), last};
}

int SampleExportRunner::run(const CommandLine &commandLine, QTextStream &err)
{
    QElapsedTimer timer;
    timer.start();
    const QString recordingPath = commandLine.recordings.value(0);
    const QString output = commandLine.exportCsv;
    auto failed = [&](const QString &why) {
        err << QStringLiteral("tracebook: %1: %2\n").arg(recordingPath, why);
        err.flush();
        return 1;
    };

    // Checked before anything is read or written. A null id skips the comparison, so two null ids
    // do not count as the same file.
    const OutputTarget::FileId outputId = OutputTarget::fileId(output);
    if (!outputId.isNull() && outputId == OutputTarget::fileId(recordingPath))
        return failed(tr("%1 is the recording itself; it is not overwritten.").arg(output));
    Recording recording;
    QString error;
    if (!RecordingReader::readFile(recordingPath, &recording, &error))
        return failed(error);
    const auto [first, last] = samplesBetween(recording, commandLine.fromMs, commandLine.toMs);
    if (first > last)
        return failed(tr("no sample of the recording lies in the time window given."));
    if (!SampleExport::write(recording, first, last, output, &error))
        return failed(error);
    err << QStringLiteral("%1 -> %2 (%3 samples, %4 s)\n")
               .arg(recordingPath, output)
               .arg(last - first + 1)
               .arg(timer.elapsed() / 1000.0, 0, 'f', 2);
    err.flush();
    return 0;
}
