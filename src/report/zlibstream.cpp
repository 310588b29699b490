#include "zlibstream.h"

#include "largearrays.h"

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace ZlibStream {

namespace {

// Parts smaller than this lose more to their lost history and start-up than a core gains.
constexpr qint64 MinimumPart = qint64(2) << 20;

struct Part
{
    const char *data = nullptr;
    qint64 size = 0;
    char *out = nullptr;
    qint64 room = 0;
    bool last = false;
    qint64 written = -1; // -1 until compressed, and when it failed
    quint32 adler = 1;
};

// Room for a part however it turns out: incompressible bytes go into stored blocks of at most
// 64 KiB with 5 bytes of header each, and a block header of compressed data is at most
// ISAL_DEF_MAX_HDR_SIZE.
qint64 roomFor(qint64 size)
{
    return size + size / 8192 + 4 * ISAL_DEF_MAX_HDR_SIZE;
}

void deflatePart(Part *part)
{
    std::unique_ptr<uint8_t[]> levelBuffer(new (std::nothrow) uint8_t[ISAL_DEF_LVL1_DEFAULT]);
    if (!levelBuffer)
        return;
    isal_zstream zs;
    isal_deflate_stateless_init(&zs);
    zs.level = 1;
    zs.level_buf = levelBuffer.get();
    zs.level_buf_size = ISAL_DEF_LVL1_DEFAULT;
    zs.gzip_flag = IGZIP_DEFLATE;
    // A full flush ends the part byte-aligned in a block that is not the final one.
    zs.flush = part->last ? NO_FLUSH : FULL_FLUSH;
    zs.end_of_stream = part->last ? 1 : 0;
    zs.next_in = reinterpret_cast<uint8_t *>(const_cast<char *>(part->data));
    zs.avail_in = uint32_t(part->size);
    zs.next_out = reinterpret_cast<uint8_t *>(part->out);
    zs.avail_out = uint32_t(part->room);
    if (isal_deflate_stateless(&zs) != COMP_OK)
        return;
    part->adler = isal_adler32(1, reinterpret_cast<const unsigned char *>(part->data),
                               uint64_t(part->size));
    part->written = qint64(zs.total_out);
}

} // namespace

QByteArray compress(const char *data, qint64 size, int threads)
{
    int parts = 1;
    if (size >= SplitFrom)
        parts = int(qBound<qint64>(1, threads, size / MinimumPart));
    std::vector<Part> split(static_cast<size_t>(parts));
    // Header, each part's room in turn, Adler-32: the parts are moved down behind each other
    // once all are done. Written once from end to end, so on huge pages.
    qint64 room = 2 + 4;
    for (int k = 0; k < parts; ++k) {
        Part &part = split[size_t(k)];
        const qint64 from = size * k / parts;
        part.data = data + from;
        part.size = size * (k + 1) / parts - from;
        part.room = roomFor(part.size);
        part.last = k == parts - 1;
        room += part.room;
    }
    if (room > qint64(INT_MAX))
        return QByteArray();
    QByteArray out;
    out.resize(int(room));
    char *begin = out.data();
    LargeArrays::adviseHugePages(begin, room);
    // CMF: deflate with a 32 KiB window; FLG: fastest level, and the check bits.
    begin[0] = char(0x78);
    begin[1] = char(0x01);
    char *next = begin + 2;
    for (Part &part : split) {
        part.out = next;
        next += part.room;
    }

    std::vector<std::thread> helpers;
    helpers.reserve(size_t(parts - 1));
    for (int k = 0; k < parts - 1; ++k)
        helpers.emplace_back(deflatePart, &split[size_t(k)]);
    deflatePart(&split.back());
    for (std::thread &helper : helpers)
        helper.join();

    char *end = begin + 2;
    quint32 adler = 1;
    for (const Part &part : split) {
        if (part.written < 0)
            return QByteArray();
        if (part.out != end)
            std::memmove(end, part.out, size_t(part.written));
        end += part.written;
        adler = quint32(adler32_combine(uLong(adler), uLong(part.adler), z_off_t(part.size)));
    }
    end[0] = char(adler >> 24);
    end[1] = char(adler >> 16);
    end[2] = char(adler >> 8);
    end[3] = char(adler);
    out.resize(int(end + 4 - begin));
    out.squeeze();
    return out;
}

} // namespace ZlibStream
