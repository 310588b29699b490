// The time axis option: tick labels and axis titles in the window, in the state a report's
// diagram stores and in the diagram the command line draws again from it.
#include "diagramredraw.h"
#include "mainwindowtestaccess.h"
#include "qcpdocumentobject.h"
#include "recordingplot.h"
#include "recordingreader.h"
#include "reportdocument.h"
#include "testfiles.h"

#include <QAction>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QtTest>

#include <memory>

namespace {

// A recording of `thousands` thousand samples, `tb` ms apart.
QByteArray recordingBytes(int thousands, int tb)
{
    // The reference reader takes header values by line position, fifteen lines from Start time to
    // U4, so a line added or moved here shifts the meaning of those after it. Duration counts
    // thousands of samples: 2 promises 2000 sample lines, which is what the loop writes.
    QByteArray b = "Start time,1589366400\nRecorder,1111\nTrigger,0\nThreshold,0\nEdge,0\n"
                   "Duration," +
                   QByteArray::number(thousands) + "\nTime base," + QByteArray::number(tb) +
                   "\nFS1,10\nFS2,200\nFS3,20\nFS4,5\nU1,bar\nU2,C\nU3,mA\nU4,V\n";
    // The first field is the running sample number and the four channels stay constant. Scaled by
    // full scales of 10, 200, 20 and 5, the values 1, 2, 3 and 4 become 10, 1, 15 and 80 percent.
    for (int i = 0; i < thousands * 1000; ++i)
        b += QByteArray::number(i) + ",1,2,3,4\n";
    return b;
}

// The labels of the ticks inside the visible range, after a replot.
QStringList tickLabels(QCustomPlot *plot)
{
    // QCustomPlot works out ticks and their texts while replotting, so without this the vectors
    // would still belong to the range shown before.
    plot->replot();
    QStringList labels;
    const QCPRange range = plot->xAxis->range();
    const QVector<double> ticks = plot->xAxis->tickVector();
    const QVector<QString> texts = plot->xAxis->tickVectorLabels();
    // Ticks and texts are parallel vectors, tied by the index. QCPRange::contains() counts both
    // ends as inside, so a range of 0 to 1000 keeps the labels "0" and "1000".
    for (int k = 0; k < ticks.size(); ++k)
        if (range.contains(ticks.at(k)))
            labels << texts.at(k);
    return labels;
}

// The Start time of 1589366400 seconds is 10:40:00 on 13 May 2020 in UTC. Tests that compare the
// window's title with this text therefore hold only while the start is shown in UTC.
const QString startLabel = QStringLiteral("t0: 2020-05-13 10:40:00   -   Kelmar Tracebook 1.0");

} // namespace

// Two ways to the same option: unitFollowsTheView() and redrawnDiagram() drive a RecordingPlot
// directly, while the other tests work through a whole MainWindow made by newWindow(). The
// settings are emptied before each test and each data row, so every one starts from the defaults.
class TstTimeAxis : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void unitFollowsTheView_data();
    void unitFollowsTheView();
    void windowOption();
    void rememberedInSettings();
    void redrawnDiagram_data();
    void redrawnDiagram();

private:
    QTemporaryDir workDir;
    std::unique_ptr<MainWindow> window;
    // Looked up by object name at each call, since the window is replaced during a test. Call
    // newWindow() first: there is no window to search before it.
    QCustomPlot *plot() const { return window->findChild<QCustomPlot *>("plot"); }
    QAction *action() const { return window->findChild<QAction *>("actionTimeAxis"); }
    void newWindow();
};

void TstTimeAxis::initTestCase()
{
    QVERIFY(workDir.isValid());
    QVERIFY(QDir::setCurrent(workDir.path()));
    // 2000 samples 10 ms apart, so the whole recording lasts 20 seconds.
    QVERIFY(writeBytes(workDir.filePath("run.csv"), recordingBytes(2, 10)));
}

void TstTimeAxis::init()
{
    // Otherwise an option switched on by one test would be remembered and break the check in
    // windowOption() that it is off by default.
    QSettings().clear();
}

void TstTimeAxis::cleanup()
{
    window.reset();
}

