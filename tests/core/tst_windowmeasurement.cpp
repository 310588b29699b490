// Window measurements held against a slow, obvious computation in long double straight over the
// samples, with no block summaries.
#include "measurementstatistics.h"
#include "windowmeasurement.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

class TestWindowMeasurement : public QObject
{
    Q_OBJECT

private slots:
    void matchesReference_data();
    void matchesReference();
    void windowOutsideTheSamples_data();
    void windowOutsideTheSamples();
    void namesRoundTrip();
    void units_data();
    void units();
};

namespace {

using Kind = WindowMeasurement::Kind;
constexpr int Block = MeasurementStatistics::BlockSize;
const double NaN = qQNaN();
const double Inf = qInf();

// A slow wave with noise: whole blocks lie above or below most levels and the noise puts the
// extremes anywhere. Rounded to whole percents, the extremes recur in many blocks.
QVector<double> wave(quint32 seed, int n, bool wholePercents = false)
{
    QRandomGenerator random(seed);
    const double phase = random.generateDouble() * 6;
    QVector<double> v(n);
    for (int i = 0; i < n; ++i) {
        v[i] = 10 + 40 * std::sin(i / 700.0 + phase) + (random.generateDouble() - 0.5) * 12;
        if (wholePercents)
            v[i] = std::round(v[i]);
    }
    return v;
}

QVector<double> withSamples(QVector<double> v, int from, int to, double value)
{
    for (int i = from; i < to; ++i)
        v[i] = value;
    return v;
}

// The gaps a recording can have: single samples, a short run inside a block, a run across a
// boundary and a whole block.
QVector<double> withGaps(QVector<double> v)
{
    for (const int i : {3, 1500, 1501, 5000, 9999})
        v[i] = NaN;
    v = withSamples(v, 2000, 2040, NaN);
    v = withSamples(v, 4000, 4200, NaN);
    return withSamples(v, 6 * Block, 7 * Block, NaN);
}

// The value a sample shows in the channel's unit, as the cursors show it.
double unitValue(double percent, double fullScale)
{
    return percent / 100 * fullScale;
}

struct Reference
{
    long double result;
    long double nearZero; // below this a result counts as 0: the scale of its rounding
};

Reference reference(const QVector<double> &values, Kind kind, int first, int last,
                    double msPerSample, double fullScale, double level)
{
    QVector<int> index;
    QVector<long double> u;
    long double largest = 0; // magnitude of the finite values
    for (int i = first; i <= last; ++i) {
        if (std::isnan(values[i]))
            continue;
        index << i;
        u << unitValue(values[i], fullScale);
        if (std::isfinite(u.last()))
            largest = std::max(largest, std::fabs(u.last()));
    }
    const int n = u.size();
    const long double dt = msPerSample / 1000.0L;
    const long double duration = (last - first + 1) * dt;
    const long double nearValue = 1e-3L * largest;
    if (n == 0)
        return {NaN, 0};

    int minAt = 0;
    int maxAt = 0;
    long double sum = 0;
    long double squares = 0;
    for (int k = 0; k < n; ++k) {
        if (u[k] < u[minAt])
            minAt = k;
        if (u[k] > u[maxAt])
            maxAt = k;
        sum += u[k];
        squares += u[k] * u[k];
    }
    const long double mean = sum / n;
    switch (kind) {
    case WindowMeasurement::Min:
        return {u[minAt], nearValue};
    case WindowMeasurement::Max:
        return {u[maxAt], nearValue};
    case WindowMeasurement::Mean:
        return {mean, nearValue};
    case WindowMeasurement::Rms:
        return {std::sqrt(squares / n), nearValue};
    case WindowMeasurement::StdDev: {
        long double deviations = 0;
        for (const long double x : u)
            deviations += (x - mean) * (x - mean);
        return {std::sqrt(deviations / n), nearValue};
    }
    case WindowMeasurement::PeakToPeak:
        return {u[maxAt] - u[minAt], nearValue};
    case WindowMeasurement::AtStart:
        return {u.first(), nearValue};
    case WindowMeasurement::AtEnd:
        return {u.last(), nearValue};
    case WindowMeasurement::Change:
        return {u.last() - u.first(), nearValue};
    case WindowMeasurement::DropPercent:
        return {u.first() == 0 ? NaN : (u.first() - u.last()) / std::fabs(u.first()) * 100, 0.1L};
    case WindowMeasurement::Slope: {
        if (n < 2)
            return {NaN, 0};
        // Absolute times, centred in a second pass: long double keeps 2e6 * 2e6 exact enough.
        long double meanTime = 0;
        for (const int i : index)
            meanTime += i * dt;
        meanTime /= n;
        long double co = 0;
        long double spread = 0;
        for (int k = 0; k < n; ++k) {
            const long double t = index[k] * dt - meanTime;
            co += t * (u[k] - mean);
            spread += t * t;
        }
        return {co / spread, 1e-5L * largest / duration};
    }
    case WindowMeasurement::TimeOfMin:
        return {(index[minAt] - first) * (long double)msPerSample, 1e-3L * msPerSample};
    case WindowMeasurement::TimeOfMax:
        return {(index[maxAt] - first) * (long double)msPerSample, 1e-3L * msPerSample};
    case WindowMeasurement::TimeAbove: {
        int above = 0;
        for (const long double x : u)
            above += x > level ? 1 : 0;
        return {above * (long double)msPerSample, 1e-3L * msPerSample};
    }
    case WindowMeasurement::Integral: {
        // Neighbouring samples that are not NaN, one trapezoid each.
        long double area = 0;
        for (int k = 0; k + 1 < n; ++k)
            area += (u[k] + u[k + 1]) / 2 * dt;
        return {area, 1e-3L * largest * duration};
    }
    case WindowMeasurement::DeviationMax:
    case WindowMeasurement::TimeOfDeviationMax:
    case WindowMeasurement::DeviationRms:
    case WindowMeasurement::TimeOutside:
    case WindowMeasurement::ShareOutside:
        // A run's samples alone cannot answer these: they need a reference.
    case WindowMeasurement::KindCount:
        break;
    }
    return {NaN, 0};
}

// Empty when got agrees with want to 1e-9 of itself, or of its scale near 0; NaN and
// infinities exactly.
QByteArray difference(double got, const Reference &want)
{
    const long double w = want.result;
    const bool agree = std::isfinite(w)
                           ? std::fabs(got - w) <= 1e-9L * std::max(std::fabs(w), want.nearZero)
                           : (std::isnan(w) && std::isnan(got)) || got == w;
    if (agree)
        return QByteArray();
    return QByteArray::number(got, 'g', 17) + " != " + QByteArray::number(double(w), 'g', 17);
}

// 2 003 000 samples of a ramp, built once for several rows.
QVector<double> ramp()
{
    static const QVector<double> values = [] {
        QVector<double> v(2003000);
        for (int i = 0; i < v.size(); ++i)
            v[i] = 5 + 2.5e-6 * i;
        return v;
    }();
    return values;
}

} // namespace

