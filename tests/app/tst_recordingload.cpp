// Loading a recording while the window stays alive: progress in the status label, Esc to
// cancel, and a cancelled or failed load that leaves everything as it was. Loads are slowed down
// by a delay per chunk, injected through the loader's read options.
#include "mainwindowtestaccess.h"

#include "testfiles.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// A 15-line header, then du * 1000 sample lines whose channel 0 is `level` bar (of 10).
QByteArray recording(int du, double level)
{
    QByteArray b = "Start time,1589366400\nRecorder,1111\nTrigger,0\nThreshold,0\nEdge,0\n"
                   "Duration," +
                   QByteArray::number(du) +
                   "\nTime base,1\nFS1,10\nFS2,200\nFS3,20\nFS4,5\nU1,bar\nU2,C\nU3,mA\nU4,V\n";
    for (int i = 0; i < du * 1000; ++i)
        b += QByteArray::number(i) + "," + QByteArray::number(level) + ",20,-2,1\n";
    return b;
}

// Everything a load may change, to show that a load that does not succeed changes none of it.
struct WindowState
{
    QString status;
    QString projectname;
    bool curveloaded = false;
    int du = 0;
    std::string rc;
    double ymax0 = 0;
    int points = 0;
    // In percent of full scale, as the graph holds it: 5 bar of 10 gives 50. It is -1 when the
    // graph is empty.
    double firstValue = 0;
    QString axisLabel;
    QCPRange keyRange;
    QCPRange valueRange;
    QString report;

    // A field added to the struct must be added here too, or a load could change it without any
    // test noticing.
    bool operator==(const WindowState &o) const
    {
        return status == o.status && projectname == o.projectname && curveloaded == o.curveloaded &&
               du == o.du && rc == o.rc && ymax0 == o.ymax0 && points == o.points &&
               firstValue == o.firstValue && axisLabel == o.axisLabel && keyRange == o.keyRange &&
               valueRange == o.valueRange && report == o.report;
    }
};

// QCOMPARE finds this overload through the struct's namespace and prints its text when two states
// differ. curveloaded, rc, the ranges and the report are not in the text, so two equal texts in a
// failure point to one of those.
char *toString(const WindowState &s)
{
    return QTest::toString(QStringLiteral("status \"%1\", project \"%2\", du %3, points %4, "
                                          "first %5, ymax0 %6, label \"%7\"")
                               .arg(s.status, s.projectname)
                               .arg(s.du)
                               .arg(s.points)
                               .arg(s.firstValue)
                               .arg(s.ymax0)
                               .arg(s.axisLabel));
}

} // namespace

// The tests steer a load from outside: the progress callback installed by init() runs on the
// reading thread, counts the chunks and sleeps after each, while the window's event loop goes on.
// A test sets the delay, and the hook if it needs one, before startLoad(), then watches the label
// or waits for the end of the load.
class TstRecordingLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void progressShows();
    void escapeCancels();
    void failureMidwayChangesNothing();
    void secondLoadWhileOneRuns();
    void closingWhileLoading();
    void loadNotesShown_data();
    void loadNotesShown();

private:
    QTemporaryDir workDir;
    std::unique_ptr<MainWindow> window;
    // Atomic because a test may change it while a read is using it, as secondLoadWhileOneRuns()
    // does.
    std::atomic_int chunkDelayMs{0};
    // Counts on across loads. A test that has already loaded something sets it back to 0 before it
    // relies on the count or on onFirstChunk.
    std::atomic_int chunksRead{0};
    // Called on the reading thread without a lock, so it may be set only while no read is running.
    std::function<void()> onFirstChunk;

    QCustomPlot *plot() const { return window->findChild<QCustomPlot *>("plot"); }
    QLabel *status() const { return window->findChild<QLabel *>("statusLabel"); }
    RecordingLoader *loader() const
    {
        return window->findChild<RecordingLoader *>("recordingLoader");
    }
    QString write(const QString &name, const QByteArray &content);
    void startLoad(const QString &path);
    WindowState state() const;
};

void TstRecordingLoad::initTestCase()
{
    QVERIFY(workDir.isValid());
    QVERIFY(QDir::setCurrent(workDir.path()));
    // Comes after the change of directory, as the path is relative; write() puts its fixtures in
    // this folder.
    QDir().mkpath("data");
}

