// The diagram shared by the window and the command line: its cursors are data that the plot's
// items only show, its state is what a report's diagram stores.
#include "recordingplot.h"

#include "testfiles.h"

#include <QSignalSpy>
#include <QtTest>
#include <qcustomplot.h>

namespace {

// 1000 samples at 10 ms; P1 reads the sample index / 100 bar (full scale 10 bar).
Recording recording()
{
    QByteArray b = "Start time,1589366400\nRecorder,1111\nTrigger,0\nThreshold,0\nEdge,0\n"
                   "Duration,1\nTime base,10\nFS1,10\nFS2,200\nFS3,20\nFS4,5\n"
                   "U1,bar\nU2,C\nU3,mA\nU4,V\n";
    for (int i = 0; i < 1000; ++i)
        b += QByteArray::number(i) + "," + QByteArray::number(i / 100.0) + ",20,-2,1\n";
    return parsedRecording(b);
}

} // namespace

class TstRecordingPlot : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cursorsAreData();
    void clearedItemsTakeTheirCursors();
    void showState_data();
    void showState();
    void newRecordingClearsCursors();

private:
    std::unique_ptr<QCustomPlot> plot;
    std::unique_ptr<RecordingPlot> diagram;
};

void TstRecordingPlot::init()
{
    plot = std::make_unique<QCustomPlot>();
    plot->resize(800, 400);
    diagram = std::make_unique<RecordingPlot>(plot.get(), RecordingPlot::standardColors());
    diagram->setupPlot();
    diagram->setRecording(recording(), QStringLiteral("t0"));
}

void TstRecordingPlot::cleanup()
{
    diagram.reset();
    plot.reset();
}

void TstRecordingPlot::cursorsAreData()
{
    QSignalSpy changed(diagram.get(), &RecordingPlot::cursorsChanged);
    diagram->addCursor(200.5);
    diagram->addCursor(520);
    diagram->moveCursor(0, 400.25);
    QCOMPARE(changed.count(), 3);
    QCOMPARE(diagram->cursors().timesMs(), (QVector<double>{4002.5, 5200}));
    QCOMPARE(diagram->diagramState().cursorTimesMs, (QVector<double>{4002.5, 5200}));
    // The measurement reads the same cursors: A the earlier, at their samples.
    QCOMPARE(diagram->measurement().cursorTimesMs(), (QVector<double>{4000, 5200}));
    QCOMPARE(diagram->measurement().text(1, MeasurementTable::ColumnA), QStringLiteral("4.0 bar"));
    // Six items show each cursor: the line and five readouts.
    QCOMPARE(plot->itemCount(), 12);
}

void TstRecordingPlot::clearedItemsTakeTheirCursors()
{
    diagram->addCursor(200);
    diagram->addCursor(300);
    QSignalSpy changed(diagram.get(), &RecordingPlot::cursorsChanged);
    // Whoever clears the plot's items clears what they showed; nothing reads a deleted item.
    plot->clearItems();
    QVERIFY(diagram->cursors().isEmpty());
    QVERIFY(changed.count() >= 1);
    QVERIFY(diagram->measurement().isEmpty());
    diagram->addCursor(100);
    diagram->moveCursor(0, 150);
    QCOMPARE(diagram->cursors().timesMs(), (QVector<double>{1500}));
    QCOMPARE(plot->itemCount(), 6);
}

void TstRecordingPlot::showState_data()
{
    QTest::addColumn<QVector<double>>("storedMs");
    QTest::addColumn<QVector<double>>("shownMs");
    QTest::newRow("none") << QVector<double>() << QVector<double>();
    QTest::newRow("inside, order kept")
        << QVector<double>{7000, 2005} << QVector<double>{7000, 2005};
    // The recording's samples end at 9 990 ms.
    QTest::newRow("outside dropped")
        << QVector<double>{-10, 0, 9990, 9995, 20000} << QVector<double>{0, 9990};
}

void TstRecordingPlot::showState()
{
    QFETCH(QVector<double>, storedMs);
    QFETCH(QVector<double>, shownMs);
    diagram->addCursor(5); // replaced by the stored ones
    DiagramState stored;
    stored.timeFromMs = 1000;
    stored.timeToMs = 8000;
    stored.valueFrom = -5;
    stored.valueTo = 60;
    stored.legend = false;
    stored.cursorTimesMs = storedMs;
    diagram->showState(stored);
    QCOMPARE(plot->xAxis->range(), QCPRange(100, 800));
    QCOMPARE(plot->yAxis->range(), QCPRange(-5, 60));
    QVERIFY(!plot->legend->visible());
    DiagramState expected = stored;
    expected.cursorTimesMs = shownMs;
    QCOMPARE(diagram->diagramState(), expected);
    QCOMPARE(plot->itemCount(), 6 * shownMs.size());
}

void TstRecordingPlot::newRecordingClearsCursors()
{
    diagram->addCursor(200);
    QSignalSpy changed(diagram.get(), &RecordingPlot::cursorsChanged);
    diagram->setRecording(recording(), QStringLiteral("t0"));
    QVERIFY(diagram->cursors().isEmpty());
    QCOMPARE(plot->itemCount(), 0);
    QVERIFY(changed.count() >= 1);
    QCOMPARE(diagram->msPerKey(), 10.0);
}

QTEST_MAIN(TstRecordingPlot)
#include "tst_recordingplot.moc"