void TstTimeAxis::newWindow()
{
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

// keyTo is a sample number, and the time shown is keyTo times tb: 6000 samples 10 ms apart make 60
// s, and 36000 samples 10000 ms apart make 100 h. Most ranges run far past the 1000 samples
// recorded, so the labels have to come from range and time base, not from the data.
void TstTimeAxis::unitFollowsTheView_data()
{
    QTest::addColumn<int>("tb");
    QTest::addColumn<double>("keyTo");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QStringList>("labels");

    QTest::newRow("one second in ms")
        << 1 << 1000.0 << "ms" << QStringList{"0", "200", "400", "600", "800", "1000"};
    QTest::newRow("a few ms, no fractions") << 1 << 3.0 << "ms" << QStringList{"0", "1", "2", "3"};
    QTest::newRow("three seconds in half seconds")
        << 1 << 3000.0 << "s" << QStringList{"0.0", "0.5", "1.0", "1.5", "2.0", "2.5", "3.0"};
    QTest::newRow("a minute in s, 10 ms apart")
        << 10 << 6000.0 << "s" << QStringList{"0", "10", "20", "30", "40", "50", "60"};
    QTest::newRow("an hour in min")
        << 1000 << 3600.0 << "min" << QStringList{"0", "10", "20", "30", "40", "50", "60"};
    QTest::newRow("100 hours in h")
        << 10000 << 36000.0 << "h" << QStringList{"0", "20", "40", "60", "80", "100"};
}

void TstTimeAxis::unitFollowsTheView()
{
    QFETCH(int, tb);
    QFETCH(double, keyTo);
    QFETCH(QString, unit);
    QFETCH(QStringList, labels);

    QCustomPlot plot;
    plot.resize(677, 400);
    RecordingPlot diagram(&plot, RecordingPlot::standardColors());
    diagram.setupPlot();
    diagram.setRecording(parsedRecording(recordingBytes(1, tb)), startLabel);
    diagram.setTimeAxis(true);
    // Set last, so this range is in force whatever the calls above did to the axis. The option is
    // already on, so the unit has to follow a later change of range.
    plot.xAxis->setRange(0, keyTo);
    QCOMPARE(tickLabels(&plot), labels);
    QCOMPARE(plot.xAxis->label(), QStringLiteral("Time (%1) from ").arg(unit) + startLabel);
    QCOMPARE(plot.yAxis->label(), QStringLiteral("% of full scale"));
    // The top axis ticks at the same places.
    QCOMPARE(plot.xAxis2->tickVector(), plot.xAxis->tickVector());
}

void TstTimeAxis::windowOption()
{
    newWindow();
    QVERIFY(action());
    QVERIFY(action()->isCheckable());
    QVERIFY(!action()->isChecked()); // off by default
    QVERIFY(!action()->shortcut().isEmpty());
    window->openFiles(workDir.filePath("run.csv"), QString());
    QVERIFY(MainWindowTestAccess::waitForLoad(*window));
    // The whole recording in sample numbers; the same range reads 0 to 20 s once the option is on.
    plot()->xAxis->setRange(0, 2000);
    const QStringList samples = tickLabels(plot());
    QCOMPARE(samples, (QStringList{"0", "500", "1000", "1500", "2000"}));
    QCOMPARE(plot()->xAxis->label(), startLabel);
    QCOMPARE(plot()->yAxis->label(), QString());

    // The shortcut works from the report as well.
    window->findChild<QWidget *>("textEdit")->setFocus();
    QTest::keySequence(window.get(), action()->shortcut());
    QVERIFY(action()->isChecked());
    // 2000 samples 10 ms apart.
    QCOMPARE(tickLabels(plot()), (QStringList{"0", "5", "10", "15", "20"}));
    QCOMPARE(plot()->xAxis->label(), "Time (s) from " + startLabel);
    QCOMPARE(plot()->yAxis->label(), QStringLiteral("% of full scale"));
    // Room for the value axis's title.
    QVERIFY(plot()->axisRect(0)->margins().left() > 40);
    // Zoomed in, the unit follows.
    plot()->xAxis->setRange(10, 90);
    // Samples 10 to 90 are 100 to 900 ms. The tick at 200 ms stands at sample 20, which is the
    // label the same place gets again when the option is switched off below.
    QCOMPARE(tickLabels(plot()), (QStringList{"200", "400", "600", "800"}));
    QCOMPARE(plot()->xAxis->label(), "Time (ms) from " + startLabel);
    // The diagram put into the report stores the option.
    const QTextCharFormat format = window->findChild<RecordingPlot *>()->recordDiagram(400, 300);
    QVERIFY(QCPDocumentObject::picture(format).state().timeAxis);

    // Switching off has to undo everything: sample numbers, the plain title, no value axis title
    // and the exact margins, in the order left, top, right, bottom.
    action()->trigger();
    QCOMPARE(tickLabels(plot()), (QStringList{"20", "40", "60", "80"}));
    QCOMPARE(plot()->xAxis->label(), startLabel);
    QCOMPARE(plot()->yAxis->label(), QString());
    QCOMPARE(plot()->axisRect(0)->margins(), QMargins(40, 100, 40, 50));
    QVERIFY(
        !QCPDocumentObject::picture(window->findChild<RecordingPlot *>()->recordDiagram(400, 300))
             .state()
             .timeAxis);
}

void TstTimeAxis::rememberedInSettings()
{
    newWindow();
    action()->trigger();
    // The first window must be gone before the second is made. Assigning directly in newWindow()
    // would construct the new one, which reads the settings, while the old one still exists.
    window.reset();
    newWindow();
    QVERIFY(action()->isChecked());
    window->openFiles(workDir.filePath("run.csv"), QString());
    QVERIFY(MainWindowTestAccess::waitForLoad(*window));
    QCOMPARE(plot()->xAxis->label(), "Time (s) from " + startLabel);
    action()->trigger();
    window.reset();
    newWindow();
    // Off is also the default, but here it has to replace the stored "on" of the first half.
    QVERIFY(!action()->isChecked());
}

void TstTimeAxis::redrawnDiagram_data()
{
    QTest::addColumn<bool>("timeAxis");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    // Stored at keys 10 to 90 of a 10 ms recording: 100 to 900 ms.
    QTest::newRow("time axis") << true
                               << QStringList{"Time (ms) from t0: 2020", "% of full scale", ">200<",
                                              ">800<"}
                               << QStringList{};
    // Without the option the redrawn axis counts samples 10 to 90, so 200 and 800 cannot be
    // labels. The angle brackets make the search match a whole SVG text, not digits inside a
    // coordinate.
    QTest::newRow("sample numbers") << false << QStringList{"t0: 2020"}
                                    << QStringList{"Time (", "% of full scale", ">200<", ">800<"};
}

// Records a diagram from one recording, puts it into a document and redraws it with another of a
// different time base. What must survive is the stretch of time, not the sample numbers: 100 to
// 900 here at 1 ms becomes 10 to 90 at 10 ms.
void TstTimeAxis::redrawnDiagram()
{
    QFETCH(bool, timeAxis);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);

    QCustomPlot plot;
    RecordingPlot diagram(&plot, RecordingPlot::standardColors());
    diagram.setupPlot();
    // The title is only "t0" here, so the "t0: 2020" looked for in the result can come only from
    // the redraw.
    diagram.setRecording(parsedRecording(recordingBytes(1, 1)), QStringLiteral("t0"));
    diagram.setTimeAxis(timeAxis);
    plot.xAxis->setRange(100, 900);

    ReportDocument doc;
    QCPDocumentObject handler;
    doc.documentLayout()->registerHandler(QCPDocumentObject::PlotTextFormat, &handler);
    QTextCursor cursor(&doc);
    // A diagram is a single object replacement character in the text, and its character format
    // carries the picture and its state.
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), diagram.recordDiagram(600, 400));
    // Another recording, 10 ms apart, drawn the way the command line does.
    QCOMPARE(DiagramRedraw(parsedRecording(recordingBytes(1, 10)), "b", QStringLiteral("1.0"))
                 .apply(&doc),
             1);

    // The format is read again from the document because the redraw changes it there. charFormat()
    // describes the character before the cursor, so the cursor has to end at position 1, behind
    // the diagram.
    cursor.setPosition(0);
    cursor.setPosition(1, QTextCursor::KeepAnchor);
    const DiagramPicture after = QCPDocumentObject::picture(cursor.charFormat());
    QVERIFY(!after.isNull());
    QCOMPARE(after.state().timeAxis, timeAxis);
    QCOMPARE(after.state().timeFromMs, 100.0);
    const QByteArray svg = after.svg();
    for (const QString &text : present)
        QVERIFY2(svg.contains(text.toUtf8()), qPrintable(text));
    for (const QString &text : absent)
        QVERIFY2(!svg.contains(text.toUtf8()), qPrintable(text));
}

QTEST_MAIN(TstTimeAxis)
#include "tst_timeaxis.moc"
