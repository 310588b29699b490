// A run against its reference: alignment, interpolation across time bases, the tolerance band
// and the deviation measurements, held against a plain computation over the samples; then the
// deviation checks of a procedure.
#include "measurementstatistics.h"
#include "referencecomparison.h"
#include "testprocedure.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

namespace {

// Marks a missing sample in the recordings, and in the check table a row that expects no value.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Four channels of one recording; channel 0 carries the values, the others a copy.
struct Run
{
    // The channels point into this array, so a copied Run would refer to the statistics of the Run
    // it came from. The tests build a Run in place and keep it alive as long as the comparison
    // made from its channels.
    MeasurementStatistics statistics[4];
    MeasurementTable::Channel channels[4];
    // Percent of full scale. The plain computation reads these directly and so does not depend on
    // MeasurementStatistics.
    QVector<double> values;
    double ms = 10;
    double fullScale = 200;

    Run(const QVector<double> &percent, double msPerSample, double scale = 200)
        : values(percent), ms(msPerSample), fullScale(scale)
    {
        for (int k = 0; k < 4; ++k) {
            statistics[k] = MeasurementStatistics(percent);
            channels[k] = {&statistics[k], scale, QStringLiteral("bar")};
        }
    }
};

// Percentages between 10 and 74: a sine of 40 ± 30 with noise from 0 to 4 on top. The seed makes a
// failure repeatable. periodSamples is samples per radian, so 300 gives a full cycle about every
// 1885 samples.
QVector<double> wave(quint32 seed, int n, double periodSamples)
{
    QRandomGenerator random(seed);
    QVector<double> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = 40 + 30 * std::sin(i / periodSamples) + random.generateDouble() * 4;
    return v;
}

// Works on its own copy of the values. Positions past the end are ignored, so a list of gaps may
// be longer than the recording needs.
QVector<double> withGaps(QVector<double> v, const QVector<int> &at)
{
    for (int i : at)
        if (i < v.size())
            v[i] = NaN;
    return v;
}

// The reference's value at a time, straight from the definition: the two samples around it,
// weighted by distance.
double plainReferenceAt(const Run &ref, double refMs)
{
    // Time as a fractional sample index: 2.5 ms at 10 ms per sample is 0.25, a quarter of the way
    // from sample 0 to sample 1.
    const double x = refMs / ref.ms;
    const int n = ref.values.size();
    if (x < -1e-9 || x > n - 1 + 1e-9)
        return NaN;
    const int j = std::min(int(std::floor(std::max(x, 0.0))), n - 1);
    const double w = std::max(x, 0.0) - j;
    const double a = ref.values[j] / 100 * ref.fullScale;
    // A time exactly on a sample takes that sample alone. Blending would spoil it if the next one
    // were a gap, since NaN times 0 is still NaN, and the last sample has no next one.
    if (w == 0)
        return a;
    const double b = ref.values[j + 1] / 100 * ref.fullScale;
    // A gap on either side makes the result NaN, so one missing reference sample can cost two run
    // samples. With equal time bases and an offset of 15 ms, a gap at reference sample 5 affects
    // run samples 6 and 7, which read positions 4.5 and 5.5.
    return a * (1 - w) + b * w;
}

struct Plain
{
    qint64 compared = 0;
    qint64 outside = 0;
    qint64 notCompared = 0;
    double maxAbs = 0;
    // Stays -1 when nothing in the window could be compared.
    int maxIndex = -1;
    double sumSquares = 0;
};

// Goes through the samples from first to last, both included, with no shortcuts, so that its
// result can serve as the expected value for ReferenceComparison::deviation().
Plain plainDeviation(const Run &run, const Run &ref, double shiftMs, const ToleranceBand &band,
                     int first, int last)
{
    Plain p;
    const double refEnd = (ref.values.size() - 1) * ref.ms;
    for (int i = first; i <= last; ++i) {
        // The shift is where the reference's start lies in the run's time. With 37.5 ms, run
        // sample 4 at 40 ms reads the reference at 2.5 ms, and samples 0 to 3 come before it.
        const double t = i * run.ms - shiftMs;
        if (t < -1e-6 || t > refEnd + 1e-6) {
            ++p.notCompared;
            continue;
        }
        const double r = plainReferenceAt(ref, t);
        const double v = run.values[i] / 100 * run.fullScale;
        // Gaps go into neither counter; only times beyond the reference's ends are notCompared.
        // The two counts can therefore add up to less than the window's length.
        if (std::isnan(r) || std::isnan(v))
            continue;
        const double d = v - r;
        ++p.compared;
        p.sumSquares += d * d;
        // The strict comparison keeps the first of several equal maxima. The test on maxIndex lets
        // a deviation of 0 set the index too, when it is the first one compared.
        if (std::fabs(d) > p.maxAbs || p.maxIndex < 0) {
            p.maxAbs = std::fabs(d);
            p.maxIndex = i;
        }
        // A deviation equal to the half width is inside. The width follows the reference value at
        // this moment and the run's full scale, not the reference's. It comes from the code under
        // test, which is why halfWidth() checks that function against literal numbers.
        if (std::fabs(d) > band.halfWidth(r, run.fullScale))
            ++p.outside;
    }
    return p;
}

// Gives every channel the same band. Tests that align by event, or need a band on one channel
// only, change the returned settings afterwards.
ReferenceSettings settings(const ToleranceBand &band, double offsetMs = 0)
{
    ReferenceSettings s;
    s.file = QStringLiteral("reference.csv");
    s.offsetMs = offsetMs;
    for (ToleranceBand &b : s.bands)
        b = band;
    return s;
}

ToleranceBand band(double absolute, double percentFullScale, double percentReference)
{
    ToleranceBand b;
    b.absolute = absolute;
    b.percentFullScale = percentFullScale;
    b.percentReference = percentReference;
    return b;
}

// Sets only an upper limit. The window name has to match the one procedureOver() gives its window,
// because a check refers to its window by name.
ProcedureCheck check(WindowMeasurement::Kind kind, std::optional<double> upper, int channel = 0)
{
    ProcedureCheck c;
    c.name = WindowMeasurement::name(kind);
    c.window = QStringLiteral("all");
    c.channel = channel;
    c.measurement = kind;
    c.upper = upper;
    return c;
}

// The window includes the sample at toMs: at 10 ms per sample, 0 to 990 covers 100 samples.
TestProcedure procedureOver(double fromMs, double toMs, const QVector<ProcedureCheck> &checks)
{
    TestProcedure procedure;
    ProcedureWindow w;
    w.name = QStringLiteral("all");
    w.start = TimePoint::fixed(fromMs);
    w.end = TimePoint::fixed(toMs);
    procedure.windows = {w};
    procedure.checks = checks;
    return procedure;
}

} // namespace

