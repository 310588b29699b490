#include "recordingarchive.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

QByteArray inflated(const QByteArray &zlib, qint64 size)
{
    QByteArray withSize(4, '\0');
    qToBigEndian(quint32(size), withSize.data());
    return qUncompress(withSize + zlib);
}

} // namespace

// The recording as a report carries it: hashed and compressed from one read of the file.
class TestRecordingArchive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void carriesTheFileAsItIs_data();
    void carriesTheFileAsItIs();
    void unreadableFileSaysWhy();
    void fileChangedBetweenReadsIsRefused();

private:
    QTemporaryDir m_dir;
};

void TestRecordingArchive::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestRecordingArchive::carriesTheFileAsItIs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // written to name first unless null

    // Two whole pieces of the compression and five bytes: read twice, checked piece by piece.
    QByteArray large(16 * (1 << 20) + 5, '\0');
    QRandomGenerator random(7);
    for (char &c : large)
        c = char('0' + random.bounded(10));
    QTest::newRow("small") << "small.csv" << QByteArray("Start time,1747132800\n0,1,2,3,4\n");
    QTest::newRow("empty") << "empty.csv" << QByteArray("");
    QTest::newRow("several pieces") << "large.csv" << large;
    // A file that says it has no size is read to its end: every byte found beyond the size it
    // gave must be kept and hashed.
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    QVERIFY(cmdline.open(QIODevice::ReadOnly));
    QVERIFY(cmdline.size() == 0);
    QTest::newRow("no size given") << "/proc/self/cmdline" << QByteArray();
}

void TestRecordingArchive::carriesTheFileAsItIs()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QString path = name;
    if (!bytes.isNull()) {
        path = m_dir.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        bytes = file.readAll();
        QVERIFY(!bytes.isEmpty());
    }

    RecordingArchive archive(path);
    QString error;
    QCOMPARE(archive.sha256(&error),
             QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QByteArray zlib;
    qint64 size = -1;
    QVERIFY2(archive.deflated(&zlib, &size, &error), qPrintable(error));
    QCOMPARE(size, qint64(bytes.size()));
    QCOMPARE(inflated(zlib, size), bytes);
}

void TestRecordingArchive::unreadableFileSaysWhy()
{
    RecordingArchive archive(m_dir.filePath(QStringLiteral("missing.csv")));
    QString error;
    QVERIFY(archive.sha256(&error).isEmpty());
    QVERIFY(!error.isEmpty());
    QByteArray zlib;
    qint64 size = 0;
    error.clear();
    QVERIFY(!archive.deflated(&zlib, &size, &error));
    QVERIFY(!error.isEmpty());
}

void TestRecordingArchive::fileChangedBetweenReadsIsRefused()
{
    // Counts the bytes this process has read, so reading it changes it: the compressed read
    // finds other bytes than the hashed one.
    const QString path = QStringLiteral("/proc/self/io");
    QVERIFY(QFile::exists(path));
    RecordingArchive archive(path);
    QString error;
    QVERIFY(!archive.sha256(&error).isEmpty());
    QByteArray zlib;
    qint64 size = 0;
    QVERIFY(!archive.deflated(&zlib, &size, &error));
    QCOMPARE(error, QStringLiteral("The file changed while it was read."));
}

QTEST_GUILESS_MAIN(TestRecordingArchive)
#include "tst_recordingarchive.moc"
