// The measurement texts: times per time base, cursor order, the number of decimals and the
// values that are not numbers.
#include "measurementstatistics.h"
#include "measurementtable.h"

#include <QtTest>

// Row 0 of a table holds the times and row 1 the channel under test. The data rows spell out the
// six expected cells in column order: A, B, difference, min, max, mean.
class TestMeasurementTable : public QObject
{
    Q_OBJECT

private slots:
    void timeText_data();
    void timeText();
    void timeRow_data();
    void timeRow();
    void channelRow_data();
    void channelRow();
    void cursorsInAnyOrder();
    void titles();
};

namespace {

// Channel 0 carries `percent`; the others are flat at 50 % of 10 V.
struct Fixture
{
    // Each channel points into this object's own stats array, so a copied Fixture would still
    // refer to the original's statistics.
    MeasurementStatistics stats[4];
    MeasurementTable::Channel channels[4];
    Fixture(const QVector<double> &percent, double fullScale, const QString &unit)
    {
        stats[0] = MeasurementStatistics(percent);
        channels[0] = {&stats[0], fullScale, unit};
        for (int i = 1; i < 4; ++i) {
            // The flat channels are as long as the one under test, so an empty recording is empty
            // in all four.
            stats[i] = MeasurementStatistics(QVector<double>(percent.size(), 50));
            channels[i] = {&stats[i], 10, QStringLiteral("V")};
        }
    }
};

// Collects a whole row, so that one comparison covers every column, including those that must stay
// empty.
QStringList row(const MeasurementTable &t, int r)
{
    QStringList out;
    for (int c = 0; c < MeasurementTable::ColumnCount; ++c)
        out << t.text(r, c);
    return out;
}

} // namespace

void TestMeasurementTable::timeText_data()
{
    QTest::addColumn<int>("tb");
    QTest::addColumn<qint64>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("1 ms") << 1 << qint64(1234) << "1234 ms";
    // The time is key times time base: 1234 * 10 ms = 12.34 s. The decimals match the step of one
    // key, two at 10 ms, one at 100 ms and none from 1 s up.
    QTest::newRow("10 ms") << 10 << qint64(1234) << "12.34 s";
    QTest::newRow("100 ms") << 100 << qint64(1234) << "123.4 s";
    QTest::newRow("1 s") << 1000 << qint64(1234) << "1234 s";
    QTest::newRow("10 s") << 10000 << qint64(1234) << "12340 s";
    // Any other time base used to give no text at all.
    QTest::newRow("unknown time base in ms") << 7 << qint64(1234) << "8638 ms";
    QTest::newRow("zero time base") << 0 << qint64(1234) << "0 ms";
    // 19999999 * 10000 is 199999990000 ms, far beyond 32 bits, so the product needs 64.
    QTest::newRow("last of 20 million at 10 s") << 10000 << qint64(19999999) << "199999990 s";
}

void TestMeasurementTable::timeText()
{
    QFETCH(int, tb);
    QFETCH(qint64, key);
    QFETCH(QString, text);
    QCOMPARE(MeasurementTable::timeText(key, tb), text);
}

void TestMeasurementTable::timeRow_data()
{
    QTest::addColumn<int>("tb");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<QStringList>("texts");
    // A cursor of -1 is not placed. Min, max and mean stay empty in the time row whatever the
    // cursors do.
    QTest::newRow("no cursor") << 1 << -1 << -1 << QStringList({"", "", "", "", "", ""});
    QTest::newRow("one cursor") << 1 << 300 << -1 << QStringList({"300 ms", "", "", "", "", ""});
    // The frequency is 1000 divided by the distance in ms, to four significant digits: 1000 / 3
    // gives 333.3 Hz.
    QTest::newRow("3 ms apart") << 1 << 100 << 103
                                << QStringList({"100 ms", "103 ms", "3 ms (333.3 Hz)", "", "", ""});
    QTest::newRow("1 ms apart") << 1 << 0 << 1
                                << QStringList({"0 ms", "1 ms", "1 ms (1000 Hz)", "", "", ""});
    QTest::newRow("seconds") << 10 << 100 << 1300
                             << QStringList(
                                    {"1.00 s", "13.00 s", "12.00 s (0.08333 Hz)", "", "", ""});
    // A distance of 0 would mean dividing by zero, so the cell shows the time alone.
    QTest::newRow("same sample, no frequency")
        << 100 << 40 << 40 << QStringList({"4.0 s", "4.0 s", "0.0 s", "", "", ""});
    QTest::newRow("unknown time base")
        << 3 << 10 << 20 << QStringList({"30 ms", "60 ms", "30 ms (33.33 Hz)", "", "", ""});
}