void TestWindowMeasurement::matchesReference_data()
{
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<double>("msPerSample");
    QTest::addColumn<double>("fullScale");
    QTest::addColumn<double>("level");

    // Random windows, most across many block boundaries, some short; levels inside the range.
    for (quint32 seed = 1; seed <= 4; ++seed) {
        const bool wholePercents = seed % 2 == 0;
        const QVector<double> v = wave(seed, 10000 + int(seed) * 37, wholePercents);
        const double fullScale = seed == 3 ? 20 : 250;
        QRandomGenerator random(seed * 977);
        for (int w = 0; w < 6; ++w) {
            int a = int(random.bounded(v.size()));
            int b = w % 3 == 0 ? std::min(v.size() - 1, a + int(random.bounded(2 * Block)))
                               : int(random.bounded(v.size()));
            if (a > b)
                std::swap(a, b);
            const double level = unitValue(-30 + random.bounded(80.0), fullScale);
            QTest::addRow("seed %u%s window %d [%d, %d]", seed,
                          wholePercents ? " whole percents" : "", w, a, b)
                << v << a << b << (w % 2 ? 10.0 : 1.0) << fullScale << level;
        }
    }

    const QVector<double> w = wave(11, 10000);
    const int end = w.size() - 1;
    QTest::newRow("one sample") << w << 4321 << 4321 << 1.0 << 250.0 << 0.0;
    QTest::newRow("one sample, the first") << w << 0 << 0 << 1.0 << 250.0 << 0.0;
    QTest::newRow("one sample, the last") << w << end << end << 1.0 << 250.0 << 0.0;
    QTest::newRow("one sample on a block start") << w << Block << Block << 1.0 << 250.0 << 0.0;
    QTest::newRow("one sample on a block end")
        << w << Block - 1 << Block - 1 << 1.0 << 250.0 << 0.0;
    QTest::newRow("from the first sample") << w << 0 << 2500 << 10.0 << 250.0 << 20.0;
    QTest::newRow("to the last sample") << w << 7000 << end << 10.0 << 250.0 << 20.0;
    QTest::newRow("the whole recording") << w << 0 << end << 10.0 << 250.0 << 20.0;
    QTest::newRow("the partial last block") << w << 9 * Block << end << 1.0 << 250.0 << 20.0;
    QTest::newRow("inside one block") << w << Block + 10 << 2 * Block - 10 << 1.0 << 250.0 << 20.0;
    QTest::newRow("exactly one block") << w << Block << 2 * Block - 1 << 1.0 << 250.0 << 20.0;
    QTest::newRow("exactly three blocks")
        << w << 2 * Block << 5 * Block - 1 << 1.0 << 250.0 << 20.0;
    QTest::newRow("last of a block and first of the next")
        << w << Block - 1 << Block << 1.0 << 250.0 << 20.0;
    QTest::newRow("partial, whole, partial")
        << w << Block + 1 << 5 * Block - 2 << 1.0 << 250.0 << 20.0;

    // TimeAbove where whole blocks are skipped or counted on their summaries alone.
    QTest::newRow("level below every value") << w << 100 << 9000 << 1.0 << 250.0 << -1000.0;
    QTest::newRow("level above every value") << w << 100 << 9000 << 1.0 << 250.0 << 1000.0;
    QTest::newRow("level on the minimum")
        << w << 0 << end << 1.0 << 100.0 << unitValue(*std::min_element(w.begin(), w.end()), 100);
    // A level that a sample's value in the unit equals: that sample is not above, however the
    // level looks in percent.
    const QVector<double> whole = wave(12, 10000, true);
    for (const int percent : {7, 14, 28, 29}) {
        for (const double fullScale : {250.0, -150.0, 7.3}) {
            QTest::addRow("level on %d %% of %g", percent, fullScale)
                << whole << 0 << whole.size() - 1 << 1.0 << fullScale
                << unitValue(percent, fullScale);
        }
    }

    // As the reader stores them: values read with three decimals, turned into percent. A level
    // typed as one of those values falls either side of the percentages' unit values.
    for (const double fullScale : {250.0, 7.3, -150.0}) {
        QVector<double> read = wave(13, 10000);
        QVector<double> typed;
        for (double &x : read) {
            const double value = std::round(x * fullScale / 100 * 1000) / 1000;
            x = value * 100 / fullScale;
            typed << value;
        }
        for (const int at : {10, 2000, 4000, 6000, 8000}) {
            QTest::addRow("level on the value read at %d, full scale %g", at, fullScale)
                << read << 0 << read.size() - 1 << 1.0 << fullScale << typed.at(at);
        }
    }

    const QVector<double> gaps = withGaps(w);
    QTest::newRow("gaps, whole recording") << gaps << 0 << end << 10.0 << 250.0 << 20.0;
    QTest::newRow("gaps, a gap at each end") << gaps << 1500 << 4100 << 10.0 << 250.0 << 20.0;
    QTest::newRow("gaps, starting in a block of NaN")
        << gaps << 6 * Block + 100 << 9000 << 1.0 << 250.0 << 20.0;
    QTest::newRow("gaps, ending in a block of NaN")
        << gaps << 3000 << 7 * Block - 2 << 1.0 << 250.0 << 20.0;
    QTest::newRow("gaps, the last sample NaN") << gaps << 9000 << end << 1.0 << 250.0 << 20.0;
    QTest::newRow("gaps, only NaN")
        << gaps << 6 * Block + 5 << 7 * Block - 5 << 1.0 << 250.0 << 20.0;
    QTest::newRow("gaps, only NaN across blocks") << gaps << 4000 << 4199 << 1.0 << 250.0 << 20.0;
    QTest::newRow("gaps, one number among NaN") << gaps << 1499 << 1501 << 1.0 << 250.0 << 20.0;

    QVector<double> negative = w;
    for (double &x : negative)
        x -= 120;
    QTest::newRow("negative values") << negative << 300 << 8800 << 10.0 << 250.0 << -200.0;
    QTest::newRow("negative full scale") << w << 300 << 8800 << 10.0 << -250.0 << -20.0;
    QTest::newRow("negative full scale, short") << w << 3000 << 3100 << 10.0 << -250.0 << -20.0;
    QTest::newRow("negative full scale, negative values")
        << negative << 300 << 8800 << 1.0 << -40.0 << 30.0;
    QTest::newRow("zero full scale") << w << 300 << 8800 << 10.0 << 0.0 << 0.0;
    QTest::newRow("zero full scale, level below 0") << w << 300 << 8800 << 10.0 << 0.0 << -1.0;

    QTest::newRow("constant 100 %")
        << QVector<double>(10000, 100) << 5 << 9990 << 10.0 << 250.0 << 100.0;
    QTest::newRow("constant 37.3 %")
        << QVector<double>(10000, 37.3) << 5 << 9990 << 10.0 << 250.0 << 100.0;
    QTest::newRow("constant 100/3 %")
        << QVector<double>(10000, 100.0 / 3) << 5 << 9990 << 10.0 << 250.0 << 100.0;
    // A steady signal: a large mean and a spread a million times smaller.
    QVector<double> steady = wave(14, 10000);
    for (double &x : steady)
        x = 100 + x * 1e-6;
    QTest::newRow("100 % with a tiny spread") << steady << 5 << 9990 << 10.0 << 250.0 << 250.0;
    QTest::newRow("constant 37.3 %, one block")
        << QVector<double>(10000, 37.3) << Block << 2 * Block - 1 << 10.0 << 250.0 << 100.0;

    // A ramp at sample indices near 2 000 000, where index sums from 0 would cancel.
    const QVector<double> r = ramp();
    QTest::newRow("ramp, 50 samples at 2e6") << r << 2000000 << 2000049 << 1.0 << 250.0 << 0.0;
    QTest::newRow("ramp, a block boundary at 2e6")
        << r << 1999860 << 1999890 << 1.0 << 250.0 << 0.0;
    QTest::newRow("ramp, one whole block")
        << r << 1953 * Block << 1954 * Block - 1 << 1.0 << 250.0 << 0.0;
    QTest::newRow("ramp, to the last sample")
        << r << 1999000 << r.size() - 1 << 10.0 << 250.0 << 25.0;
    QTest::newRow("ramp, 60 000 samples") << r << 1940000 << 1999999 << 1.0 << -20.0 << 0.0;

    // Infinities inside the window: values like any other for the extremes and the times.
    QTest::newRow("+inf") << withSamples(w, 2500, 2501, Inf) << 1000 << 4000 << 1.0 << 250.0
                          << 20.0;
    QTest::newRow("-inf, negative full scale")
        << withSamples(w, 2500, 2501, -Inf) << 1000 << 4000 << 1.0 << -250.0 << 20.0;
    QTest::newRow("both infinities")
        << withSamples(withSamples(w, 2500, 2501, -Inf), 3500, 3501, Inf) << 1000 << 4000 << 1.0
        << 250.0 << 20.0;
}

