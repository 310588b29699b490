#include "minmaxpyramid.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <limits>

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Written as compare-and-select so that NaN never wins. Of a +0 and a -0 either may come out.
inline void scan(const double *values, qint64 count, double &min, double &max)
{
    double lo = min;
    double hi = max;
    qint64 i = 0;
#ifdef __SSE2__
    // The compiler keeps the order of a scalar minimum (for NaN's sake) and so cannot split the
    // scan into lanes by itself; minpd and maxpd select exactly as the loop below does.
    if (count >= 8) {
        __m128d lo0 = _mm_set1_pd(lo);
        __m128d hi0 = _mm_set1_pd(hi);
        __m128d lo1 = lo0;
        __m128d hi1 = hi0;
        for (; i + 4 <= count; i += 4) {
            const __m128d a = _mm_loadu_pd(values + i);
            const __m128d b = _mm_loadu_pd(values + i + 2);
            lo0 = _mm_min_pd(a, lo0);
            hi0 = _mm_max_pd(a, hi0);
            lo1 = _mm_min_pd(b, lo1);
            hi1 = _mm_max_pd(b, hi1);
        }
        lo0 = _mm_min_pd(lo1, lo0);
        hi0 = _mm_max_pd(hi1, hi0);
        lo0 = _mm_min_sd(_mm_unpackhi_pd(lo0, lo0), lo0);
        hi0 = _mm_max_sd(_mm_unpackhi_pd(hi0, hi0), hi0);
        lo = _mm_cvtsd_f64(lo0);
        hi = _mm_cvtsd_f64(hi0);
    }
#endif
    for (; i < count; ++i) {
        const double v = values[i];
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
    min = lo;
    max = hi;
}

// Each node above the blocks stands for eight below it: the levels above take a seventh of the
// blocks' memory rather than as much again, which is fresh memory to be written on every load,
// and a query reads at most seven nodes a side per level.
constexpr qint64 FanOut = 8;

qint64 nodesAbove(qint64 nodes)
{
    return (nodes + FanOut - 1) / FanOut;
}

} // namespace

MinMaxPyramid::MinMaxPyramid(const double *values, qint64 count)
{
    reserve(count);
    append(values, count);
}

MinMaxPyramid::MinMaxPyramid(const SampleColumn &values) : MinMaxPyramid(Builder().finish(values))
{
}

void MinMaxPyramid::reserve(qint64 count)
{
    qint64 nodes = (count + BlockSize - 1) / BlockSize;
    for (size_t level = 0; nodes > 0; ++level) {
        if (level == mLevels.size())
            mLevels.emplace_back();
        mLevels[level].reserve(size_t(nodes));
        if (nodes == 1)
            break;
        nodes = nodesAbove(nodes);
    }
}

void MinMaxPyramid::append(const double *values, qint64 count)
{
    if (count <= 0)
        return;
    if (mLevels.empty())
        mLevels.emplace_back();

    const qint64 newCount = mCount + count;
    Nodes &blocks = mLevels[0];
    const qint64 firstChanged = mCount / BlockSize;
    blocks.resize(size_t((newCount + BlockSize - 1) / BlockSize), Node{Inf, -Inf});
    for (qint64 index = mCount; index < newCount;) {
        const qint64 block = index / BlockSize;
        const qint64 blockEnd = std::min((block + 1) * BlockSize, newCount);
        Node &node = blocks[size_t(block)];
        scan(values + (index - mCount), blockEnd - index, node.min, node.max);
        index = blockEnd;
    }
    mCount = newCount;
    updateLevels(firstChanged);
}

void MinMaxPyramid::updateLevels(qint64 firstChanged)
{
    // Only the nodes above the changed blocks need recomputing.
    qint64 changed = firstChanged;
    for (size_t level = 0; mLevels[level].size() > 1; ++level) {
        if (level + 1 == mLevels.size())
            mLevels.emplace_back();
        const Nodes &below = mLevels[level];
        Nodes &above = mLevels[level + 1];
        const qint64 belowSize = qint64(below.size());
        above.resize(size_t(nodesAbove(belowSize)));
        changed /= FanOut;
        for (qint64 k = changed; k < qint64(above.size()); ++k) {
            Node node = below[size_t(FanOut * k)];
            const qint64 end = std::min(FanOut * k + FanOut, belowSize);
            for (qint64 j = FanOut * k + 1; j < end; ++j) {
                const Node &next = below[size_t(j)];
                node.min = next.min < node.min ? next.min : node.min;
                node.max = next.max > node.max ? next.max : node.max;
            }
            above[size_t(k)] = node;
        }
    }
}

void MinMaxPyramid::Builder::grow(qint64 capacity)
{
    const size_t blocks = size_t((capacity + BlockSize - 1) / BlockSize);
    if (blocks <= m_blocks.size())
        return;
    // Left unfilled: take() writes the blocks it does, finish() all others.
    m_blocks.resize(blocks);
    m_done.resize(blocks, 0);
}

