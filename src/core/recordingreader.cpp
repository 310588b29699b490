#include "recordingreader.h"

#include "numberparse.h"
#include "quotedtext.h"

#include <QFile>
#include <QTextCodec>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include <cerrno>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QFileInfo>
#endif

namespace {

constexpr int HeaderLines = 15;
constexpr int SampleCountLine = 5; // line 6, counted from 0

void setError(QString *errorString, const QString &message)
{
    if (errorString)
        *errorString = message;
}

QString cancelledMessage()
{
    return QStringLiteral("Loading was cancelled.");
}

QString lineTooLongMessage(qint64 line, int limit)
{
    return QStringLiteral("Line %1 is longer than %2 bytes; the file contains no recording.")
        .arg(line)
        .arg(limit);
}

// ---------------------------------------------------------------- sources of bytes

class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Reads up to `max` bytes; returns how many, 0 at the end, or -1 after setting *errorString.
    virtual qint64 read(char *buffer, qint64 max, QString *errorString) = 0;
    // How many bytes are still to come, or -1 when that is not known.
    virtual qint64 bytesLeft() const = 0;
};

class MemorySource : public ByteSource
{
public:
    MemorySource(const char *data, qint64 size) : m_data(data), m_end(data + size) {}

    qint64 read(char *buffer, qint64 max, QString *) override
    {
        const qint64 count = std::min(max, qint64(m_end - m_data));
        if (count > 0) {
            std::memcpy(buffer, m_data, size_t(count));
            m_data += count;
        }
        return count;
    }

    qint64 bytesLeft() const override { return m_end - m_data; }

private:
    const char *m_data;
    const char *const m_end;
};

// Plain reads rather than a mapping: another program shortening the file while it is read
// then ends the read early, where a mapping would kill the process.
class FileSource : public ByteSource
{
public:
    // size: what the file held when it was opened; 0 for files like those in /proc that
    // report no size and are read to their end.
    FileSource(QFile *file, qint64 size) : m_file(file), m_size(size) {}

    qint64 read(char *buffer, qint64 max, QString *errorString) override
    {
        const qint64 count = m_file->read(buffer, max);
        if (count < 0) {
            setError(errorString,
                     QStringLiteral("The file could not be read: %1").arg(m_file->errorString()));
            return -1;
        }
        m_position += count;
        if (count == 0 && m_position < m_size) {
            setError(errorString,
                     QStringLiteral("The file became shorter while it was read, from %1 to %2 "
                                    "bytes. Load it again once nothing writes to it.")
                         .arg(m_size)
                         .arg(m_file->size()));
            return -1;
        }
        return count;
    }

    // Unknown for files without a size and for files that grew while they were read.
    qint64 bytesLeft() const override { return m_position < m_size ? m_size - m_position : -1; }

private:
    QFile *m_file;
    const qint64 m_size;
    qint64 m_position = 0;
};

// ---------------------------------------------------------------- text in chunks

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

    void allocate(qint64 size)
    {
        release();
#ifdef Q_OS_LINUX
        void *data = ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (data == MAP_FAILED)
            throw std::bad_alloc();
        m_data = static_cast<char *>(data);
#else
        m_data = new char[size_t(size)];
#endif
        m_size = size;
    }

    char *get() const
    {
        return m_data;
    }

