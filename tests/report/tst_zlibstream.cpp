#include "zlibstream.h"

#include <QRandomGenerator>
#include <QtEndian>
#include <QtTest>

#include <zlib.h>

#include <cstring>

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

// The bytes given to a stream piece by piece, as a file is read into it.
QByteArray compressed(const QByteArray &bytes, int threads, qint64 pieceSize, bool sizeKnown,
                      QVector<quint32> *checksums)
{
    ZlibStream stream(threads, sizeKnown ? bytes.size() : 0, pieceSize);
    for (qint64 at = 0; at < bytes.size(); at += pieceSize) {
        const qint64 size = qMin<qint64>(pieceSize, bytes.size() - at);
        char *room = stream.room();
        if (!room)
            return QByteArray();
        std::memcpy(room, bytes.constData() + at, size_t(size));
        stream.add(size);
    }
    return stream.finish(checksums);
}

} // namespace

class TestZlibStream : public QObject
{
    Q_OBJECT

private slots:
    void oneStreamWhateverThePieces_data();
    void oneStreamWhateverThePieces();
};

void TestZlibStream::oneStreamWhateverThePieces_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("threads");
    QTest::addColumn<qint64>("pieceSize");
    QTest::addColumn<bool>("sizeKnown"); // else the stream grows as the pieces come

    const qint64 piece = ZlibStream::DefaultPieceSize;
    QTest::newRow("empty") << QByteArray("") << 2 << piece << true;
    QTest::newRow("small, two threads") << recordingLike(1000) << 2 << piece << true;
    QTest::newRow("one whole piece") << recordingLike(piece) << 2 << piece << true;
    QTest::newRow("a piece and a byte, one thread")
        << recordingLike(piece + 1) << 1 << piece << true;
    QTest::newRow("large, two threads") << recordingLike(2 * piece + 7) << 2 << piece << true;
    QTest::newRow("large, size not known") << recordingLike(2 * piece + 7) << 2 << piece << false;
    // More pieces than rooms: the rooms are used again while others are compressed.
    QTest::newRow("many small pieces, three threads")
        << recordingLike(200000) << 3 << qint64(997) << true;
    QTest::newRow("many small pieces, size not known")
        << recordingLike(200000) << 2 << qint64(997) << false;
    QTest::newRow("one-byte pieces") << recordingLike(300) << 2 << qint64(1) << true;
    // Nothing to compress: the stored blocks' sizes are what counts.
    QByteArray noise(int(piece) + 99, '\0');
    QRandomGenerator random(5);
    for (char &c : noise)
        c = char(random.bounded(256));
    QTest::newRow("incompressible, two threads") << noise << 2 << piece << true;
    QTest::newRow("incompressible, size not known") << noise << 2 << piece << false;
    QTest::newRow("all alike, two threads")
        << QByteArray(int(piece) * 2, 'x') << 2 << piece << true;
}

void TestZlibStream::oneStreamWhateverThePieces()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, threads);
    QFETCH(qint64, pieceSize);
    QFETCH(bool, sizeKnown);
    QVector<quint32> checksums;
    const QByteArray zlib = compressed(bytes, threads, pieceSize, sizeKnown, &checksums);
    QVERIFY(!zlib.isNull());
    // A zlib header for deflate with a 32 KiB window, as PDF readers expect.
    QVERIFY(zlib.size() >= 6);
    QCOMPARE(quint8(zlib.at(0)), quint8(0x78));
    QCOMPARE((quint8(zlib.at(0)) * 256 + quint8(zlib.at(1))) % 31, 0);
    // qUncompress checks the Adler-32 at the end too.
    QCOMPARE(inflated(zlib, bytes.size()), bytes);
    if (pieceSize >= 4096)
        QVERIFY(zlib.size() <= bytes.size() + bytes.size() / 100 + 64);
    // Each piece's checksum, in order, to compare with another read of the same file.
    QVector<quint32> expected;
    for (qint64 at = 0; at < bytes.size(); at += pieceSize)
        expected.append(quint32(adler32(1, reinterpret_cast<const Bytef *>(bytes.constData() + at),
                                        uInt(qMin<qint64>(pieceSize, bytes.size() - at)))));
    QCOMPARE(checksums, expected);
}

QTEST_GUILESS_MAIN(TestZlibStream)
#include "tst_zlibstream.moc"
