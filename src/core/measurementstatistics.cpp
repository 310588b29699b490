#include "measurementstatistics.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <functional>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Neumaier's compensated sum: block sums added up over millions of samples stay as exact as one
// block's.
class CompensatedSum
{
public:
    void add(double x)
    {
        const double t = m_sum + x;
        if (qIsFinite(t))
            m_compensation += std::fabs(m_sum) >= std::fabs(x) ? (m_sum - t) + x : (x - t) + m_sum;
        m_sum = t;
    }
    // The plain sum once it has left the double range: the compensation means nothing then.
    double value() const { return qIsFinite(m_sum) ? m_sum + m_compensation : m_sum; }

private:
    double m_sum = 0;
    double m_compensation = 0;
};

} // namespace

// Combines summaries for range().
class MeasurementStatistics::Accumulator
{
public:
    void add(const Block &block)
    {
        if (block.count == 0)
            return;
        m_min = std::min(m_min, block.min);
        m_max = std::max(m_max, block.max);
        m_sum.add(block.sum);
        m_count += block.count;
        m_positiveInfinities += block.positiveInfinities;
        m_negativeInfinities += block.negativeInfinities;
    }

    RangeStatistics result() const
    {
        RangeStatistics r;
        if (m_count == 0)
            return r;
        r.count = m_count;
        r.min = m_min;
        r.max = m_max;
        if (m_positiveInfinities > 0 && m_negativeInfinities > 0)
            r.mean = qQNaN();
        else if (m_positiveInfinities > 0)
            r.mean = qInf();
        else if (m_negativeInfinities > 0)
            r.mean = -qInf();
        else
            r.mean = m_sum.value() / double(m_count);
        return r;
    }

private:
    double m_min = qInf();
    double m_max = -qInf();
    CompensatedSum m_sum;
    qint64 m_count = 0;
    qint64 m_positiveInfinities = 0;
    qint64 m_negativeInfinities = 0;
};

// Combines the moments of summaries with the parallel formula of Chan et al.: the squared
// deviations of a and b about their own means plus d^2 * na * nb / (na + nb), d the difference
// of the means, so nothing is ever the difference of two large sums. The same holds for the
// index t and for the co-moment of t and x. Moving a block's local index j to the window's
// start only moves its index mean; its centred moments stay as they are, so a window of 20 M
// samples merges them as exactly as a short one.
class MeasurementStatistics::MomentAccumulator
{
public:
    explicit MomentAccumulator(int origin) : m_origin(origin) {}

    void add(const Block &block, int start)
    {
        m_count += block.count;
        m_positiveInfinities += block.positiveInfinities;
        m_negativeInfinities += block.negativeInfinities;
        const qint64 nb = block.finiteCount();
        if (nb == 0)
            return;
        const qint64 shift = start - m_origin;
        const double mean = block.sum / double(nb); // the mean block.m2 was taken about
        const double indexMean = double(shift) + double(block.sumJ) / double(nb);
        // Integers up to 1024 * 3.6e8: exact before the one division.
        const double indexM2 =
            double(nb * block.sumJ2 - qint64(block.sumJ) * block.sumJ) / double(nb);
        const double coMoment = block.sumJX - double(block.sumJ) * mean;
        if (m_n == 0) {
            m_m2 = block.m2;
            m_indexM2 = indexM2;
            m_coMoment = coMoment;
        } else {
            const double weight = double(m_n) * double(nb) / double(m_n + nb);
            const double dx = mean - m_mean;
            const double dt = indexMean - m_indexMean;
            m_m2 += block.m2 + dx * dx * weight;
            m_indexM2 += indexM2 + dt * dt * weight;
            m_coMoment += coMoment + dx * dt * weight;
        }
        m_n += nb;
        m_sum.add(block.sum);
        m_indexSum += block.sumJ + shift * nb;
        // The running means from exact (index) and compensated (value) sums, not updated step
        // by step, so their rounding does not pile up over thousands of blocks.
        m_mean = m_sum.value() / double(m_n);
        m_indexMean = double(m_indexSum) / double(m_n);
    }

