// The pyramid's minimum and maximum against a plain scan of the same samples.
#include "minmaxpyramid.h"

#include <QRandomGenerator>
#include <QVector>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr int B = MinMaxPyramid::BlockSize;

// The reference the pyramid is measured against. It skips NaN samples and ignores indices outside
// the vector, so a range that holds no number, is reversed or misses the samples gives NaN for
// both ends.
MinMaxPyramid::Range directRange(const QVector<double> &values, qint64 first, qint64 last)
{
    bool found = false;
    double min = NaN;
    double max = NaN;
    for (qint64 i = std::max<qint64>(first, 0); i <= last && i < values.size(); ++i) {
        const double v = values[int(i)];
        if (std::isnan(v))
            continue;
        // Both extremes start as NaN and a comparison with NaN is false, so without the found flag
        // the first number would not be taken and the result would stay NaN.
        if (!found || v < min)
            min = v;
        if (!found || v > max)
            max = v;
        found = true;
    }
    return {min, max};
}

// NaN does not equal itself, so two NaN results have to be matched explicitly. Equal infinities
// pass the plain comparison, and so do 0 and -0, whose sign does not matter here.
bool same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// Empty text when the pyramid agrees with the direct scan over [first, last].
QByteArray difference(const MinMaxPyramid &pyramid, const QVector<double> &values, qint64 first,
                      qint64 last)
{
    const MinMaxPyramid::Range got = pyramid.range(values.constData(), first, last);
    const MinMaxPyramid::Range want = directRange(values, first, last);
    if (same(got.min, want.min) && same(got.max, want.max) && got.isValid() == want.isValid())
        return {};
    return "range [" + QByteArray::number(first) + ", " + QByteArray::number(last) + "]: got " +
           QByteArray::number(got.min) + ".." + QByteArray::number(got.max) + ", want " +
           QByteArray::number(want.min) + ".." + QByteArray::number(want.max);
}

// The enumerator's number also goes into the seed in matchesDirectScan, so reordering these
// changes the random data of its rows.
enum class Fill { Random, WithNaN, WithInf, OnlyNaN, Rising, Falling };

QVector<double> makeValues(int count, Fill fill, quint32 seed)
{
    QRandomGenerator random(seed);
    QVector<double> values(count);
    for (int i = 0; i < count; ++i) {
        // One number in -1000 to 1000 is drawn for each sample, even for the fills that overwrite
        // it below. The same count, fill and seed therefore give the same samples on every run.
        double v = random.bounded(2000.0) - 1000.0;
        switch (fill) {
        case Fill::Random:
            break;
        case Fill::WithNaN:
            if (random.bounded(5) == 0)
                v = NaN;
            break;
        case Fill::WithInf:
            // About one sample in 97 becomes an infinity of either sign, and about one in 13 of
            // the others becomes NaN, so both kinds can fall into the same range.
            if (random.bounded(97) == 0)
                v = random.bounded(2) ? Inf : -Inf;
            else if (random.bounded(13) == 0)
                v = NaN;
            break;
        case Fill::OnlyNaN:
            v = NaN;
            break;
        case Fill::Rising:
            v = i;
            break;
        case Fill::Falling:
            v = -i;
            break;
        }
        values[i] = v;
    }
    return values;
}

} // namespace

// A test data column can only hold a type known to the meta-type system. The macro specialises a
// template in the global namespace, so it has to stand outside the unnamed one.
Q_DECLARE_METATYPE(Fill)

class TestMinMaxPyramid : public QObject
{
    Q_OBJECT

private slots:
    void matchesDirectScan_data();
    void matchesDirectScan();
    void chunkedBuildMatchesWhole_data();
    void chunkedBuildMatchesWhole();
    void nanBlocksAndEdges();
    void indicesAreClamped();
    void emptyPyramid();
    void squeezeGivesBackWhatNeverCame();
};

