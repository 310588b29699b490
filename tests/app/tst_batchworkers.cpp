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
    void noWorkerStarts();

private:
    QTemporaryDir folder;
    QString script;
    Delivered run(const QStringList &names, int jobs, const QString &program,
                  const QStringList &arguments, ReportMaker &maker);
};

void TestBatchWorkers::initTestCase()
{
    QVERIFY(folder.isValid());
    script = QStringLiteral(TRACEBOOK_SOURCE_DIR "/tests/fixtures/batch/fake-worker.sh");
    qputenv("WORKER_LOG", folder.filePath(QStringLiteral("worker.log")).toLocal8Bit());
}

Delivered TestBatchWorkers::run(const QStringList &names, int jobs, const QString &program,
                                const QStringList &arguments, ReportMaker &maker)
{
    QVector<BatchItem> items;
    for (const QString &name : names)
        items.append({name, folder.filePath(QFileInfo(name).completeBaseName() + ".pdf"), {}});
    Delivered delivered;
    BatchWorkers(program, arguments, jobs)
        .run(items, maker, [&](int index, const ReportOutcome &outcome) {
            delivered.order << index;
            delivered.outcomes << outcome;
        });
    return delivered;
}

void TestBatchWorkers::inOrderWhateverFinishesFirst_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("jobs");
    QTest::newRow("slow first, two workers")
        << QStringList{"slow-a.csv", "b.csv", "c.csv", "d.csv", "slow-e.csv", "f.csv"} << 2;
    QTest::newRow("more workers than recordings") << QStringList{"slow-a.csv", "b.csv"} << 4;
    QTest::newRow("one worker") << QStringList{"a.csv", "slow-b.csv", "c.csv"} << 1;
}

void TestBatchWorkers::inOrderWhateverFinishesFirst()
{
    QFETCH(QStringList, names);
    QFETCH(int, jobs);
    QFile::remove(folder.filePath("worker.log"));
    CommandLine line;
    ReportMaker maker(line);
    const Delivered delivered = run(names, jobs, QStringLiteral("/bin/sh"), {script}, maker);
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
    const Delivered delivered = run(names, 2, QStringLiteral("/bin/sh"), {script}, maker);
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

void TestBatchWorkers::noWorkerStarts()
{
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
        run(names, 2, dir.filePath(QStringLiteral("no-such-program")), {}, maker);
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

QTEST_MAIN(TestBatchWorkers)
#include "tst_batchworkers.moc"