void TstRecordingLoad::init()
{
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QVERIFY(loader());
    QCOMPARE(loader(), MainWindowTestAccess::recordingLoader(*window));
    chunkDelayMs = 0;
    chunksRead = 0;
    onFirstChunk = nullptr;
    // Small chunks, each followed by the delay the test asks for.
    RecordingReader::Options options;
    options.chunkSize = 4096;
    options.progress = [this](double) {
        // The count is raised after the comparison, so the hook runs once for each time the
        // counter was set to 0, and before the delay.
        if (chunksRead++ == 0 && onFirstChunk)
            onFirstChunk();
        QThread::msleep(ulong(chunkDelayMs.load()));
        return true;
    };
    loader()->setReadOptions(options);
}

void TstRecordingLoad::cleanup()
{
    // Ends a read that is still running, so that its callback cannot touch the counters while the
    // next init() resets them.
    window.reset();
}

QString TstRecordingLoad::write(const QString &name, const QByteArray &content)
{
    const QString path = workDir.filePath("data/" + name);
    // QVERIFY returns without a value and cannot be used in a function that returns a string, so a
    // failed write ends the whole program.
    if (!writeBytes(path, content))
        qFatal("cannot write fixture");
    return path;
}

// Presses LoadDiag and picks `path`; the load then runs on in the window, active again.
void TstRecordingLoad::startLoad(const QString &path)
{
    // The answer must be waiting before the click, because the file dialog opens during it. On
    // return the load may still be running, or may be over if it is short.
    answerNextDialog<QFileDialog>([path](QFileDialog *d) { typeFileName(d, path); });
    window->findChild<QPushButton *>("loadDiag")->click();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

WindowState TstRecordingLoad::state() const
{
    // To be taken while no load is running, since the label shows the progress of a load and not
    // the recording's name.
    WindowState s;
    s.status = status()->text();
    s.projectname = MainWindowTestAccess::projectname(*window);
    s.curveloaded = MainWindowTestAccess::curveloaded(*window);
    s.du = MainWindowTestAccess::du(*window);
    s.rc = MainWindowTestAccess::rc(*window);
    s.ymax0 = MainWindowTestAccess::ymax(*window, 0);
    s.points = plot()->graph(0)->dataCount();
    s.firstValue = s.points > 0 ? plot()->graph(0)->dataMainValue(0) : -1;
    s.axisLabel = plot()->xAxis->label();
    s.keyRange = plot()->xAxis->range();
    s.valueRange = plot()->yAxis->range();
    s.report = window->findChild<QTextEdit *>("textEdit")->toHtml();
    return s;
}

void TstRecordingLoad::progressShows()
{
    const QString before = status()->text();
    // The file is about 349 KB, some 86 chunks of 4096 bytes, so the read takes at least about 0.9
    // s, enough for several percentages to appear.
    chunkDelayMs = 10;
    startLoad(write("slow.csv", recording(20, 2.5)));
    QVERIFY(loader()->isLoading());
    // The window keeps working while the file is read: the label counts up.
    const QRegularExpression progress(
        QStringLiteral("^Loading slow\\.csv: (\\d+) % \\(Esc cancels\\)$"));
    QTRY_VERIFY_WITH_TIMEOUT(progress.match(status()->text()).hasMatch(), 20000);
    const int first = progress.match(status()->text()).captured(1).toInt();
    // If the label no longer matches, the captured text is empty and counts as 0. The condition
    // therefore cannot be met by a load that has already finished.
    QTRY_VERIFY_WITH_TIMEOUT(progress.match(status()->text()).captured(1).toInt() > first, 20000);
    QVERIFY(loader()->isLoading());
    QCOMPARE(window->cursor().shape(), Qt::BusyCursor);
    // The window takes over a recording only when it is complete.
    QCOMPARE(MainWindowTestAccess::curveloaded(*window), false);

    QVERIFY(MainWindowTestAccess::waitForLoad(*window));
    QVERIFY(before != status()->text());
    QCOMPARE(status()->text(), QStringLiteral("slow"));
    QCOMPARE(plot()->graph(0)->dataCount(), 20000);
    // 2.5 bar of 10 bar full scale is 25 %, here at the last of the 20000 samples.
    QCOMPARE(plot()->graph(0)->dataMainValue(19999), 25.0);
    QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
}

void TstRecordingLoad::escapeCancels()
{
    startLoad(write("good.csv", recording(1, 5)));
    QVERIFY(MainWindowTestAccess::waitForLoad(*window));
    // Gives the report some content, so that the comparison of states would show its loss.
    window->findChild<QTextEdit *>("textEdit")->setPlainText(QStringLiteral("Report so far"));
    const WindowState before = state();
    QCOMPARE(before.points, 1000);
    QCOMPARE(before.firstValue, 50.0);

    chunkDelayMs = 20;
    // Drops the chunks counted for good.csv, so that the limit below applies to this load alone.
    chunksRead = 0;
    const QByteArray other = recording(40, 2.5);
    startLoad(write("other.csv", other));
    QTRY_VERIFY_WITH_TIMEOUT(status()->text().startsWith("Loading other.csv: "), 20000);
    // Esc where the user is: in the report editor.
    QWidget *editor = window->findChild<QTextEdit *>("textEdit")->viewport();
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(MainWindowTestAccess::waitForLoad(*window));
    // other.csv has about 709 KB, or 173 chunks, so the limit is 86. At 20 ms a chunk, a read that
    // ignored Esc would run for about 3.5 s and go well past it.
    QVERIFY2(chunksRead < other.size() / 4096 / 2, "the read ran on");
    QCOMPARE(state(), before);
    QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);

    // Esc without a load does nothing, and the next load works.
    QTest::keyClick(editor, Qt::Key_Escape);
    chunkDelayMs = 0;
    startLoad(write("other.csv", recording(2, 2.5)));
    QVERIFY(MainWindowTestAccess::waitForLoad(*window));
    QCOMPARE(status()->text(), QStringLiteral("other"));
    QCOMPARE(plot()->graph(0)->dataCount(), 2000);
}