private:
    void release()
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

    char *m_data = nullptr;
    qint64 m_size = 0;
};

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
    bool start(QString *errorString)
    {
        m_buffer.allocate(m_capacity);
        m_begin = m_end = m_buffer.get();
        // Four bytes tell every byte-order mark apart.
        while (m_end - m_begin < 4 && !m_atEnd) {
            if (!readRaw(m_end, std::min<qint64>(m_chunkSize, m_capacity), errorString))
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
        // Keeps reading while only the mark came.
        while (m_begin == m_end && !m_atEnd) {
            if (!readMore(errorString))
                return false;
        }
        return checkNotOnlyMark(errorString);
    }

    const char *begin() const { return m_begin; }
    const char *end() const { return m_end; }
    qint64 size() const { return m_end - m_begin; }
    bool atEnd() const { return m_atEnd && m_pending.isEmpty(); }
    bool markedUtf8() const { return m_markedUtf8; }

    void consume(const char *to) { m_begin = m_buffer.get() + (to - m_buffer.get()); }

    // Bytes of text from `from` (in [begin(), end()]) to the end of the file, or -1 when the
    // file's size is not known. Wide text counts the bytes not converted yet as they are in the
    // file, at least one per character.
    qint64 bytesAhead(const char *from) const
    {
        const qint64 left = m_source->bytesLeft();
        if (left < 0)
            return -1;
        return (m_end - from) + (m_pending.size() - m_pendingBegin) + left;
    }

    // Appends the next chunk. What is left moves to the front first when that is cheap, so the
    // same few pages are used over and over (fresh pages cost a fault each), or when a chunk
    // would not fit; a long line spanning many chunks is thus not moved chunk by chunk.
    bool readMore(QString *errorString)
    {
        const qint64 left = size();
        const bool cheap = left <= m_chunkSize / 8;
        const bool full = m_capacity - (m_end - m_buffer.get()) < m_chunkSize;
        if ((cheap || full) && m_begin != m_buffer.get()) {
            std::memmove(m_buffer.get(), m_begin, size_t(left));
            m_begin = m_buffer.get();
            m_end = m_begin + left;
        }
        const qint64 room = std::min<qint64>(m_chunkSize, m_capacity - (m_end - m_buffer.get()));
        if (room <= 0)
            return true;
        if (m_decoder)
            return fillFromPending(errorString, room);
        return readRaw(m_end, room, errorString);
    }

    // Makes [begin(), end()) hold one whole line, or the file's last line without an LF.
    // Returns that line's end (its LF, or end()), or nullptr after setting *errorString.
    const char *wholeLine(qint64 lineNumber, int maxLineLength, QString *errorString)
    {
        qint64 searched = 0; // no LF there; chunk by chunk, a long line is searched once
        for (;;) {
            const void *lf = std::memchr(m_begin + searched, '\n', size_t(size() - searched));
            searched = size();
            const char *eol = lf ? static_cast<const char *>(lf) : nullptr;
            if (!eol && atEnd())
                eol = m_end;
            if (eol) {
                if (eol - m_begin > maxLineLength) {
                    setError(errorString, lineTooLongMessage(lineNumber, maxLineLength));
                    return nullptr;
                }
                return eol;
            }
            if (size() > maxLineLength) {
                setError(errorString, lineTooLongMessage(lineNumber, maxLineLength));
                return nullptr;
            }
            if (!readMore(errorString))
                return nullptr;
        }
    }

private:
    bool readRaw(char *to, qint64 max, QString *errorString)
    {
        const qint64 count = m_source->read(to, max, errorString);
        if (count < 0)
            return false;
        if (count == 0)
            m_atEnd = true;
        m_end = to + count;
        return true;
    }

    bool checkNotOnlyMark(QString *errorString)
    {
        if (m_markSize > 0 && m_begin == m_end && atEnd()) {
            setError(errorString, QStringLiteral("The file holds only a byte-order mark."));
            return false;
        }
        return true;
    }

    // Wide text to UTF-8 in m_pending. A high surrogate at a chunk's end waits for its partner,
    // so the text converts as it would in one piece.
    void decode(const char *data, qint64 size)
    {
        QString text = m_heldSurrogate + m_decoder->toUnicode(data, int(size));
        m_heldSurrogate.clear();
        if (!m_atEnd && !text.isEmpty() && text.at(text.size() - 1).isHighSurrogate()) {
            m_heldSurrogate = text.at(text.size() - 1);
            text.chop(1);
        }
        m_pending += text.toUtf8();
    }

    bool fillFromPending(QString *errorString, qint64 room = -1)
    {
        if (room < 0)
            room = std::min<qint64>(m_chunkSize, m_capacity - size());
        while (m_pending.isEmpty() && !m_atEnd) {
            const qint64 count = m_source->read(m_raw.get(), m_chunkSize, errorString);
            if (count < 0)
                return false;
            if (count == 0)
                m_atEnd = true;
            decode(m_raw.get(), count);
        }
        const qint64 count = std::min<qint64>(room, m_pending.size() - m_pendingBegin);
        std::memcpy(m_end, m_pending.constData() + m_pendingBegin, size_t(count));
        m_end += count;
        m_pendingBegin += count;
        if (m_pendingBegin == m_pending.size()) {
            m_pending.clear();
            m_pendingBegin = 0;
        }
        return true;
    }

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

// ---------------------------------------------------------------- fields

struct Field
{
    const char *begin = nullptr;
    const char *end = nullptr;

    bool isEmpty() const { return begin == end; }
};

inline const char *skipSpace(const char *p, const char *end)
{
    while (p != end && *p != '\n' && NumberParse::isSpace(*p))
        ++p;
    return p;
}

// A field is quoted when, after white space, it starts with '"', has its closing quote (a
// doubled quote inside is a quote) and only white space follows up to the separator. Returns
// the closing quote and sets *fieldEnd (the separator, LF or end), or returns nullptr for a
// field read as it stands. A separator inside the quotes belongs to the field.
inline const char *closingQuote(const char *p, const char *end, char separator,
                                const char **fieldEnd)
{
    p = skipSpace(p, end);
    if (p == end || *p != '"')
        return nullptr;
    for (++p; p != end && *p != '\n'; ++p) {
        if (*p != '"')
            continue;
        if (p + 1 != end && p[1] == '"') {
            ++p;
            continue;
        }
        const char *rest = skipSpace(p + 1, end);
        if (rest != end && *rest != separator && *rest != '\n')
            return nullptr;
        *fieldEnd = rest;
        return p;
    }
    return nullptr;
}

inline const char *plainFieldEnd(const char *p, const char *end, char separator)
{
    while (p != end && *p != separator && *p != '\n')
        ++p;
    return p;
}

// Returns the end of the field starting at p: the separator after it, the line's LF, or end.
inline const char *fieldEnd(const char *p, const char *end, char separator)
{
    const char *quotedEnd;
    if (closingQuote(p, end, separator, &quotedEnd))
        return quotedEnd;
    return plainFieldEnd(p, end, separator);
}

// The field's text: what stands between its quotes (doubled quotes kept doubled), or all of it.
Field fieldText(Field field, char separator)
{
    const char *ignored;
    if (const char *close = closingQuote(field.begin, field.end, separator, &ignored))
        return {skipSpace(field.begin, field.end) + 1, close};
    return field;
}

// The field's text as bytes, doubled quotes inside quotes made single.
QByteArray textBytes(Field field, char separator)
{
    const Field text = fieldText(field, separator);
    QByteArray bytes(text.begin, int(text.end - text.begin));
    if (text.begin != field.begin)
        bytes.replace("\"\"", "\"");
    return bytes;
}

// With a decimal comma, a number's commas are its decimal points.
double toDouble(const char *begin, const char *end, bool decimalComma, bool *ok)
{
    if (!decimalComma || !std::memchr(begin, ',', size_t(end - begin)))
        return NumberParse::toDouble(begin, end, ok);
    std::string text(begin, end);
    std::replace(text.begin(), text.end(), ',', '.');
    return NumberParse::toDouble(text.data(), text.data() + text.size(), ok);
}

// ---------------------------------------------------------------- header

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool isValidUtf8(const char *p, const char *end)
{
    const auto *s = reinterpret_cast<const unsigned char *>(p);
    const auto *e = reinterpret_cast<const unsigned char *>(end);
    while (s != e) {
        const unsigned char c = *s;
        if (c < 0x80) {
            ++s;
            continue;
        }
        int length;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (e - s < length || s[1] < low || s[1] > high)
            return false;
        for (int i = 2; i < length; ++i) {
            if (s[i] < 0x80 || s[i] > 0xBF)
                return false;
        }
        s += length;
    }
    return true;
}

// Text fields as UTF-8; the device's older exports write units like "°C" in Windows-1252.
class TextDecoder
{
public:
    explicit TextDecoder(bool utf8)
        : m_codec(utf8 ? nullptr : QTextCodec::codecForName("Windows-1252")), m_utf8(utf8)
    {
    }

    QString operator()(const QByteArray &bytes) const
    {
        if (m_utf8)
            return QString::fromUtf8(bytes);
        return m_codec ? m_codec->toUnicode(bytes) : QString::fromLatin1(bytes);
    }

    // UTF-8 text is kept byte for byte, stray bytes behind a byte-order mark included.
    std::string utf8(const QByteArray &bytes) const
    {
        if (m_utf8)
            return bytes.toStdString();
        return (*this)(bytes).toStdString();
    }

    // The same without white space around it: ASCII white space, and no-break space and next
    // line in their UTF-8 form or as decoded from Windows-1252.
    std::string trimmedUtf8(const QByteArray &bytes) const
    {
        if (!m_utf8)
            return (*this)(bytes).trimmed().toStdString();
        const char *begin = bytes.constBegin();
        const char *end = bytes.constEnd();
        auto asciiSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        auto wideSpace = [](const char *p) {
            return p[0] == '\xC2' && (p[1] == '\x85' || p[1] == '\xA0');
        };
        for (;;) {
            if (begin != end && asciiSpace(*begin))
                ++begin;
            else if (end - begin >= 2 && wideSpace(begin))
                begin += 2;
            else
                break;
        }
        for (;;) {
            if (begin != end && asciiSpace(end[-1]))
                --end;
            else if (end - begin >= 2 && wideSpace(end - 2))
                end -= 2;
            else
                break;
        }
        return std::string(begin, end);
    }

private:
    QTextCodec *m_codec;
    bool m_utf8;
};

// Characters of UTF-8 text as they will be shown: a pair of surrogates is one, stray bytes behind
// a byte-order mark count as the replacement characters they become.
qint64 characterCount(const std::string &utf8)
{
    static QTextCodec *const codec = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString text = codec->toUnicode(utf8.data(), int(utf8.size()), &state);
    return text.size() -
           std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLowSurrogate(); });
}

