#include "zlibstream.h"

#include "largearrays.h"

#include <libdeflate.h>
#include <zlib.h>

#include <climits>
#include <cstring>
#include <thread>

namespace ZlibStream {

namespace {

// zlib at level 1 compresses about half as fast as libdeflate at level 1 (measured on
// recordings); so it takes a third and both end at about the same time.
constexpr int ZlibShareDivisor = 3;
// The room kept for the first part: recordings come to about 40 % of their size at zlib's
// fastest level. The room between its end and the second part is filled when the second moves
// down, so a bound for the worst case would cost as much memory as the whole first part.
// Input that does not fit is compressed again on one core.
constexpr int HeadRoomDivisor = 2;

struct Compressor
{
    libdeflate_compressor *c = libdeflate_alloc_compressor(1);
    ~Compressor() { libdeflate_free_compressor(c); }
};

// Raw deflate of [data, data + size) into out, ended by a sync flush: byte-aligned and not
// final, so another raw deflate stream may follow. Returns the bytes written, or -1.
qint64 deflateUnfinished(const char *data, qint64 size, char *out, qint64 room)
{
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (deflateInit2(&zs, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return -1;
    zs.next_out = reinterpret_cast<Bytef *>(out);
    zs.avail_out = uInt(qMin<qint64>(room, UINT_MAX));
    qint64 left = size;
    const char *next = data;
    int status = Z_OK;
    while (status == Z_OK) {
        const qint64 piece = qMin<qint64>(left, UINT_MAX / 2);
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(next));
        zs.avail_in = uInt(piece);
        next += piece;
        left -= piece;
        status = deflate(&zs, left == 0 ? Z_SYNC_FLUSH : Z_NO_FLUSH);
        if (zs.avail_in != 0 || zs.avail_out == 0) {
            status = Z_BUF_ERROR;
            break;
        }
        if (left == 0)
            break;
    }
    const qint64 written = qint64(zs.total_out);
    deflateEnd(&zs);
    return status == Z_OK ? written : -1;
}

} // namespace

QByteArray compress(const char *data, qint64 size, int threads)
{
    Compressor compressor;
    if (!compressor.c)
        return QByteArray();
    const qint64 head = threads > 1 && size >= SplitFrom ? size / ZlibShareDivisor : 0;
    const qint64 tail = size - head;
    const qint64 headRoom = head > 0 ? head / HeadRoomDivisor + 4096 : 0;
    const qint64 tailRoom = qint64(libdeflate_deflate_compress_bound(compressor.c, size_t(tail)));
    // Header, the head's room, the tail's room, Adler-32: the tail is moved down after the head
    // once both are done. Written once from end to end, so on huge pages.
    const qint64 room = 2 + headRoom + tailRoom + 4;
    if (room > qint64(INT_MAX))
        return QByteArray();
    QByteArray out;
    out.resize(int(room));
    char *begin = out.data();
    LargeArrays::adviseHugePages(begin, room);
    // CMF: deflate with a 32 KiB window; FLG: fastest level, and the check bits.
    begin[0] = char(0x78);
    begin[1] = char(0x01);

    qint64 headSize = 0;
    quint32 adler = 1;
    std::thread helper;
    if (head > 0)
        helper = std::thread([&] {
            headSize = deflateUnfinished(data, head, begin + 2, headRoom);
            adler = quint32(adler32_z(1, reinterpret_cast<const Bytef *>(data), size_t(head)));
        });
    char *tailOut = begin + 2 + headRoom;
    const size_t tailSize = libdeflate_deflate_compress(compressor.c, data + head, size_t(tail),
                                                        tailOut, size_t(tailRoom));
    const quint32 tailAdler = libdeflate_adler32(1, data + head, size_t(tail));
    if (helper.joinable())
        helper.join();
    if (tailSize == 0)
        return QByteArray();
    if (headSize < 0) {
        out = QByteArray();
        return compress(data, size, 1);
    }
    adler = head > 0 ? quint32(adler32_combine(uLong(adler), uLong(tailAdler), z_off_t(tail)))
                     : tailAdler;
    if (headSize != headRoom)
        std::memmove(begin + 2 + headSize, tailOut, tailSize);
    char *end = begin + 2 + headSize + qint64(tailSize);
    end[0] = char(adler >> 24);
    end[1] = char(adler >> 16);
    end[2] = char(adler >> 8);
    end[3] = char(adler);
    out.resize(int(end + 4 - begin));
    out.squeeze();
    return out;
}

} // namespace ZlibStream
