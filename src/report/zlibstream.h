#ifndef ZLIBSTREAM_H
#define ZLIBSTREAM_H

#include <QByteArray>
#include <QtGlobal>

// Compresses bytes into one zlib stream (what a PDF's /FlateDecode holds) with ISA-L's deflate
// at its fastest level: on recordings about 1.6 times as fast as libdeflate's fastest level and
// 3 times as fast as zlib's, at libdeflate's size. Large input is cut into one part per core;
// every part but the last ends byte-aligned and unfinished, so the parts joined make one stream.
namespace ZlibStream {

// Below this one core does it all: a second thread would not pay for itself.
constexpr qint64 SplitFrom = qint64(8) << 20;

// threads: how many may work on it (1 or more). Null when the memory is not there.
QByteArray compress(const char *data, qint64 size, int threads);

} // namespace ZlibStream

#endif // ZLIBSTREAM_H