// A header text beyond MaxTextLength would be drawn into every readout and report.
bool checkTextLength(const std::string &utf8, int line, const QString &what, QString *errorString)
{
    const qint64 length = characterCount(utf8);
    if (length <= RecordingReader::MaxTextLength)
        return true;
    setError(errorString, QStringLiteral("The %1 on line %2 is %3 characters long; a header text "
                                         "may have at most %4.")
                              .arg(what)
                              .arg(line)
                              .arg(length)
                              .arg(RecordingReader::MaxTextLength));
    return false;
}

// A unit with an escape or a NUL in it is no unit: control characters (C0, DEL, C1) become
// U+FFFD, so they show as something odd rather than acting on a terminal or a diagram's XML.
std::string withoutControls(const std::string &utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const bool c1 = c == 0xC2 && i + 1 < utf8.size() &&
                        static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(utf8[i + 1]) <= 0x9F;
        if (c < 0x20 || c == 0x7F || c1) {
            out += "\xEF\xBF\xBD";
            i += c1 ? 1 : 0;
        } else {
            out += char(c);
        }
    }
    return out;
}

// The header's fifteen lines, without their line ends.
struct Header
{
    QByteArray lines[HeaderLines];
    char separator = ',';
    bool decimalComma = false;
    QByteArray values[HeaderLines]; // the field that counts of each line, as it stands
};

