#include "zlibstream.h"

#include <QRandomGenerator>
#include <QtEndian>
#include <QtTest>

namespace {

QByteArray inflated(const QByteArray &zlib, qint64 size)
{
    QByteArray withSize(4, '\0');
    qToBigEndian(quint32(size), withSize.data());
    return qUncompress(withSize + zlib);
}

// Lines like a recording's, so the compressors work as they do on one.
QByteArray recordingLike(qint64 size)
{
    QByteArray bytes;
    bytes.reserve(int(size) + 64);
    QRandomGenerator random(11);
    for (qint64 i = 0; bytes.size() < size; ++i)
        bytes += QByteArray::number(i) + ',' +
                 QByteArray::number(120 + random.bounded(6000) / 100.0) + ",60.5," +
                 QByteArray::number(random.bounded(2000) / 100.0) + ",7.2\n";
    bytes.truncate(int(size));
    return bytes;
}

} // namespace

class TestZlibStream : public QObject
{
    Q_OBJECT

private slots:
    void oneStreamWhateverTheSplit_data();
    void oneStreamWhateverTheSplit();
};

void TestZlibStream::oneStreamWhateverTheSplit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("threads");

    const qint64 split = ZlibStream::SplitFrom;
    QTest::newRow("empty") << QByteArray("") << 2;
    QTest::newRow("small, two threads") << recordingLike(1000) << 2;
    QTest::newRow("just below the split") << recordingLike(split - 1) << 2;
    // From here the input is cut into parts, each but the last ended unfinished.
    QTest::newRow("at the split") << recordingLike(split) << 2;
    QTest::newRow("large, one thread") << recordingLike(split + 12345) << 1;
    QTest::newRow("large, two threads") << recordingLike(2 * split + 7) << 2;
    QTest::newRow("large, three uneven parts") << recordingLike(split + 1) << 3;
    // More threads than the input has parts worth a thread.
    QTest::newRow("at the split, many threads") << recordingLike(split) << 64;
    // Nothing to compress: the stored blocks' sizes are what counts.
    QByteArray noise(int(split) + 99, '\0');
    QRandomGenerator random(5);
    for (char &c : noise)
        c = char(random.bounded(256));
    QTest::newRow("incompressible, two threads") << noise << 2;
    QTest::newRow("all alike, two threads") << QByteArray(int(split) * 2, 'x') << 2;
}

void TestZlibStream::oneStreamWhateverTheSplit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, threads);
    const QByteArray zlib = ZlibStream::compress(bytes.constData(), bytes.size(), threads);
    QVERIFY(!zlib.isNull());
    // A zlib header for deflate with a 32 KiB window, as PDF readers expect.
    QVERIFY(zlib.size() >= 6);
    QCOMPARE(quint8(zlib.at(0)), quint8(0x78));
    QCOMPARE((quint8(zlib.at(0)) * 256 + quint8(zlib.at(1))) % 31, 0);
    // qUncompress checks the Adler-32 at the end too.
    QCOMPARE(inflated(zlib, bytes.size()), bytes);
    QVERIFY(zlib.size() <= bytes.size() + bytes.size() / 100 + 64);
}

QTEST_GUILESS_MAIN(TestZlibStream)
#include "tst_zlibstream.moc"
