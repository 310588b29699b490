// Which reports a run makes: list files read (paths, comments, bounds, errors naming the line),
// equal shares that together hold every recording once, and report names claimed alike in
// every share.
#include "batchplan.h"
#include "commandline.h"

#include "testfiles.h"

#include <QTemporaryDir>
#include <QtTest>

// Drives BatchPlan from outside: parseList(), readList() and share() are called directly, and
// build() is given a CommandLine filled in by hand, after which the plan's items, refusals and
// error kind are read back. Slots with a _data partner run once for each row that partner adds.
// The recordings named here are never created, so plans are made from names alone; only list files
// and one folder exist on disk, in temporary folders.
class TestBatchPlan : public QObject
{
    Q_OBJECT

private slots:
    void parseList_data();
    void parseList();
    void readListErrors_data();
    void readListErrors();
    void shares_data();
    void shares();
    void namesClaimedAlikeInEveryShare();
    void outputTakesOneRecording();
};

void TestBatchPlan::parseList_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("error");

    // Entries are joined to the list's folder and the result is cleaned: "../c.csv" in "lists"
    // comes out as "c.csv", not "lists/../c.csv".
    QTest::newRow("relative to the list's folder")
        << QByteArray("a.csv\nsub/b.csv\n../c.csv\n") << "lists"
        << QStringList{"lists/a.csv", "lists/sub/b.csv", "c.csv"} << "";
    QTest::newRow("absolute stays")
        << QByteArray("/data/x.csv\n") << "lists" << QStringList{"/data/x.csv"} << "";
    QTest::newRow("list in the working folder")
        << QByteArray("./a.csv\n") << "." << QStringList{"a.csv"} << "";
    // Blanks around a name and the CR of a CRLF go, a line holding only a tab counts as empty, and
    // the last name counts without a newline after it.
    QTest::newRow("comments, blanks, CRLF, no last newline")
        << QByteArray("# today\r\n\r\n  a.csv  \r\n\t\nb.csv") << "."
        << QStringList{"a.csv", "b.csv"} << "";
    // The literal is split after \xBF because a hex escape takes every hex digit that follows, and
    // the "a" of "a.csv" is one.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF"
                                                   "a.csv\n")
                                     << "." << QStringList{"a.csv"} << "";
    QTest::newRow("UTF-8 names") << QByteArray("m\xC3\xBChle.csv\n") << "."
                                 << QStringList{QString::fromUtf8("m\xC3\xBChle.csv")} << "";
    QTest::newRow("order kept, duplicates too") << QByteArray("b.csv\na.csv\nb.csv\n") << "."
                                                << QStringList{"b.csv", "a.csv", "b.csv"} << "";
    QTest::newRow("empty") << QByteArray("") << "." << QStringList{} << "";
    QTest::newRow("Latin-1 on line 2") << QByteArray("a.csv\nm\xFChle.csv\n") << "."
                                       << QStringList{} << "l.txt:2: the line is not UTF-8 text";
    QTest::newRow("NUL on line 3")
        << QByteArray("a.csv\n# x\nb\0.csv\n", 18) << "." << QStringList{}
        << "l.txt:3: the line holds a NUL byte; is this a list of recordings?";
    // One byte over the limit; with the next row, which is exactly at it, this pins the limit from
    // both sides.
    QTest::newRow("a line too long")
        << QByteArray("a.csv\n") + QByteArray(BatchPlan::MaxLineBytes + 1, 'x') << "."
        << QStringList{}
        << "l.txt:2: the line is longer than 4096 bytes; is this a list of recordings?";
    QTest::newRow("the longest line") << QByteArray(BatchPlan::MaxLineBytes, 'x') << "."
                                      << QStringList{QString(BatchPlan::MaxLineBytes, 'x')} << "";
}

void TestBatchPlan::parseList()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, folder);
    QFETCH(QStringList, expected);
    QFETCH(QString, error);
    QStringList recordings;
    QString why;
    // On success the error text must stay empty too. The recordings are compared only then, so the
    // empty lists in the error rows check nothing.
    QCOMPARE(BatchPlan::parseList(data, QStringLiteral("l.txt"), folder, &recordings, &why),
             error.isEmpty());
    QCOMPARE(why, error);
    if (error.isEmpty())
        QCOMPARE(recordings, expected);
}

void TestBatchPlan::readListErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    // The names are relative so that the expected messages hold no temporary path; the test
    // changes into its folder for that.
    QTest::newRow("missing") << "none.txt"
                             << "none.txt: No such file or directory";
    QTest::newRow("a folder") << "folder"
                              << "folder: it is a folder, not a list of recordings";
    QTest::newRow("too large") << "huge.txt"
                               << "huge.txt: the list is larger than 64 MB";
}

void TestBatchPlan::readListErrors()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QFile huge(dir.filePath(QStringLiteral("huge.txt")));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    QVERIFY(huge.resize(BatchPlan::MaxListBytes + 1)); // sparse: costs no disk
    huge.close();
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    QStringList recordings;
    QString why;
    // The working folder belongs to the whole process, and a failing QVERIFY or QCOMPARE returns
    // from the slot at once. The result is therefore kept until the old folder is restored;
    // checked earlier, a failure would leave later tests in a folder that is deleted.
    const bool read = BatchPlan::readList(name, &recordings, &why);
    QDir::setCurrent(previous);
    QVERIFY(!read);
    QCOMPARE(why, error);
}

