/*
 * Turns a byte source into a sliding window of text that a parser reads and consumes. start() must
 * come first: it allocates the buffer and picks one of two paths. Plain bytes go straight from the
 * source into the buffer; wide text goes through m_raw, the decoder and m_pending before it gets
 * there. After that wholeLine() calls readMore() until a line is complete, and the caller moves
 * m_begin on with consume(). The end is reached only when the source has given 0 bytes and
 * m_pending is empty.
 */
#include "chunkedtext.h"

#include "binarysignature.h"
#include "readingerrors.h"

#include <algorithm>
#include <cstring>
#include <new>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace RecordingReading {

namespace {

// The size stands beside the bytes because the UTF-32 marks contain NUL, where a string length
// would stop.
struct Bom
{
    const char *bytes;
    int size;
    const char *codec;
};

// UTF-32 LE first: its mark starts with the UTF-16 LE one.
constexpr Bom wideBoms[] = {{"\xFF\xFE\x00\x00", 4, "UTF-32LE"},
                            {"\x00\x00\xFE\xFF", 4, "UTF-32BE"},
                            {"\xFF\xFE", 2, "UTF-16LE"},
                            {"\xFE\xFF", 2, "UTF-16BE"}};

bool startsWith(const char *data, qint64 size, const char *prefix, int prefixSize)
{
    return size >= prefixSize && std::memcmp(data, prefix, size_t(prefixSize)) == 0;
}

} // namespace

// The old contents are lost. Releasing first also leaves m_data null if the allocation throws, so
// the destructor has nothing to free twice. The size must be above 0, as mmap refuses an empty
// mapping.
void Buffer::allocate(qint64 size)
{
    release();
#ifdef Q_OS_LINUX
    void *data =
        ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED)
        throw std::bad_alloc();
    m_data = static_cast<char *>(data);
#else
    m_data = new char[size_t(size)];
#endif
    m_size = size;
}

void Buffer::release()
{
    if (!m_data)
        return;
#ifdef Q_OS_LINUX
    ::munmap(m_data, size_t(m_size));
#else
    delete[] m_data;
#endif
    m_data = nullptr;
}

bool ChunkedText::start(QString *errorString)
{
    m_buffer.allocate(m_capacity);
    m_begin = m_end = m_buffer.get();
    // Four bytes tell every byte-order mark apart, the first few hundred a file that is no text;
    // these are read whatever the chunk size, so that it cannot change what is refused.
    const qint64 probe = std::min<qint64>(BinarySignature::ProbeSize + 3, m_capacity);
    // A source may return less than asked, so one read need not fill the probe.
    while (m_end - m_begin < probe && !m_atEnd) {
        const qint64 room = m_capacity - (m_end - m_begin);
        if (!readRaw(m_end, std::min<qint64>(m_chunkSize, room), errorString))
            return false;
    }
    const qint64 size = m_end - m_begin;
    if (size == 0 && m_atEnd) {
        setError(errorString, QStringLiteral("The file is empty."));
        return false;
    }
    for (const Bom &bom : wideBoms) {
        if (!startsWith(m_begin, size, bom.bytes, bom.size))
            continue;
        QTextCodec *codec = QTextCodec::codecForName(bom.codec);
        if (!codec) {
            setError(errorString,
                     QStringLiteral("The file is in %1, which this system cannot read.")
                         .arg(QLatin1String(bom.codec)));
            return false;
        }
        m_decoder.reset(codec->makeDecoder());
        m_raw.allocate(m_chunkSize);
        // The raw bytes already read are converted into m_pending first; resetting m_end then lets
        // the UTF-8 text overwrite them in the buffer.
        decode(m_begin + bom.size, size - bom.size);
        m_end = m_begin;
        m_markSize = bom.size;
        return fillFromPending(errorString) && checkNotOnlyMark(errorString);
    }
    if (startsWith(m_begin, size, "\xEF\xBB\xBF", 3)) {
        m_begin += 3;
        m_markSize = 3;
        m_markedUtf8 = true;
    }
    // Wide text is full of NUL bytes; what is not wide must not hold them.
    const QString kind = BinarySignature::kindOf(m_begin, m_end - m_begin);
    if (!kind.isEmpty()) {
        setError(errorString, BinarySignature::refusal(kind));
        return false;
    }
    // Keeps reading while only the mark came.
    while (m_begin == m_end && !m_atEnd) {
        if (!readMore(errorString))
            return false;
    }
    return checkNotOnlyMark(errorString);
}

// With 100 bytes from `from` to m_end, 20 converted but still pending and 400 unread, the answer
// is 520.
qint64 ChunkedText::bytesAhead(const char *from) const
{
    const qint64 left = m_source->bytesLeft();
    if (left < 0)
        return -1;
    return (m_end - from) + (m_pending.size() - m_pendingBegin) + left;
}

