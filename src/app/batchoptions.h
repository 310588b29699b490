#ifndef BATCHOPTIONS_H
#define BATCHOPTIONS_H

#include <QCommandLineOption>
#include <QCoreApplication>
#include <QList>
#include <QString>

class QCommandLineParser;

// How a run of many reports is fed and shared out: recordings from a list file, this process's
// share of them when several processes (a scheduler's array tasks) split one list, how many
// reports are made at once, and whether reports made before from the same inputs are kept.
struct BatchOptions
{
    Q_DECLARE_TR_FUNCTIONS(BatchOptions)

public:
    QString manifest;          // --manifest: one recording a line; "-" reads standard input
    int shardIndex = 0;        // --shard K/N: K, counted from 0
    int shardCount = 0;        // N; 0 without --shard
    int jobs = 0;              // --jobs; 0 when not given: one per usable core
    bool skipUpToDate = false; // --skip-up-to-date
    bool worker = false;       // a worker process of a parallel run, fed over standard input
    int workers = 0;           // with worker: how many the run has

    static QList<QCommandLineOption> options();
    // Takes the options from a parsed command line; returns a usage error, empty when none.
    QString read(const QCommandLineParser &parser);
    // Whether any of the options was given.
    bool any() const { return !manifest.isEmpty() || shardCount > 0 || jobs > 0 || skipUpToDate; }
    bool sharded() const { return shardCount > 0; }

    // "K/N" with 0 <= K < N.
    static bool parseShard(const QString &text, int *index, int *count);
    // Reports made at once for this many of them.
    int jobsFor(int reports) const;
    // Threads a report's recording is parsed and compressed on (0: all usable cores): in a
    // worker its share of the usable cores, since the workers keep them all busy already.
    int threadsPerReport() const;
};

#endif // BATCHOPTIONS_H
