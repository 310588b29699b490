// Range statistics held against a slow, obvious computation over the samples themselves.
#include "measurementstatistics.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

// The expected results come from direct(), which walks every sample in the range, and compare()
// turns a mismatch into text for the failure message. Hand-picked ranges aim at block edges, gaps
// and infinities; random ranges cover combinations nobody listed.
class TestMeasurementStatistics : public QObject
{
    Q_OBJECT

private slots:
    void matchesDirect_data();
    void matchesDirect();
    void randomRanges_data();
    void randomRanges();
    void emptyRecording();
    void samplesOnlyWhereHeld();
};

namespace {

constexpr int Block = MeasurementStatistics::BlockSize;
const double NaN = qQNaN();
const double Inf = qInf();

// Both signs, several blocks and a partial last block.
QVector<double> wave(int n)
{
    QVector<double> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = std::sin(i * 0.01) * 50 - 20 + (i % 7) * 0.125;
    return v;
}

// The vector is taken by value, so the caller's copy stays unchanged and one wave can serve many
// rows. Each position must lie within the vector.
QVector<double> withSamples(QVector<double> v, const QVector<QPair<int, double>> &samples)
{
    for (const auto &s : samples)
        v[s.first] = s.second;
    return v;
}

struct Direct
{
    RangeStatistics stats;
    double meanOfMagnitudes = 0; // scale of the rounding error a sum can make
};

// Both ends are inclusive and may come in either order.
Direct direct(const QVector<double> &v, int a, int b)
{
    if (a > b)
        std::swap(a, b);
    // Only the samples held count.
    a = std::max(a, 0);
    // A range wholly outside leaves a above b, so the loop never runs and count stays 0: 5000 to
    // 12000 over 5000 samples becomes 5000 to 4999, and -9 to -1 becomes 0 to -1.
    b = std::min(b, v.size() - 1);
    Direct d;
    long double sum = 0;
    long double magnitudes = 0;
    bool positiveInfinity = false;
    bool negativeInfinity = false;
    for (int i = a; i <= b; ++i) {
        const double x = v[i];
        if (std::isnan(x))
            continue;
        // The count goes up only after both comparisons, so the first value that is not NaN sets
        // min and max alike.
        if (d.stats.count == 0 || x < d.stats.min)
            d.stats.min = x;
        if (d.stats.count == 0 || x > d.stats.max)
            d.stats.max = x;
        ++d.stats.count;
        // An infinity counts and can be min or max, but stays out of the sums. There it would make
        // the tolerance infinite too, and two of opposite sign would turn the sum into NaN.
        if (std::isinf(x)) {
            (x > 0 ? positiveInfinity : negativeInfinity) = true;
        } else {
            sum += x;
            magnitudes += std::fabs(x);
        }
    }
    if (d.stats.count > 0) {
        if (positiveInfinity && negativeInfinity)
            d.stats.mean = NaN;
        else if (positiveInfinity || negativeInfinity)
            d.stats.mean = positiveInfinity ? Inf : -Inf;
        else
            d.stats.mean = double(sum / d.stats.count);
        // Dividing magnitudes rather than the sum keeps the tolerance meaningful when values
        // cancel: 50 and -50 have mean 0 but a mean magnitude of 50.
        d.meanOfMagnitudes = double(magnitudes / d.stats.count);
    }
    return d;
}

// NaN never equals itself, so two NaN results need their own test.
bool same(double x, double y)
{
    return (std::isnan(x) && std::isnan(y)) || x == y;
}

// Empty when equal. The mean may differ from the direct one by rounding only: both add the same
// numbers in a different order (blocks of plain double sums, joined with compensation, against
// one long double sum), and a plain sum of n doubles is off by at most about n * 2^-53 times the
// sum of their magnitudes. With n at most one block, 1e-12 of the mean magnitude bounds that.
QByteArray compare(const RangeStatistics &got, const Direct &want)
{
    const RangeStatistics &w = want.stats;
    QByteArray out;
    if (got.count != w.count)
        out += "count " + QByteArray::number(got.count) + " != " + QByteArray::number(w.count);
    // Min and max are copies of samples with no arithmetic behind them, so they must match
    // exactly. 17 significant digits tell any two doubles apart in the message.
    if (!same(got.min, w.min) || !same(got.max, w.max))
        out += " min/max " + QByteArray::number(got.min, 'g', 17) + "/" +
               QByteArray::number(got.max, 'g', 17) + " != " + QByteArray::number(w.min, 'g', 17) +
               "/" + QByteArray::number(w.max, 'g', 17);
    // The tolerance only works for finite means, since infinity minus infinity is NaN and would
    // fail even when both agree. At a mean magnitude of 50 it allows a difference of 5e-11.
    const bool meanOk = qIsFinite(w.mean) && qIsFinite(got.mean)
                            ? std::fabs(got.mean - w.mean) <= 1e-12 * want.meanOfMagnitudes
                            : same(got.mean, w.mean);
    if (!meanOk)
        out += " mean " + QByteArray::number(got.mean, 'g', 17) +
               " != " + QByteArray::number(w.mean, 'g', 17);
    return out;
}

} // namespace