void TestMeasurementTable::timeRow()
{
    QFETCH(int, tb);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(QStringList, texts);
    // 2000 samples keep the cursors of every row inside the recording, the furthest being 1300.
    const Fixture f(QVector<double>(2000, 1), 10, "bar");
    const MeasurementTable t = MeasurementTable::measure(f.channels, tb, a, b);
    QCOMPARE(row(t, 0), texts);
    // Looking at a is enough, because no row sets b without a.
    QCOMPARE(t.isEmpty(), a < 0);
}

void TestMeasurementTable::channelRow_data()
{
    QTest::addColumn<QVector<double>>("percent");
    QTest::addColumn<double>("fullScale");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<QStringList>("texts");
    const QVector<double> ramp = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    // Samples are percentages of full scale: 20 % of 10 bar reads 2.0 bar. One decimal tells these
    // values apart, so no more are shown.
    QTest::newRow("readout precision suffices")
        << ramp << 10.0 << 2 << 5
        << QStringList({"2.0 bar", "5.0 bar", "3.0 bar", "2.0 bar", "5.0 bar", "3.5 bar"});
    // 0.3 % of 10 bar is 0.03 bar, which one decimal would show as 0.0.
    QTest::newRow("one cursor near zero is not zero")
        << QVector<double>{0.3} << 10.0 << 0 << -1 << QStringList({"0.03 bar", "", "", "", "", ""});
    QTest::newRow("one cursor") << ramp << 10.0 << 7 << -1
                                << QStringList({"7.0 bar", "", "", "", "", ""});
    // 12.1 % and 12.4 % of 10 bar both round to 1.2.
    QTest::newRow("two decimals to tell A from B")
        << QVector<double>{12.1, 12.4} << 10.0 << 0 << 1
        << QStringList({"1.21 bar", "1.24 bar", "0.03 bar", "1.21 bar", "1.24 bar", "1.23 bar"});
    // The values differ by 0.00004 bar, so five decimals are needed, and all six cells use the
    // same number.
    QTest::newRow("a small difference is not zero")
        << QVector<double>{50.0, 50.0004} << 10.0 << 0 << 1
        << QStringList({"5.00000 bar", "5.00004 bar", "0.00004 bar", "5.00000 bar", "5.00004 bar",
                        "5.00002 bar"});
    QTest::newRow("same sample") << ramp << 10.0 << 4 << 4
                                 << QStringList({"4.0 bar", "4.0 bar", "0.0 bar", "4.0 bar",
                                                 "4.0 bar", "4.0 bar"});
    // -0.02 needs a second decimal, which the whole row then gets. The mean of -0.2, -30 and 0 %
    // is about -10.07 %, or -1.01 bar.
    QTest::newRow("negative values, no minus zero")
        << QVector<double>{-0.2, -30, 0.0} << 10.0 << 0 << 2
        << QStringList({"-0.02 bar", "0.00 bar", "0.02 bar", "-3.00 bar", "0.00 bar", "-1.01 bar"});
    // The percentages run from 10 to 30, but times -10 bar the largest becomes the lowest reading,
    // -3.0 bar. B minus A is -3 - (-1) = -2.
    QTest::newRow("negative full scale swaps min and max")
        << ramp << -10.0 << 1 << 3
        << QStringList({"-1.0 bar", "-3.0 bar", "-2.0 bar", "-3.0 bar", "-1.0 bar", "-2.0 bar"});
    QTest::newRow("minus zero") << QVector<double>{-0.0, -0.0} << 10.0 << 0 << 1
                                << QStringList({"0.0 bar", "0.0 bar", "0.0 bar", "0.0 bar",
                                                "0.0 bar", "0.0 bar"});
    // The mean of three 45.2 is 45.20000000000001 in doubles, the samples read 4.5200000000000005
    // bar: rounding noise, not a difference worth seven decimals.
    QTest::newRow("rounding noise ignored")
        << QVector<double>{45.2, 45.2, 45.2} << 10.0 << 0 << 2
        << QStringList({"4.5 bar", "4.5 bar", "0.0 bar", "4.5 bar", "4.5 bar", "4.5 bar"});
    QTest::newRow("seven decimals at most")
        << QVector<double>{10.000001, 10.000002} << 10.0 << 0 << 1
        << QStringList({"1.0000001 bar", "1.0000002 bar", "0.0000001 bar", "1.0000001 bar",
                        "1.0000002 bar", "1.0000001 bar"});
    // These differ by 0.00000001 bar, which would take eight decimals. Past the limit of seven the
    // row falls back to one decimal instead of showing digits that still look equal.
    QTest::newRow("differences beyond seven decimals read as equal")
        << QVector<double>{10.0000001, 10.0000002} << 10.0 << 0 << 1
        << QStringList({"1.0 bar", "1.0 bar", "0.0 bar", "1.0 bar", "1.0 bar", "1.0 bar"});
    // The mean covers the two numbers only: (10 + 30) / 2 = 20 %, or 2.0 bar.
    QTest::newRow("NaN sample is a gap")
        << QVector<double>{10, qQNaN(), 30} << 10.0 << 0 << 2
        << QStringList({"1.0 bar", "3.0 bar", "2.0 bar", "1.0 bar", "3.0 bar", "2.0 bar"});
    // The gap spoils only the cells that read cursor A, its own and the difference. The statistics
    // still come from 20 and 30 %.
    QTest::newRow("NaN at a cursor")
        << QVector<double>{qQNaN(), 20, 30} << 10.0 << 0 << 2
        << QStringList({"nan bar", "3.0 bar", "nan bar", "2.0 bar", "3.0 bar", "2.5 bar"});
    // With no number in the range the statistics have nothing to show and stay blank, while the
    // cursors do stand on samples and show what they hold.
    QTest::newRow("only NaN leaves the statistics empty")
        << QVector<double>{qQNaN(), qQNaN()} << 10.0 << 0 << 1
        << QStringList({"nan bar", "nan bar", "nan bar", "", "", ""});
    QTest::newRow("infinity") << QVector<double>{10, qInf()} << 10.0 << 0 << 1
                              << QStringList({"1.0 bar", "inf bar", "inf bar", "1.0 bar", "inf bar",
                                              "inf bar"});
    // Past the last sample a file holds there is nothing to show, and no 0 is made up.
    QTest::newRow("an empty recording holds no sample")
        << QVector<double>() << 10.0 << 0 << 0
        << QStringList({"no sample", "no sample", "", "", "", ""});
    // Only samples 8 and 9 of the range are held, so the statistics cover 80 and 90 %. Without a
    // value at B there is no difference to show.
    QTest::newRow("B past the last sample")
        << ramp << 10.0 << 8 << 15
        << QStringList({"8.0 bar", "no sample", "", "8.0 bar", "9.0 bar", "8.5 bar"});
    QTest::newRow("A and B past the last sample")
        << ramp << 10.0 << 12 << 15 << QStringList({"no sample", "no sample", "", "", "", ""});
    // Index 10 is the first past the ten samples, the tightest case for the end check.
    QTest::newRow("one cursor past the last sample")
        << ramp << 10.0 << 10 << -1 << QStringList({"no sample", "", "", "", "", ""});
}

