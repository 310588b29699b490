// Judging a recording by a test procedure: where windows start and end, events, and checks
// against limits, down to the verdict.
#include "measurementstatistics.h"
#include "testprocedure.h"

#include <QtTest>

#include <cmath>

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// 3000 samples 10 ms apart. P1 (full scale 200 bar): a ramp, sample i at i/10 % (0.2·i bar),
// with a NaN gap over samples 1000 to 1099. P2 (full scale 100 °C): 50 % until sample 2000,
// then 10 %. P3: NaN throughout. P4 (full scale -10 V, a sensor mounted the other way): i/30 %.
struct Fixture
{
    MeasurementStatistics statistics[4];
    MeasurementTable::Channel channels[4];

    Fixture()
    {
        QVector<double> values[4];
        for (int i = 0; i < 3000; ++i) {
            values[0].append(i >= 1000 && i < 1100 ? nan : i / 10.0);
            values[1].append(i < 2000 ? 50.0 : 10.0);
            values[2].append(nan);
            values[3].append(i / 30.0);
        }
        const double fullScale[4] = {200, 100, 5, -10};
        const char *units[4] = {"bar", "°C", "mA", "V"};
        for (int k = 0; k < 4; ++k) {
            statistics[k] = MeasurementStatistics(values[k]);
            channels[k] = {&statistics[k], fullScale[k], QString::fromUtf8(units[k])};
        }
    }

    ProcedureResult evaluate(const TestProcedure &procedure) const
    {
        return procedure.evaluate(channels, 10);
    }
};

ProcedureWindow window(const QString &name, const TimePoint &start, const TimePoint &end)
{
    ProcedureWindow w;
    w.name = name;
    w.start = start;
    w.end = end;
    return w;
}

TimePoint after(TimePoint point, const TimePoint &from)
{
    point.after = std::make_shared<TimePoint>(from);
    return point;
}

ProcedureCheck check(const QString &window, int channel, WindowMeasurement::Kind kind,
                     std::optional<double> lower, std::optional<double> upper)
{
    ProcedureCheck c;
    c.name = QStringLiteral("c");
    c.window = window;
    c.channel = channel;
    c.measurement = kind;
    c.lower = lower;
    c.upper = upper;
    return c;
}

} // namespace

Q_DECLARE_METATYPE(TimePoint)
Q_DECLARE_METATYPE(std::optional<double>)

class TstTestProcedure : public QObject
{
    Q_OBJECT

private slots:
    void windowBounds_data();
    void windowBounds();
    void limits_data();
    void limits();
    void notEvaluated_data();
    void notEvaluated();
    void verdict();

private:
    Fixture fixture;
};

