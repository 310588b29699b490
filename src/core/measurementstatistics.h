#ifndef MEASUREMENTSTATISTICS_H
#define MEASUREMENTSTATISTICS_H

#include "samplecolumn.h"

#include <QVector>
#include <QtGlobal>

#include <limits>
#include <vector>

// Minimum, maximum and mean of one channel over an inclusive sample range.
//
// NaN samples are gaps: they are skipped and not counted. Infinite samples are values: they set
// the minimum or maximum, and the mean is +inf or -inf when only one sign occurs, NaN when both
// do. A range without any number gives NaN everywhere and a count of 0.
struct RangeStatistics
{
    double min = std::numeric_limits<double>::quiet_NaN();
    double max = std::numeric_limits<double>::quiet_NaN();
    double mean = std::numeric_limits<double>::quiet_NaN();
    qint64 count = 0; // samples that are not NaN
};

// Spread and trend of one channel over an inclusive sample range, for the measurements of a
// window. t is a sample's index counted from the range's first sample. The sums and moments
// run over the finite samples only; with infinite samples in the range they describe the
// finite rest, and the caller decides what an infinity makes of its result.
struct RangeMoments
{
    qint64 count = 0; // samples that are not NaN
    qint64 positiveInfinities = 0;
    qint64 negativeInfinities = 0;
    double sum = 0;
    double mean = std::numeric_limits<double>::quiet_NaN();
    // Sum of (x - mean)^2, never below 0.
    double m2 = 0;
    double indexMean = std::numeric_limits<double>::quiet_NaN();
    // Sum of (t - indexMean)^2.
    double indexM2 = 0;
    // Sum of (t - indexMean) * (x - mean).
    double coMoment = 0;

    qint64 finiteCount() const { return count - positiveInfinities - negativeInfinities; }
};

// Answers range queries on one channel's samples while a cursor is dragged across recordings of
// millions of samples: a summary (minimum, maximum, sum, and the moments the window
// measurements need) per block of BlockSize samples, built in one pass when a recording is
// loaded, means that a query reads at most two partial blocks of samples plus one summary per
// whole block in between.
//
// The samples are shared with the recording, not copied.
class MeasurementStatistics
{
public:
    static constexpr int BlockSize = 1024;

    MeasurementStatistics() = default;
    explicit MeasurementStatistics(const SampleColumn &values);

    // The same summaries made in parts while the samples are read, by several threads at once:
    // each part summarizes the blocks that lie wholly in the samples it wrote, finish() the
    // blocks no part held whole (where parts meet, and the last).
    class Builder;

    int sampleCount() const { return m_values.size(); }
    // Whether the recording holds a sample there; a file may end before the samples its header
    // declares.
    bool hasSample(int index) const { return index >= 0 && index < m_values.size(); }
    // The sample itself; NaN where the recording holds none, never an invented number.
    double sample(int index) const
    {
        return hasSample(index) ? m_values.at(index) : std::numeric_limits<double>::quiet_NaN();
    }
    // All samples, for a caller that walks them itself.
    const SampleColumn &samples() const { return m_values; }
    // Samples a to b inclusive, in either order, of those the recording holds; a range wholly
    // outside them, or an empty recording, gives the empty result.
    RangeStatistics range(int a, int b) const;

    // The queries of a window: a and b inclusive with 0 <= a <= b < sampleCount(). Each reads
    // summaries of whole blocks and the samples of the partial blocks at the ends; the ones
    // that look for a sample scan one block more, the one the summaries point to.
    RangeMoments moments(int a, int b) const;
    // The first (last) index holding a sample that is not NaN; -1 when there is none.
    int firstNumber(int a, int b) const;
    int lastNumber(int a, int b) const;
    // The first index holding the range's minimum (maximum); -1 when all is NaN.
    int firstIndexOfMin(int a, int b) const;
    int firstIndexOfMax(int a, int b) const;
    // Samples strictly above (below) level; NaN samples are neither.
    qint64 countAbove(double level, int a, int b) const;
    qint64 countBelow(double level, int a, int b) const;

    // Bytes held beyond the shared samples.
    qint64 summaryBytes() const { return qint64(m_blocks.size()) * qint64(sizeof(Block)); }

private:
    // j is a sample's index counted from the block's first sample. Counts fit 16 bits and the
    // index sums 32 (1023 * 1024 * 2047 / 6 < 2^31), which keeps a block at 56 bytes.
    struct Block
    {
        double min;
        double max;
        double sum;   // of the finite samples
        double m2;    // sum of (x - sum / finite count)^2 over the finite samples
        double sumJX; // of j * x over the finite samples
        qint32 sumJ;  // of j over the finite samples
        qint32 sumJ2; // of j^2 over the finite samples
        qint16 count; // samples that are not NaN
        qint16 positiveInfinities;
        qint16 negativeInfinities;

        int finiteCount() const { return count - positiveInfinities - negativeInfinities; }
    };
    class Accumulator;
    class MomentAccumulator;

    // Minimum, maximum, sum and counts: all range() needs; WithIndexSum adds the sum of j * x,
    // which is right only where the samples hold no NaN and no infinity.
    template <bool WithIndexSum> static Block summarize(const double *begin, const double *end);
    // All of a block: summarize() and a second pass over samples that are still in the cache.
    static Block summarizeFully(const double *begin, const double *end);
    // Calls visit(summary, index of its first sample) for the partial block at each end of
    // [a, b] and the whole blocks between, in order.
    template <typename Visit> void forEachPart(int a, int b, Visit visit) const;
    // The first index in [a, b] holding value, found through the blocks whose `extreme` (min
    // or max) is value.
    int firstIndexOf(double value, double Block::*extreme, int a, int b) const;
    // Samples x with beyond(x, level): whole blocks count fully when their `leastBeyond` extreme
    // is beyond the level and not at all when their `mostBeyond` one is not.
    template <typename Beyond>
    qint64 countBeyond(double level, int a, int b, Beyond beyond, double Block::*leastBeyond,
                       double Block::*mostBeyond) const;

    SampleColumn m_values;
    QVector<Block> m_blocks;
};

class MeasurementStatistics::Builder
{
public:
    // Room for up to `capacity` samples; grow() only while no part is being summarized.
    explicit Builder(int capacity = 0) { grow(capacity); }
    void grow(int capacity);
    // The blocks lying wholly in samples [begin, end) (of up to capacity samples), whose values
    // are values[0] to values[end - begin - 1]. Parts of different threads must not overlap.
    void summarize(const double *values, int begin, int end);
    // All blocks of the samples read, which may be fewer than the capacity.
    MeasurementStatistics finish(const SampleColumn &values);

private:
    QVector<Block> m_blocks;
    std::vector<char> m_done;
};

#endif