void TestWindowMeasurement::matchesReference()
{
    QFETCH(QVector<double>, values);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(double, msPerSample);
    QFETCH(double, fullScale);
    QFETCH(double, level);

    const MeasurementStatistics statistics(values);
    QByteArray differences;
    for (int k = 0; k < WindowMeasurement::KindCount; ++k) {
        const Kind kind = Kind(k);
        const double got = WindowMeasurement::measure(statistics, kind, first, last, msPerSample,
                                                      fullScale, level);
        const QByteArray d =
            difference(got, reference(values, kind, first, last, msPerSample, fullScale, level));
        if (!d.isEmpty())
            differences += "\n  " + WindowMeasurement::name(kind).toLatin1() + ": " + d;
    }
    QVERIFY2(differences.isEmpty(), differences.constData());
}

void TestWindowMeasurement::windowOutsideTheSamples_data()
{
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");

    const QVector<double> w = wave(5, 3000);
    QTest::newRow("first after last") << w << 200 << 100;
    QTest::newRow("first before 0") << w << -1 << 100;
    QTest::newRow("last past the end") << w << 100 << 3000;
    QTest::newRow("no samples") << QVector<double>() << 0 << 0;
}

// A procedure may name a window the recording does not reach: no number stands in for one.
void TestWindowMeasurement::windowOutsideTheSamples()
{
    QFETCH(QVector<double>, values);
    QFETCH(int, first);
    QFETCH(int, last);

    const MeasurementStatistics statistics(values);
    for (int k = 0; k < WindowMeasurement::KindCount; ++k) {
        const double got =
            WindowMeasurement::measure(statistics, Kind(k), first, last, 1, 250, -1e9);
        QVERIFY2(qIsNaN(got),
                 qPrintable(WindowMeasurement::name(Kind(k)) + " is " + QString::number(got)));
    }
}

