#include "readoutformat.h"
#include "timezonechoice.h"

#include <QtTest>

#include <ctime>

// The zone chosen for the times wins over the machine's (TZ), and an unknown name changes nothing.
class TestTimeZoneChoice : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void chosenWinsOverMachine_data();
    void chosenWinsOverMachine();
    void unknownNames_data();
    void unknownNames();
    void listOffersPlaces();
};

namespace {

// 2025-05-13 10:40:00 UTC, summer time in Berlin.
constexpr quint32 start = 1747132800;

void setMachineZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

} // namespace

void TestTimeZoneChoice::cleanup()
{
    TimeZoneChoice::choose(QString(), nullptr);
    qunsetenv("TZ");
    tzset();
}

void TestTimeZoneChoice::chosenWinsOverMachine_data()
{
    QTest::addColumn<QByteArray>("machine");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("zoneLine");
    QTest::newRow("UTC machine, Berlin chosen") << QByteArray("UTC") << "Europe/Berlin"
                                                << "2025-05-13 12:40:00 +02:00"
                                                << "Times in Europe/Berlin, UTC+02:00";
    QTest::newRow("Berlin machine, UTC chosen") << QByteArray("Europe/Berlin") << "UTC"
                                                << "2025-05-13 10:40:00 +00:00"
                                                << "Times in UTC, UTC+00:00";
    QTest::newRow("Berlin machine, New York chosen")
        << QByteArray("Europe/Berlin") << "America/New_York"
        << "2025-05-13 06:40:00 -04:00"
        << "Times in America/New_York, UTC-04:00";
    QTest::newRow("nothing chosen: the machine's") << QByteArray("Asia/Tokyo") << ""
                                                   << "2025-05-13 19:40:00 +09:00"
                                                   << "Times in Asia/Tokyo, UTC+09:00";
}

void TestTimeZoneChoice::chosenWinsOverMachine()
{
    QFETCH(QByteArray, machine);
    QFETCH(QString, chosen);
    QFETCH(QString, start);
    QFETCH(QString, zoneLine);
    setMachineZone(machine);
    QString error;
    QVERIFY2(TimeZoneChoice::choose(chosen, &error), qPrintable(error));
    QCOMPARE(TimeZoneChoice::isChosen(), !chosen.isEmpty());
    QCOMPARE(ReadoutFormat::startTimeWithOffset(::start), start);
    QCOMPARE(ReadoutFormat::startTime(::start), start.left(19));
    QCOMPARE(ReadoutFormat::zoneLine(::start), zoneLine);
    // UTC stays UTC whatever is chosen.
    QCOMPARE(ReadoutFormat::startTimeUtc(::start), QStringLiteral("2025-05-13 10:40:00 UTC"));
}

void TestTimeZoneChoice::unknownNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("no such zone") << "Mars/Olympus";
    QTest::newRow("a path") << "../../etc/passwd";
    QTest::newRow("absolute path") << "/usr/share/zoneinfo/UTC";
    QTest::newRow("blank inside") << "Europe/ Berlin";
    QTest::newRow("very long") << QString(300, QLatin1Char('A'));
}

void TestTimeZoneChoice::unknownNames()
{
    QFETCH(QString, name);
    QString error;
    QVERIFY(TimeZoneChoice::choose(QStringLiteral("Asia/Tokyo"), &error));
    QVERIFY(!TimeZoneChoice::isKnown(name, &error));
    QVERIFY2(error.startsWith(QLatin1String("unknown time zone")), qPrintable(error));
    QVERIFY(!TimeZoneChoice::choose(name, &error));
    // The choice before stays.
    QCOMPARE(TimeZoneChoice::chosenName(), QStringLiteral("Asia/Tokyo"));
}

void TestTimeZoneChoice::listOffersPlaces()
{
    const QStringList names = TimeZoneChoice::availableNames();
    QVERIFY(names.contains(QStringLiteral("Europe/Berlin")));
    QVERIFY(names.contains(QStringLiteral("UTC")));
    QVERIFY(!names.contains(QStringLiteral("UTC+01:00")));
    for (const QString &name : names)
        QVERIFY2(TimeZoneChoice::isKnown(name, nullptr), qPrintable(name));
}

QTEST_APPLESS_MAIN(TestTimeZoneChoice)
#include "tst_timezonechoice.moc"