// May move the text, so pointers into it taken before the call are stale afterwards; keep offsets
// instead.
bool ChunkedText::readMore(QString *errorString)
{
    const qint64 left = size();
    // With a chunk size of 800, up to 100 leftover bytes count as cheap to move.
    const bool cheap = left <= m_chunkSize / 8;
    const bool full = m_capacity - (m_end - m_buffer.get()) < m_chunkSize;
    if ((cheap || full) && m_begin != m_buffer.get()) {
        std::memmove(m_buffer.get(), m_begin, size_t(left));
        m_begin = m_buffer.get();
        m_end = m_begin + left;
    }
    // While no more than the constructor's maxLineLength is left over, a whole chunk fits here. A
    // full buffer returns true with nothing added.
    const qint64 room = std::min<qint64>(m_chunkSize, m_capacity - (m_end - m_buffer.get()));
    if (room <= 0)
        return true;
    if (m_decoder)
        return fillFromPending(errorString, room);
    return readRaw(m_end, room, errorString);
}

const char *ChunkedText::wholeLine(qint64 lineNumber, int maxLineLength, QString *errorString)
{
    // An offset and not a pointer, because readMore() may move the text.
    qint64 searched = 0; // no LF there; chunk by chunk, a long line is searched once
    for (;;) {
        const void *lf = std::memchr(m_begin + searched, '\n', size_t(size() - searched));
        searched = size();
        const char *eol = lf ? static_cast<const char *>(lf) : nullptr;
        // With nothing left at all this gives an empty line, whose end equals begin().
        if (!eol && atEnd())
            eol = m_end;
        if (eol) {
            if (eol - m_begin > maxLineLength) {
                setError(errorString, lineTooLongMessage(lineNumber, maxLineLength));
                return nullptr;
            }
            return eol;
        }
        // With a limit of 80, 80 bytes without an LF may still be a valid line, since the LF can
        // come next; 81 cannot.
        if (size() > maxLineLength) {
            setError(errorString, lineTooLongMessage(lineNumber, maxLineLength));
            return nullptr;
        }
        if (!readMore(errorString))
            return nullptr;
    }
}

// Only a read of 0 bytes marks the end, a short one does not. So max must be above 0, or the text
// would seem to end early.
bool ChunkedText::readRaw(char *to, qint64 max, QString *errorString)
{
    const qint64 count = m_source->read(to, max, errorString);
    if (count < 0)
        return false;
    if (count == 0)
        m_atEnd = true;
    m_end = to + count;
    return true;
}

bool ChunkedText::checkNotOnlyMark(QString *errorString)
{
    if (m_markSize > 0 && m_begin == m_end && atEnd()) {
        setError(errorString, QStringLiteral("The file holds only a byte-order mark."));
        return false;
    }
    return true;
}

void ChunkedText::decode(const char *data, qint64 size)
{
    QString text = m_heldSurrogate + m_decoder->toUnicode(data, int(size));
    m_heldSurrogate.clear();
    // If a chunk ends between D83D and DE00, D83D is held and put before the next text, so the
    // pair becomes one four-byte UTF-8 character. At the end of the file nothing more can come,
    // and a lone half is let through.
    if (!m_atEnd && !text.isEmpty() && text.at(text.size() - 1).isHighSurrogate()) {
        m_heldSurrogate = text.at(text.size() - 1);
        text.chop(1);
    }
    m_pending += text.toUtf8();
}

bool ChunkedText::fillFromPending(QString *errorString, qint64 room)
{
    if (room < 0)
        room = std::min<qint64>(m_chunkSize, m_capacity - size());
    // A read can decode to nothing, such as half a UTF-16 unit, so this goes on until text comes
    // or the source ends. The final empty decode also releases a held surrogate.
    while (m_pending.isEmpty() && !m_atEnd) {
        const qint64 count = m_source->read(m_raw.get(), m_chunkSize, errorString);
        if (count < 0)
            return false;
        if (count == 0)
            m_atEnd = true;
        decode(m_raw.get(), count);
    }
    // UTF-8 can be longer than its source: 100 bytes of UTF-16 may give 150, of which 100 go out
    // now and 50 on the next call. A character split by this cut is whole again once the rest is
    // appended behind it.
    const qint64 count = std::min<qint64>(room, m_pending.size() - m_pendingBegin);
    std::memcpy(m_end, m_pending.constData() + m_pendingBegin, size_t(count));
    m_end += count;
    m_pendingBegin += count;
    // atEnd() tests m_pending for emptiness, so it must be cleared once all of it is copied.
    if (m_pendingBegin == m_pending.size()) {
        m_pending.clear();
        m_pendingBegin = 0;
    }
    return true;
}

} // namespace RecordingReading