    RangeMoments result() const
    {
        RangeMoments r;
        r.count = m_count;
        r.positiveInfinities = m_positiveInfinities;
        r.negativeInfinities = m_negativeInfinities;
        if (m_n == 0)
            return r;
        r.sum = m_sum.value();
        r.mean = m_mean;
        r.m2 = std::max(0.0, m_m2);
        r.indexMean = m_indexMean;
        r.indexM2 = std::max(0.0, m_indexM2);
        r.coMoment = m_coMoment;
        return r;
    }

private:
    const int m_origin;
    qint64 m_count = 0;
    qint64 m_positiveInfinities = 0;
    qint64 m_negativeInfinities = 0;
    qint64 m_n = 0; // finite samples
    CompensatedSum m_sum;
    qint64 m_indexSum = 0; // of t: below 2^31 * 2^31
    double m_mean = 0;
    double m_indexMean = 0;
    double m_m2 = 0;
    double m_indexM2 = 0;
    double m_coMoment = 0;
};

MeasurementStatistics::MeasurementStatistics(const SampleColumn &values) : m_values(values)
{
    const int n = m_values.size();
    m_blocks.resize((n + BlockSize - 1) / BlockSize);
    double scratch[BlockSize];
    Block *block = m_blocks.data();
    for (int begin = 0; begin < n; begin += BlockSize, ++block) {
        const int count = std::min(n - begin, int(BlockSize));
        const double *data = m_values.span(begin, count, scratch);
        *block = summarizeFully(data, data + count);
    }
}

void MeasurementStatistics::Builder::grow(int capacity)
{
    const int blocks = (capacity + BlockSize - 1) / BlockSize;
    if (blocks <= m_blocks.size())
        return;
    m_blocks.resize(blocks);
    m_done.resize(size_t(blocks), 0);
}

void MeasurementStatistics::Builder::summarize(const double *values, int begin, int end)
{
    Block *blocks = m_blocks.data();
    for (int b = (begin + BlockSize - 1) / BlockSize; (b + 1) * qint64(BlockSize) <= end; ++b) {
        const double *block = values + (b * BlockSize - begin);
        blocks[b] = summarizeFully(block, block + BlockSize);
        m_done[size_t(b)] = 1;
    }
}

MeasurementStatistics MeasurementStatistics::Builder::finish(const SampleColumn &values)
{
    const int n = values.size();
    const int blocks = (n + BlockSize - 1) / BlockSize;
    grow(n);
    m_blocks.resize(blocks);
    double scratch[BlockSize];
    for (int b = 0; b < blocks; ++b) {
        // The last block may hold fewer samples than a part thought it would.
        const int begin = b * BlockSize;
        const int end = std::min(n, begin + BlockSize);
        if (!m_done[size_t(b)] || end - begin < BlockSize) {
            const double *data = values.span(begin, end - begin, scratch);
            m_blocks[b] = summarizeFully(data, data + (end - begin));
        }
    }
    MeasurementStatistics statistics;
    statistics.m_values = values;
    statistics.m_blocks = std::move(m_blocks);
    m_blocks = QVector<Block>();
    m_done.clear();
    return statistics;
}

