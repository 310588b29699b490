#include "recordingreader.h"

#include "numberparse.h"

#include <QFile>
#include <QTextCodec>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

constexpr int HeaderLines = 15;

struct Field
{
    const char *begin = nullptr;
    const char *end = nullptr;
};

void setError(QString *errorString, const QString &message)
{
    if (errorString)
        *errorString = message;
}

// Returns the end of the line starting at p (its LF, or end) and the start of the next one.
const char *lineEnd(const char *p, const char *end, const char **next)
{
    const void *lf = std::memchr(p, '\n', size_t(end - p));
    if (!lf) {
        *next = end;
        return end;
    }
    const char *eol = static_cast<const char *>(lf);
    *next = eol + 1;
    return eol;
}

// Only the text after the last comma of a header line counts; the line's LF or CR LF doesn't.
Field lastField(const char *begin, const char *eol, const char *next)
{
    if (eol != next && eol != begin && eol[-1] == '\r')
        --eol;
    const char *p = eol;
    while (p != begin && p[-1] != ',')
        --p;
    return {p, eol};
}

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

    std::string operator()(Field field) const
    {
        const int size = int(field.end - field.begin);
        if (m_utf8)
            return std::string(field.begin, field.end);
        const QString text = m_codec ? m_codec->toUnicode(field.begin, size)
                                     : QString::fromLatin1(field.begin, size);
        return text.toStdString();
    }

private:
    QTextCodec *m_codec;
    bool m_utf8;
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

// Reads one sample field starting at p into *raw and returns where it ends (at its comma, at
// the line's LF, or at end).
inline const char *readSampleField(const char *p, const char *end, double *raw)
{
    // Most fields are plain numbers: take them in one pass, white space (CR of a CR LF
    // included) around them being what Qt trims too.
    const char *q = p;
    while (q != end && *q != '\n' && NumberParse::isSpace(*q))
        ++q;
    double value;
    q = NumberParse::scanPlainDouble(q, end, &value);
    if (q) {
        while (q != end && *q != '\n' && NumberParse::isSpace(*q))
            ++q;
        if (q == end || *q == ',' || *q == '\n') {
            *raw = value;
            return q;
        }
    }
    const char *fieldEnd = p;
    while (fieldEnd != end && *fieldEnd != ',' && *fieldEnd != '\n')
        ++fieldEnd;
    *raw = NumberParse::toDouble(p, fieldEnd);
    return fieldEnd;
}

// Fills samples 0 to count - 1 from the sample lines starting at p, scaled to percent of
// fullScale, and raises ymax to each channel's largest value. Samples without a line read as 0.
void parseSamples(const char *p, const char *end, int count, const double fullScale[4],
                  double *const values[4], double ymax[4])
{
    // Kept local: stores through values could alias ymax and spoil the loop.
    double top[4];
    std::copy(ymax, ymax + 4, top);
    for (int i = 0; i < count; ++i) {
        // Missing fields and lines read as 0, like an empty field.
        double raw[4] = {};
        if (p != end) {
            while (p != end && *p != ',' && *p != '\n')
                ++p;
            for (int k = 0; k < 4 && p != end && *p == ','; ++k)
                p = readSampleField(p + 1, end, &raw[k]);
            if (p != end && *p != '\n') {
                const char *next;
                lineEnd(p, end, &next);
                p = next;
            } else if (p != end) {
                ++p;
            }
        }
        for (int k = 0; k < 4; ++k) {
            // Scaled exactly so: first times 100, then divided by the full scale.
            const double value = raw[k] * 100.0 / fullScale[k];
            values[k][i] = value;
            if (value > top[k])
                top[k] = value;
        }
    }
    std::copy(top, top + 4, ymax);
}

