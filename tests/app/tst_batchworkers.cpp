// Reports made by worker processes: outcomes reach the run in the order of the recordings
// whatever order they finish in, a worker that dies fails only its recording and is replaced,
// and when no worker starts the run makes its reports itself. The workers here are a small shell
// script speaking the workers' protocol, so that one can be made to be slow or to crash.
#include "batchplan.h"
#include "batchworkers.h"
#include "commandline.h"
#include "reportmaker.h"

#include "testfiles.h"

#include <QTemporaryDir>
#include <QtTest>
#include <numeric>

namespace {

struct Delivered
{
    QVector<int> order;
    QVector<ReportOutcome> outcomes;
};

} // namespace

class TestBatchWorkers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void inOrderWhateverFinishesFirst_data();
    void inOrderWhateverFinishesFirst();
    void deadWorkerFailsOnlyItsRecording();
    void noWorkerStarts_data();
    void noWorkerStarts();
    void workersNotTakenEnd();

private:
    QTemporaryDir folder;
    QString script;
    // early: the workers are started before the run, as a run does while it reads its template.
    Delivered run(const QStringList &names, int jobs, const QString &program,
                  const QStringList &arguments, ReportMaker &maker, bool early);
};

void TestBatchWorkers::initTestCase()
{
    QVERIFY(folder.isValid());
    script = QStringLiteral(TRACEBOOK_SOURCE_DIR "/tests/fixtures/batch/fake-worker.sh");
    qputenv("WORKER_LOG", folder.filePath(QStringLiteral("worker.log")).toLocal8Bit());
}

Delivered TestBatchWorkers::run(const QStringList &names, int jobs, const QString &program,
                                const QStringList &arguments, ReportMaker &maker, bool early)
{
    QVector<BatchItem> items;
    for (const QString &name : names)
        items.append({name, folder.filePath(QFileInfo(name).completeBaseName() + ".pdf"), {}});
    Delivered delivered;
    BatchWorkers workers(program, arguments, jobs);
    if (early) {
        workers.startEarly();
        // Long enough for a worker to be up and waiting, or to have failed, before the run.
        QTest::qWait(200);
    }
    workers.run(items, maker, [&](int index, const ReportOutcome &outcome) {
        delivered.order << index;
        delivered.outcomes << outcome;
    });
    return delivered;
}

void TestBatchWorkers::inOrderWhateverFinishesFirst_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<bool>("early");
    const QStringList slowFirst{"slow-a.csv", "b.csv", "c.csv", "d.csv", "slow-e.csv", "f.csv"};
    QTest::newRow("slow first, two workers") << slowFirst << 2 << false;
    QTest::newRow("slow first, two workers started early") << slowFirst << 2 << true;
    QTest::newRow("more workers than recordings")
        << QStringList{"slow-a.csv", "b.csv"} << 4 << false;
    QTest::newRow("one worker") << QStringList{"a.csv", "slow-b.csv", "c.csv"} << 1 << false;
}

void TestBatchWorkers::inOrderWhateverFinishesFirst()
{
    QFETCH(QStringList, names);
    QFETCH(int, jobs);
    QFETCH(bool, early);
    QFile::remove(folder.filePath("worker.log"));
    CommandLine line;
    ReportMaker maker(line);
    const Delivered delivered = run(names, jobs, QStringLiteral("/bin/sh"), {script}, maker, early);
    QVector<int> expected(names.size());
    std::iota(expected.begin(), expected.end(), 0);
    QCOMPARE(delivered.order, expected);
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(delivered.outcomes.at(i).status, ReportOutcome::Written);
        QCOMPARE(delivered.outcomes.at(i).messages, QStringList{"made " + names.at(i)});
        QCOMPARE(delivered.outcomes.at(i).result.value("recording").toString(), names.at(i));
    }
    // Each recording made once, in whatever worker.
    QStringList made =
        QString::fromUtf8(fileBytes(folder.filePath("worker.log"))).split('\n', Qt::SkipEmptyParts);
    made.sort();
    QStringList sorted = names;
    sorted.sort();
    QCOMPARE(made, sorted);
}