void TestWindowMeasurement::namesRoundTrip()
{
    const QStringList names = WindowMeasurement::names();
    QCOMPARE(names.size(), int(WindowMeasurement::KindCount));
    for (int k = 0; k < WindowMeasurement::KindCount; ++k) {
        const QString name = WindowMeasurement::name(Kind(k));
        QVERIFY2(!name.isEmpty() && name == name.trimmed(), qPrintable(name));
        QCOMPARE(names.at(k), name);
        QCOMPARE(names.count(name), 1);
        QCOMPARE(WindowMeasurement::kindFromName(name), k);
    }
    for (const QString &unknown :
         {QString(), QStringLiteral("minimum"), QStringLiteral("min "), QStringLiteral("nonsense")})
        QCOMPARE(WindowMeasurement::kindFromName(unknown), -1);
}

void TestWindowMeasurement::units_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("channelUnit");
    QTest::addColumn<QString>("unit");

    const QString bar = QStringLiteral("bar");
    const QString degrees = QString::fromUtf8("\xC2\xB0"
                                              "C");
    for (const Kind kind :
         {WindowMeasurement::Min, WindowMeasurement::Max, WindowMeasurement::Mean,
          WindowMeasurement::Rms, WindowMeasurement::StdDev, WindowMeasurement::PeakToPeak,
          WindowMeasurement::AtStart, WindowMeasurement::AtEnd, WindowMeasurement::Change}) {
        QTest::addRow("%s", qPrintable(WindowMeasurement::name(kind))) << int(kind) << bar << bar;
    }
    QTest::newRow("drop") << int(WindowMeasurement::DropPercent) << bar << QStringLiteral("%");
    QTest::newRow("slope") << int(WindowMeasurement::Slope) << bar << QStringLiteral("bar/s");
    QTest::newRow("slope, degrees") << int(WindowMeasurement::Slope) << degrees << degrees + "/s";
    QTest::newRow("slope, no unit")
        << int(WindowMeasurement::Slope) << QString() << QStringLiteral("1/s");
    for (const Kind kind :
         {WindowMeasurement::TimeOfMin, WindowMeasurement::TimeOfMax, WindowMeasurement::TimeAbove})
        QTest::addRow("%s", qPrintable(WindowMeasurement::name(kind)))
            << int(kind) << bar << QStringLiteral("ms");
    QTest::newRow("integral") << int(WindowMeasurement::Integral) << bar
                              << QString::fromUtf8("bar\xC2\xB7s");
    QTest::newRow("integral, degrees")
        << int(WindowMeasurement::Integral) << degrees << degrees + QString::fromUtf8("\xC2\xB7s");
    QTest::newRow("integral, no unit")
        << int(WindowMeasurement::Integral) << QString() << QStringLiteral("s");
}

void TestWindowMeasurement::units()
{
    QFETCH(int, kind);
    QFETCH(QString, channelUnit);
    QFETCH(QString, unit);
    QCOMPARE(WindowMeasurement::unit(Kind(kind), channelUnit), unit);
}

QTEST_APPLESS_MAIN(TestWindowMeasurement)
#include "tst_windowmeasurement.moc"
