/*
 * Checks that a recording read begun ahead of time hands over what a plain read of the same file
 * gives. Each test starts in an empty temporary directory made current, writes run.csv there and
 * builds a ReportReadAhead on it. The recording is taken first and compared with a direct
 * RecordingReader read, then the archive is taken and its hash compared with one computed from the
 * written bytes.
 */
#include "recordingarchive.h"
#include "recordingreader.h"
#include "reportreadahead.h"
#include "sha256.h"

#include "testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TestReportReadAhead : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void takesTheReadOver_data();
    void takesTheReadOver();
    void onlyForTheSameSpelling();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestReportReadAhead::init()
{
    // Being current, the directory lets the tests use the bare name run.csv, and a new one per
    // data row keeps one row's file from the next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TestReportReadAhead::takesTheReadOver_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    QTest::newRow("a recording") << smallRecordingBytes() << true;
    QTest::newRow("no recording") << QByteArray("just some text\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

// What the report gets from the read begun ahead is what reading the file then gives: the
// same samples or the same refusal, and the archive of the same bytes.
void TestReportReadAhead::takesTheReadOver()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    const QString file = QStringLiteral("run.csv");
    QVERIFY(writeBytes(file, bytes));
    Recording direct;
    QString directError;
    QCOMPARE(RecordingReader::readFile(file, &direct, &directError), readable);

    ReportReadAhead ahead(file);
    QVERIFY(ahead.isFor(file));
    Recording taken;
    QString error;
    QCOMPARE(ahead.takeRecording(&taken, &error), readable);
    QCOMPARE(error, directError);
    QCOMPARE(taken.sampleCount(), direct.sampleCount());
    for (int k = 0; k < 4; ++k)
        QCOMPARE(taken.values[k], direct.values[k]);

    const std::unique_ptr<RecordingArchive> archive = ahead.takeArchive();
    QVERIFY(archive);
    QCOMPARE(archive->fileName(), file);
    QString why;
    Sha256 hash;
    hash.add(bytes.constData(), bytes.size());
    QCOMPARE(archive->sha256(&why), hash.hex());
    // Ownership went to the caller with the first call, so a second one must give null.
    QVERIFY(!ahead.takeArchive());
}

// A report keeps the path as spelt; another spelling of the same file reads afresh.
void TestReportReadAhead::onlyForTheSameSpelling()
{
    QVERIFY(writeBytes(QStringLiteral("run.csv"), smallRecordingBytes()));
    ReportReadAhead ahead(QStringLiteral("run.csv"));
    QVERIFY(ahead.isFor(QStringLiteral("run.csv")));
    QVERIFY(!ahead.isFor(QStringLiteral("./run.csv")));
    QVERIFY(!ahead.isFor(QDir::current().absoluteFilePath(QStringLiteral("run.csv"))));
}

QTEST_GUILESS_MAIN(TestReportReadAhead)
#include "tst_reportreadahead.moc"