// Qt Test carries column values in QVariant, so these types need a metatype declaration before the
// first addColumn or QFETCH that uses them.
Q_DECLARE_METATYPE(QVector<int>)
Q_DECLARE_METATYPE(ToleranceBand)

class TstReferenceComparison : public QObject
{
    Q_OBJECT

private slots:
    void matchesPlainComputation_data();
    void matchesPlainComputation();
    void halfWidth_data();
    void halfWidth();
    void bandEdgeIsInside_data();
    void bandEdgeIsInside();
    void alignsByEventWithOffset();
    void eventMissingInOneRecording();
    void shorterReferenceIsNotCompared();
    void deviationChecks_data();
    void deviationChecks();
};

void TstReferenceComparison::matchesPlainComputation_data()
{
    QTest::addColumn<double>("runMs");
    QTest::addColumn<double>("refMs");
    QTest::addColumn<int>("refCount");
    QTest::addColumn<double>("refScale");
    QTest::addColumn<double>("offsetMs");
    QTest::addColumn<QVector<int>>("runGaps");
    QTest::addColumn<QVector<int>>("refGaps");
    QTest::addColumn<ToleranceBand>("tolerance");

    const QVector<int> none;
    QTest::newRow("same time base")
        << 10.0 << 10.0 << 5000 << 200.0 << 0.0 << none << none << band(3, 0, 0);
    // The reference ends at 47996 ms and the run at 49990 ms, so this row also leaves the last 200
    // run samples uncompared.
    QTest::newRow("reference sampled finer")
        << 10.0 << 4.0 << 12000 << 200.0 << 0.0 << none << none << band(0, 1.5, 0);
    QTest::newRow("reference sampled coarser")
        << 10.0 << 25.0 << 2000 << 200.0 << 0.0 << none << none << band(0, 0, 5);
    // Run samples fall a quarter of the way between two reference samples, so each compared value
    // is truly interpolated.
    QTest::newRow("offset between samples")
        << 10.0 << 10.0 << 5000 << 200.0 << 37.5 << none << none << band(2, 0, 4);
    // The reference starts before the run, and its end falls short by 1230 ms: the last 123 run
    // samples have no counterpart.
    QTest::newRow("negative offset")
        << 10.0 << 10.0 << 5000 << 200.0 << -1230.0 << none << none << band(2, 0, 0);
    // The half-sample offset lets a reference gap reach both neighbouring run samples. The run's
    // gaps include its first and last sample and an adjacent pair.
    QTest::newRow("gaps in both") << 10.0 << 10.0 << 5000 << 200.0 << 15.0
                                  << QVector<int>{0, 17, 2048, 2049, 4999}
                                  << QVector<int>{5, 700, 701, 3000} << band(3, 0, 0);
    QTest::newRow("other full scale")
        << 10.0 << 10.0 << 5000 << 400.0 << 0.0 << none << none << band(3, 0, 0);
    // The reference covers run samples 0 to 3099, so the window from 4000 to 4999 has nothing to
    // compare at all.
    QTest::newRow("shorter reference")
        << 10.0 << 10.0 << 3100 << 200.0 << 0.0 << none << none << band(3, 0, 0);
}

