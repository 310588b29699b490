#ifndef ZLIBSTREAM_H
#define ZLIBSTREAM_H

#include <QByteArray>
#include <QtGlobal>

// Compresses bytes into one zlib stream (what a PDF's /FlateDecode holds), at the fastest
// levels (libdeflate's: on recordings a quarter of the time of zlib's default for a fifth more
// bytes, and smaller and nearly twice as fast as zlib's own fastest level), on two cores when the
// input is large and a second core is there. libdeflate is the faster compressor but writes only
// complete streams; zlib can end a piece of a stream unfinished, so it compresses the first part
// (its share sized to its speed) while libdeflate compresses the rest in the calling thread; the
// two raw deflate streams joined make one.
namespace ZlibStream {

// Below this one core does it all: a second thread would not pay for itself.
constexpr qint64 SplitFrom = qint64(8) << 20;

// threads: how many may work on it (1 or more). Null when the memory is not there.
QByteArray compress(const char *data, qint64 size, int threads);

} // namespace ZlibStream

#endif // ZLIBSTREAM_H