QVector<Field> splitFields(const QByteArray &line, char separator)
{
    QVector<Field> fields;
    const char *p = line.constData();
    const char *const end = p + line.size();
    for (;;) {
        const char *fieldEndPos = fieldEnd(p, end, separator);
        fields.append(Field{p, fieldEndPos});
        if (fieldEndPos == end)
            return fields;
        p = fieldEndPos + 1;
    }
}

// The separator is the last ',' or ';' on the sample count's line, a number without either.
char separatorOf(const QByteArray &sampleCountLine)
{
    for (int i = sampleCountLine.size() - 1; i >= 0; --i) {
        if (sampleCountLine.at(i) == ',' || sampleCountLine.at(i) == ';')
            return sampleCountLine.at(i);
    }
    return ',';
}

// Of each line the last field counts. A spreadsheet pads its lines with empty fields up to the
// widest row; when most lines end in one, the padding is dropped and the value is the last
// non-empty field, provided it stands in the column where the values stand on most lines (else
// the line's value is empty, and a caption is not mistaken for it).
void findValues(Header *header)
{
    QVector<Field> fields[HeaderLines];
    int padded = 0;
    for (int n = 0; n < HeaderLines; ++n) {
        fields[n] = splitFields(header->lines[n], header->separator);
        if (fields[n].size() >= 2 && fieldText(fields[n].constLast(), header->separator).isEmpty())
            ++padded;
    }
    if (padded <= HeaderLines / 2) {
        for (int n = 0; n < HeaderLines; ++n)
            header->values[n] = textBytes(fields[n].constLast(), header->separator);
        return;
    }
    int lastNonEmpty[HeaderLines];
    QVector<int> votes;
    for (int n = 0; n < HeaderLines; ++n) {
        lastNonEmpty[n] = -1;
        for (int i = fields[n].size() - 1; i >= 0; --i) {
            if (!fieldText(fields[n].at(i), header->separator).isEmpty()) {
                lastNonEmpty[n] = i;
                break;
            }
        }
        if (lastNonEmpty[n] >= 0) {
            if (votes.size() <= lastNonEmpty[n])
                votes.resize(lastNonEmpty[n] + 1);
            ++votes[lastNonEmpty[n]];
        }
    }
    const int valueColumn = int(std::max_element(votes.cbegin(), votes.cend()) - votes.cbegin());
    for (int n = 0; n < HeaderLines; ++n) {
        if (lastNonEmpty[n] >= valueColumn)
            header->values[n] = textBytes(fields[n].at(lastNonEmpty[n]), header->separator);
    }
}

