#ifndef CHUNKEDTEXT_H
#define CHUNKEDTEXT_H

#include "bytesource.h"

#include <QByteArray>
#include <QString>
#include <QTextCodec>

#include <algorithm>
#include <memory>

// Recordings run to hundreds of megabytes, so their text is held a chunk at a time rather than
// whole. Here the file's encoding is settled once, from its byte-order mark, and wide text
// (UTF-16, UTF-32) becomes UTF-8 chunk by chunk, so everything after reads plain bytes.
namespace RecordingReading {

// The read buffer, taken straight from the system: through malloc, releasing a block this large
// would raise malloc's threshold for mapping and change where the program's later large
// allocations come from.
class Buffer
{
public:
    Buffer() = default;
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;
    ~Buffer() { release(); }

    void allocate(qint64 size);

    char *get() const { return m_data; }

private:
    void release();

    char *m_data = nullptr;
    qint64 m_size = 0;
};

// The file's text as UTF-8 (or the single-byte text it is), read chunk by chunk into one
// buffer. [begin(), end()) is what has been read but not consumed yet; it holds at most one
// chunk and one line. Wide text (UTF-16, UTF-32) is converted chunk by chunk.
class ChunkedText
{
public:
    ChunkedText(ByteSource *source, int chunkSize, int maxLineLength)
        : m_source(source), m_chunkSize(std::max(chunkSize, 1)),
          m_capacity(qint64(m_chunkSize) + std::max(maxLineLength, 1) + 4)
    {
    }

    // Allocates the buffer, reads the first bytes and settles the encoding. False on a read
    // error, an empty file or a missing codec.
    bool start(QString *errorString);

    const char *begin() const { return m_begin; }
    const char *end() const { return m_end; }
    qint64 size() const { return m_end - m_begin; }
    bool atEnd() const { return m_atEnd && m_pending.isEmpty(); }
    bool markedUtf8() const { return m_markedUtf8; }
    // Wide text (UTF-16, UTF-32), converted chunk by chunk.
    bool isWide() const { return bool(m_decoder); }

    void consume(const char *to) { m_begin = m_buffer.get() + (to - m_buffer.get()); }

    // Bytes of text from `from` (in [begin(), end()]) to the end of the file, or -1 when the
    // file's size is not known. Wide text counts the bytes not converted yet as they are in the
    // file, at least one per character.
    qint64 bytesAhead(const char *from) const;

    // Appends the next chunk. What is left moves to the front first when that is cheap, so the
    // same few pages are used over and over (fresh pages cost a fault each), or when a chunk
    // would not fit; a long line spanning many chunks is thus not moved chunk by chunk.
    bool readMore(QString *errorString);

    // Makes [begin(), end()) hold one whole line, or the file's last line without an LF.
    // Returns that line's end (its LF, or end()), or nullptr after setting *errorString.
    const char *wholeLine(qint64 lineNumber, int maxLineLength, QString *errorString);

private:
    bool readRaw(char *to, qint64 max, QString *errorString);
    bool checkNotOnlyMark(QString *errorString);
    // Wide text to UTF-8 in m_pending. A high surrogate at a chunk's end waits for its partner,
    // so the text converts as it would in one piece.
    void decode(const char *data, qint64 size);
    bool fillFromPending(QString *errorString, qint64 room = -1);

    ByteSource *m_source;
    const int m_chunkSize;
    const qint64 m_capacity;
    Buffer m_buffer;
    char *m_begin = nullptr;
    char *m_end = nullptr;
    bool m_atEnd = false;
    int m_markSize = 0;
    bool m_markedUtf8 = false;
    // Wide text only.
    std::unique_ptr<QTextDecoder> m_decoder;
    Buffer m_raw;
    QByteArray m_pending;
    int m_pendingBegin = 0;
    QString m_heldSurrogate;
};

} // namespace RecordingReading

#endif