void TestBatchWorkers::deadWorkerFailsOnlyItsRecording()
{
    QFile::remove(folder.filePath("worker.log"));
    CommandLine line;
    ReportMaker maker(line);
    const QStringList names{"a.csv", "crash-b.csv", "c.csv", "crash-d.csv", "e.csv", "f.csv"};
    const Delivered delivered = run(names, 2, QStringLiteral("/bin/sh"), {script}, maker, false);
    QCOMPARE(delivered.order, (QVector<int>{0, 1, 2, 3, 4, 5}));
    for (int i = 0; i < names.size(); ++i) {
        const ReportOutcome &outcome = delivered.outcomes.at(i);
        if (!names.at(i).startsWith(QLatin1String("crash"))) {
            QCOMPARE(outcome.status, ReportOutcome::Written);
            continue;
        }
        QCOMPARE(outcome.status, ReportOutcome::Failed);
        QCOMPARE(outcome.messages.size(), 1);
        QVERIFY2(outcome.messages.constFirst().startsWith(
                     "tracebook: " + names.at(i) + ": the report process ended unexpectedly"),
                 qPrintable(outcome.messages.constFirst()));
        QCOMPARE(outcome.result.value("error").toString(),
                 outcome.messages.constFirst().mid(QStringLiteral("tracebook: ").size() +
                                                   names.at(i).size() + 2));
        QVERIFY(outcome.result.value("output").isNull());
    }
    // No recording was given to a second worker after its first one died on it.
    QCOMPARE(QString::fromUtf8(fileBytes(folder.filePath("worker.log"))).count("crash"), 2);
}

void TestBatchWorkers::noWorkerStarts_data()
{
    QTest::addColumn<bool>("early");
    QTest::newRow("started with the run") << false;
    // The failure is known before the run takes the workers over.
    QTest::newRow("started early") << true;
}

void TestBatchWorkers::noWorkerStarts()
{
    QFETCH(bool, early);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString data = QStringLiteral(TRACEBOOK_SOURCE_DIR "/data/");
    CommandLine line;
    line.templatePath = data + QStringLiteral("example-template.html");
    line.outputDir = dir.path();
    ReportMaker maker(line);
    QString error;
    QVERIFY2(maker.loadTemplate(&error), qPrintable(error));
    QStringList names;
    for (const char *name : {"one.csv", "two.csv"}) {
        names << dir.filePath(QLatin1String(name));
        QVERIFY(writeBytes(names.constLast(), smallRecordingBytes()));
    }
    const Delivered delivered =
        run(names, 2, dir.filePath(QStringLiteral("no-such-program")), {}, maker, early);
    QCOMPARE(delivered.order, (QVector<int>{0, 1}));
    for (const ReportOutcome &outcome : delivered.outcomes)
        QCOMPARE(outcome.status, ReportOutcome::Written);
    QVERIFY2(delivered.outcomes.at(0).messages.constFirst().contains(
                 QLatin1String("cannot start a report process")),
             qPrintable(delivered.outcomes.at(0).messages.join('\n')));
    QVERIFY(!delivered.outcomes.at(1).messages.join('\n').contains(QLatin1String("cannot start")));
    QVERIFY(QFileInfo(folder.filePath(QStringLiteral("one.pdf"))).size() > 1000);
    QVERIFY(QFileInfo(folder.filePath(QStringLiteral("two.pdf"))).size() > 1000);
}

// A run that ends before its reports (a bad template, say) leaves no worker behind.
void TestBatchWorkers::workersNotTakenEnd()
{
    QFile::remove(folder.filePath("worker.log"));
    const QString pidFile = folder.filePath(QStringLiteral("pids"));
    qputenv("WORKER_PIDS", pidFile.toLocal8Bit());
    {
        BatchWorkers workers(QStringLiteral("/bin/sh"), {script}, 2);
        workers.startEarly();
        QTRY_COMPARE(QString::fromUtf8(fileBytes(pidFile)).count('\n'), 2);
    }
    qunsetenv("WORKER_PIDS");
    const QStringList pids = QString::fromUtf8(fileBytes(pidFile)).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(pids.size(), 2);
    for (const QString &pid : pids)
        QVERIFY2(!QFileInfo::exists(QStringLiteral("/proc/") + pid), qPrintable(pid));
    // They were given nothing to make.
    QVERIFY(!QFileInfo::exists(folder.filePath("worker.log")));
}

QTEST_MAIN(TestBatchWorkers)
#include "tst_batchworkers.moc"