// ---------------------------------------------------------------- samples

// The sample buffers run to hundreds of megabytes, first touched page by page when they are
// sized; huge pages make that hundreds of page faults instead of hundreds of thousands.
void adviseHugePages(const void *data, qint64 bytes)
{
#ifdef Q_OS_LINUX
    const auto pageSize = quintptr(sysconf(_SC_PAGESIZE));
    const quintptr begin = (quintptr(data) + pageSize - 1) & ~(pageSize - 1);
    const quintptr end = (quintptr(data) + quintptr(bytes)) & ~(pageSize - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data)
    Q_UNUSED(bytes)
#endif
}

// Fields the fast path does not take: quoted ones, junk, long mantissas, "inf" and the like.
template <char Separator>
Q_NEVER_INLINE const char *readAwkwardField(const char *p, const char *end, bool decimalComma,
                                            double *raw, bool *number)
{
    const char *quotedEnd;
    const char *begin = p;
    const char *stop;
    if (const char *close = closingQuote(p, end, Separator, &quotedEnd)) {
        begin = skipSpace(p, end) + 1;
        stop = close;
    } else {
        stop = quotedEnd = plainFieldEnd(p, end, Separator);
    }
    *raw = toDouble(begin, stop, decimalComma, number);
    return quotedEnd;
}

// Reads one sample field starting at p into *raw and returns where it ends (at its separator,
// at the line's LF, or at end). *number tells whether the field held a number.
template <char Separator>
inline const char *readSampleField(const char *p, const char *end, bool decimalComma, double *raw,
                                   bool *number)
{
    // Most fields are plain numbers: take them in one pass, white space (CR of a CR LF
    // included) around them being what Qt trims too. With ';' between fields the decimal mark
    // is a comma.
    constexpr char point = Separator == ';' ? ',' : '.';
    const char *q = skipSpace(p, end);
    double value;
    q = NumberParse::scanPlainDouble(q, end, &value, point);
    if (q) {
        q = skipSpace(q, end);
        if (q == end || *q == Separator || *q == '\n') {
            *raw = value;
            *number = true;
            return q;
        }
    }
    return readAwkwardField<Separator>(p, end, decimalComma, raw, number);
}

struct SampleState
{
    double *values[4];
    double ymax[4];
    const double *fullScale;
    bool anyNumber = false;
    bool decimalComma = false;
};

// Reads whole lines from [p, end) into samples i, i + 1, ... up to count - 1, scaled to percent
// of full scale, and raises the maxima. end lies just after an LF or at the file's end. Returns
// where it stopped and updates *i; nullptr for a line longer than maxLineLength.
template <char Separator>
const char *parseSamples(const char *p, const char *end, int *index, int count, int maxLineLength,
                         SampleState *state)
{
    int i = *index;
    // Kept local: stores through the value pointers could alias them and spoil the loop.
    double top[4];
    std::copy(state->ymax, state->ymax + 4, top);
    double *const values[4] = {state->values[0], state->values[1], state->values[2],
                               state->values[3]};
    const double fullScale[4] = {state->fullScale[0], state->fullScale[1], state->fullScale[2],
                                 state->fullScale[3]};
    const bool decimalComma = state->decimalComma;
    bool anyNumber = state->anyNumber;
    for (; i < count && p != end; ++i) {
        const char *const lineBegin = p;
        // Missing fields read as 0, like an empty field.
        double raw[4] = {};
        p = fieldEnd(p, end, Separator);
        for (int k = 0; k < 4 && p != end && *p == Separator; ++k) {
            bool number = false;
            p = readSampleField<Separator>(p + 1, end, decimalComma, &raw[k], &number);
            anyNumber |= number;
        }
        if (p != end && *p != '\n') {
            const void *lf = std::memchr(p, '\n', size_t(end - p));
            p = lf ? static_cast<const char *>(lf) : end;
        }
        if (p - lineBegin > maxLineLength) {
            *index = i;
            return nullptr;
        }
        if (p != end)
            ++p;
        for (int k = 0; k < 4; ++k) {
            // Scaled exactly so: first times 100, then divided by the full scale.
            const double value = raw[k] * 100.0 / fullScale[k];
            values[k][i] = value;
            if (value > top[k])
                top[k] = value;
        }
    }
    std::copy(top, top + 4, state->ymax);
    state->anyNumber = anyNumber;
    *index = i;
    return p;
}