void TstReferenceComparison::matchesPlainComputation()
{
    QFETCH(double, runMs);
    QFETCH(double, refMs);
    QFETCH(int, refCount);
    QFETCH(double, refScale);
    QFETCH(double, offsetMs);
    QFETCH(QVector<int>, runGaps);
    QFETCH(QVector<int>, refGaps);
    QFETCH(ToleranceBand, tolerance);

    const Run run(withGaps(wave(1, 5000, 300), runGaps), runMs);
    // The same slow wave in time with other noise, its percentages to its own full scale.
    QVector<double> refValues = wave(2, refCount, 300 * runMs / refMs);
    // wave() is taken as percent of 200 bar. For a full scale of 400 the percentages are halved,
    // so 60 % becomes 30 % and both mean 120 bar. Without this the two waves would differ in level
    // and not just in noise.
    for (double &v : refValues)
        v = v * 200 / refScale;
    const Run ref(withGaps(refValues, refGaps), refMs, refScale);

    const ReferenceComparison comparison(run.channels, runMs, ref.channels, refMs,
                                         settings(tolerance, offsetMs));
    QVERIFY(comparison.isAligned());
    // The whole run, a stretch within it, and the tail up to the last sample.
    for (const auto &[first, last] : {std::pair{0, 4999}, std::pair{123, 2345}, {4000, 4999}}) {
        const DeviationResult d = comparison.deviation(0, first, last);
        // The offset serves directly as the shift here, because these settings align start on
        // start.
        const Plain p = plainDeviation(run, ref, offsetMs, tolerance, first, last);
        QCOMPARE(d.compared, p.compared);
        QCOMPARE(d.notCompared, p.notCompared);
        QCOMPARE(d.outside, p.outside);
        QCOMPARE(d.maxIndex, p.maxIndex);
        // The maximum means nothing when no sample was compared, so it is not held to a value
        // then. The counts and maxIndex still have to agree.
        QVERIFY(std::fabs(d.maxAbs - p.maxAbs) < 1e-9 || p.compared == 0);
        // The tolerance is relative because the sum grows with the window. For an empty comparison
        // it becomes 0 and demands a sum of exactly 0.
        QVERIFY(std::fabs(d.sumSquares - p.sumSquares) <= 1e-9 * p.sumSquares);
        if (first == 0) // the band cuts through the wave: both sides are counted
            QVERIFY(p.outside > 0 && p.outside < p.compared);
    }
}

void TstReferenceComparison::halfWidth_data()
{
    QTest::addColumn<ToleranceBand>("tolerance");
    QTest::addColumn<double>("reference");
    QTest::addColumn<double>("expected");

    // Full scale 200: 1 % of it is 2.
    QTest::newRow("absolute") << band(3, 0, 0) << 100.0 << 3.0;
    QTest::newRow("percent of full scale") << band(0, 1, 0) << 100.0 << 2.0;
    QTest::newRow("percent of reference") << band(0, 0, 5) << 100.0 << 5.0;
    // The width is taken from the magnitude; a signed 5 % of -100 would give -5 and put every
    // deviation outside.
    QTest::newRow("percent of negative reference") << band(0, 0, 5) << -100.0 << 5.0;
    QTest::newRow("absolute larger than relative") << band(3, 0, 2) << 100.0 << 3.0;
    // The larger part wins: 2 % of 400 is 8, above the absolute 3. In the row before, 2 % of 100
    // is only 2 and the absolute part holds.
    QTest::newRow("relative larger than absolute") << band(3, 0, 2) << 400.0 << 8.0;
    QTest::newRow("relative near zero, absolute holds") << band(0.5, 0, 10) << 0.0 << 0.5;
    QTest::newRow("no band") << band(0, 0, 0) << 100.0 << 0.0;
}

