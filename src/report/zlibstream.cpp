#include "zlibstream.h"

#include "largearrays.h"

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

namespace {

// Room for a piece however it turns out: incompressible bytes go into stored blocks of at most
// 64 KiB with 5 bytes of header each, and a block header of compressed data is at most
// ISAL_DEF_MAX_HDR_SIZE.
qint64 roomFor(qint64 size)
{
    return size + size / 8192 + 4 * ISAL_DEF_MAX_HDR_SIZE;
}

// The zlib header: deflate with a 32 KiB window, fastest level, and the check bits.
const char Header[] = {char(0x78), char(0x01)};
// The final block that ends the stream: empty, with fixed codes.
const char FinalBlock[] = {char(0x03), char(0x00)};
constexpr qint64 Trailer = qint64(sizeof FinalBlock) + 4; // and the Adler-32

} // namespace

void ZlibStream::FreeDeleter::operator()(char *p) const
{
    std::free(p);
}

ZlibStream::ZlibStream(int threads, qint64 expectedBytes, qint64 pieceSize)
    : m_threads(qMax(threads, 1)), m_pieceSize(qBound<qint64>(1, pieceSize, INT_MAX / 4))
{
    qint64 room = qint64(sizeof Header) + Trailer;
    const qint64 pieces = (qMax<qint64>(expectedBytes, 0) + m_pieceSize - 1) / m_pieceSize;
    room += pieces * roomFor(m_pieceSize);
    m_checksums.reserve(int(qMin<qint64>(pieces, 1 << 20)));
    if (makeRoom(qMin<qint64>(room, INT_MAX))) {
        std::memcpy(m_stream.data(), Header, sizeof Header);
        m_streamSize = sizeof Header;
    } else {
        m_failed = true;
    }
}

ZlibStream::~ZlibStream()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_queued.clear();
    }
    m_pieceQueued.notify_all();
    m_pieceJoined.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
}

bool ZlibStream::makeRoom(qint64 bytes)
{
    if (bytes <= m_stream.size())
        return true;
    if (bytes > qint64(INT_MAX))
        return false;
    try {
        // Grows by half at least, so a stream larger than expected moves seldom.
        m_stream.resize(
            int(qBound<qint64>(bytes, m_stream.size() + m_stream.size() / 2, qint64(INT_MAX))));
    } catch (const std::bad_alloc &) {
        return false;
    }
    // Written once from end to end, so on huge pages.
    LargeArrays::adviseHugePages(m_stream.constData(), m_stream.size());
    return true;
}

char *ZlibStream::room()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // One room more than workers: one is filled while each worker compresses another.
    if (m_freeRooms.empty() && int(m_rooms.size()) <= m_threads) {
        // Filled from end to end by a read, so on huge pages.
        char *room = static_cast<char *>(LargeArrays::allocate(size_t(m_pieceSize)));
        if (!room)
            return nullptr;
        m_rooms.emplace_back(room);
        m_freeRooms.push_back(int(m_rooms.size()) - 1);
    }
    m_roomFree.wait(lock, [this] { return !m_freeRooms.empty(); });
    m_filling = m_freeRooms.back();
    m_freeRooms.pop_back();
    return m_rooms[size_t(m_filling)].get();
}

void ZlibStream::add(qint64 size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Piece piece;
    piece.index = m_added++;
    piece.room = m_filling;
    piece.size = qBound<qint64>(0, size, m_pieceSize);
    m_filling = -1;
    m_queued.push_back(piece);
    // Workers are started as pieces wait for them: a small file costs one thread.
    const qint64 waiting = m_added - m_joined;
    if (int(m_workers.size()) < m_threads && waiting > qint64(m_workers.size())) {
        try {
            m_workers.emplace_back(&ZlibStream::work, this);
        } catch (const std::system_error &) {
            // Out of threads: the workers there are do the rest; without any, nothing would
            // ever compress the piece.
            if (m_workers.empty()) {
                m_queued.pop_back();
                m_freeRooms.push_back(piece.room);
                ++m_joined;
                m_failed = true;
                throw;
            }
        }
    }
    m_pieceQueued.notify_one();
}

QByteArray ZlibStream::finish(QVector<quint32> *pieceChecksums)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_pieceJoined.wait(lock, [this] { return m_joined == m_added; });
    if (m_failed || !makeRoom(m_streamSize + Trailer))
        return QByteArray();
    char *end = m_stream.data() + m_streamSize;
    std::memcpy(end, FinalBlock, sizeof FinalBlock);
    end += sizeof FinalBlock;
    end[0] = char(m_adler >> 24);
    end[1] = char(m_adler >> 16);
    end[2] = char(m_adler >> 8);
    end[3] = char(m_adler);
    m_stream.resize(int(m_streamSize + Trailer));
    m_stream.squeeze();
    if (pieceChecksums)
        *pieceChecksums = m_checksums;
    m_failed = true; // ended: nothing more joins
    return std::exchange(m_stream, QByteArray());
}

void ZlibStream::work()
{
    // The compressed piece waits here for its turn to join the stream.
    const Room out(static_cast<char *>(LargeArrays::allocate(size_t(roomFor(m_pieceSize)))));
    std::unique_ptr<uint8_t[]> levelBuffer(new (std::nothrow) uint8_t[ISAL_DEF_LVL1_DEFAULT]);
    for (;;) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_pieceQueued.wait(lock, [this] { return m_stop || !m_queued.empty(); });
        if (m_queued.empty())
            return;
        const Piece piece = m_queued.front();
        m_queued.pop_front();
        const char *data = m_rooms[size_t(piece.room)].get();
        lock.unlock();

        qint64 written = -1;
        if (out && levelBuffer) {
            isal_zstream zs;
            isal_deflate_stateless_init(&zs);
            zs.level = 1;
            zs.level_buf = levelBuffer.get();
            zs.level_buf_size = ISAL_DEF_LVL1_DEFAULT;
            zs.gzip_flag = IGZIP_DEFLATE;
            // Ends the piece byte-aligned, in a block that is not the final one.
            zs.flush = FULL_FLUSH;
            zs.end_of_stream = 0;
            zs.next_in = reinterpret_cast<uint8_t *>(const_cast<char *>(data));
            zs.avail_in = uint32_t(piece.size);
            zs.next_out = reinterpret_cast<uint8_t *>(out.get());
            zs.avail_out = uint32_t(roomFor(m_pieceSize));
            if (piece.size == 0)
                written = 0;
            else if (isal_deflate_stateless(&zs) == COMP_OK)
                written = qint64(zs.total_out);
        }
        const quint32 adler = adler32(1, data, piece.size);

        lock.lock();
        m_freeRooms.push_back(piece.room);
        m_roomFree.notify_one();
        // Pieces join in order; they are of one size, so a wait here is short.
        m_pieceJoined.wait(lock, [&] { return m_stop || m_joined == piece.index; });
        if (m_stop)
            return;
        if (written < 0 || m_failed || !makeRoom(m_streamSize + written + Trailer)) {
            m_failed = true;
        } else {
            std::memcpy(m_stream.data() + m_streamSize, out.get(), size_t(written));
            m_streamSize += written;
            m_adler = quint32(adler32_combine(uLong(m_adler), uLong(adler), z_off_t(piece.size)));
            m_checksums.append(adler);
        }
        ++m_joined;
        m_pieceJoined.notify_all();
    }
}

quint32 ZlibStream::adler32(quint32 adler, const char *data, qint64 size)
{
    return isal_adler32(adler, reinterpret_cast<const unsigned char *>(data), uint64_t(size));
}