const char *afterLastLf(const char *begin, const char *end)
{
    for (const char *p = end; p != begin; --p) {
        if (p[-1] == '\n')
            return p;
    }
    return begin;
}

// ---------------------------------------------------------------- the whole read

bool readHeader(ChunkedText *text, const RecordingReader::Options &options, Header *header,
                bool *headerIsUtf8, QString *errorString)
{
    bool valid = true;
    for (int n = 0; n < HeaderLines; ++n) {
        while (text->size() == 0 && !text->atEnd()) {
            if (!text->readMore(errorString))
                return false;
        }
        if (text->size() == 0) {
            setError(errorString,
                     QStringLiteral("The file contains no recording: a recording starts with "
                                    "%1 header lines, this file has %2.")
                         .arg(HeaderLines)
                         .arg(n));
            return false;
        }
        const char *eol = text->wholeLine(n + 1, options.maxLineLength, errorString);
        if (!eol)
            return false;
        const char *next = eol == text->end() ? eol : eol + 1;
        valid = valid && isValidUtf8(text->begin(), next);
        // The line's LF or CR LF is not part of it; a CR without LF is.
        const char *lineEnd = eol;
        if (eol != next && lineEnd != text->begin() && lineEnd[-1] == '\r')
            --lineEnd;
        header->lines[n] = QByteArray(text->begin(), int(lineEnd - text->begin()));
        text->consume(next);
    }
    *headerIsUtf8 = valid;
    return true;
}

