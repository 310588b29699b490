#include "measurementstatistics.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Combines summaries; the block sums are added with Neumaier's compensation, so a mean over
// millions of samples is as exact as one over a single block.
class MeasurementStatistics::Accumulator
{
public:
    void add(const Block &block)
    {
        if (block.count == 0)
            return;
        m_min = std::min(m_min, block.min);
        m_max = std::max(m_max, block.max);
        const double t = m_sum + block.sum;
        if (qIsFinite(t)) {
            m_compensation += std::fabs(m_sum) >= std::fabs(block.sum) ? (m_sum - t) + block.sum
                                                                       : (block.sum - t) + m_sum;
        }
        m_sum = t;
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
        else if (!qIsFinite(m_sum)) // finite samples whose sum leaves the double range
            r.mean = m_sum;
        else
            r.mean = (m_sum + m_compensation) / double(m_count);
        return r;
    }

private:
    double m_min = qInf();
    double m_max = -qInf();
    double m_sum = 0;
    double m_compensation = 0;
    qint64 m_count = 0;
    qint64 m_positiveInfinities = 0;
    qint64 m_negativeInfinities = 0;
};

MeasurementStatistics::MeasurementStatistics(const QVector<double> &values) : m_values(values)
{
    const int n = m_values.size();
    m_blocks.resize((n + BlockSize - 1) / BlockSize);
    const double *data = m_values.constData();
    Block *block = m_blocks.data();
    for (int begin = 0; begin < n; begin += BlockSize, ++block)
        *block = summarize(data + begin, data + std::min(n, begin + BlockSize));
}

MeasurementStatistics::Block MeasurementStatistics::summarize(const double *begin,
                                                              const double *end)
{
    // Four running sums and extremes keep the loop from waiting on one addition after another.
    // x < m ? x : m is exactly what the processor's min instruction does.
    double sum[4] = {0, 0, 0, 0};
    double low[4] = {qInf(), qInf(), qInf(), qInf()};
    double high[4] = {-qInf(), -qInf(), -qInf(), -qInf()};
    const double *p = begin;
#ifdef __SSE2__
    __m128d s01 = _mm_setzero_pd(), s23 = _mm_setzero_pd();
    __m128d low01 = _mm_set1_pd(qInf()), low23 = low01;
    __m128d high01 = _mm_set1_pd(-qInf()), high23 = high01;
    for (; end - p >= 4; p += 4) {
        const __m128d x01 = _mm_loadu_pd(p);
        const __m128d x23 = _mm_loadu_pd(p + 2);
        s01 = _mm_add_pd(s01, x01);
        s23 = _mm_add_pd(s23, x23);
        low01 = _mm_min_pd(x01, low01);
        low23 = _mm_min_pd(x23, low23);
        high01 = _mm_max_pd(x01, high01);
        high23 = _mm_max_pd(x23, high23);
    }
    _mm_storeu_pd(sum, s01);
    _mm_storeu_pd(sum + 2, s23);
    _mm_storeu_pd(low, low01);
    _mm_storeu_pd(low + 2, low23);
    _mm_storeu_pd(high, high01);
    _mm_storeu_pd(high + 2, high23);
#else
    for (; end - p >= 4; p += 4) {
        for (int k = 0; k < 4; ++k) {
            sum[k] += p[k];
            low[k] = p[k] < low[k] ? p[k] : low[k];
            high[k] = p[k] > high[k] ? p[k] : high[k];
        }
    }
#endif
    for (; p != end; ++p) {
        sum[0] += *p;
        low[0] = *p < low[0] ? *p : low[0];
        high[0] = *p > high[0] ? *p : high[0];
    }
    Block b;
    b.sum = (sum[0] + sum[1]) + (sum[2] + sum[3]);
    b.min = std::min(std::min(low[0], low[1]), std::min(low[2], low[3]));
    b.max = std::max(std::max(high[0], high[1]), std::max(high[2], high[3]));
    b.count = qint32(end - begin);
    b.positiveInfinities = 0;
    b.negativeInfinities = 0;
    if (qIsFinite(b.sum))
        return b; // no NaN and no infinity among the samples

    // Rare: sort out gaps and infinities one sample at a time.
    b.sum = 0;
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

    const double *data = m_values.constData();
    const int firstBlock = a / BlockSize;
    const int lastBlock = b / BlockSize;
    Accumulator acc;
    if (firstBlock == lastBlock) {
        const bool wholeBlock =
            a == firstBlock * BlockSize && b + 1 == std::min(n, (firstBlock + 1) * BlockSize);
        acc.add(wholeBlock ? m_blocks.at(firstBlock) : summarize(data + a, data + b + 1));
        return acc.result();
    }
    const int firstEnd = (firstBlock + 1) * BlockSize;
    acc.add(a == firstBlock * BlockSize ? m_blocks.at(firstBlock)
                                        : summarize(data + a, data + firstEnd));
    const Block *blocks = m_blocks.constData();
    for (int k = firstBlock + 1; k < lastBlock; ++k)
        acc.add(blocks[k]);
    const int lastBegin = lastBlock * BlockSize;
    const bool lastWhole = b + 1 == std::min(n, lastBegin + BlockSize);
    acc.add(lastWhole ? m_blocks.at(lastBlock) : summarize(data + lastBegin, data + b + 1));
    return acc.result();
}
