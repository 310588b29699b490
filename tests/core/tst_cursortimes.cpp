// The diagram's cursors as data: where each stands, the sample it reads, its time in ms.
#include "cursortimes.h"

#include <QtTest>

#include <limits>

class TstCursorTimes : public QObject
{
    Q_OBJECT

private slots:
    void sampleAt_data();
    void sampleAt();
    void timesAndOrder();
    void moveAndRemove();
    void rescaleRereadsSamples();
};

void TstCursorTimes::sampleAt_data()
{
    QTest::addColumn<double>("key");
    QTest::addColumn<long>("sample");
    // A recording of 60 000 keys: 0 to 59 999.
    QTest::newRow("inside truncates") << 200.9 << 200L;
    QTest::newRow("before the start") << -3.0 << 0L;
    QTest::newRow("past the end") << 60000.5 << 59999L;
    QTest::newRow("far past, no overflow") << 1e300 << 59999L;
    QTest::newRow("far before") << -1e300 << 0L;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 59999L;
    QTest::newRow("NaN reads the first sample") << std::numeric_limits<double>::quiet_NaN() << 0L;
}

void TstCursorTimes::sampleAt()
{
    QFETCH(double, key);
    QFETCH(long, sample);
    CursorTimes cursors;
    cursors.setScale(10, 59999);
    QCOMPARE(cursors.sampleAt(key), sample);
    cursors.append(key);
    QCOMPARE(cursors.at(0).sample, sample);
}

void TstCursorTimes::timesAndOrder()
{
    CursorTimes cursors;
    cursors.setScale(10, 59999);
    QCOMPARE(cursors.lastSample(0), -1L);
    cursors.append(520.25);
    QCOMPARE(cursors.lastSample(0), 520L);
    QCOMPARE(cursors.lastSample(1), -1L);
    cursors.append(30);
    cursors.append(200.5);
    // In the order placed; times where the lines stand, not where they read.
    QCOMPARE(cursors.timesMs(), (QVector<double>{5202.5, 300, 2005}));
    QCOMPARE(cursors.lastSample(0), 200L);
    QCOMPARE(cursors.lastSample(1), 30L);
    QCOMPARE(cursors.lastSample(3), -1L);
    QCOMPARE(cursors.lastSample(-1), -1L);
}

void TstCursorTimes::moveAndRemove()
{
    CursorTimes cursors;
    cursors.setScale(1, 999);
    cursors.append(100);
    cursors.append(200);
    QVERIFY(cursors.move(0, 700.7));
    QCOMPARE(cursors.at(0).sample, 700L);
    QVERIFY(!cursors.move(2, 5));
    QVERIFY(!cursors.move(-1, 5));
    cursors.remove(0);
    QCOMPARE(cursors.timesMs(), (QVector<double>{200}));
    cursors.remove(5); // nothing there
    QCOMPARE(cursors.count(), 1);
    cursors.clear();
    QVERIFY(cursors.isEmpty());
}

void TstCursorTimes::rescaleRereadsSamples()
{
    CursorTimes cursors;
    cursors.setScale(1, 59999);
    cursors.append(50000);
    // A shorter recording: the cursor stays, reading its last sample.
    cursors.setScale(0, 999);
    QCOMPARE(cursors.at(0).sample, 999L);
    QCOMPARE(cursors.msPerKey(), 1.0); // a time base of 0 still gives every key a time
    QCOMPARE(cursors.timesMs(), (QVector<double>{50000}));
}

QTEST_GUILESS_MAIN(TstCursorTimes)
#include "tst_cursortimes.moc"