void TestMeasurementTable::channelRow()
{
    QFETCH(QVector<double>, percent);
    QFETCH(double, fullScale);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(QStringList, texts);
    const Fixture f(percent, fullScale, "bar");
    // The time base only affects the time row, so any value serves here.
    const MeasurementTable t = MeasurementTable::measure(f.channels, 1, a, b);
    QCOMPARE(row(t, 1), texts);
}

void TestMeasurementTable::cursorsInAnyOrder()
{
    const Fixture f({0, 10, 20, 30, 40, 50}, 10, "bar");
    const MeasurementTable forward = MeasurementTable::measure(f.channels, 1, 1, 4);
    const MeasurementTable backward = MeasurementTable::measure(f.channels, 1, 4, 1);
    // With A unset, the placed cursor moves into the first column. Simply sorting the pair would
    // put the -1 there.
    const MeasurementTable onlyB = MeasurementTable::measure(f.channels, 1, -1, 4);
    // Every row is compared, since times, differences and statistics all depend on which cursor
    // comes first.
    for (int r = 0; r < MeasurementTable::RowCount; ++r)
        QCOMPARE(row(backward, r), row(forward, r));
    QCOMPARE(row(forward, 1).mid(0, 3), QStringList({"1.0 bar", "4.0 bar", "3.0 bar"}));
    QCOMPARE(row(onlyB, 0).first(), QStringLiteral("4 ms"));
    // Row 2 is the second channel, flat at 50 % of 10 V, which shows that each row uses its own
    // unit and scale.
    QCOMPARE(row(forward, 2).first(), QStringLiteral("5.0 V"));
}

void TestMeasurementTable::titles()
{
    // The titles must follow the row and column numbers used by text(): the time first, then
    // channel 0 as P1.
    QCOMPARE(MeasurementTable::rowTitles(), QStringList({"time", "P1", "P2", "P3", "P4"}));
    QCOMPARE(MeasurementTable::columnTitles(),
             QStringList({"A", "B", "Δ (B − A)", "min", "max", "mean"}));
}

QTEST_APPLESS_MAIN(TestMeasurementTable)
#include "tst_measurementtable.moc"
