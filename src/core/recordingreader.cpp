#include "recordingreader.h"

#include "bytesource.h"
#include "chunkedtext.h"
#include "csvfields.h"
#include "largearrays.h"
#include "numberparse.h"
#include "quotedtext.h"
#include "readingerrors.h"
#include "recordingheader.h"
#include "samplelines.h"
#include "samplerooms.h"
#include "sampleworkers.h"
#include "usablecores.h"

#include <QFile>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <future>
#include <memory>
#include <new>
#include <system_error>
#include <utility>

// The whole read, from the first byte to a Recording: the header settles how the sample lines
// read, then the samples fill buffers that grow with what the file holds. The parts it uses sit
// in files of their own, named by their job.
using namespace RecordingReading;

namespace {

// Below this, finishing the channels takes less than starting a thread.
constexpr int ParallelFinishSamples = 1 << 20;

QString cancelledMessage()
{
    return QStringLiteral("Loading was cancelled.");
}

// Where a block of whole lines is cut so that it holds at most `most` lines: after its most-th
// LF, or its end. *lines is set to the lines it then holds.
// The LFs in [p, end), 16 bytes at a time where the processor has SSE2: the reading thread
// counts every block's lines, and one memchr per line costs several times as much.
qint64 countLfs(const char *p, const char *end)
{
    qint64 count = 0;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 16) {
        // Byte counters, emptied before any of them can pass 255.
        __m128i counters = zero;
        for (int round = 0; round < 255 && end - p >= 16; ++round, p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(bytes, lf));
        }
        const __m128i sums = _mm_sad_epu8(counters, zero);
        count += _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
    }
#endif
    return count + std::count(p, end, '\n');
}

const char *cutAfterLines(const char *begin, const char *end, int most, int *lines)
{
    // Mostly a block holds fewer lines than are still to come, and ends after an LF.
    if (begin != end && end[-1] == '\n') {
        const qint64 all = countLfs(begin, end);
        if (all <= most) {
            *lines = int(all);
            return end;
        }
    }
    int count = 0;
    const char *p = begin;
    while (count < most) {
        const void *lf = std::memchr(p, '\n', size_t(end - p));
        if (!lf)
            break;
        p = static_cast<const char *>(lf) + 1;
        ++count;
    }
    *lines = count;
    return count == most ? p : end;
}