// Another program shortens the file while it loads: the user is told, nothing changes.
void TstRecordingLoad::failureMidwayChangesNothing()
{
    startLoad(write("good.csv", recording(1, 5)));
    QVERIFY(MainWindowTestAccess::waitForLoad(*window));
    window->findChild<QTextEdit *>("textEdit")->setPlainText(QStringLiteral("Report so far"));
    const WindowState before = state();

    const QString path = write("shrinking.csv", recording(20, 2.5));
    chunkDelayMs = 20;
    // Without this the chunks of good.csv would still be counted and the hook would never run.
    chunksRead = 0;
    // The hook blocks the reading thread until truncate has finished, so the file is cut to 100
    // bytes after the first 4096 were read and before the next chunk, whatever the timing.
    onFirstChunk = [path] {
        QProcess::execute(QStringLiteral("truncate"), {QStringLiteral("-s"), "100", path});
    };
    QString shown;
    answerNextDialog<QMessageBox>(
        [&shown](QMessageBox *box) {
            // Title, text and a 1 or 0 for the information icon go into one string, so a failed
            // check prints all three.
            shown = box->windowTitle() + "|" + box->text() + "|" +
                    QString::number(box->icon() == QMessageBox::Information);
            box->accept();
        },
        2000);
    startLoad(path);
    QVERIFY(MainWindowTestAccess::waitForLoad(*window));
    QVERIFY2(shown.startsWith("error|shrinking.csv was not loaded.\nThe file became shorter "
                              "while it was read"),
             qPrintable(shown));
    QVERIFY2(shown.endsWith("|1"), qPrintable(shown));
    QCOMPARE(state(), before);
}

// A second load abandons the first; only the second one's recording arrives.
void TstRecordingLoad::secondLoadWhileOneRuns()
{
    chunkDelayMs = 20;
    startLoad(write("first.csv", recording(20, 2.5)));
    // Makes sure the first read is well under way before the second load is started.
    QTRY_VERIFY_WITH_TIMEOUT(chunksRead > 2, 20000);
    QVERIFY(loader()->isLoading());
    // The first read sees this as well. Were it not abandoned, it would now run through quickly
    // and its recording could arrive near the second one.
    chunkDelayMs = 0;
    startLoad(write("second.csv", recording(3, 7.5)));
    QVERIFY(MainWindowTestAccess::waitForLoad(*window));
    QCOMPARE(status()->text(), QStringLiteral("second"));
    QCOMPARE(MainWindowTestAccess::du(*window), 3);
    QCOMPARE(plot()->graph(0)->dataCount(), 3000);
    QCOMPARE(plot()->graph(0)->dataMainValue(0), 75.0);
    // Nothing of the first load comes late.
    QTest::qWait(100);
    // The wait has run the event loop, so a result still queued from the first load would have
    // been delivered by now.
    QCOMPARE(status()->text(), QStringLiteral("second"));
    QCOMPARE(plot()->graph(0)->dataCount(), 3000);
}