void TstReferenceComparison::halfWidth()
{
    QFETCH(ToleranceBand, tolerance);
    QFETCH(double, reference);
    QFETCH(double, expected);
    QCOMPARE(tolerance.halfWidth(reference, 200), expected);
}

void TstReferenceComparison::bandEdgeIsInside_data()
{
    QTest::addColumn<ToleranceBand>("tolerance");
    QTest::addColumn<double>("halfWidth");

    // Reference 100 bar (50 % of 200), runs above and below it by exactly the half width, then
    // above by the next representable amount more. Percentages that are exact in binary.
    QTest::newRow("absolute") << band(50, 0, 0) << 50.0;
    QTest::newRow("percent of full scale") << band(0, 25, 0) << 50.0;
    QTest::newRow("percent of reference") << band(0, 0, 50) << 50.0;
    QTest::newRow("larger of absolute and relative") << band(50, 0, 25) << 50.0;
}

void TstReferenceComparison::bandEdgeIsInside()
{
    QFETCH(ToleranceBand, tolerance);
    QFETCH(double, halfWidth);

    const Run ref(QVector<double>(100, 50.0), 10);
    const double edge = (100 + halfWidth) / 200 * 100; // 75 %
    const Run atEdge(QVector<double>(100, edge), 10);
    // One representable step above 75 %, the smallest excess a double can express, so a comparison
    // with any slack in it would miss it.
    const Run beyond(QVector<double>(100, std::nextafter(edge, 100.0)), 10);
    const Run belowEdge(QVector<double>(100, (100 - halfWidth) / 200 * 100), 10);
    // Guards the premise of the test: 75 % has to convert back to exactly 150 bar, or the runs
    // would not lie on the edge.
    QCOMPARE(edge / 100 * 200, 100 + halfWidth);

    const ReferenceComparison in(atEdge.channels, 10, ref.channels, 10, settings(tolerance));
    QCOMPARE(in.deviation(0, 0, 99).outside, 0);
    QCOMPARE(in.deviation(0, 0, 99).maxAbs, halfWidth);
    const ReferenceComparison under(belowEdge.channels, 10, ref.channels, 10, settings(tolerance));
    QCOMPARE(under.deviation(0, 0, 99).outside, 0);
    const ReferenceComparison out(beyond.channels, 10, ref.channels, 10, settings(tolerance));
    QCOMPARE(out.deviation(0, 0, 99).outside, 100);

    // As a check: "inside the band" at the edge passes, a hair beyond fails.
    const TestProcedure procedure =
        procedureOver(0, 990, {check(WindowMeasurement::ShareOutside, 0.0)});
    // The limit on the share is 0, so a single sample counted as outside would fail the check.
    // Each run is evaluated with the comparison built from it.
    QCOMPARE(procedure.evaluate(atEdge.channels, 10, &in).checks.at(0).status, CheckResult::Pass);
    QCOMPARE(procedure.evaluate(beyond.channels, 10, &out).checks.at(0).status, CheckResult::Fail);
}

