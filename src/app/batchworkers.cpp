/*
 * Keeps child processes busy with one item each and puts their replies, which come in any order,
 * back into list order. run() writes the lowest pending index to a worker's standard input, hears
 * the answer through Qt signals inside a local event loop, and holds each outcome in a map until
 * those before it are delivered. serve() is the other end of the same pipe, so both must agree on
 * the JSON keys. startEarly() is optional: run() takes the processes it left first, and the
 * destructor closes the rest.
 */
#include "batchworkers.h"

#include "batchplan.h"
#include "guardedprocess.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <cstdio>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// run() puts all six keys into a request; serve() copies the index into its reply, which is how
// run() knows that an answer belongs to the item it asked for.
const QString indexKey = QStringLiteral("index");
const QString numberKey = QStringLiteral("number");
const QString totalKey = QStringLiteral("total");
const QString recordingKey = QStringLiteral("recording");
const QString outputKey = QStringLiteral("output");
const QString refusalKey = QStringLiteral("refusal");

// JSON escapes line breaks inside strings, so the newline added here is the only one and both
// sides can read a message as one line.
QByteArray jsonLine(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// A finished worker's last words, for the recording it was making.
QString howItEnded(const QProcess &process)
{
    // The exit code means something only after a normal exit. Status 0 is told as well: a worker
    // that ends with an item in hand has not answered for it.
    if (process.exitStatus() == QProcess::CrashExit)
        return BatchWorkers::tr("the report process ended unexpectedly (%1)")
            .arg(process.errorString());
    return BatchWorkers::tr("the report process ended unexpectedly (exit status %1)")
        .arg(process.exitCode());
}

} // namespace

BatchWorkers::BatchWorkers(const QString &program, const QStringList &arguments, int jobs)
    : m_program(program), m_arguments(arguments), m_jobs(jobs)
{
}

BatchWorkers::~BatchWorkers()
{
    // The second wait lets a killed process be reaped before its QProcess is destroyed.
    for (const auto &process : m_early) {
        process->closeWriteChannel();
        if (!process->waitForFinished(30000))
            process->kill();
        process->waitForFinished(1000);
    }
}

std::unique_ptr<GuardedProcess> BatchWorkers::newProcess() const
{
    auto process = std::make_unique<GuardedProcess>();
    // Reports go through the pipe; whatever else a worker says goes straight on.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setProgram(m_program);
    process->setArguments(m_arguments +
                          QStringList{QStringLiteral("--batch-worker=%1").arg(m_jobs)});
    return process;
}

void BatchWorkers::startEarly()
{
    // Counts what already waits, so a second call before run() starts nothing more.
    while (int(m_early.size()) < m_jobs) {
        m_early.push_back(newProcess());
        m_early.back()->start();
    }
}

