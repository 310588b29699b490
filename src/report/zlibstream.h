#ifndef ZLIBSTREAM_H
#define ZLIBSTREAM_H

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Compresses bytes given piece by piece into one zlib stream (what a PDF's /FlateDecode holds),
// with ISA-L's deflate at its fastest level: on recordings about 1.6 times as fast as
// libdeflate's fastest level and 3 times as fast as zlib's, at libdeflate's size. The pieces
// are compressed side by side while the next ones are read, each ended byte-aligned and
// unfinished, and joined in order into the stream as they are done. The input goes through a
// few rooms that are used again, so a file of hundreds of megabytes never sits in memory whole;
// what grows is the compressed stream alone.
class ZlibStream
{
public:
    static constexpr qint64 DefaultPieceSize = qint64(8) << 20;

    // threads: how many may compress at once (1 or more). expectedBytes: how much input is
    // coming, when known, so the stream gets its room at once.
    explicit ZlibStream(int threads, qint64 expectedBytes = 0, qint64 pieceSize = DefaultPieceSize);
    // Waits for the pieces under way.
    ~ZlibStream();
    ZlibStream(const ZlibStream &) = delete;
    ZlibStream &operator=(const ZlibStream &) = delete;

    qint64 pieceSize() const { return m_pieceSize; }
    // Room for the next piece, pieceSize() bytes; waits while every room is taken. Null when
    // the memory is not there.
    char *room();
    // The room last handed out holds the next piece: size bytes, pieceSize() but for the last.
    // Throws std::system_error when no thread can be started to compress it.
    void add(qint64 size);
    // Waits for every piece and ends the stream: the zlib stream, and each piece's Adler-32 in
    // order. Null when the memory was not there.
    QByteArray finish(QVector<quint32> *pieceChecksums = nullptr);

    // Adler-32 as the pieces' checksums are taken: adler32(1, ...) for a fresh one.
    static quint32 adler32(quint32 adler, const char *data, qint64 size);

private:
    struct Piece
    {
        qint64 index = 0;
        int room = -1;
        qint64 size = 0;
    };

    void work();
    bool makeRoom(qint64 bytes);

    const int m_threads;
    const qint64 m_pieceSize;
    std::mutex m_mutex;
    std::condition_variable m_roomFree;
    std::condition_variable m_pieceQueued;
    std::condition_variable m_pieceJoined;
    struct FreeDeleter
    {
        void operator()(char *p) const;
    };
    using Room = std::unique_ptr<char, FreeDeleter>;

    std::vector<Room> m_rooms;
    std::vector<int> m_freeRooms;
    int m_filling = -1;
    std::deque<Piece> m_queued;
    qint64 m_added = 0;
    qint64 m_joined = 0;
    QByteArray m_stream; // room beyond m_streamSize is not written yet
    qint64 m_streamSize = 0;
    quint32 m_adler = 1;
    QVector<quint32> m_checksums;
    bool m_failed = false;
    bool m_stop = false;
    std::vector<std::thread> m_workers;
};

#endif // ZLIBSTREAM_H