bool parseUtf8(const char *data, qint64 size, Recording *out, QString *errorString, int maxSamples)
{
    const char *p = data;
    const char *const end = data + size;
    // A byte-order mark settles the encoding; without one, text that isn't valid UTF-8 is taken
    // for Windows-1252.
    const bool markedUtf8 = startsWith(data, size, "\xEF\xBB\xBF", 3);
    if (markedUtf8)
        p += 3;

    Field header[HeaderLines];
    const char *const headerBegin = p;
    for (Field &field : header) {
        if (p == end) {
            field = {end, end};
            continue;
        }
        const char *next;
        const char *eol = lineEnd(p, end, &next);
        field = lastField(p, eol, next);
        p = next;
    }
    const char *const samplesBegin = p;

    auto toInt = [](Field f) { return NumberParse::toInt(f.begin, f.end); };
    auto toDouble = [](Field f) { return NumberParse::toDouble(f.begin, f.end); };

    Recording rec;
    rec.du = toInt(header[5]);
    if (rec.du < 0) {
        setError(
            errorString,
            QStringLiteral("The header declares a negative sample count (du = %1).").arg(rec.du));
        return false;
    }
    const qint64 sampleCount = qint64(rec.du) * 1000;
    if (sampleCount > maxSamples) {
        setError(errorString, QStringLiteral("The header declares %1 thousand samples; at most %2 "
                                             "thousand (%3 samples) are supported.")
                                  .arg(rec.du)
                                  .arg(maxSamples / 1000)
                                  .arg(maxSamples));
        return false;
    }

    const TextDecoder text(markedUtf8 || isValidUtf8(headerBegin, samplesBegin));
    rec.ts = quint32(toInt(header[0]));
    rec.rc = text(header[1]);
    rec.tc = toInt(header[2]);
    rec.th = toInt(header[3]);
    rec.ed = toInt(header[4]);
    rec.tb = toInt(header[6]);
    for (int k = 0; k < 4; ++k) {
        rec.e[k] = toDouble(header[7 + k]);
        rec.u[k] = text(header[11 + k]);
    }

    const int n = int(sampleCount);
    try {
        for (QVector<double> &channel : rec.values) {
            channel.reserve(n);
            adviseHugePages(channel.constData(), qint64(n) * qint64(sizeof(double)));
        }
    } catch (const std::bad_alloc &) {
        setError(errorString,
                 QStringLiteral("Not enough memory for %1 samples per channel (%2 MB in all).")
                     .arg(n)
                     .arg(qint64(n) * 4 * qint64(sizeof(double)) / (1024 * 1024)));
        return false;
    }

    // Reserved above, so sizing allocates nothing and cannot throw.
    double *values[4];
    for (int k = 0; k < 4; ++k) {
        rec.values[k].resize(n);
        values[k] = rec.values[k].data();
    }
    parseSamples(samplesBegin, end, n, rec.e, values, rec.ymax);

    *out = std::move(rec);
    return true;
}

} // namespace

bool RecordingReader::readFile(const QString &path, Recording *out, QString *errorString)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(errorString,
                 QStringLiteral("The file could not be opened: %1").arg(file.errorString()));
        return false;
    }
    // Mapping spares a copy of what may be hundreds of megabytes; pipes and the like can't be
    // mapped and are read instead.
    const qint64 size = file.size();
    if (size > 0) {
        if (const uchar *mapped = file.map(0, size)) {
            const bool ok = parse(reinterpret_cast<const char *>(mapped), size, out, errorString);
            file.unmap(const_cast<uchar *>(mapped));
            return ok;
        }
    }
    QByteArray data;
    try {
        data = file.readAll();
    } catch (const std::bad_alloc &) {
        setError(errorString, QStringLiteral("Not enough memory to read the file."));
        return false;
    }
    // An empty result for a file that has a size means readAll gave up (beyond 2 GB).
    if (file.error() != QFileDevice::NoError || (size > 0 && data.isEmpty())) {
        setError(errorString,
                 QStringLiteral("The file could not be read: %1").arg(file.errorString()));
        return false;
    }
    return parse(data, out, errorString);
}

bool RecordingReader::parse(const QByteArray &data, Recording *out, QString *errorString)
{
    return parse(data.constData(), data.size(), out, errorString);
}

bool RecordingReader::parse(const char *data, qint64 size, Recording *out, QString *errorString,
                            int maxSamples)
{
    if (size <= 0)
        return parseUtf8("", 0, out, errorString, maxSamples);
    for (const Bom &bom : wideBoms) {
        if (!startsWith(data, size, bom.bytes, bom.size))
            continue;
        // Wide text is rare enough to afford a UTF-8 copy, which the byte parser then reads.
        const qint64 payload = size - bom.size;
        if (payload > std::numeric_limits<int>::max()) {
            setError(errorString,
                     QStringLiteral("The %1 file is too large (%2 bytes); at most %3 bytes "
                                    "are supported in this encoding.")
                         .arg(QLatin1String(bom.codec))
                         .arg(size)
                         .arg(std::numeric_limits<int>::max()));
            return false;
        }
        QTextCodec *codec = QTextCodec::codecForName(bom.codec);
        if (!codec) {
            setError(errorString,
                     QStringLiteral("The file is in %1, which this system cannot read.")
                         .arg(QLatin1String(bom.codec)));
            return false;
        }
        QByteArray utf8;
        try {
            utf8 = codec->toUnicode(data + bom.size, int(payload)).toUtf8();
        } catch (const std::bad_alloc &) {
            setError(errorString, QStringLiteral("Not enough memory to convert the %1 text.")
                                      .arg(QLatin1String(bom.codec)));
            return false;
        }
        return parseUtf8(utf8.constData(), utf8.size(), out, errorString, maxSamples);
    }
    return parseUtf8(data, size, out, errorString, maxSamples);
}