bool readRecordingOrThrow(ByteSource *source, const RecordingReader::Options &options,
                          Recording *out, QString *errorString)
{
    ChunkedText text(source, options.chunkSize, options.maxLineLength);
    Header header;
    bool headerIsUtf8 = false;
    if (!text.start(errorString) ||
        !readHeader(&text, options, &header, &headerIsUtf8, errorString))
        return false;
    header.separator = separatorOf(header.lines[SampleCountLine]);
    findValues(&header);
    auto field = [&header](int line) {
        const QByteArray &value = header.values[line];
        return Field{value.constBegin(), value.constEnd()};
    };
    auto toInt = [&field](int line, bool *ok = nullptr) {
        return NumberParse::toInt(field(line).begin, field(line).end, ok);
    };
    header.decimalComma = header.separator == ';';
    for (int k = 0; k < 4; ++k)
        header.decimalComma = header.decimalComma || header.values[7 + k].contains(',');

    Recording rec;
    bool hasSampleCount;
    rec.du = toInt(SampleCountLine, &hasSampleCount);
    if (!hasSampleCount) {
        const TextDecoder decode(text.markedUtf8() || headerIsUtf8);
        const QString shown = QuotedText::shortened(decode(header.values[SampleCountLine]), 40);
        setError(errorString,
                 QStringLiteral("The header gives no sample count: line 6 holds \"%1\" where the "
                                "number of samples in thousands belongs.")
                     .arg(shown));
        return false;
    }
    if (rec.du < 0) {
        setError(
            errorString,
            QStringLiteral("The header declares a negative sample count (du = %1).").arg(rec.du));
        return false;
    }
    const qint64 sampleCount = qint64(rec.du) * 1000;
    if (sampleCount > options.maxSamples) {
        setError(errorString, QStringLiteral("The header declares %1 thousand samples; at most %2 "
                                             "thousand (%3 samples) are supported.")
                                  .arg(rec.du)
                                  .arg(options.maxSamples / 1000)
                                  .arg(options.maxSamples));
        return false;
    }

    const TextDecoder decode(text.markedUtf8() || headerIsUtf8);
    rec.ts = quint32(toInt(0));
    rec.rc = decode.utf8(header.values[1]);
    if (!checkTextLength(rec.rc, 2, QStringLiteral("text"), errorString))
        return false;
    rec.tc = toInt(2);
    rec.th = toInt(3);
    rec.ed = toInt(4);
    rec.tb = toInt(6);
    for (int k = 0; k < 4; ++k) {
        rec.e[k] = toDouble(field(7 + k).begin, field(7 + k).end, header.decimalComma, nullptr);
        rec.u[k] = decode.trimmedUtf8(header.values[11 + k]);
        if (!checkTextLength(rec.u[k], 12 + k, QStringLiteral("unit"), errorString))
            return false;
        rec.u[k] = withoutControls(rec.u[k]);
    }

    const int n = int(sampleCount);
    std::shared_ptr<MinMaxPyramid> pyramids[4];
    for (std::shared_ptr<MinMaxPyramid> &pyramid : pyramids)
        pyramid = std::make_shared<MinMaxPyramid>();
    SampleState state;
    for (int k = 0; k < 4; ++k)
        state.ymax[k] = 0.0;
    state.fullScale = rec.e;
    state.decimalComma = header.decimalComma;

    // The buffers grow with the samples the file holds, not with what its header declares: a
    // few hundred bytes declaring 20 million samples must not take 640 MB. They are sized to
    // their capacity, so parsing writes through plain pointers.
    int capacity = 0;
    auto grow = [&](int to) {
        try {
            for (int k = 0; k < 4; ++k) {
                QVector<double> &channel = rec.values[k];
                channel.reserve(to);
                adviseHugePages(channel.constData(), qint64(to) * qint64(sizeof(double)));
                channel.resize(to);
                state.values[k] = channel.data();
                pyramids[k]->reserve(to);
            }
        } catch (const std::bad_alloc &) {
            setError(errorString,
                     QStringLiteral("Not enough memory for %1 samples per channel (%2 MB in all).")
                         .arg(to)
                         .arg(qint64(to) * 4 * qint64(sizeof(double)) / (1024 * 1024)));
            return false;
        }
        capacity = to;
        return true;
    };
    // Room for the samples the rest of the file will likely hold, judged by the lines read so
    // far, else half as much again; never more than its bytes can hold, nor than declared.
    qint64 parsedBytes = 0; // of the sample lines read so far
    auto nextCapacity = [&](int i, const char *from) {
        constexpr qint64 MinGrowth = 1 << 16;
        qint64 to = capacity + std::max<qint64>(capacity / 2, MinGrowth);
        const qint64 ahead = text.bytesAhead(from);
        if (ahead >= 0) {
            if (i > 0 && parsedBytes > 0) {
                const qint64 likely = qint64(double(ahead) * i / parsedBytes);
                to = std::max(to, i + likely + likely / 16);
            }
            to = std::min(to, i + ahead + 1);
        }
        return int(std::min<qint64>(std::max<qint64>(to, i + 1), n));
    };

    // The pyramids take each chunk's samples while they are still in the cache.
    int summarized = 0;
    auto summarize = [&](int upTo) {
        for (int k = 0; k < 4; ++k)
            pyramids[k]->append(state.values[k] + summarized, upTo - summarized);
        summarized = upTo;
    };

    int i = 0;
    // What was read last; all before it has been searched for line ends, so a long line is
    // searched once however many chunks it spans.
    qint64 fresh = text.size();
    while (i < n) {
        const char *blockEnd = text.end();
        if (!text.atEnd()) {
            const char *freshBegin = text.end() - fresh;
            blockEnd = afterLastLf(freshBegin, text.end());
            if (blockEnd == freshBegin)
                blockEnd = text.begin();
        }
        if (blockEnd != text.begin()) {
            const char *p = text.begin();
            while (p != blockEnd && i < n) {
                if (i == capacity && !grow(nextCapacity(i, p)))
                    return false;
                const char *lineBegin = p;
                p = header.separator == ';' ? parseSamples<';'>(p, blockEnd, &i, capacity,
                                                                options.maxLineLength, &state)
                                            : parseSamples<','>(p, blockEnd, &i, capacity,
                                                                options.maxLineLength, &state);
                if (!p) {
                    setError(errorString, lineTooLongMessage(HeaderLines + 1 + qint64(i),
                                                             options.maxLineLength));
                    return false;
                }
                parsedBytes += p - lineBegin;
            }
            text.consume(p);
            summarize(i);
        }
        if (i == n || (text.atEnd() && text.size() == 0))
            break;
        if (text.size() > options.maxLineLength) {
            setError(errorString,
                     lineTooLongMessage(HeaderLines + 1 + qint64(i), options.maxLineLength));
            return false;
        }
        const qint64 before = text.size();
        if (!text.readMore(errorString))
            return false;
        fresh = text.size() - before;
        if (options.progress && !options.progress(double(i) / n)) {
            setError(errorString, cancelledMessage());
            return false;
        }
    }
    const int linesRead = i;
    if (n > 0 && !state.anyNumber) {
        setError(errorString,
                 linesRead > 0
                     ? QStringLiteral("No sample line holds a number in the columns of the "
                                      "four channels, so the recording would show only zeros.")
                     : QStringLiteral("The file ends after its header; it holds no samples."));
        return false;
    }
    // Only the lines the file holds are samples; room reserved beyond them is given back.
    for (int k = 0; k < 4; ++k) {
        rec.values[k].resize(linesRead);
        rec.values[k].squeeze();
        pyramids[k]->squeeze();
    }
    std::copy(state.ymax, state.ymax + 4, rec.ymax);
    for (int k = 0; k < 4; ++k)
        rec.pyramid[k] = std::move(pyramids[k]);

    *out = std::move(rec);
    return true;
}