template <bool WithIndexSum>
MeasurementStatistics::Block MeasurementStatistics::summarize(const double *begin,
                                                              const double *end)
{
    // Four running sums and extremes keep the loop from waiting on one addition after another.
    // x < m ? x : m is exactly what the processor's min instruction does.
    double sum[4] = {0, 0, 0, 0};
    double low[4] = {qInf(), qInf(), qInf(), qInf()};
    double high[4] = {-qInf(), -qInf(), -qInf(), -qInf()};
    double jx[4] = {0, 0, 0, 0};
    const double *p = begin;
    double j = 0;
#ifdef __SSE2__
    __m128d s01 = _mm_setzero_pd(), s23 = _mm_setzero_pd();
    __m128d low01 = _mm_set1_pd(qInf()), low23 = low01;
    __m128d high01 = _mm_set1_pd(-qInf()), high23 = high01;
    __m128d jx01 = _mm_setzero_pd(), jx23 = _mm_setzero_pd();
    __m128d j01 = _mm_set_pd(1, 0), j23 = _mm_set_pd(3, 2);
    const __m128d four = _mm_set1_pd(4);
    for (; end - p >= 4; p += 4) {
        const __m128d x01 = _mm_loadu_pd(p);
        const __m128d x23 = _mm_loadu_pd(p + 2);
        s01 = _mm_add_pd(s01, x01);
        s23 = _mm_add_pd(s23, x23);
        low01 = _mm_min_pd(x01, low01);
        low23 = _mm_min_pd(x23, low23);
        high01 = _mm_max_pd(x01, high01);
        high23 = _mm_max_pd(x23, high23);
        if constexpr (WithIndexSum) {
            jx01 = _mm_add_pd(jx01, _mm_mul_pd(j01, x01));
            jx23 = _mm_add_pd(jx23, _mm_mul_pd(j23, x23));
            j01 = _mm_add_pd(j01, four);
            j23 = _mm_add_pd(j23, four);
        }
    }
    j = double(p - begin);
    _mm_storeu_pd(sum, s01);
    _mm_storeu_pd(sum + 2, s23);
    _mm_storeu_pd(low, low01);
    _mm_storeu_pd(low + 2, low23);
    _mm_storeu_pd(high, high01);
    _mm_storeu_pd(high + 2, high23);
    _mm_storeu_pd(jx, jx01);
    _mm_storeu_pd(jx + 2, jx23);
#else
    for (; end - p >= 4; p += 4, j += 4) {
        for (int k = 0; k < 4; ++k) {
            sum[k] += p[k];
            low[k] = p[k] < low[k] ? p[k] : low[k];
            high[k] = p[k] > high[k] ? p[k] : high[k];
            if constexpr (WithIndexSum)
                jx[k] += (j + k) * p[k];
        }
    }
#endif
    for (; p != end; ++p, ++j) {
        sum[0] += *p;
        low[0] = *p < low[0] ? *p : low[0];
        high[0] = *p > high[0] ? *p : high[0];
        if constexpr (WithIndexSum)
            jx[0] += j * *p;
    }
    Block b{};
    b.sumJX = (jx[0] + jx[1]) + (jx[2] + jx[3]); // a sum of j * x that only holds without gaps
    b.sum = (sum[0] + sum[1]) + (sum[2] + sum[3]);
    b.min = std::min(std::min(low[0], low[1]), std::min(low[2], low[3]));
    b.max = std::max(std::max(high[0], high[1]), std::max(high[2], high[3]));
    b.count = qint16(end - begin);
    b.positiveInfinities = 0;
    b.negativeInfinities = 0;
    if (qIsFinite(b.sum))
        return b; // no NaN and no infinity among the samples

    // Rare: sort out gaps and infinities one sample at a time.
    b.sum = 0;
    b.sumJX = 0;
    b.count = 0;
    b.min = qInf();
    b.max = -qInf();
    for (p = begin; p != end; ++p) {
        const double v = *p;
        if (qIsNaN(v))
            continue;
        ++b.count;
        b.min = std::min(b.min, v);
        b.max = std::max(b.max, v);
        if (qIsFinite(v))
            b.sum += v;
        else if (v > 0)
            ++b.positiveInfinities;
        else
            ++b.negativeInfinities;
    }
    return b;
}