void TestMinMaxPyramid::matchesDirectScan_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<Fill>("fill");

    // The first rows sit around one block: a single sample, one sample less than a block, exactly
    // a block and one more. The larger sizes then need several blocks, mostly with a last block
    // that is not full.
    QTest::newRow("one sample") << 1 << Fill::Random;
    QTest::newRow("one short block") << B - 1 << Fill::Random;
    QTest::newRow("one block") << B << Fill::Random;
    QTest::newRow("one block and one") << B + 1 << Fill::Random;
    QTest::newRow("three blocks") << 3 * B << Fill::Random;
    QTest::newRow("odd block count, short tail") << 5 * B + 17 << Fill::Random;
    QTest::newRow("120 000") << 120000 << Fill::Random;
    QTest::newRow("awkward size") << 100003 << Fill::Random;
    QTest::newRow("NaN samples") << 20011 << Fill::WithNaN;
    QTest::newRow("infinite samples") << 20011 << Fill::WithInf;
    QTest::newRow("only NaN") << 3 * B + 5 << Fill::OnlyNaN;
    // Monotonic data puts every extreme at a range's very edge.
    QTest::newRow("rising") << 9 * B + 3 << Fill::Rising;
    QTest::newRow("falling") << 9 * B + 3 << Fill::Falling;
}

void TestMinMaxPyramid::matchesDirectScan()
{
    QFETCH(int, count);
    QFETCH(Fill, fill);
    // Count and fill together make the seed, so a failing row can be repeated with exactly the
    // same samples.
    const QVector<double> values = makeValues(count, fill, quint32(count) * 7 + uint(fill));
    const MinMaxPyramid pyramid(values.constData(), values.size());
    QCOMPARE(pyramid.sampleCount(), qint64(count));

    QByteArray diff;
    // Ranges that leave the samples are dropped here, so the loops below can add offsets without
    // checking bounds. Only the first difference is kept. The verdict waits until the end because
    // a failing QVERIFY2 inside the lambda would return from the lambda alone.
    auto check = [&](qint64 first, qint64 last) {
        if (diff.isEmpty() && first >= 0 && last < count && first <= last)
            diff = difference(pyramid, values, first, last);
    };

    check(0, count - 1);
    // Single samples, including the first and the last.
    for (qint64 i = 0; i<count; i += count> 5000 ? 97 : 1)
        check(i, i);
    // Above 5000 samples the loop steps by 97 and can miss the end: with 120000 samples it stops
    // at 119989, so sample 119999 needs its own check.
    check(count - 1, count - 1);
    // Starts and ends on, just before and just after block boundaries.
    const int offsets[] = {-2, -1, 0, 1, 2};
    for (qint64 blockStart = 0; blockStart <= std::min(count, 8 * B); blockStart += B) {
        for (int a : offsets) {
            // The lengths lie around one and two blocks, plus one that spans several. Combined
            // with the offsets they give ranges inside a block, across one boundary, and with
            // whole blocks between two partial ones.
            for (int length : {1, 2, B - 1, B, B + 1, 2 * B - 1, 2 * B, 2 * B + 1, 5 * B + 3}) {
                check(blockStart + a, blockStart + a + length - 1);
                // The same lengths measured from the end of the samples, where the last block may
                // be short. Offsets of -2 and -1 would end past the last sample, so check drops
                // them.
                check(count - length - a, count - 1 - a);
            }
        }
    }
    // Aligned runs of 2, 4, 8... blocks, alone and a block wider on each side: every node above
    // the blocks is then once the whole of a range, so a wrong one shows whatever it holds.
    for (qint64 span = 2 * B; span < count; span *= 2) {
        for (qint64 start = 0; start < count; start += span) {
            // The last run is cut at the last sample, so a node that covers fewer blocks than its
            // span is tested as well.
            check(start, std::min<qint64>(start + span, count) - 1);
            // For the first run the start is negative and check skips the wider range. For the
            // others one more block on the left, and on the right where samples remain, has to be
            // merged with the run.
            check(start - B, std::min<qint64>(start + span + B, count) - 1);
        }
    }
    // Random ranges, short and long.
    QRandomGenerator random{quint32(count)};
    for (int n = 0; n < 3000; ++n) {
        const qint64 first = random.bounded(count);
        // Odd rounds stay within three blocks and even rounds may reach the last sample. The first
        // index is below count, so the length limit is at least 1, as bounded needs, and the last
        // index stays below count.
        const qint64 maxLength = n % 2 ? std::min(count - first, qint64(3 * B)) : count - first;
        const qint64 last = first + random.bounded(int(maxLength));
        check(first, last);
    }
    QVERIFY2(diff.isEmpty(), diff.constData());
}