void TstTestProcedure::windowBounds_data()
{
    QTest::addColumn<TimePoint>("start");
    QTest::addColumn<TimePoint>("end");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("reason"); // a part of it

    const TimePoint p1Up100 = TimePoint::crossing(0, true, 100); // 0.2·i ≥ 100: sample 500
    QTest::newRow("fixed times, rounded inward to samples")
        << TimePoint::fixed(1005) << TimePoint::fixed(2000) << true << 101 << 200 << "";
    QTest::newRow("event, then a duration")
        << p1Up100 << TimePoint::duration(1000) << true << 500 << 600 << "";
    QTest::newRow("event plus offset") << TimePoint::crossing(0, true, 100, 250)
                                       << TimePoint::duration(0) << true << 525 << 525 << "";
    QTest::newRow("crossing at the first sample: already above")
        << TimePoint::crossing(1, false, 60) << TimePoint::duration(50) << true << 0 << 5 << "";
    QTest::newRow("falling event") << TimePoint::crossing(1, false, 20) << TimePoint::duration(0)
                                   << true << 2000 << 2000 << "";
    // P1 reaches 210 bar (sample 1050) inside its NaN gap: the first number at or above it is
    // sample 1100.
    QTest::newRow("crossing inside a NaN gap")
        << TimePoint::crossing(0, true, 210) << TimePoint::duration(0) << true << 1100 << 1100
        << "";
    QTest::newRow("chained: P1 up to 100 after P2 falls")
        << after(p1Up100, TimePoint::crossing(1, false, 20)) << TimePoint::duration(0) << true
        << 2000 << 2000 << "";
    QTest::newRow("chained: after a time")
        << after(TimePoint::crossing(1, false, 60), TimePoint::fixed(12340))
        << TimePoint::duration(0) << true << 1234 << 1234 << "";
    QTest::newRow("end event searched after the start")
        << TimePoint::fixed(5000) << after(TimePoint::crossing(0, true, 20), TimePoint::fixed(5000))
        << true << 500 << 500 << "";
    // On a -10 V full scale P4 reads -i/300 V: falling to -1.2 V is its percentage rising to
    // 12 %, at sample 360.
    QTest::newRow("negative full scale turns the direction")
        << TimePoint::crossing(3, false, -1.2) << TimePoint::duration(0) << true << 360 << 360
        << "";
    QTest::newRow("never crossing") << TimePoint::crossing(0, true, 1000) << TimePoint::duration(10)
                                    << false << 0 << -1 << "P1 never rises to 1000 bar";
    QTest::newRow("never crossing after its start")
        << after(TimePoint::crossing(1, true, 40), TimePoint::fixed(25000))
        << TimePoint::duration(10) << false << 0 << -1 << "P2 never rises to 40 °C after 25.000 s";
    QTest::newRow("channel of NaN only")
        << TimePoint::crossing(2, true, 0) << TimePoint::duration(10) << false << 0 << -1
        << "P3 never rises";
    QTest::newRow("offset beyond the end")
        << TimePoint::crossing(0, true, 100, 30000) << TimePoint::duration(0) << false << 0 << -1
        << "outside the recording";
    QTest::newRow("past the last sample") << TimePoint::fixed(29000) << TimePoint::duration(1000)
                                          << false << 0 << -1 << "outside the recording";
    QTest::newRow("before the start") << TimePoint::fixed(-10) << TimePoint::fixed(100) << false
                                      << 0 << -1 << "outside the recording";
    QTest::newRow("end before start") << TimePoint::fixed(2000) << TimePoint::fixed(1000) << false
                                      << 0 << -1 << "before it starts";
    QTest::newRow("between two samples: found, none in it")
        << TimePoint::fixed(1001) << TimePoint::fixed(1009) << true << 101 << 100 << "";
}

void TstTestProcedure::windowBounds()
{
    QFETCH(TimePoint, start);
    QFETCH(TimePoint, end);
    QFETCH(bool, found);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, reason);
    TestProcedure procedure;
    procedure.windows.append(window(QStringLiteral("w"), start, end));
    const ProcedureResult result = fixture.evaluate(procedure);
    QCOMPARE(result.windows.size(), 1);
    const WindowResult &w = result.windows.first();
    QVERIFY2(w.found == found, qPrintable(w.reason));
    QVERIFY2(w.reason.contains(reason), qPrintable(w.reason));
    if (found) {
        QCOMPARE(w.first, first);
        QCOMPARE(w.last, last);
    }
}

void TstTestProcedure::limits_data()
{
    QTest::addColumn<std::optional<double>>("lower");
    QTest::addColumn<std::optional<double>>("upper");
    QTest::addColumn<int>("status");
    // The max of P1 over samples 100 to 200 is exactly 40 bar.
    const int pass = CheckResult::Pass;
    const int fail = CheckResult::Fail;
    const std::optional<double> none;
    QTest::newRow("upper met exactly") << none << std::optional<double>(40) << pass;
    QTest::newRow("lower met exactly") << std::optional<double>(40) << none << pass;
    QTest::newRow("both met exactly")
        << std::optional<double>(40) << std::optional<double>(40) << pass;
    QTest::newRow("upper just below") << none << std::optional<double>(39.999) << fail;
    QTest::newRow("lower just above") << std::optional<double>(40.001) << none << fail;
    QTest::newRow("inside both") << std::optional<double>(0) << std::optional<double>(100) << pass;
}