MeasurementStatistics::Block MeasurementStatistics::summarizeFully(const double *begin,
                                                                   const double *end)
{
    static_assert(BlockSize <= 32767, "counts are 16 bits");
    static_assert(qint64(BlockSize - 1) * BlockSize * (2 * BlockSize - 1) / 6 <= 2147483647,
                  "index sums are 32 bits");
    Block b = summarize<true>(begin, end);
    const int n = int(end - begin);
    const int finite = b.finiteCount();
    if (finite == 0)
        return b;
    // Deviations from the block's own mean: a constant signal gives exactly 0, where a sum of
    // squares less n * mean^2 could come out below 0. The samples are still in the cache.
    const double mean = b.sum / finite;
    double m2[4] = {0, 0, 0, 0};
    if (finite == n && qIsFinite(b.sum)) {
        // No gap and no infinity: the index sums have closed forms, the sum of j * x came with
        // the first pass and the loop needs no test. (A sum beyond the double range took the
        // first pass's slow way, which leaves the sum of j * x to the slow way here.)
        b.sumJ = qint32(qint64(n) * (n - 1) / 2);
        b.sumJ2 = qint32(qint64(n - 1) * n * (2 * n - 1) / 6);
        const double *p = begin;
#ifdef __SSE2__
        const __m128d meanV = _mm_set1_pd(mean);
        __m128d m01 = _mm_setzero_pd(), m23 = _mm_setzero_pd();
        for (; end - p >= 4; p += 4) {
            const __m128d d01 = _mm_sub_pd(_mm_loadu_pd(p), meanV);
            const __m128d d23 = _mm_sub_pd(_mm_loadu_pd(p + 2), meanV);
            m01 = _mm_add_pd(m01, _mm_mul_pd(d01, d01));
            m23 = _mm_add_pd(m23, _mm_mul_pd(d23, d23));
        }
        _mm_storeu_pd(m2, m01);
        _mm_storeu_pd(m2 + 2, m23);
#else
        for (; end - p >= 4; p += 4) {
            for (int k = 0; k < 4; ++k) {
                const double d = p[k] - mean;
                m2[k] += d * d;
            }
        }
#endif
        for (; p != end; ++p) {
            const double d = *p - mean;
            m2[0] += d * d;
        }
    } else {
        for (int j = 0; j < n; ++j) {
            const double x = begin[j];
            if (!qIsFinite(x))
                continue;
            const double d = x - mean;
            m2[0] += d * d;
            b.sumJX += j * x;
            b.sumJ += j;
            b.sumJ2 += j * j;
        }
    }
    b.m2 = (m2[0] + m2[1]) + (m2[2] + m2[3]);
    return b;
}

RangeStatistics MeasurementStatistics::range(int a, int b) const
{
    const int n = m_values.size();
    if (n == 0)
        return RangeStatistics();
    if (a > b)
        std::swap(a, b);
    if (b < 0 || a >= n)
        return RangeStatistics();
    a = std::max(a, 0);
    b = std::min(b, n - 1);

    double scratch[BlockSize];
    // Samples [from, to) of one block.
    const auto part = [&](int from, int to) {
        const double *data = m_values.span(from, to - from, scratch);
        return summarize<false>(data, data + (to - from));
    };
    const int firstBlock = a / BlockSize;
    const int lastBlock = b / BlockSize;
    Accumulator acc;
    if (firstBlock == lastBlock) {
        const bool wholeBlock =
            a == firstBlock * BlockSize && b + 1 == std::min(n, (firstBlock + 1) * BlockSize);
        acc.add(wholeBlock ? m_blocks.at(firstBlock) : part(a, b + 1));
        return acc.result();
    }
    const int firstEnd = (firstBlock + 1) * BlockSize;
    acc.add(a == firstBlock * BlockSize ? m_blocks.at(firstBlock) : part(a, firstEnd));
    const Block *blocks = m_blocks.constData();
    for (int k = firstBlock + 1; k < lastBlock; ++k)
        acc.add(blocks[k]);
    const int lastBegin = lastBlock * BlockSize;
    const bool lastWhole = b + 1 == std::min(n, lastBegin + BlockSize);
    acc.add(lastWhole ? m_blocks.at(lastBlock) : part(lastBegin, b + 1));
    return acc.result();
}

template <typename Visit> void MeasurementStatistics::forEachPart(int a, int b, Visit visit) const
{
    double scratch[BlockSize];
    const int n = m_values.size();
    for (int begin = a; begin <= b;) {
        const int blockBegin = begin / BlockSize * BlockSize;
        const int blockEnd = std::min(n, blockBegin + BlockSize);
        const int end = std::min(b + 1, blockEnd);
        if (begin == blockBegin && end == blockEnd) {
            visit(m_blocks.at(begin / BlockSize), begin);
        } else {
            const double *data = m_values.span(begin, end - begin, scratch);
            visit(summarizeFully(data, data + (end - begin)), begin);
        }
        begin = end;
    }
}

RangeMoments MeasurementStatistics::moments(int a, int b) const
{
    Q_ASSERT(0 <= a && a <= b && b < m_values.size());
    MomentAccumulator acc(a);
    forEachPart(a, b, [&acc](const Block &block, int start) { acc.add(block, start); });
    return acc.result();
}

