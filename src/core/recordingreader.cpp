#include "recordingreader.h"

#include "bytesource.h"
#include "chunkedtext.h"
#include "csvfields.h"
#include "numberparse.h"
#include "quotedtext.h"
#include "readingerrors.h"
#include "recordingheader.h"
#include "samplelines.h"

#include <QFile>

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

// The whole read, from the first byte to a Recording: the header settles how the sample lines
// read, then the samples fill buffers that grow with what the file holds. The parts it uses sit
// in files of their own, named by their job.
using namespace RecordingReading;

namespace {

QString cancelledMessage()
{
    return QStringLiteral("Loading was cancelled.");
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
    // Between tabs a comma can only be a decimal comma.
    header.decimalComma = header.separator == ';' || header.separator == '\t';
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
    // Parses the whole lines in [text.begin(), blockEnd) as far as the declared count goes.
    auto parseTo = [&](const char *blockEnd) {
        const char *p = text.begin();
        while (p != blockEnd && i < n) {
            if (i == capacity && !grow(nextCapacity(i, p)))
                return false;
            const char *lineBegin = p;
            switch (header.separator) {
            case ';':
                p = parseSamples<';'>(p, blockEnd, &i, capacity, options.maxLineLength, &state);
                break;
            case '\t':
                p = parseSamples<'\t'>(p, blockEnd, &i, capacity, options.maxLineLength, &state);
                break;
            default:
                p = parseSamples<','>(p, blockEnd, &i, capacity, options.maxLineLength, &state);
            }
            if (!p) {
                setError(errorString,
                         lineTooLongMessage(HeaderLines + 1 + qint64(i), options.maxLineLength));
                return false;
            }
            parsedBytes += p - lineBegin;
        }
        text.consume(p);
        summarize(i);
        return true;
    };
    // What was read last; all before it has been searched for line ends, so a long line is
    // searched once however many chunks it spans.
    qint64 fresh = text.size();
    while (i < n) {
        if (text.atEnd()) {
            // A last line without its LF is the last sample when it is the one declared last;
            // earlier, the file was cut in the middle of it and its values are not whole.
            const char *tail = afterLastLf(text.begin(), text.end());
            if (!parseTo(tail))
                return false;
            if (i == n - 1 && text.size() > 0 && !parseTo(text.end()))
                return false;
            // Left out or not, a line beyond the bound is refused as anywhere else.
            if (i < n && text.size() > options.maxLineLength) {
                setError(errorString,
                         lineTooLongMessage(HeaderLines + 1 + qint64(i), options.maxLineLength));
                return false;
            }
            break;
        }
        const char *freshBegin = text.end() - fresh;
        const char *blockEnd = afterLastLf(freshBegin, text.end());
        if (blockEnd != freshBegin && !parseTo(blockEnd))
            return false;
        if (i == n)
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
    rec.unreadableValues = state.unreadable;
    if (state.firstUnreadable >= 0)
        rec.firstUnreadableLine = HeaderLines + 1 + qint64(state.firstUnreadable);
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
