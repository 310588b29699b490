#include "batchoptions.h"

#include "usablecores.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString manifestName = QStringLiteral("manifest");
const QString shardName = QStringLiteral("shard");
const QString jobsName = QStringLiteral("jobs");
const QString skipName = QStringLiteral("skip-up-to-date");
const QString workerName = QStringLiteral("batch-worker");

// More reports at once than this gains nothing on any machine and only costs memory.
constexpr int maxJobs = 256;

} // namespace

QList<QCommandLineOption> BatchOptions::options()
{
    QCommandLineOption worker(workerName,
                              QStringLiteral("Internal: make the reports asked for on standard "
                                             "input, as one of this many workers."),
                              QStringLiteral("workers"));
    worker.setFlags(QCommandLineOption::HiddenFromHelp);
    return {
        QCommandLineOption(
            manifestName,
            tr("Also make reports for the recordings this file lists, one path a line (relative "
               "paths from the file's folder; empty lines and lines starting with # are left "
               "out); - reads the list from standard input."),
            tr("file")),
        QCommandLineOption(shardName,
                           tr("Make only share K (0 to N-1) of N equal shares of the recordings, "
                              "taken in the order of their sorted paths: for array jobs, "
                              "--shard \"$SLURM_ARRAY_TASK_ID/4\"."),
                           tr("K/N")),
        QCommandLineOption(jobsName,
                           tr("Make this many reports at once, each in a process of its own "
                              "(default: one per processor core); messages keep the order of "
                              "the recordings."),
                           tr("count")),
        QCommandLineOption(skipName,
                           tr("Keep a report that was made from the same recording, template and "
                              "settings, as recorded in the file REPORT.pdf.tracebook.json "
                              "beside it, which this option writes for every report made.")),
        worker,
    };
}

bool BatchOptions::parseShard(const QString &text, int *index, int *count)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{1,9})\\s*/\\s*(\\d{1,9})\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    const int k = match.captured(1).toInt();
    const int n = match.captured(2).toInt();
    if (n < 1 || k >= n)
        return false;
    *index = k;
    *count = n;
    return true;
}

QString BatchOptions::read(const QCommandLineParser &parser)
{
    worker = parser.isSet(workerName);
    workers = worker ? qBound(1, parser.value(workerName).toInt(), maxJobs) : 0;
    skipUpToDate = parser.isSet(skipName);
    if (parser.isSet(manifestName)) {
        manifest = parser.value(manifestName);
        if (manifest.isEmpty())
            return tr("--manifest needs a file name.");
    }
    if (parser.isSet(shardName) && !parseShard(parser.value(shardName), &shardIndex, &shardCount))
        return tr("--shard needs K/N with 0 <= K < N, for example 0/4; got '%1'.")
            .arg(parser.value(shardName));
    if (parser.isSet(jobsName)) {
        bool ok = false;
        jobs = parser.value(jobsName).toInt(&ok);
        if (!ok || jobs < 1 || jobs > maxJobs)
            return tr("--jobs needs a count from 1 to %1; got '%2'.")
                .arg(maxJobs)
                .arg(parser.value(jobsName));
    }
    return QString();
}

int BatchOptions::jobsFor(int reports) const
{
    const int wanted = jobs > 0 ? jobs : std::min(UsableCores::count(), maxJobs);
    return std::max(1, std::min(wanted, reports));
}

int BatchOptions::threadsPerReport() const
{
    // Threads of their own would only take turns with the other workers (measured: 100 reports
    // of 120 000 samples on two cores, 4.5 s with two parse threads a worker, 4.1 s with one).
    return worker ? std::max(1, UsableCores::count() / std::max(workers, 1)) : 0;
}
