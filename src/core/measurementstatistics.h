#ifndef MEASUREMENTSTATISTICS_H
#define MEASUREMENTSTATISTICS_H

#include <QVector>
#include <QtGlobal>

#include <limits>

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

// Answers range queries on one channel's samples while a cursor is dragged across recordings of
// millions of samples: a summary (minimum, maximum, sum) per block of BlockSize samples, built
// in one pass when a recording is loaded, means that a query reads at most two partial blocks
// of samples plus one summary per whole block in between.
//
// The samples are shared with the recording (QVector's implicit sharing), not copied.
class MeasurementStatistics
{
public:
    static constexpr int BlockSize = 1024;

    MeasurementStatistics() = default;
    explicit MeasurementStatistics(const QVector<double> &values);

    int sampleCount() const { return m_values.size(); }
    // Whether the recording holds a sample there; a file may end before the samples its header
    // declares.
    bool hasSample(int index) const { return index >= 0 && index < m_values.size(); }
    // The sample itself; NaN where the recording holds none, never an invented number.
    double sample(int index) const
    {
        return hasSample(index) ? m_values.at(index) : std::numeric_limits<double>::quiet_NaN();
    }
    // Samples a to b inclusive, in either order, of those the recording holds; a range wholly
    // outside them, or an empty recording, gives the empty result.
    RangeStatistics range(int a, int b) const;
    // Bytes held beyond the shared samples.
    qint64 summaryBytes() const { return qint64(m_blocks.size()) * qint64(sizeof(Block)); }

private:
    struct Block
    {
        double min;
        double max;
        double sum; // of the finite samples
        qint32 count;
        qint32 positiveInfinities;
        qint32 negativeInfinities;
    };
    class Accumulator;

    static Block summarize(const double *begin, const double *end);

    QVector<double> m_values;
    QVector<Block> m_blocks;
};

#endif