void BatchWorkers::run(const QVector<BatchItem> &items, ReportMaker &maker, const Deliver &deliver)
{
    struct Worker
    {
        std::unique_ptr<GuardedProcess> process;
        int item = -1; // the index it is making; -1 when idle
        bool gone = false;
    };
    // Held by pointer because the signal handlers keep a Worker's address while start() makes this
    // vector grow.
    std::vector<std::unique_ptr<Worker>> workers;
    std::set<int> pending; // the first one first, also when one comes back
    for (int i = 0; i < items.size(); ++i)
        pending.insert(i);
    // With two workers on items 0 and 1, if 1 ends first it waits here under key 1 while next is
    // 0; once 0 arrives both are delivered and next becomes 2.
    QMap<int, ReportOutcome> finished; // waiting for the ones before them
    int next = 0;
    int alive = 0;
    QString startError;
    bool fewerTold = false;
    QEventLoop loop;

    const auto deliverInTurn = [&] {
        while (finished.contains(next)) {
            ReportOutcome outcome = finished.take(next);
            // The others make its share; a run on a cluster should know it got fewer cores.
            if (!startError.isEmpty() && !fewerTold && alive > 0) {
                const QString processes =
                    alive == 1 ? tr("one process") : tr("%1 processes").arg(alive);
                outcome.messages.prepend(ReportMaker::warningLine(
                    m_program, tr("cannot start a report process (%1); making the reports in %2")
                                   .arg(startError, processes)));
                fewerTold = true;
            }
            deliver(next, outcome);
            ++next;
        }
        // With nobody alive no further signal can bring an outcome, so the loop must end even with
        // items left; the code after it makes those.
        if (next == items.size() || alive == 0)
            loop.quit();
    };
    // Gives an idle worker the lowest pending item. With none left it closes the worker's input,
    // which ends the getline loop in serve().
    const auto feed = [&](Worker &worker) {
        if (pending.empty()) {
            worker.item = -1;
            worker.process->closeWriteChannel();
            return;
        }
        worker.item = *pending.begin();
        pending.erase(pending.begin());
        const BatchItem &item = items.at(worker.item);
        worker.process->write(jsonLine({{indexKey, worker.item},
                                        {numberKey, worker.item + 1},
                                        {totalKey, items.size()},
                                        {recordingKey, item.recording},
                                        {outputKey, item.output},
                                        {refusalKey, item.refusal}}));
    };
    // A std::function rather than auto, because ended() below calls start() again for a
    // replacement.
    std::function<void()> start = [&] {
        workers.push_back(std::make_unique<Worker>());
        Worker *worker = workers.back().get();
        const bool early = !m_early.empty();
        if (early) {
            worker->process = std::move(m_early.front());
            m_early.erase(m_early.begin());
        } else {
            worker->process = newProcess();
        }
        GuardedProcess *process = worker->process.get();
        QObject::connect(process, &QProcess::readyReadStandardOutput, [&, worker, process] {
            while (process->canReadLine()) {
                const QJsonObject reply = QJsonDocument::fromJson(process->readLine()).object();
                // An unreadable reply gives -1 as its index, which would match an idle worker's
                // -1, hence the separate test for an idle one. The kill leads to finished(), where
                // ended() refuses the item in hand.
                if (worker->item < 0 || reply.value(indexKey).toInt(-1) != worker->item) {
                    // Not what was asked for: this worker is no longer to be trusted.
                    process->kill();
                    return;
                }
                // Stored before feed(), which overwrites worker->item with the next index.
                finished.insert(worker->item, ReportOutcome::fromJson(reply));
                feed(*worker);
            }
            deliverInTurn();
        });
        // A worker's end can be told by errorOccurred, by finished or by the check after the
        // start; gone makes only the first count, so alive drops once.
        const auto ended = [&, worker](const QString &why, bool started) {
            if (worker->gone)
                return;
            worker->gone = true;
            --alive;
            if (!started)
                startError = why;
            // A worker that ran may have died of this very recording, so the item is refused, not
            // tried again. One that never started did not touch it, so it goes back to pending.
            if (worker->item >= 0) {
                if (started)
                    finished.insert(worker->item,
                                    maker.refuse(items.at(worker->item).recording, why));
                else
                    pending.insert(worker->item);
                worker->item = -1;
            }
            // Another takes its place while there is work, unless workers cannot be started.
            if (started && !pending.empty())
                start();
            deliverInTurn();
        };
        QObject::connect(process, &QProcess::errorOccurred, [=] {
            if (process->failedToStart())
                ended(process->errorString(), false);
        });
        QObject::connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished),
                         [=] { ended(howItEnded(*process), true); });
        // Counted before start(), which may report a failure at once and have ended() take the
        // count down again.
        ++alive;
        if (!early)
            process->start();
        // A program that cannot be started may be known as such at once, also one started
        // early: what it came to before it was taken over is told now.
        if (early && process->state() == QProcess::NotRunning) {
            if (process->failedToStart())
                ended(process->errorString(), false);
            else
                ended(howItEnded(*process), true);
        }
        if (!worker->gone)
            feed(*worker);
        else if (process->failedToStart())
            worker->process.reset(); // before its pipes are polled: there is no child behind them
    };
    // Feeding empties pending, so 3 items with 8 jobs start 3 workers when all of them start.
    for (int i = 0; i < m_jobs && !pending.empty(); ++i)
        start();
    // A quit() sent before exec() is lost, so the loop is entered only if something is still to
    // come.
    if (next < items.size() && alive > 0)
        loop.exec();

    // All delivered: the workers have had their input closed and end by themselves.
    for (const auto &worker : workers) {
        if (worker->gone)
            continue;
        worker->process->closeWriteChannel();
        if (!worker->process->waitForFinished(30000))
            worker->process->kill();
        worker->process->waitForFinished(1000);
    }

    // What no worker could make is made here.
    while (!pending.empty()) {
        const int index = *pending.begin();
        pending.erase(pending.begin());
        ReportOutcome outcome = maker.make(items.at(index), index + 1, items.size());
        if (!startError.isEmpty()) {
            outcome.messages.prepend(ReportMaker::warningLine(
                m_program, tr("cannot start a report process (%1); making the reports here, one "
                              "at a time")
                               .arg(startError)));
            // Cleared so that only the first report made here carries the warning.
            startError.clear();
        }
        finished.insert(index, outcome);
    }
    // Merges reports made here with those workers finished earlier but that had to wait for a
    // lower index.
    while (finished.contains(next)) {
        deliver(next, finished.take(next));
        ++next;
    }
}

int BatchWorkers::serve(ReportMaker &maker, const QString &templateError)
{
    std::string text;
    while (std::getline(std::cin, text)) {
        const QJsonObject request =
            QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
        const BatchItem item{request.value(recordingKey).toString(),
                             request.value(outputKey).toString(),
                             request.value(refusalKey).toString()};
        // The template changed under the run since it was read first: every report fails alike.
        const ReportOutcome outcome = templateError.isEmpty()
                                          ? maker.make(item, request.value(numberKey).toInt(),
                                                       request.value(totalKey).toInt())
                                          : maker.refuse(item.recording, templateError);
        QJsonObject reply = outcome.toJson();
        // Echoed as received; without it run() would take the reply for a wrong one and kill this
        // process.
        reply.insert(indexKey, request.value(indexKey));
        const QByteArray line = jsonLine(reply);
        // Standard output is a pipe and so buffered: without the flush the reply could stay here
        // while run() waits for it before sending more.
        if (std::fwrite(line.constData(), 1, size_t(line.size()), stdout) != size_t(line.size()) ||
            std::fflush(stdout) != 0)
            return 1;
    }
    return 0;
}