void TstReferenceComparison::alignsByEventWithOffset()
{
    // The same pressure step, at 1 s in the reference and 3 s in the run, each sampled
    // differently; the run holds 10 % more after it.
    QVector<double> refValues;
    for (int i = 0; i < 1000; ++i) // 5 ms apart: the step at sample 200
        refValues.append(i < 200 ? 10.0 : 60.0);
    QVector<double> runValues;
    for (int i = 0; i < 600; ++i) // 10 ms apart: the step at sample 300
        runValues.append(i < 300 ? 10.0 : 66.0);
    const Run ref(refValues, 5);
    const Run run(runValues, 10);

    ReferenceSettings s = settings(band(1, 0, 0));
    s.byEvent = true;
    // The level must lie between the values before and after the step in both recordings: 20 to
    // 120 bar in the reference, 20 to 132 bar in the run.
    s.event = TimePoint::crossing(0, true, 50); // 25 % of 200 bar
    const ReferenceComparison aligned(run.channels, 10, ref.channels, 5, s);
    QVERIFY2(aligned.isAligned(), qPrintable(aligned.reason()));
    // 3000 ms minus 1000 ms. The event is the first sample past the level; crossing times
    // interpolated between samples would give about 1996 ms.
    QCOMPARE(aligned.shiftMs(), 2000.0);
    // 2990 ms less the shift is 990 ms in the reference, its sample 198 and still before the step.
    // At 3000 ms it is sample 200, the first one after it.
    QCOMPARE(aligned.referenceAt(0, 2990), 20.0);
    QCOMPARE(aligned.referenceAt(0, 3000), 120.0);
    QVERIFY(std::isnan(aligned.referenceAt(0, 1990))); // before the reference starts
    // Steps on the same sample: only the level differs, 6 % of 200 bar = 12 bar after it.
    DeviationResult d = aligned.deviation(0, 0, 599);
    // Run samples 0 to 199 lie before the shifted reference begins. Of the remaining 400, the 300
    // from the step on are 12 bar off against a band of 1 bar, and the first of these equal
    // deviations gives maxIndex.
    QCOMPARE(d.notCompared, 200);
    QCOMPARE(d.compared, 400);
    QCOMPARE(d.outside, 300);
    QCOMPARE(d.maxIndex, 300);

    // 20 ms later, the reference's step lands two run samples after the run's.
    s.offsetMs = 20;
    const ReferenceComparison late(run.channels, 10, ref.channels, 5, s);
    // The offset is added to the shift found from the event.
    QCOMPARE(late.shiftMs(), 2020.0);
    QCOMPARE(late.referenceAt(0, 3010), 20.0);
    d = late.deviation(0, 0, 599);
    QCOMPARE(d.maxAbs, 112.0); // 132 bar against 20
    QCOMPARE(d.maxIndex, 300);

    // Start on start ignores the event.
    s.byEvent = false;
    // The offset applies to both kinds of alignment, so it has to be cleared for a shift of 0.
    s.offsetMs = 0;
    const ReferenceComparison byStart(run.channels, 10, ref.channels, 5, s);
    QCOMPARE(byStart.shiftMs(), 0.0);
    QCOMPARE(byStart.referenceAt(0, 1000), 120.0);
}

void TstReferenceComparison::eventMissingInOneRecording()
{
    const Run ref(QVector<double>(100, 80.0), 10);
    const Run run(QVector<double>(100, 10.0), 10);
    ReferenceSettings s = settings(band(1, 0, 0));
    s.byEvent = true;
    // The run stays at 20 bar and never reaches the level of 100 bar.
    s.event = TimePoint::crossing(0, true, 100);
    const ReferenceComparison comparison(run.channels, 10, ref.channels, 10, s);
    QVERIFY(!comparison.isAligned());
    QVERIFY2(comparison.reason().contains(QLatin1String("in this recording, P1 never rises")),
             qPrintable(comparison.reason()));

    const TestProcedure procedure =
        procedureOver(0, 500, {check(WindowMeasurement::DeviationMax, 5.0)});
    const CheckResult c = procedure.evaluate(run.channels, 10, &comparison).checks.at(0);
    // A failed alignment does not fall back to start on start. That would find a deviation of 140
    // bar and report a failure against the limit of 5.
    QCOMPARE(c.status, CheckResult::NotEvaluated);
    QCOMPARE(c.reason, comparison.reason());
}

void TstReferenceComparison::shorterReferenceIsNotCompared()
{
    // A reference of 2 s under a run of 5 s: the last 3 s of a whole-run window are not
    // compared and the check says so; a window wholly after it is not evaluated.
    const Run ref(QVector<double>(201, 50.0), 10);
    const Run run(QVector<double>(501, 50.0), 10);
    const ReferenceComparison comparison(run.channels, 10, ref.channels, 10,
                                         settings(band(1, 0, 0)));
    TestProcedure procedure = procedureOver(0, 5000, {check(WindowMeasurement::ShareOutside, 0.0)});
    ProcedureWindow late;
    late.name = QStringLiteral("late");
    late.start = TimePoint::fixed(3000);
    late.end = TimePoint::fixed(4000);
    procedure.windows.append(late);
    ProcedureCheck lateCheck = check(WindowMeasurement::DeviationRms, 1.0);
    lateCheck.window = QStringLiteral("late");
    procedure.checks.append(lateCheck);

    const ProcedureResult result = procedure.evaluate(run.channels, 10, &comparison);
    QCOMPARE(result.checks.at(0).status, CheckResult::Pass);
    // Run samples 201 to 500 lie beyond the reference: 300 samples of 10 ms. The check still
    // passes on the 201 it could compare, so the note is the only sign of the missing part.
    QCOMPARE(result.checks.at(0).note,
             QStringLiteral("3.000 s of the window not compared: beyond the reference"));
    QCOMPARE(result.checks.at(1).status, CheckResult::NotEvaluated);
    QVERIFY(result.checks.at(1).reason.startsWith(QLatin1String("not compared")));
    // One check that was not evaluated is enough to keep the whole procedure from passing.
    QVERIFY(!result.passed());
}

