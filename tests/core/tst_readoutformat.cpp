#include "readoutformat.h"

#include <QtTest>

class TestReadoutFormat : public QObject
{
    Q_OBJECT

private slots:
    void value_data();
    void value();
};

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