void TestMinMaxPyramid::chunkedBuildMatchesWhole_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("chunk");

    // A chunk of 0 stands for random sizes, which the test draws itself.
    QTest::newRow("sample by sample") << 3 * B + 7 << 1;
    QTest::newRow("chunks shorter than a block") << 5000 << 37;
    QTest::newRow("chunks of exactly a block") << 5000 << B;
    QTest::newRow("chunks of several blocks") << 50000 << 1000;
    QTest::newRow("random chunk sizes") << 50000 << 0;
}

void TestMinMaxPyramid::chunkedBuildMatchesWhole()
{
    QFETCH(int, count);
    QFETCH(int, chunk);
    const QVector<double> values = makeValues(count, Fill::WithInf, 99);
    MinMaxPyramid pyramid;
    pyramid.reserve(count);
    QRandomGenerator random(5);
    for (int done = 0; done < count;) {
        // Random chunks hold 1 to 700 samples. Cutting each one to what remains makes the loop end
        // exactly at count: 5000 samples in chunks of 37 give 135 full chunks and a last one of 5.
        const int size = std::min(count - done, chunk > 0 ? chunk : 1 + random.bounded(700));
        pyramid.append(values.constData() + done, size);
        done += size;
        // Usable between chunks, over what has arrived so far.
        const QByteArray diff = difference(pyramid, values.mid(0, done), 0, done - 1);
        QVERIFY2(diff.isEmpty(), diff.constData());
    }
    QCOMPARE(pyramid.sampleCount(), qint64(count));
    // The checks between chunks cover only the full range so far. Random ranges over the finished
    // pyramid also reach the inner nodes that appending built.
    for (int n = 0; n < 2000; ++n) {
        const int first = random.bounded(count);
        const int last = first + random.bounded(count - first);
        const QByteArray diff = difference(pyramid, values, first, last);
        QVERIFY2(diff.isEmpty(), diff.constData());
    }
}

// Whole blocks of NaN beside numbers, extremes in the first and last samples and in the middle
// of a block that a range only partly covers.
void TestMinMaxPyramid::nanBlocksAndEdges()
{
    // Ten blocks of 1.0, of which blocks 2, 3 and 4 become NaN. The special values then lie at
    // both ends and at known offsets in blocks 6 and 7, so the expected results can be worked out
    // by hand.
    QVector<double> values(10 * B, 1.0);
    for (int i = 2 * B; i < 5 * B; ++i)
        values[i] = NaN;
    values[0] = -5;
    values[10 * B - 1] = 9;
    values[6 * B + 10] = -Inf;
    values[7 * B + 40] = Inf;
    const MinMaxPyramid pyramid(values.constData(), values.size());

    struct Case
    {
        qint64 first, last;
        double min, max;
    };
    // Neighbouring rows differ by single samples. From 6 * B + 11 to 7 * B + 39 both infinities
    // lie just outside and the answer is 1 to 1; one sample more on each side takes in both.
    // Likewise 2 * B to 5 * B adds a single number to three NaN blocks.
    const Case cases[] = {
        {0, 10 * B - 1, -Inf, Inf},
        {0, 0, -5, -5},
        {1, 2 * B - 1, 1, 1},
        {2 * B, 5 * B - 1, NaN, NaN},
        {2 * B + 3, 3 * B + 8, NaN, NaN},
        {2 * B, 5 * B, 1, 1},
        {6 * B + 11, 7 * B + 39, 1, 1},
        {6 * B + 10, 7 * B + 40, -Inf, Inf},
        {7 * B + 40, 7 * B + 40, Inf, Inf},
        {10 * B - 1, 10 * B - 1, 9, 9},
        {8 * B, 10 * B - 1, 1, 9},
    };
    for (const Case &c : cases) {
        const MinMaxPyramid::Range r = pyramid.range(values.constData(), c.first, c.last);
        const QByteArray where = QByteArray::number(c.first) + ".." + QByteArray::number(c.last);
        QVERIFY2(same(r.min, c.min) && same(r.max, c.max), where.constData());
        // Validity depends on finding a number, not a finite one: a range with -Inf as its minimum
        // is valid, while a NaN minimum means that nothing was found.
        QCOMPARE(r.isValid(), !std::isnan(c.min));
    }
}