void TstReferenceComparison::deviationChecks_data()
{
    // Kind and status travel as int, which needs no metatype declaration for the enums, and are
    // converted back in the test.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("channel");
    QTest::addColumn<double>("upper");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("status");

    // Run = reference + 25 bar over samples 100 to 149 of 400 (10 ms apart), reference 100
    // bar, band ± 20 bar on P1 only.
    QTest::newRow("max") << int(WindowMeasurement::DeviationMax) << 0 << 25.0 << 25.0
                         << int(CheckResult::Pass);
    // The deviation is the same over 50 samples; the first of them, sample 100, gives the time of
    // 1000 ms.
    QTest::newRow("time of max") << int(WindowMeasurement::TimeOfDeviationMax) << 0 << 900.0
                                 << 1000.0 << int(CheckResult::Fail);
    // 50 samples of 25² spread over 400 give a mean of 78.125 and a root of about 8.84, above the
    // limit of 8.
    QTest::newRow("rms") << int(WindowMeasurement::DeviationRms) << 0 << 8.0
                         << std::sqrt(50 * 625 / 400.0) << int(CheckResult::Fail);
    QTest::newRow("time outside") << int(WindowMeasurement::TimeOutside) << 0 << 400.0 << 500.0
                                  << int(CheckResult::Fail);
    // 50 of 400 samples are 12.5 %. A value equal to the upper limit passes.
    QTest::newRow("share outside")
        << int(WindowMeasurement::ShareOutside) << 0 << 12.5 << 12.5 << int(CheckResult::Pass);
    // NaN tells the test to look for a reason instead of a value: without a band there is no
    // outside. The maximum in the next row needs no band and is measured on the same channel.
    QTest::newRow("share outside without band") << int(WindowMeasurement::ShareOutside) << 1 << 0.0
                                                << NaN << int(CheckResult::NotEvaluated);
    QTest::newRow("max without band")
        << int(WindowMeasurement::DeviationMax) << 1 << 0.0 << 25.0 << int(CheckResult::Fail);
}

void TstReferenceComparison::deviationChecks()
{
    QFETCH(int, kind);
    QFETCH(int, channel);
    QFETCH(double, upper);
    QFETCH(double, value);
    QFETCH(int, status);

    QVector<double> runValues(400, 50.0);
    // 62.5 % of 200 is 125 bar, 25 above the reference and so beyond the band of 20.
    for (int i = 100; i < 150; ++i)
        runValues[i] = 62.5;
    const Run run(runValues, 10);
    const Run ref(QVector<double>(400, 50.0), 10);
    ReferenceSettings s = settings(ToleranceBand());
    s.bands[0] = band(20, 0, 0);
    const ReferenceComparison comparison(run.channels, 10, ref.channels, 10, s);
    const TestProcedure procedure =
        procedureOver(0, 3990, {check(WindowMeasurement::Kind(kind), upper, channel)});
    const CheckResult c = procedure.evaluate(run.channels, 10, &comparison).checks.at(0);
    QCOMPARE(int(c.status), status);
    if (std::isnan(value))
        QVERIFY(c.reason.contains(QLatin1String("P2 has no tolerance band")));
    else
        QVERIFY2(std::fabs(c.value - value) < 1e-9, qPrintable(QString::number(c.value)));

    // Without a reference the same check is not evaluated, and says why.
    const CheckResult without = procedure.evaluate(run.channels, 10).checks.at(0);
    QCOMPARE(without.status, CheckResult::NotEvaluated);
    QCOMPARE(without.reason, QStringLiteral("there is no reference recording"));
}

// Runs with a core application and no GUI. The moc include is needed because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TstReferenceComparison)
#include "tst_referencecomparison.moc"