bool readRecording(ByteSource *source, const RecordingReader::Options &options, Recording *out,
                   QString *errorString)
{
    try {
        return readRecordingOrThrow(source, options, out, errorString);
    } catch (const std::bad_alloc &) {
        setError(errorString, QStringLiteral("Not enough memory to read the file."));
        return false;
    }
}

#ifdef Q_OS_UNIX
QString notRegularReason(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder, not a file.");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a pipe (FIFO), not a file.");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a file.");
    return QStringLiteral("it is not a regular file.");
}
#endif

// Opens a regular file for reading and nothing else: a pipe or device would block or never end.
bool openRegularFile(const QString &path, QFile *file, qint64 *size, QString *errorString)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::stat(name.constData(), &info) != 0) {
        setError(errorString,
                 QStringLiteral("The file could not be opened: %1").arg(qt_error_string(errno)));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        setError(
            errorString,
            QStringLiteral("The file could not be read: %1").arg(notRegularReason(info.st_mode)));
        return false;
    }
    // Non-blocking, in case the path was swapped for a pipe since.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        setError(errorString,
                 QStringLiteral("The file could not be opened: %1").arg(qt_error_string(errno)));
        return false;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const QString reason = qt_error_string(errno);
        ::close(fd);
        setError(errorString,
                 QStringLiteral("The file could not be read: %1")
                     .arg(S_ISREG(info.st_mode) ? reason : notRegularReason(info.st_mode)));
        return false;
    }
    if (!file->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        setError(errorString,
                 QStringLiteral("The file could not be opened: %1").arg(file->errorString()));
        return false;
    }
    *size = qint64(info.st_size);
#else
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        setError(errorString, info.isDir()
                                  ? QStringLiteral("The file could not be read: it is a folder, "
                                                   "not a file.")
                                  : QStringLiteral("The file could not be read: it is not a "
                                                   "regular file."));
        return false;
    }
    file->setFileName(path);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        setError(errorString,
                 QStringLiteral("The file could not be opened: %1").arg(file->errorString()));
        return false;
    }
    *size = file->size();
#endif
    return true;
}

} // namespace

bool RecordingReader::readFile(const QString &path, Recording *out, QString *errorString,
                               const Options &options)
{
    QFile file;
    qint64 size = 0;
    if (!openRegularFile(path, &file, &size, errorString))
        return false;
    FileSource source(&file, size);
    return readRecording(&source, options, out, errorString);
}

bool RecordingReader::parse(const QByteArray &data, Recording *out, QString *errorString,
                            const Options &options)
{
    return parse(data.constData(), data.size(), out, errorString, options);
}

bool RecordingReader::parse(const char *data, qint64 size, Recording *out, QString *errorString,
                            const Options &options)
{
    MemorySource source(data, std::max<qint64>(size, 0));
    return readRecording(&source, options, out, errorString);
}
