/*
 * Checks the texts that recordingFields produces for a recording's template fields. Each row looks
 * up one field by name in the result for the same small recording, whose values are percentages of
 * a channel's full scale. The four channels cover a positive, a negative and a zero full scale,
 * and one without a single number.
 */
#include "readoutformat.h"
#include "recording.h"
#include "recordingfields.h"

#include <QtTest>

#include <cmath>
#include <limits>

class TestRecordingFields : public QObject
{
    Q_OBJECT

private slots:
    void fields_data();
    void fields();
};

namespace {

Recording smallRecording()
{
    Recording r;
    r.ts = 0;
    r.tb = 10;
    r.du = 0;
    r.e[0] = 10;  // bar
    r.e[1] = -20; // a negative full scale turns min and max round
    r.e[2] = 0;   // raw 0 / 0 gives NaN, which no statistic takes
    r.e[3] = 5;
    r.u[0] = "bar";
    r.u[1] = "mA";
    r.u[2] = "V";
    r.u[3] = "";
    // The mean of these percentages is 35, which at a full scale of 10 gives 3.5 bar.
    r.values[0] = {10, 50, 90, -10};
    r.values[1] = {10, 20, 30, 40};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    r.values[2] = {nan, std::numeric_limits<double>::infinity(), nan, nan};
    r.values[3] = {nan, nan, nan, nan};
    return r;
}

} // namespace

void TestRecordingFields::fields_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("recording: its name") << "recording"
                                                   << "run.2";
    QTest::newRow("start") << "start" << ReadoutFormat::startTime(0);
    QTest::newRow("samples") << "samples"
                             << "4";
    // Four samples of 10 ms count as 40 ms; the three gaps between them would give 0.03 s.
    QTest::newRow("duration in the cursor's unit") << "duration"
                                                   << "0.04 s";
    QTest::newRow("timebase") << "timebase"
                              << "10 ms";
    QTest::newRow("unit1") << "unit1"
                           << "bar";
    QTest::newRow("fullscale2") << "fullscale2"
                                << "-20";
    QTest::newRow("min1") << "min1"
                          << "-1.0 bar";
    QTest::newRow("max1") << "max1"
                          << "9.0 bar";
    QTest::newRow("mean1") << "mean1"
                           << "3.5 bar";
    // With a full scale of -20, 40 percent is -8 and 10 percent is -2, so the largest percentage
    // is the minimum.
    QTest::newRow("min2 from the largest percentage") << "min2"
                                                      << "-8.0 mA";
    QTest::newRow("max2 from the smallest percentage") << "max2"
                                                       << "-2.0 mA";
    QTest::newRow("mean2") << "mean2"
                           << "-5.0 mA";
    QTest::newRow("full scale 0 has no value in its unit") << "max3"
                                                           << "nan V";
    // The unit is empty, so the space that precedes it stays at the end.
    QTest::newRow("all NaN") << "mean4"
                             << "nan ";
}

void TestRecordingFields::fields()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const TemplateFields::Values values =
        recordingFields(smallRecording(), QStringLiteral("run.2"));
    // value() returns an empty text for an unknown name, so this tells a missing field from an
    // empty one.
    QVERIFY2(values.contains(name), qPrintable(name));
    QCOMPARE(values.value(name), expected);
}

QTEST_APPLESS_MAIN(TestRecordingFields)
#include "tst_recordingfields.moc"