// The sample lines of a file of known size in plain bytes, parsed on `threads` threads while
// this one reads ahead. Leaves *i at the samples read and, like the reading in this thread,
// reports the first line that is too long before any later failure.
template <typename Grow, typename NextCapacity, typename Summarize>
bool readInParallel(ChunkedText *text, int threads, int n, char separator,
                    const RecordingReader::Options &options, Grow &grow, NextCapacity &nextCapacity,
                    Summarize &summarize, SampleRooms &rooms, const int &capacity,
                    qint64 *parsedBytes, SampleState *state, MinMaxPyramid::Builder *pyramids,
                    MeasurementStatistics::Builder *statistics, int *index, QString *errorString)
{
    SampleWorkers workers(threads, separator, options.maxLineLength, *state);
    auto setTargets = [&] {
        SampleWorkers::Targets targets;
        std::copy(state->codes, state->codes + 4, targets.codes);
        std::copy(state->wide, state->wide + 4, targets.wide);
        targets.wideValues = state->wideValues;
        targets.pyramids = pyramids;
        targets.statistics = statistics;
        workers.setTargets(targets);
    };
    // A failure found here counts only when no block before it has one of its own.
    auto fail = [&](const QString &message) {
        workers.drain();
        if (workers.firstTooLong() >= 0)
            setError(errorString,
                     lineTooLongMessage(HeaderLines + 1 + qint64(workers.firstTooLong()),
                                        options.maxLineLength));
        else if (workers.outOfMemory())
            setError(errorString, QStringLiteral("Not enough memory to read the file."));
        else if (!message.isNull())
            setError(errorString, message);
        return false;
    };
    int &i = *index;
    // Hands the whole lines in [text->begin(), blockEnd) over, as far as the declared count goes.
    auto hand = [&](const char *blockEnd) {
        int lines = 0;
        const char *cut = cutAfterLines(text->begin(), blockEnd, n - i, &lines);
        if (lines == 0)
            return true;
        *parsedBytes += cut - text->begin();
        if (i + lines > capacity) {
            // The values move when they grow: nothing may be parsing into them meanwhile.
            workers.drain();
            if (!grow(std::max(nextCapacity(i + lines, cut), i + lines))) {
                if (workers.firstTooLong() >= 0 || workers.outOfMemory())
                    return fail(QString());
                return false;
            }
            setTargets();
        }
        const qint64 size = cut - text->begin();
        char *buffer = workers.buffer(size);
        std::memcpy(buffer, text->begin(), size_t(size));
        workers.submit(size, i, lines);
        i += lines;
        text->consume(cut);
        return true;
    };

    qint64 fresh = text->size();
    while (i < n) {
        if (text->atEnd()) {
            if (!hand(afterLastLf(text->begin(), text->end())))
                return false;
            workers.drain();
            if (workers.firstTooLong() >= 0 || workers.outOfMemory())
                return fail(QString());
            // A last line without its LF is the last sample when it is the one declared last;
            // earlier, the file was cut in the middle of it and its values are not whole.
            if (i == n - 1 && text->size() > 0) {
                if (i + 1 > capacity && !grow(i + 1))
                    return false;
                // The rooms the workers made for values without a code.
                rooms.point(state);
                SampleState last = workers.merged();
                std::copy(state->codes, state->codes + 4, last.codes);
                std::copy(state->wide, state->wide + 4, last.wide);
                last.wideValues = state->wideValues;
                const int before = i;
                const char *p = nullptr;
                switch (separator) {
                case ';':
                    p = parseSamples<';'>(text->begin(), text->end(), &i, n, options.maxLineLength,
                                          &last);
                    break;
                case '\t':
                    p = parseSamples<'\t'>(text->begin(), text->end(), &i, n, options.maxLineLength,
                                           &last);
                    break;
                default:
                    p = parseSamples<','>(text->begin(), text->end(), &i, n, options.maxLineLength,
                                          &last);
                }
                if (!p) {
                    setError(errorString, lineTooLongMessage(HeaderLines + 1 + qint64(i),
                                                             options.maxLineLength));
                    return false;
                }
                text->consume(p);
                std::copy(last.ymax, last.ymax + 4, state->ymax);
                std::copy(last.wide, last.wide + 4, state->wide);
                summarize(before, i);
                state->anyNumber = last.anyNumber;
                state->unreadable = last.unreadable;
                state->firstUnreadable = last.firstUnreadable;
                return true;
            }
            // Left out or not, a line beyond the bound is refused as anywhere else.
            if (i < n && text->size() > options.maxLineLength) {
                setError(errorString,
                         lineTooLongMessage(HeaderLines + 1 + qint64(i), options.maxLineLength));
                return false;
            }
            break;
        }
        const char *freshBegin = text->end() - fresh;
        const char *blockEnd = afterLastLf(freshBegin, text->end());
        if (blockEnd != freshBegin && !hand(blockEnd))
            return false;
        if (i == n)
            break;
        if (text->size() > options.maxLineLength)
            return fail(lineTooLongMessage(HeaderLines + 1 + qint64(i), options.maxLineLength));
        const qint64 before = text->size();
        QString error;
        if (!text->readMore(&error))
            return fail(error);
        fresh = text->size() - before;
        if (options.progress && !options.progress(double(i) / n))
            return fail(cancelledMessage());
    }
    workers.drain();
    if (workers.firstTooLong() >= 0 || workers.outOfMemory())
        return fail(QString());
    const SampleState &merged = workers.merged();
    std::copy(merged.ymax, merged.ymax + 4, state->ymax);
    state->anyNumber = merged.anyNumber;
    state->unreadable = merged.unreadable;
    state->firstUnreadable = merged.firstUnreadable;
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
    SampleRooms rooms;
    MinMaxPyramid::Builder pyramids[4];
    MeasurementStatistics::Builder statistics[4];
    SampleState state;
    for (int k = 0; k < 4; ++k)
        state.ymax[k] = 0.0;
    state.fullScale = rec.e;
    state.decimalComma = header.decimalComma;
    {
        int decimals[4];
        findDecimals(text.begin(), text.end(), header.separator, decimals);
        rooms.setScales(decimals, rec.e);
    }
    rooms.point(&state);

    // The rooms grow with the samples the file holds, not with what its header declares: a
    // few hundred bytes declaring 20 million samples must not take 640 MB. They are sized to
    // their capacity, so parsing writes through plain pointers.
    int capacity = 0;
    auto grow = [&](int to) {
        try {
            rooms.grow(to);
            rooms.point(&state);
            for (int k = 0; k < 4; ++k) {
                pyramids[k].grow(to);
                statistics[k].grow(to);
            }
        } catch (const std::bad_alloc &) {
            setError(errorString,
                     QStringLiteral("Not enough memory for %1 samples per channel (%2 MB in all).")
                         .arg(to)
                         .arg(qint64(to) * 4 * qint64(sizeof(qint16)) / (1024 * 1024)));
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

    // The maxima, pyramids and summaries take samples [from, upTo) while they are in the cache.
    std::vector<double> values;
    auto summarize = [&](int from, int upTo) {
        values.resize(size_t(upTo - from));
        for (int k = 0; k < 4; ++k) {
            decodeSamples(state, k, from, upTo, values.data(), &state.ymax[k]);
            pyramids[k].take(values.data(), from, upTo);
            statistics[k].summarize(values.data(), from, upTo);
        }
    };

    int i = 0;
    int summarized = 0;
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
        summarize(summarized, i);
        summarized = i;
        return true;
    };
    // What was read last; all before it has been searched for line ends, so a long line is
    // searched once however many chunks it spans.
    qint64 fresh = text.size();
    const int threads = options.threads > 0 ? options.threads : UsableCores::count();
    if (threads > 1 && !text.isWide() && text.bytesAhead(text.begin()) >= 0) {
        if (!readInParallel(&text, threads, n, header.separator, options, grow, nextCapacity,
                            summarize, rooms, capacity, &parsedBytes, &state, pyramids, statistics,
                            &i, errorString))
            return false;
        fresh = -1; // all read
    }
    while (fresh >= 0 && i < n) {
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
    auto finish = [&](int k) {
        rec.values[k] = rooms.take(k, linesRead);
        rec.pyramid[k] = std::make_shared<const MinMaxPyramid>(pyramids[k].finish(rec.values[k]));
        rec.statistics[k] =
            std::make_shared<const MeasurementStatistics>(statistics[k].finish(rec.values[k]));
    };
    // The pyramids' upper levels take fresh memory; while one thread finishes two channels,
    // another core, idle by now, finishes the other two.
    std::future<void> half;
    if (threads > 1 && linesRead >= ParallelFinishSamples) {
        try {
            half = std::async(std::launch::async, [&finish] {
                finish(0);
                finish(1);
            });
        } catch (const std::system_error &) {
            // Without a thread to spare, this one finishes them all.
        }
    }
    for (int k = half.valid() ? 2 : 0; k < 4; ++k)
        finish(k);
    if (half.valid())
        half.get();
    std::copy(state.ymax, state.ymax + 4, rec.ymax);
    rec.unreadableValues = state.unreadable;
    if (state.firstUnreadable >= 0)
        rec.firstUnreadableLine = HeaderLines + 1 + qint64(state.firstUnreadable);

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
    } catch (const std::system_error &) {
        // Under a limit on processes or threads (a cluster's job, a container).
        setError(errorString, QStringLiteral("The system gives no thread to read the file with."));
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
