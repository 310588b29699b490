/*
 * Checks the texts of a readout: a percentage of full scale turned into a value with its unit, and
 * a start time shown in local time, with its offset, in UTC and with the zone's name. The time
 * test changes the TZ variable of the whole process for each row and puts it back before it
 * compares anything.
 */
#include "readoutformat.h"

#include <QtTest>

#include <ctime>

class TestReadoutFormat : public QObject
{
    Q_OBJECT

private slots:
    void value_data();
    void value();
    void zones_data();
    void zones();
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
    // The literal is split before the C because the hex escape would otherwise take it as a
    // further digit. The unit reaches the function as UTF-8 in a std::string, so the two bytes
    // have to come out as one degree sign.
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
    // The percentage is scaled first and formatted afterwards: 50 percent of 10 gives 5, shown as
    // "5.0 bar".
    const double v = ReadoutFormat::toUnit(percent, fullScale);
    QCOMPARE(ReadoutFormat::value(v, unit.toStdString()), expected);
}

// The device's start time is seconds since 1970 in UTC; the report says in which zone it shows it.
void TestReadoutFormat::zones_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("withOffset");
    QTest::addColumn<QString>("zoneText");
    // 2025-05-13 10:40:00 UTC, summer time in Berlin.
    QTest::newRow("UTC") << QByteArray("UTC") << "2025-05-13 10:40:00"
                         << "2025-05-13 10:40:00 +00:00"
                         << "UTC, UTC+00:00";
    QTest::newRow("Berlin, summer") << QByteArray("Europe/Berlin") << "2025-05-13 12:40:00"
                                    << "2025-05-13 12:40:00 +02:00"
                                    << "Europe/Berlin, UTC+02:00";
    QTest::newRow("New York, summer") << QByteArray("America/New_York") << "2025-05-13 06:40:00"
                                      << "2025-05-13 06:40:00 -04:00"
                                      << "America/New_York, UTC-04:00";
}

void TestReadoutFormat::zones()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, local);
    QFETCH(QString, withOffset);
    QFETCH(QString, zoneText);
    // An unset variable and an empty one both read as an empty array, so whether it was set has to
    // be remembered separately for the restore.
    const bool wasSet = qEnvironmentVariableIsSet("TZ");
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", zone);
    // The C library keeps the zone it has read, so it has to be told to read TZ again, both here
    // and after the restore.
    tzset();
    const quint32 start = 1747132800;
    // All four texts are fetched while the zone is in force and compared only after the restore. A
    // failing QCOMPARE returns at once and would otherwise leave the wrong zone to the rows that
    // follow.
    const QString shown = ReadoutFormat::startTime(start);
    const QString offset = ReadoutFormat::startTimeWithOffset(start);
    const QString utc = ReadoutFormat::startTimeUtc(start);
    const QString named = ReadoutFormat::timeZone(start);
    if (wasSet)
        qputenv("TZ", before);
    else
        qunsetenv("TZ");
    tzset();
    QCOMPARE(shown, local);
    QCOMPARE(offset, withOffset);
    // The same for every row, since the UTC text must not depend on the local zone.
    QCOMPARE(utc, QStringLiteral("2025-05-13 10:40:00 UTC"));
    QCOMPARE(named, zoneText);
}

QTEST_APPLESS_MAIN(TestReadoutFormat)
#include "tst_readoutformat.moc"