void TestMinMaxPyramid::indicesAreClamped()
{
    const QVector<double> values = makeValues(300, Fill::Random, 3);
    const MinMaxPyramid pyramid(values.constData(), values.size());
    const MinMaxPyramid::Range all = directRange(values, 0, 299);
    // Indices -50 to 1000 have to give the same result as 0 to 299.
    MinMaxPyramid::Range r = pyramid.range(values.constData(), -50, 1000);
    QCOMPARE(r.min, all.min);
    QCOMPARE(r.max, all.max);
    // A reversed range and ranges wholly before or after the samples have to come out invalid, not
    // be moved to the nearest sample.
    QVERIFY(!pyramid.range(values.constData(), 10, 9).isValid());
    QVERIFY(!pyramid.range(values.constData(), 300, 400).isValid());
    QVERIFY(!pyramid.range(values.constData(), -10, -1).isValid());
}

void TestMinMaxPyramid::emptyPyramid()
{
    MinMaxPyramid pyramid;
    QCOMPARE(pyramid.sampleCount(), qint64(0));
    // With no samples the answer has to come without reading the data, as the pointer is null.
    QVERIFY(!pyramid.range(nullptr, 0, 10).isValid());
    const double one = 4;
    pyramid.append(&one, 1);
    const MinMaxPyramid::Range r = pyramid.range(&one, 0, 0);
    QCOMPARE(r.min, 4.0);
    QCOMPARE(r.max, 4.0);
    pyramid.clear();
    QCOMPARE(pyramid.sampleCount(), qint64(0));
    // The pointer still leads to a number, so the invalid result can only come from the pyramid
    // having forgotten its sample.
    QVERIFY(!pyramid.range(&one, 0, 0).isValid());
}

// Reserved for a recording's declared length, built from the fewer samples its file held.
void TestMinMaxPyramid::squeezeGivesBackWhatNeverCame()
{
    const QVector<double> values = makeValues(5000, Fill::WithInf, 17);
    MinMaxPyramid pyramid;
    pyramid.reserve(1000000);
    pyramid.append(values.constData(), values.size());
    // Read before squeeze, since it is the figure the released memory is measured against.
    const qint64 reserved = pyramid.memoryBytes();
    pyramid.squeeze();
    const MinMaxPyramid whole(values.constData(), values.size());
    QVERIFY2(pyramid.memoryBytes() <= whole.memoryBytes(),
             qPrintable(QString::number(pyramid.memoryBytes())));
    // The reservation was for 200 times the samples that came, so a factor of 50 leaves room for
    // fixed costs and still fails if squeeze keeps the memory.
    QVERIFY(reserved > 50 * pyramid.memoryBytes());
    QCOMPARE(pyramid.sampleCount(), qint64(5000));
    QRandomGenerator random(8);
    // Giving memory back must not lose nodes, so random ranges are compared with the direct scan
    // once more.
    for (int n = 0; n < 500; ++n) {
        const int first = random.bounded(5000);
        const int last = first + random.bounded(5000 - first);
        const QByteArray diff = difference(pyramid, values, first, last);
        QVERIFY2(diff.isEmpty(), diff.constData());
    }
}

QTEST_APPLESS_MAIN(TestMinMaxPyramid)
#include "tst_minmaxpyramid.moc"
