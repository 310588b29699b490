#ifndef BATCHWORKERS_H
#define BATCHWORKERS_H

#include "reportmaker.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class GuardedProcess;

struct BatchItem;

// Makes the reports of a run in several processes at once: the program itself, started again
// with the run's own arguments and --batch-worker, each making one report at a time from the
// template it read once, as long as there are recordings left. Drawing needs a GUI thread of
// its own, so processes, not threads, put every core to work on every step of a report. The
// outcomes reach the caller in the order of the recordings, whatever order they finish in. A
// worker that dies fails only the recording it was making, and another takes its place.
class BatchWorkers
{
    Q_DECLARE_TR_FUNCTIONS(BatchWorkers)

public:
    using Deliver = std::function<void(int index, const ReportOutcome &outcome)>;

    // program and arguments of the run (without the program's name); jobs processes.
    BatchWorkers(const QString &program, const QStringList &arguments, int jobs);
    // Ends the processes run() did not take: their input closes, so they end by themselves.
    ~BatchWorkers();
    BatchWorkers(const BatchWorkers &) = delete;
    BatchWorkers &operator=(const BatchWorkers &) = delete;

    // Starts the processes now, so that they start up and read the template while this process
    // gets the run ready; run() takes them over.
    void startEarly();

    // Makes every item, calling deliver for each in turn. When no worker can be started, maker
    // makes the rest here, one at a time, and the first of them says why.
    void run(const QVector<BatchItem> &items, ReportMaker &maker, const Deliver &deliver);

    // The worker's side: reads items from standard input, one JSON line each, and writes each
    // outcome as one JSON line to standard output, until the input ends.
    static int serve(ReportMaker &maker, const QString &templateError);

private:
    std::unique_ptr<GuardedProcess> newProcess() const;

    QString m_program;
    QStringList m_arguments;
    int m_jobs;
    std::vector<std::unique_ptr<GuardedProcess>> m_early; // started, not yet taken by run()
};

#endif // BATCHWORKERS_H