void TestMeasurementStatistics::matchesDirect_data()
{
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");

    const QVector<double> w = wave(5000); // four whole blocks and 904 samples
    QTest::newRow("A = B") << w << 2500 << 2500;
    QTest::newRow("A = B on a block start") << w << 2 * Block << 2 * Block;
    QTest::newRow("A at the first sample") << w << 0 << 1500;
    QTest::newRow("B at the last sample") << w << 1500 << 4999;
    QTest::newRow("whole recording") << w << 0 << 4999;
    QTest::newRow("B before A") << w << 3000 << 10;
    QTest::newRow("beyond both ends clamped") << w << -7 << 12000;
    QTest::newRow("wholly past the last sample") << w << 5000 << 12000;
    QTest::newRow("wholly before the first sample") << w << -9 << -1;
    QTest::newRow("from the last sample on") << w << 4999 << 6000;
    QTest::newRow("within one block") << w << Block + 5 << 2 * Block - 5;
    QTest::newRow("exactly one block") << w << Block << 2 * Block - 1;
    QTest::newRow("across one boundary") << w << Block - 1 << Block;
    // Samples 1023 to 2048: one sample, the whole block 1024 to 2047, and one sample more.
    QTest::newRow("last of a block to first of the next but one") << w << Block - 1 << 2 * Block;
    QTest::newRow("whole blocks only") << w << Block << 3 * Block - 1;
    // Samples 1025 to 4094: each outer block lacks just one sample, so treating either as whole
    // would give a wrong count.
    QTest::newRow("partial, whole, partial") << w << Block + 1 << 4 * Block - 2;
    QTest::newRow("the partial last block") << w << 4 * Block << 4999;
    QTest::newRow("one sample recording") << QVector<double>{-3.25} << 0 << 0;
    QTest::newRow("all negative") << QVector<double>(3000, -0.5) << 100 << 2900;
    // An end left out by one would lose the -1000 or the 1000.
    QTest::newRow("extremes at the range ends")
        << withSamples(w, {{1100, -1000}, {3100, 1000}}) << 1100 << 3100;
    // The wave stays between -70 and 31, so reading one sample too far at either end shows at
    // once.
    QTest::newRow("extremes just outside")
        << withSamples(w, {{1099, -1000}, {3101, 1000}}) << 1100 << 3100;

    // NaN is a gap, infinity a value.
    QTest::newRow("NaN skipped in a partial block") << withSamples(w, {{10, NaN}}) << 5 << 20;
    QTest::newRow("NaN skipped in a whole block")
        << withSamples(w, {{Block + 3, NaN}}) << 0 << 3 * Block;
    QTest::newRow("only NaN in range") << withSamples(w, {{7, NaN}, {8, NaN}}) << 7 << 8;
    // The middle block holds no number at all and must add nothing. The range has count 2, min 1,
    // max 3 and mean 2.
    QTest::newRow("a whole block of NaN")
        << withSamples(QVector<double>(3 * Block, NaN), {{0, 1}, {3 * Block - 1, 3}}) << 0
        << 3 * Block - 1;
    QTest::newRow("+inf in a whole block") << withSamples(w, {{2 * Block + 9, Inf}}) << 0 << 4999;
    QTest::newRow("-inf in a partial block") << withSamples(w, {{4500, -Inf}}) << 4400 << 4600;
    QTest::newRow("both infinities") << withSamples(w, {{100, Inf}, {4000, -Inf}}) << 0 << 4999;
    // Both infinities sit one sample outside the range, in blocks it covers partly. Means taken
    // from differences of running sums would come out as NaN here.
    QTest::newRow("infinity outside the range")
        << withSamples(w, {{100, Inf}, {4000, -Inf}}) << 101 << 3999;
}

