// libFuzzer target for RecordingReader and NumberParse. Besides crashes and sanitizer reports
// it checks what must hold for any input: the reader's invariants, and that fields convert
// exactly as through QString.

#include "numberparse.h"
#include "recordingreader.h"
#include "recordingreference.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Small enough that the largest accepted du costs little, so the fuzzer keeps its pace and
// still reaches both sides of the limit.
constexpr int FuzzMaxSamples = 20000;

[[noreturn]] void fail(const char *what, qint64 index = -1)
{
    std::fprintf(stderr, "Invariant broken: %s (index %lld)\n", what,
                 static_cast<long long>(index));
    std::abort();
}

void checkNumbers(const char *data, size_t size)
{
    const QString text = QLatin1String(data, int(size));
    const char *end = data + size;
    if (!sameDouble(NumberParse::toDouble(data, end), text.toDouble()))
        fail("toDouble differs from Qt");
    if (NumberParse::toInt(data, end) != text.toInt())
        fail("toInt differs from Qt");
    if (NumberParse::toLong(data, end) != text.toLong())
        fail("toLong differs from Qt");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const char *data = reinterpret_cast<const char *>(bytes);
    if (size <= 256)
        checkNumbers(data, size);

    Recording rec;
    QString error;
    RecordingReader::Options options;
    options.maxSamples = FuzzMaxSamples;
    options.threads = 1;
    const bool ok = RecordingReader::parse(data, qint64(size), &rec, &error, options);

    // Read again in tiny chunks, parsed on several threads: neither where the chunks end nor
    // which thread parses them must matter.
    Recording chunked;
    QString chunkedError;
    options.chunkSize = 1 + int(size % 13);
    options.threads = 3;
    if (RecordingReader::parse(data, qint64(size), &chunked, &chunkedError, options) != ok ||
        chunkedError != error)
        fail("reading in small chunks decides otherwise");
    if (ok && !difference(rec, chunked).isEmpty())
        fail(("reading in small chunks differs: " + difference(rec, chunked)).constData());

    if (!ok) {
        if (error.isEmpty())
            fail("refused without a reason");
        if (rec.sampleCount() != 0 || !rec.rc.empty() || rec.du != 0)
            fail("refusal changed the recording");
    } else {
        if (!error.isEmpty())
            fail("success with an error message");
        if (rec.du < 0 || qint64(rec.du) * 1000 > FuzzMaxSamples)
            fail("accepted a sample count beyond the limits");
        for (int k = 0; k < 4; ++k) {
            // The lines the file holds, at most as many as declared.
            if (rec.values[k].size() > rec.du * 1000 || rec.values[k].size() != rec.sampleCount())
                fail("wrong sample count", k);
            if (rec.pyramid[k] && rec.pyramid[k]->sampleCount() != rec.sampleCount())
                fail("pyramid of another sample count", k);
            double largest = 0.0;
            double min = INFINITY;
            double max = -INFINITY;
            qint64 numbers = 0;
            for (const double value : qAsConst(rec.values[k])) {
                if (value > largest)
                    largest = value;
                min = value < min ? value : min;
                max = value > max ? value : max;
                numbers += !std::isnan(value);
            }
            if (!sameDouble(rec.ymax[k], largest))
                fail("wrong maximum", k);
            // The pyramids and summaries are built from the values as they are read.
            if (numbers > 0 && rec.pyramid[k]) {
                const MinMaxPyramid::Range range =
                    rec.pyramid[k]->range(rec.values[k], 0, rec.sampleCount() - 1);
                // == because which zero is the extreme of -0 and +0 depends on the order scanned.
                if (!(range.min == min) || !(range.max == max))
                    fail("pyramid differs from the values", k);
            }
            if (rec.statistics[k] &&
                rec.statistics[k]->range(0, rec.sampleCount() - 1).count != numbers)
                fail("summaries differ from the values", k);
        }
    }

    // Wide encodings are converted before parsing; the byte-wise comparison covers the rest.
    const bool wide = size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) ||
                                    (bytes[0] == 0xFE && bytes[1] == 0xFF) ||
                                    (size >= 4 && std::memcmp(bytes, "\0\0\xFE\xFF", 4) == 0));
    if (!wide && size <= 1 << 20) {
        const bool utf8Bom = size >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0;
        const QByteArray plain =
            QByteArray::fromRawData(utf8Bom ? data + 3 : data, int(utf8Bom ? size - 3 : size));
        Recording reference;
        if (readWithQString(plain, &reference, FuzzMaxSamples, utf8Bom) != ok)
            fail(ok ? "accepted what the plain reading refuses"
                    : "refused what the plain reading accepts");
        // The texts are decoded as UTF-8 or Windows-1252, the reference reads Latin-1.
        const QByteArray diff = ok ? difference(rec, reference, false) : QByteArray();
        if (!diff.isEmpty())
            fail(diff.constData());
    }
    return 0;
}