void TstRecordingLoad::closingWhileLoading()
{
    chunkDelayMs = 20;
    const QByteArray content = recording(40, 2.5);
    startLoad(write("long.csv", content));
    QTRY_VERIFY_WITH_TIMEOUT(chunksRead > 2, 20000);
    QVERIFY(loader()->isLoading());
    // close() returns true only if the window accepts it, so a running load must not hold the
    // window open.
    QVERIFY(window->close());
    window.reset(); // cancels the read and waits for its thread
    // The counter belongs to the test and outlives the window. The limit is again 86 of about 173
    // chunks.
    QVERIFY2(chunksRead < content.size() / 4096 / 2, "closing waited for the whole file");
}

QTEST_MAIN(TstRecordingLoad)
#include "tst_recordingload.moc"

// A recording that loads but ends early, holds values that cannot be right or unreadable ones is
// shown all the same, with a message that names the file and says what is wrong.
void TstRecordingLoad::loadNotesShown_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("message");

    QByteArray cut = recording(2, 5);
    // "\n1500," is six characters, of which five are kept: the file ends in "1500" without a comma
    // or values. Samples 0 to 1499 are whole, which makes 1500.
    cut.truncate(cut.indexOf("\n1500,") + 5);
    QTest::newRow("ends in the middle of a line")
        << cut << 1500
        << QStringLiteral("run.csv was loaded, but:\n- The file holds 1500 of the 2000 samples its "
                          "header declares; from 1500 ms on, data is missing.");
    QByteArray wrongScale = recording(1, 5);
    // The line break and the commas pin the change to sample 7. Its second channel goes from 20 to
    // 2000, ten times the full scale of 200.
    wrongScale.replace("\n7,5,20,", "\n7,5,2000,");
    QTest::newRow("beyond full scale")
        << wrongScale << 1000
        << QStringLiteral("run.csv was loaded, but:\n- P2 reaches 2000 C, 1000 % of its full scale "
                          "of 200 C: a decimal separator read as a thousands separator?");
    QByteArray shortLines = recording(1, 5);
    // Sample 3 loses its last two values and sample 9 its first, three in all. Both lines stay, so
    // the recording still has 1000 points.
    shortLines.replace("\n3,5,20,-2,1\n", "\n3,5,20\n").replace("\n9,5,", "\n9,,");
    QTest::newRow("short lines")
        << shortLines << 1000
        << QStringLiteral("run.csv was loaded, but:\n- 3 channel values were missing or could not "
                          "be read and show as 0, the first on line 19.");
    // An empty message means that no box is expected.
    QTest::newRow("sound recording") << recording(1, 5) << 1000 << QString();
}

void TstRecordingLoad::loadNotesShown()
{
    QFETCH(QByteArray, content);
    QFETCH(int, points);
    QFETCH(QString, message);

    // Each row uses the same file name, because the expected messages and the status label contain
    // it.
    startLoad(write("run.csv", content));
    QVERIFY(MainWindowTestAccess::waitForLoad(*window));
    // The message comes with the recording and stands beside the window, waiting for nothing; a
    // sound recording gets none.
    QTest::qWait(50);
    auto *box = window->findChild<QMessageBox *>(QStringLiteral("loadNotesMessage"));
    if (message.isEmpty()) {
        QVERIFY(!box || !box->isVisible());
    } else {
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->text(), message);
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QVERIFY(!box->isModal());
        box->close();
    }
    QCOMPARE(status()->text(), QStringLiteral("run"));
    QCOMPARE(plot()->graph(0)->dataCount(), points);
    QCOMPARE(MainWindowTestAccess::curveloaded(*window), true);
}