void TestMeasurementStatistics::matchesDirect()
{
    QFETCH(QVector<double>, values);
    QFETCH(int, a);
    QFETCH(int, b);
    const MeasurementStatistics stats(values);
    QCOMPARE(stats.sampleCount(), values.size());
    const QByteArray difference = compare(stats.range(a, b), direct(values, a, b));
    QVERIFY2(difference.isEmpty(), difference.constData());
}

void TestMeasurementStatistics::randomRanges_data()
{
    QTest::addColumn<bool>("gapsAndInfinities");
    QTest::newRow("finite") << false;
    QTest::newRow("with NaN and infinities") << true;
}

void TestMeasurementStatistics::randomRanges()
{
    QFETCH(bool, gapsAndInfinities);
    // A fixed seed repeats the same run each time, and adding the bool gives the two rows
    // different seeds.
    QRandomGenerator random(20240517u + gapsAndInfinities);
    // Magnitudes from 1e-3 to 1e3 and both signs, like percentages of differently scaled
    // channels.
    QVector<double> values(200000 + int(random.bounded(Block)));
    for (double &v : values)
        v = (random.generateDouble() - 0.4) * std::pow(10.0, random.bounded(-3, 4));
    // Positions may repeat, so there are at most 40 gaps. The infinities are written last, so no
    // NaN can overwrite them. Spread over some 195 blocks, the gaps leave most blocks without one.
    if (gapsAndInfinities) {
        for (int k = 0; k < 40; ++k)
            values[int(random.bounded(values.size()))] = NaN;
        values[int(random.bounded(values.size()))] = Inf;
        values[int(random.bounded(values.size()))] = -Inf;
    }
    const MeasurementStatistics stats(values);
    // Every fourth pair is short, with b from 1024 before a to 2047 after it. It can fall before
    // a, below 0 or past the end, so swapping and clamping are tested as well.
    for (int pair = 0; pair < 400; ++pair) {
        const int a = int(random.bounded(values.size()));
        const int b = pair % 4 == 0 ? a + int(random.bounded(3 * Block)) - Block // short
                                    : int(random.bounded(values.size()));
        const QByteArray difference = compare(stats.range(a, b), direct(values, a, b));
        QVERIFY2(difference.isEmpty(), QByteArray("[" + QByteArray::number(a) + ", " +
                                                  QByteArray::number(b) + "] " + difference)
                                           .constData());
    }
}

void TestMeasurementStatistics::emptyRecording()
{
    // A default-constructed object and one built from an empty vector must behave alike: no
    // samples counted, and NaN rather than a 0 that could pass for a measurement.
    for (const MeasurementStatistics &stats :
         {MeasurementStatistics(), MeasurementStatistics(QVector<double>())}) {
        const RangeStatistics r = stats.range(0, 10);
        QCOMPARE(r.count, qint64(0));
        QVERIFY(qIsNaN(r.min) && qIsNaN(r.max) && qIsNaN(r.mean));
    }
}

// A file may end before the samples its header declares: past its end there is no sample, and
// no number stands in for one.
void TestMeasurementStatistics::samplesOnlyWhereHeld()
{
    const MeasurementStatistics stats(QVector<double>{1.5, -2, 3});
    QCOMPARE(stats.sample(0), 1.5);
    QCOMPARE(stats.sample(2), 3.0);
    // Just before the first sample, just past the last, and far beyond.
    for (const int index : {-1, 3, 1000000}) {
        // sample() returns NaN for a missing index, but a held sample can be NaN too. Only
        // hasSample() tells the two apart.
        QVERIFY(!stats.hasSample(index));
        QVERIFY(qIsNaN(stats.sample(index)));
    }
    QVERIFY(stats.hasSample(0) && stats.hasSample(2));
    QVERIFY(!MeasurementStatistics().hasSample(0));
}

QTEST_APPLESS_MAIN(TestMeasurementStatistics)
#include "tst_measurementstatistics.moc"
