#include "readoutformat.h"

#include <QtTest>

class TestReadoutFormat : public QObject
{
    Q_OBJECT

private slots:
    void time_data();
    void time();
    void value_data();
    void value();
};

void TestReadoutFormat::time_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("tb");
    QTest::addColumn<QString>("expected");
    QTest::newRow("1 ms") << 1234 << 1 << "1234 ms";
    QTest::newRow("10 ms") << 1234 << 10 << "12.34 s";
    QTest::newRow("100 ms") << 1234 << 100 << "123.4 s";
    QTest::newRow("1 s") << 1234 << 1000 << "1234 s";
    QTest::newRow("10 s") << 1234 << 10000 << "12340 s";
    QTest::newRow("first sample") << 0 << 10 << "0.00 s";
    // Unknown time bases used to show no time at all.
    QTest::newRow("unknown base 5 ms in ms") << 1234 << 5 << "6170 ms";
    QTest::newRow("unknown base 0") << 1234 << 0 << "0 ms";
    QTest::newRow("unknown base 2 s in ms") << 3 << 2000 << "6000 ms";
}

void TestReadoutFormat::time()
{
    QFETCH(int, key);
    QFETCH(int, tb);
    QFETCH(QString, expected);
    QCOMPARE(ReadoutFormat::time(key, tb), expected);
}

void TestReadoutFormat::value_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<double>("fullScale");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("expected");
    QTest::newRow("half of 10 bar") << 50.0 << 10.0 << "bar"
                                    << "5.0 bar";
    QTest::newRow("negative") << -3.0 << 10.0 << "mA"
                              << "-0.3 mA";
    QTest::newRow("empty unit keeps the blank") << 50.0 << 10.0 << ""
                                                << "5.0 ";
    QTest::newRow("UTF-8 unit") << 10.0 << 200.0
                                << "\xC2\xB0"
                                   "C"
                                << QString::fromUtf8("20.0 °C");
}

void TestReadoutFormat::value()
{
    QFETCH(double, percent);
    QFETCH(double, fullScale);
    QFETCH(QString, unit);
    QFETCH(QString, expected);
    const double v = ReadoutFormat::toUnit(percent, fullScale);
    QCOMPARE(ReadoutFormat::value(v, unit.toStdString()), expected);
}

QTEST_APPLESS_MAIN(TestReadoutFormat)
#include "tst_readoutformat.moc"
