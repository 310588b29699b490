#ifndef MINMAXPYRAMID_H
#define MINMAXPYRAMID_H

#include "largearrays.h"
#include "samplecolumn.h"

#include <QtGlobal>

#include <vector>

// The minimum and maximum of a channel's samples over any index range, without walking the
// range. Built in one pass over the values (all at once or chunk by chunk as they arrive), it
// keeps the minimum and maximum of every block of BlockSize samples and, above that, of runs of
// eight blocks, eight such runs and so on: 16 bytes per block and a seventh more.
//
// The pyramid does not own the values; queries take the same values it was built from, since
// the parts of a range that do not fill a whole block are scanned directly.
//
// NaN samples are left out of every minimum and maximum; infinities count like other numbers.
// Built once, a pyramid is read-only and may be queried from several threads.
class MinMaxPyramid
{
public:
    static constexpr int BlockSize = 64;

    struct Range
    {
        double min;
        double max;
        // False when the range held no number (no samples, or NaN only); min and max are then
        // NaN.
        bool isValid() const { return min <= max; }
    };

    MinMaxPyramid() = default;
    MinMaxPyramid(const double *values, qint64 count);
    explicit MinMaxPyramid(const SampleColumn &values);

    // The same pyramid made in parts while the samples are read, by several threads at once:
    // each part takes the blocks that lie wholly in the samples it wrote, finish() the rest.
    class Builder;

    // Makes room for this many samples in all, so that appending chunk by chunk allocates once.
    void reserve(qint64 count);
    // Adds the next count samples; their indices follow those appended before.
    void append(const double *values, qint64 count);
    // Gives back what was reserved for samples that never came.
    void squeeze();
    void clear();

    qint64 sampleCount() const { return mCount; }
    // Heap memory held by the pyramid, in bytes.
    qint64 memoryBytes() const;

    // Minimum and maximum of values[first] to values[last], both included. values must be the
    // samples the pyramid was built from; indices outside 0 to sampleCount() - 1 are cut off.
    Range range(const double *values, qint64 first, qint64 last) const;
    Range range(const SampleColumn &values, qint64 first, qint64 last) const;

private:
    // range() with the samples of [first, first + count) scanned by scan(first, count, min, max).
    template <typename Scan> Range rangeOf(Scan scan, qint64 first, qint64 last) const;

    struct Node
    {
        double min;
        double max;
    };

    // The blocks of a long recording fill megabytes, written at once while it is read.
    using Nodes = std::vector<Node, LargeArrayAllocator<Node>>;

    // Recomputes the levels above the blocks from block `firstChanged` on.
    void updateLevels(qint64 firstChanged);

    // mLevels[0] holds one node per block (the last may be partial); every higher level holds
    // one node per eight nodes below it (the last may stand for fewer). Empty nodes hold +inf
    // and -inf.
    std::vector<Nodes> mLevels;
    qint64 mCount = 0;
};

class MinMaxPyramid::Builder
{
public:
    // Room for up to `capacity` samples; grow() only while no part is being taken.
    explicit Builder(qint64 capacity = 0) { grow(capacity); }
    void grow(qint64 capacity);
    // The blocks lying wholly in samples [begin, end), whose values are values[0] to
    // values[end - begin - 1]. Parts of different threads must not overlap.
    void take(const double *values, qint64 begin, qint64 end);
    // The pyramid of all samples of values, which may be fewer than the capacity.
    MinMaxPyramid finish(const SampleColumn &values);

private:
    Nodes m_blocks;
    std::vector<char> m_done;
};

#endif