void MinMaxPyramid::Builder::take(const double *values, qint64 begin, qint64 end)
{
    for (qint64 b = (begin + BlockSize - 1) / BlockSize; (b + 1) * BlockSize <= end; ++b) {
        Node node{Inf, -Inf};
        scan(values + (b * BlockSize - begin), BlockSize, node.min, node.max);
        m_blocks[size_t(b)] = node;
        m_done[size_t(b)] = 1;
    }
}

MinMaxPyramid MinMaxPyramid::Builder::finish(const SampleColumn &values)
{
    const qint64 count = values.size();
    double scratch[BlockSize];
    MinMaxPyramid pyramid;
    if (count <= 0)
        return pyramid;
    grow(count);
    const qint64 blocks = (count + BlockSize - 1) / BlockSize;
    for (qint64 b = 0; b < blocks; ++b) {
        const qint64 begin = b * BlockSize;
        const qint64 end = std::min(count, begin + BlockSize);
        if (!m_done[size_t(b)] || end - begin < BlockSize) {
            Node node{Inf, -Inf};
            scan(values.span(int(begin), int(end - begin), scratch), end - begin, node.min,
                 node.max);
            m_blocks[size_t(b)] = node;
        }
    }
    m_blocks.resize(size_t(blocks));
    m_blocks.shrink_to_fit();
    pyramid.mLevels.emplace_back(std::move(m_blocks));
    pyramid.mCount = count;
    pyramid.reserve(count);
    pyramid.updateLevels(0);
    pyramid.squeeze();
    m_blocks.clear();
    m_done.clear();
    return pyramid;
}

void MinMaxPyramid::squeeze()
{
    while (!mLevels.empty() && mLevels.back().empty())
        mLevels.pop_back();
    for (Nodes &level : mLevels)
        level.shrink_to_fit();
    mLevels.shrink_to_fit();
}

void MinMaxPyramid::clear()
{
    mLevels.clear();
    mLevels.shrink_to_fit();
    mCount = 0;
}

qint64 MinMaxPyramid::memoryBytes() const
{
    qint64 bytes = qint64(mLevels.capacity() * sizeof(Nodes));
    for (const Nodes &level : mLevels)
        bytes += qint64(level.capacity() * sizeof(Node));
    return bytes;
}

template <typename Scan>
MinMaxPyramid::Range MinMaxPyramid::rangeOf(Scan scan, qint64 first, qint64 last) const
{
    first = std::max<qint64>(first, 0);
    last = std::min(last, mCount - 1);
    double min = Inf;
    double max = -Inf;
    if (first <= last) {
        // Whole blocks [b0, b1) come from the pyramid; the final block counts as whole when the
        // range runs to the last sample, even if it is short.
        const qint64 b0 = (first + BlockSize - 1) / BlockSize;
        const qint64 b1 =
            last == mCount - 1 ? (mCount + BlockSize - 1) / BlockSize : (last + 1) / BlockSize;
        if (b0 >= b1) {
            scan(first, last - first + 1, min, max);
        } else {
            scan(first, b0 * BlockSize - first, min, max);
            if (b1 * BlockSize <= last)
                scan(b1 * BlockSize, last - b1 * BlockSize + 1, min, max);
            qint64 l = b0;
            qint64 r = b1;
            const auto take = [&min, &max](const Node &node) {
                min = node.min < min ? node.min : min;
                max = node.max > max ? node.max : max;
            };
            // At each level the nodes up to the next multiple of FanOut on the left and back to
            // the last one on the right; the parents of those in between cover the rest.
            for (size_t level = 0; l < r; ++level) {
                const Nodes &nodes = mLevels[level];
                for (; l < r && l % FanOut != 0; ++l)
                    take(nodes[size_t(l)]);
                for (; r > l && r % FanOut != 0; --r)
                    take(nodes[size_t(r - 1)]);
                l /= FanOut;
                r /= FanOut;
            }
        }
    }
    if (!(min <= max))
        return Range{NaN, NaN};
    return Range{min, max};
}

MinMaxPyramid::Range MinMaxPyramid::range(const double *values, qint64 first, qint64 last) const
{
    return rangeOf([values](qint64 from, qint64 count, double &min,
                            double &max) { scan(values + from, count, min, max); },
                   first, last);
}

MinMaxPyramid::Range MinMaxPyramid::range(const SampleColumn &values, qint64 first,
                                          qint64 last) const
{
    // What is scanned is a partial block at either end, or a range holding no whole block.
    return rangeOf(
        [&values](qint64 from, qint64 count, double &min, double &max) {
            double scratch[2 * BlockSize];
            scan(values.span(int(from), int(count), scratch), count, min, max);
        },
        first, last);
}