// A block without a number is passed over on its summary, whole or partial.
int MeasurementStatistics::firstNumber(int a, int b) const
{
    Q_ASSERT(0 <= a && a <= b && b < m_values.size());
    double scratch[BlockSize];
    for (int k = a / BlockSize; k <= b / BlockSize; ++k) {
        if (m_blocks.at(k).count == 0)
            continue;
        const int begin = std::max(a, k * BlockSize);
        const int end = std::min(b + 1, (k + 1) * BlockSize);
        const double *data = m_values.span(begin, end - begin, scratch);
        for (int i = begin; i < end; ++i)
            if (!qIsNaN(data[i - begin]))
                return i;
    }
    return -1;
}

int MeasurementStatistics::lastNumber(int a, int b) const
{
    Q_ASSERT(0 <= a && a <= b && b < m_values.size());
    double scratch[BlockSize];
    for (int k = b / BlockSize; k >= a / BlockSize; --k) {
        if (m_blocks.at(k).count == 0)
            continue;
        const int begin = std::max(a, k * BlockSize);
        const int last = std::min(b, (k + 1) * BlockSize - 1);
        const double *data = m_values.span(begin, last - begin + 1, scratch);
        for (int i = last; i >= begin; --i)
            if (!qIsNaN(data[i - begin]))
                return i;
    }
    return -1;
}

int MeasurementStatistics::firstIndexOf(double value, double Block::*extreme, int a, int b) const
{
    double scratch[BlockSize];
    const int n = m_values.size();
    for (int k = a / BlockSize; k <= b / BlockSize; ++k) {
        const Block &block = m_blocks.at(k);
        if (block.count == 0)
            continue;
        const int begin = std::max(a, k * BlockSize);
        const int end = std::min(b + 1, (k + 1) * BlockSize);
        // A whole block holds the value only if its summary says so; a partial one is read.
        const bool whole = begin == k * BlockSize && end == std::min(n, (k + 1) * BlockSize);
        if (whole && !(block.*extreme == value))
            continue;
        const double *data = m_values.span(begin, end - begin, scratch);
        for (int i = begin; i < end; ++i)
            if (data[i - begin] == value)
                return i;
    }
    return -1;
}

int MeasurementStatistics::firstIndexOfMin(int a, int b) const
{
    Q_ASSERT(0 <= a && a <= b && b < m_values.size());
    const RangeStatistics r = range(a, b);
    return r.count == 0 ? -1 : firstIndexOf(r.min, &Block::min, a, b);
}

int MeasurementStatistics::firstIndexOfMax(int a, int b) const
{
    Q_ASSERT(0 <= a && a <= b && b < m_values.size());
    const RangeStatistics r = range(a, b);
    return r.count == 0 ? -1 : firstIndexOf(r.max, &Block::max, a, b);
}

template <typename Beyond>
qint64 MeasurementStatistics::countBeyond(double level, int a, int b, Beyond beyond,
                                          double Block::*leastBeyond,
                                          double Block::*mostBeyond) const
{
    Q_ASSERT(0 <= a && a <= b && b < m_values.size());
    double scratch[BlockSize];
    const int n = m_values.size();
    qint64 count = 0;
    for (int k = a / BlockSize; k <= b / BlockSize; ++k) {
        const Block &block = m_blocks.at(k);
        // Nothing in the block is beyond the level, so nothing in a part of it either.
        if (block.count == 0 || !beyond(block.*mostBeyond, level))
            continue;
        const int begin = std::max(a, k * BlockSize);
        const int end = std::min(b + 1, (k + 1) * BlockSize);
        const bool whole = begin == k * BlockSize && end == std::min(n, (k + 1) * BlockSize);
        if (whole && beyond(block.*leastBeyond, level)) {
            count += block.count;
            continue;
        }
        const double *data = m_values.span(begin, end - begin, scratch);
        for (int i = 0; i < end - begin; ++i)
            count += beyond(data[i], level) ? 1 : 0;
    }
    return count;
}

qint64 MeasurementStatistics::countAbove(double level, int a, int b) const
{
    return countBeyond(level, a, b, std::greater<double>(), &Block::min, &Block::max);
}

qint64 MeasurementStatistics::countBelow(double level, int a, int b) const
{
    return countBeyond(level, a, b, std::less<double>(), &Block::max, &Block::min);
}