void TestBatchPlan::shares_data()
{
    QTest::addColumn<int>("recordings");
    QTest::addColumn<int>("count");
    QTest::newRow("40 in 4") << 40 << 4;
    // Does not divide evenly: three shares of 10 and one of 11.
    QTest::newRow("41 in 4") << 41 << 4;
    QTest::newRow("3 in 4: one empty") << 3 << 4;
    QTest::newRow("1 in 1") << 1 << 1;
    QTest::newRow("1000 in 7") << 1000 << 7;
    QTest::newRow("none in 2") << 0 << 2;
}

void TestBatchPlan::shares()
{
    QFETCH(int, recordings);
    QFETCH(int, count);
    QStringList sorted;
    // Padded to five digits so that text order is number order: r00002 sorts before r00010.
    for (int i = 0; i < recordings; ++i)
        sorted << QStringLiteral("r%1.csv").arg(i, 5, 10, QLatin1Char('0'));
    QStringList joined;
    // Starting at the extremes lets the first share set both; with no recordings both stay 0 and
    // the difference holds.
    int smallest = recordings;
    int largest = 0;
    for (int k = 0; k < count; ++k) {
        const QStringList share = BatchPlan::share(sorted, k, count);
        joined += share;
        smallest = std::min(smallest, int(share.size()));
        largest = std::max(largest, int(share.size()));
    }
    // Together every recording once, in order; no share more than one larger than another.
    QCOMPARE(joined, sorted);
    QVERIFY2(largest - smallest <= 1,
             qPrintable(QStringLiteral("%1 to %2").arg(smallest).arg(largest)));
}

void TestBatchPlan::namesClaimedAlikeInEveryShare()
{
    // One recording a share: b/run.csv sorts after a/run.csv, so its share must refuse it
    // rather than write over a/run.csv's report, though that share never sees a/run.csv.
    CommandLine line;
    line.outputDir = QStringLiteral("out");
    // Both run.csv files would be written to out/run.pdf, since the folder of a recording is not
    // part of its report's name.
    line.recordings = QStringList{"b/run.csv", "c/z.csv", "a/run.csv", "c/y.csv"};
    line.batch.shardCount = 4;
    QStringList made;
    QStringList refused;
    for (int k = 0; k < 4; ++k) {
        // A new plan for each share, as nothing may carry over: the refusal has to come out of the
        // list and the share's index alone.
        line.batch.shardIndex = k;
        BatchPlan plan;
        QString error;
        QVERIFY2(plan.build(line, &error), qPrintable(error));
        // Every share knows the whole sorted list, not just its own part; that is how share 1 can
        // tell that a/run.csv has the name.
        QCOMPARE(plan.allRecordings(),
                 (QStringList{"a/run.csv", "b/run.csv", "c/y.csv", "c/z.csv"}));
        QCOMPARE(plan.items().size(), 1);
        // A refused recording stays in the plan as an item with its reason, so the size above
        // counts it too.
        for (const BatchItem &item : plan.items())
            (item.refusal.isEmpty() ? made : refused) << item.recording;
    }
    QCOMPARE(made, (QStringList{"a/run.csv", "c/y.csv", "c/z.csv"}));
    QCOMPARE(refused, QStringList{"b/run.csv"});

    // Unshared, the order given decides.
    line.batch.shardCount = 0;
    line.batch.shardIndex = 0;
    BatchPlan plan;
    QString error;
    QVERIFY(plan.build(line, &error));
    QCOMPARE(plan.items().size(), 4);
    // The reverse of the shares' result: b/run.csv comes first as given and gets the name, so
    // a/run.csv at index 2 is refused, with a reason naming the recording that holds it.
    QVERIFY(plan.items().at(0).refusal.isEmpty());
    QCOMPARE(plan.items().at(0).output, QStringLiteral("out/run.pdf"));
    QVERIFY(plan.items().at(2).refusal.contains(QLatin1String("b/run.csv")));
}

void TestBatchPlan::outputTakesOneRecording()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString list = dir.filePath(QStringLiteral("l.txt"));
    QVERIFY(writeBytes(list, "a.csv\nb.csv\n"));
    CommandLine line;
    line.output = QStringLiteral("o.pdf");
    line.batch.manifest = list;
    BatchPlan plan;
    QString error;
    QVERIFY(!plan.build(line, &error));
    // Two recordings for one output file is a mistake in the command line, which callers can tell
    // from a failure in the list itself.
    QVERIFY(plan.isUsageError());
    QVERIFY2(error.contains(QLatin1String("--output takes one recording")), qPrintable(error));

    // The list reads without error but yields nothing. The same plan is built again, so the usage
    // error of the first build must not linger.
    QVERIFY(writeBytes(list, "# nothing yet\n"));
    QVERIFY(!plan.build(line, &error));
    QVERIFY(!plan.isUsageError());
    QCOMPARE(error, QDir::toNativeSeparators(list) + QStringLiteral(": lists no recording"));
}

QTEST_GUILESS_MAIN(TestBatchPlan)
#include "tst_batchplan.moc"