void TstTestProcedure::limits()
{
    QFETCH(std::optional<double>, lower);
    QFETCH(std::optional<double>, upper);
    QFETCH(int, status);
    TestProcedure procedure;
    procedure.windows.append(
        window(QStringLiteral("w"), TimePoint::fixed(1000), TimePoint::fixed(2000)));
    procedure.checks.append(check(QStringLiteral("w"), 0, WindowMeasurement::Max, lower, upper));
    const ProcedureResult result = fixture.evaluate(procedure);
    QCOMPARE(result.checks.first().value, 40.0);
    QCOMPARE(result.checks.first().unit, QStringLiteral("bar"));
    QCOMPARE(int(result.checks.first().status), status);
}

void TstTestProcedure::notEvaluated_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("reason");
    QTest::newRow("window not found") << "late" << 0 << "window \"late\" was not found";
    QTest::newRow("no such window") << "nowhere" << 0 << "no window named \"nowhere\"";
    QTest::newRow("window of NaN only") << "gap" << 0 << "holds no samples of P1";
    QTest::newRow("channel without numbers") << "early" << 2 << "holds no samples of P3";
    QTest::newRow("window between two samples") << "between" << 1 << "holds no samples of P2";
}

void TstTestProcedure::notEvaluated()
{
    QFETCH(QString, window);
    QFETCH(int, channel);
    QFETCH(QString, reason);
    TestProcedure procedure;
    procedure.windows = {
        ::window(QStringLiteral("late"), TimePoint::crossing(0, true, 5000),
                 TimePoint::duration(10)),
        ::window(QStringLiteral("gap"), TimePoint::fixed(10100), TimePoint::fixed(10900)),
        ::window(QStringLiteral("early"), TimePoint::fixed(0), TimePoint::fixed(100)),
        ::window(QStringLiteral("between"), TimePoint::fixed(1001), TimePoint::fixed(1009))};
    procedure.checks.append(check(window, channel, WindowMeasurement::Max, 0, 1));
    const ProcedureResult result = fixture.evaluate(procedure);
    const CheckResult &c = result.checks.first();
    QCOMPARE(int(c.status), int(CheckResult::NotEvaluated));
    QVERIFY(std::isnan(c.value));
    QVERIFY2(c.reason.contains(reason), qPrintable(c.reason));
    QVERIFY(!result.passed());
    QCOMPARE(result.failedCount(), 1);
}

void TstTestProcedure::verdict()
{
    TestProcedure procedure;
    QVERIFY(!fixture.evaluate(procedure).hasVerdict());
    procedure.windows.append(
        window(QStringLiteral("hold"), TimePoint::fixed(0), TimePoint::fixed(10000)));
    procedure.checks.append(check(QStringLiteral("hold"), 1, WindowMeasurement::Max, {}, 50));
    procedure.checks.append(check(QStringLiteral("hold"), 1, WindowMeasurement::Min, 50, {}));
    ProcedureResult result = fixture.evaluate(procedure);
    QVERIFY(result.hasVerdict());
    QVERIFY(result.passed());
    QCOMPARE(result.failedCount(), 0);
    // One failing check fails the run; the others still report.
    procedure.checks.append(check(QStringLiteral("hold"), 1, WindowMeasurement::Max, {}, 49.9));
    result = fixture.evaluate(procedure);
    QVERIFY(!result.passed());
    QCOMPARE(result.failedCount(), 1);
    QCOMPARE(int(result.checks.at(0).status), int(CheckResult::Pass));
    QCOMPARE(int(result.checks.at(2).status), int(CheckResult::Fail));
}

QTEST_GUILESS_MAIN(TstTestProcedure)
#include "tst_testprocedure.moc"
