#include "measurementreport.h"
#include "measurementtable.h"

#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QtTest>

class TestMeasurementReport : public QObject
{
    Q_OBJECT

private slots:
    void cursorTimesSurviveTemplates_data();
    void cursorTimesSurviveTemplates();
    void captionOfIncompleteRecording_data();
    void captionOfIncompleteRecording();
};

void TestMeasurementReport::cursorTimesSurviveTemplates_data()
{
    QTest::addColumn<int>("tb");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<QVector<double>>("times");

    QTest::newRow("two cursors, ms") << 1 << 350 << 200 << QVector<double>{200, 350};
    QTest::newRow("two cursors, seconds")
        << 10 << 12345 << 20000 << QVector<double>{123450, 200000};
    QTest::newRow("odd time base") << 3 << 7 << 1 << QVector<double>{3, 21};
    QTest::newRow("one cursor") << 1 << 42 << -1 << QVector<double>{42};
    QTest::newRow("no cursor") << 1 << -1 << -1 << QVector<double>{};
}

void TestMeasurementReport::cursorTimesSurviveTemplates()
{
    QFETCH(int, tb);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(QVector<double>, times);

    const MeasurementTable::Channel channels[4];
    const MeasurementTable measurement = MeasurementTable::measure(channels, tb, a, b);
    QCOMPARE(measurement.cursorTimesMs(), times);
    QTextDocument doc;
    QTextCursor cursor(&doc);
    MeasurementReport::insert(cursor, MeasurementReport::caption("run", "then"), measurement, {});

    // Saved as a template and loaded again, the times are still data.
    const QString html = doc.toHtml();
    QTextDocument loaded;
    loaded.setHtml(html);
    QCOMPARE(MeasurementReport::tables(&loaded).size(), 1);
    QTextTable *table = MeasurementReport::tables(&loaded).first();
    QCOMPARE(MeasurementReport::cursorTimes(table), times);

    // A time text edited by hand ("200 ms, start"), which no longer reads as a time, does
    // not lose the cursors.
    for (int column : {1, 2}) {
        QTextCursor edit = table->cellAt(1, column).lastCursorPosition();
        edit.insertText(QStringLiteral(", start"));
    }
    QCOMPARE(MeasurementReport::cursorTimes(table), times);

    // A table saved before the times were kept as data is read from its text.
    QString old = html;
    old.remove(QRegularExpression(QStringLiteral("<a name=\"tracebook-cursor-ms-[^\"]*\"></a>")));
    QVERIFY(old != html || times.isEmpty());
    QTextDocument loadedOld;
    loadedOld.setHtml(old);
    QCOMPARE(MeasurementReport::cursorTimes(MeasurementReport::tables(&loadedOld).first()), times);
}

// A measurement of a recording that ended early covers only what it holds; the caption, which
// a redraw writes afresh for each recording, says so, and a complete one's says nothing of it.
void TestMeasurementReport::captionOfIncompleteRecording_data()
{
    QTest::addColumn<qint64>("missing");
    QTest::addColumn<qint64>("declared");
    QTest::addColumn<QString>("caption");

    QTest::newRow("complete") << qint64(0) << qint64(2000)
                              << QStringLiteral("Recording run, started then");
    QTest::newRow("ended early")
        << qint64(800) << qint64(2000)
        << QStringLiteral("Recording run, started then, 800 of its 2000 samples missing");
}

void TestMeasurementReport::captionOfIncompleteRecording()
{
    QFETCH(qint64, missing);
    QFETCH(qint64, declared);
    QFETCH(QString, caption);

    QTextDocument doc;
    QTextCursor cursor(&doc);
    MeasurementTable measurement;
    QTextTable *table = MeasurementReport::insert(
        cursor, MeasurementReport::caption("old", "before", 5, 1000), measurement, {});
    MeasurementReport::refill(table, MeasurementReport::caption("run", "then", missing, declared),
                              measurement);
    QCOMPARE(doc.firstBlock().text(), caption);
}

QTEST_MAIN(TestMeasurementReport)
#include "tst_measurementreport.moc"
