// Exporting samples as CSV: from the window (between the last two cursors, or all of them) and
// with --export-csv on the command line of the real program.
#include "commandline.h"
#include "filekinds.h"
#include "mainwindowtestaccess.h"
#include "recordingplot.h"
#include "testfiles.h"

#include <QAction>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Six samples, 10 ms apart: P1 in bar rises by 0.5, P2 has a gap at sample 2.
QByteArray recordingBytes()
{
    // The literal is broken after \xb0 because a hex escape takes every hex digit that follows,
    // and the C of the unit would be read as one. U4 is left empty, which is why P4 has no unit in
    // the expected header.
    return "Start time,1589366400\nRecorder,1111\nTrigger,0\nThreshold,0\nEdge,0\n"
           "Duration,1\nTime base,10\nFS1,10\nFS2,200\nFS3,20\nFS4,5\n"
           "U1,bar\nU2,\xc2\xb0"
           "C\nU3,mA\nU4,\n"
           "0,0,20,1,0.5\n1,0.5,21,1,0.5\n2,1,nan,1,0.5\n3,1.5,23,1,0.5\n4,2,24,1,0.5\n"
           "5,2.5,25,1,0.5\n";
}

const QByteArray header = "time (ms),P1 (bar),P2 (\xc2\xb0"
                          "C),P3 (mA),P4\n";

// Gives the expected rows from first to last, both included and both within 0 to 5. Row k has the
// time k * 10 ms, so lines(1, 3) covers 10, 20 and 30 ms. The nan of sample 2 becomes an empty
// field, not a word or a zero.
QByteArray lines(int first, int last)
{
    static const QList<QByteArray> all = {"0,0,20,1,0.5\n",  "10,0.5,21,1,0.5\n",
                                          "20,1,,1,0.5\n",   "30,1.5,23,1,0.5\n",
                                          "40,2,24,1,0.5\n", "50,2.5,25,1,0.5\n"};
    QByteArray out;
    for (int k = first; k <= last; ++k)
        out += all.at(k);
    return out;
}

// Runs the built program to its end and returns what it printed, with both output channels merged
// so that a caller can search results and errors alike. A crash gives the exit code -1. If the
// program does not start or finish in time, exitCode is left untouched, so callers set it to -1
// beforehand.
QString run(const QStringList &arguments, int *exitCode)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(TRACEBOOK_BINARY), arguments);
    if (!process.waitForFinished(120000))
        return QStringLiteral("did not finish");
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll());
}

} // namespace

// The working directory and the recording in it are made once and shared by all tests, while the
// window is built anew for every data row. Tests that change the current directory or write files
// must leave both fit for the next row.
class TstSampleExportAction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fromTheWindow_data();
    void fromTheWindow();
    void windowRefusesALinkToNothing();
    void commandLine_data();
    void commandLine();
    void commandLineRefuses_data();
    void commandLineRefuses();
    void usageErrors_data();
    void usageErrors();

private:
    QTemporaryDir workDir;
    QString csv;
    std::unique_ptr<MainWindow> window;
    // Looked up on each call because the window, and the plot with it, is replaced between rows;
    // valid only between init() and cleanup().
    QCustomPlot *plot() const { return window->findChild<QCustomPlot *>("plot"); }
    void exportThroughDialog(const QString &path);
    void pressExport();
};

void TstSampleExportAction::initTestCase()
{
    QVERIFY(workDir.isValid());
    QVERIFY(QDir::setCurrent(workDir.path()));
    csv = workDir.filePath("run.csv");
    QVERIFY(writeBytes(csv, recordingBytes()));
}

void TstSampleExportAction::init()
{
    // Settings are cleared before the window is built, so that nothing stored by an earlier row
    // can shape it.
    QSettings().clear();
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TstSampleExportAction::cleanup()
{
    window.reset();
}

void TstSampleExportAction::exportThroughDialog(const QString &path)
{
    // The answer is set up first, since the dialog it waits for opens only through the key press
    // that follows.
    answerNextDialog<QFileDialog>([path](QFileDialog *d) { typeFileName(d, path); });
    pressExport();
}

void TstSampleExportAction::pressExport()
{
    // The fixture declares more samples than it holds: the note saying so is read and closed,
    // and the window has the keyboard again.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("loadNotesMessage") && w->isVisible())
            w->close();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
}

void TstSampleExportAction::fromTheWindow_data()
{
    QTest::addColumn<QVector<double>>("cursorKeys"); // in placing order
    QTest::addColumn<QByteArray>("expected");

    // Cursor keys count samples, and the rows expected follow from cutting each key down to a
    // whole number: 1.5 and 3.7 give samples 1 to 3. So the sample at 10 ms is exported although
    // the cursor stands past it, unlike --from 15 on the command line, which starts at 20 ms.
    QTest::newRow("no cursor: everything") << QVector<double>{} << header + lines(0, 5);
    QTest::newRow("one cursor: everything") << QVector<double>{3.2} << header + lines(0, 5);
    QTest::newRow("two cursors, A to B") << QVector<double>{1.5, 3.7} << header + lines(1, 3);
    QTest::newRow("placed right to left") << QVector<double>{4.5, 2.5} << header + lines(2, 4);
    // Only the last two count.
    QTest::newRow("three cursors") << QVector<double>{0.5, 5.5, 4.5} << header + lines(4, 5);
}

void TstSampleExportAction::fromTheWindow()
{
    QFETCH(QVector<double>, cursorKeys);
    QFETCH(QByteArray, expected);

    QAction *action = window->findChild<QAction *>("actionExportSamples");
    QVERIFY(action);
    QVERIFY(!action->isEnabled()); // nothing to export yet
    window->openFiles(csv, QString());
    QVERIFY(MainWindowTestAccess::waitForLoad(*window));
    QVERIFY(action->isEnabled());
    plot()->xAxis->setRange(0, 6); // a sample every hundred pixels or so
    plot()->replot();
    for (const double key : cursorKeys) {
        // Clicks land on whole pixels, which shifts a key by up to half a pixel, about 0.005 at
        // this scale. The keys used lie at least 0.2 from a whole number, so rounding cannot move
        // one to another sample.
        const QPoint at(qRound(plot()->xAxis->coordToPixel(key)),
                        qRound(plot()->yAxis->coordToPixel(50)));
        QTest::mouseClick(plot(), Qt::RightButton, {}, at);
    }
    // Confirms that every click placed a cursor before the export is judged by them.
    QCOMPARE(window->findChild<RecordingPlot *>()->cursors().count(), cursorKeys.size());

    const QString out = workDir.filePath("window.csv");
    // Every row exports to the same name, so a file left from the row before would end the wait
    // below at once and be compared in place of the new one.
    QFile::remove(out);
    exportThroughDialog(workDir.filePath("window")); // the suffix is added
    // The contents are compared as soon as the name exists, so the export has to appear under its
    // final name already complete.
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(out); }, 10000));
    QCOMPARE(fileBytes(out), expected);
}

// As with the PDF, only a regular file is replaced; a link to nothing is refused.
void TstSampleExportAction::windowRefusesALinkToNothing()
{
    window->openFiles(csv, QString());
    QVERIFY(MainWindowTestAccess::waitForLoad(*window));
    const QString link = workDir.filePath("dangling.csv");
    // makeSpecialFile returns an empty string on success and otherwise the reason, which is shown
    // if the check fails.
    const QString made = makeSpecialFile(QStringLiteral("dangling link"), link);
    QVERIFY2(made.isEmpty(), qPrintable(made));
    QString message;
    answerNextDialog<QFileDialog>([&message, link](QFileDialog *d) {
        // The message box comes up in reply to the typed name, so its answer has to be in place
        // before typeFileName runs.
        answerNextDialog<QMessageBox>([&message](QMessageBox *box) {
            message = box->text();
            box->accept();
        });
        typeFileName(d, link);
    });
    pressExport();
    QVERIFY(QTest::qWaitFor([&] { return !message.isEmpty(); }, 10000));
    QVERIFY2(message.contains("which does not exist"), qPrintable(message));
    // A replaced link would no longer be a link, but a write through it would leave it one, so the
    // folder is checked for a new file as well.
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(!QFileInfo::exists(workDir.filePath("nowhere.pdf")));
}

void TstSampleExportAction::commandLine_data()
{
    QTest::addColumn<QStringList>("window");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("whole recording") << QStringList{} << header + lines(0, 5);
    QTest::newRow("from and to on samples")
        << QStringList{"--from", "10", "--to", "30"} << header + lines(1, 3);
    // Both limits are inclusive and need not fall on a sample: 15 starts at the next one, 20 ms,
    // and 44.9 ends at the one before, 40 ms.
    QTest::newRow("between samples")
        << QStringList{"--from", "15", "--to", "44.9"} << header + lines(2, 4);
    QTest::newRow("from only") << QStringList{"--from", "40"} << header + lines(4, 5);
    QTest::newRow("to only, past the end") << QStringList{"--to", "1e9"} << header + lines(0, 5);
    // The value -100 must be taken as a time despite its leading dash, and the limit 0 still
    // includes the sample at 0 ms, which leaves one row.
    QTest::newRow("negative start")
        << QStringList{"--from", "-100", "--to", "0"} << header + lines(0, 0);
}

void TstSampleExportAction::commandLine()
{
    QFETCH(QStringList, window);
    QFETCH(QByteArray, expected);

    const QString out = workDir.filePath("cli.csv");
    // An existing regular file is to be replaced without a question, and none of its old text may
    // remain.
    QVERIFY(writeBytes(out, "old content"));
    int exitCode = -1;
    const QString output =
        run(QStringList{"--export-csv", out} + window + QStringList{csv}, &exitCode);
    QVERIFY2(exitCode == 0, qPrintable(output));
    QCOMPARE(fileBytes(out), expected);
    // Each row ends in a newline and the header is one of them: the whole recording has 7, so 6
    // samples are reported.
    const int count = expected.count('\n') - 1;
    QVERIFY2(output.contains(QStringLiteral("-> %1 (%2 samples").arg(out).arg(count)),
             qPrintable(output));
}

void TstSampleExportAction::commandLineRefuses_data()
{
    QTest::addColumn<QString>("kind"); // what stands at the output, see makeSpecialFile
    QTest::addColumn<QStringList>("window");
    QTest::addColumn<QString>("reason");

    QTest::newRow("folder") << "folder" << QStringList{} << "it is a folder, not a file";
    QTest::newRow("fifo") << "fifo" << QStringList{} << "it is a FIFO (named pipe), not a file";
    // The last sample lies at 50 ms, so a start at 60 selects nothing, and the file already there
    // must survive.
    QTest::newRow("nothing in the window")
        << "file" << QStringList{"--from", "60"} << "no sample of the recording lies";
    QTest::newRow("the recording itself") << "recording" << QStringList{} << "recording itself";
}

void TstSampleExportAction::commandLineRefuses()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, window);
    QFETCH(QString, reason);

    QTemporaryDir folder;
    QVERIFY(QDir::setCurrent(folder.path()));
    QString out = QStringLiteral("out.csv");
    if (kind == QLatin1String("recording")) {
        out = csv;
    } else {
        const QString made = makeSpecialFile(kind, out);
        QVERIFY2(made.isEmpty(), qPrintable(made));
    }
    // Read while the bare name still resolves inside the folder, and only for a regular file,
    // because opening a FIFO for reading would block until something writes to it.
    const QByteArray before = QFileInfo(out).isFile() ? fileBytes(out) : QByteArray();
    // Back to the shared directory before the folder is deleted at the end of the row; the bare
    // name then needs its full path, while csv has one already.
    QVERIFY(QDir::setCurrent(workDir.path()));
    if (kind != QLatin1String("recording"))
        out = folder.filePath(out);
    int exitCode = -1;
    const QString output =
        run(QStringList{"--export-csv", out} + window + QStringList{csv}, &exitCode);
    QCOMPARE(exitCode, 1);
    QVERIFY2(output.contains(reason), qPrintable(output));
    if (QFileInfo(out).isFile())
        QCOMPARE(fileBytes(out), before);
    // In the row that names the recording as its own output, this is the file at risk.
    QCOMPARE(fileBytes(csv), recordingBytes());
}

void TstSampleExportAction::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("two recordings") << QStringList{"--export-csv", "o.csv", "a.csv", "b.csv"}
                                    << "--export-csv takes one recording.";
    QTest::newRow("no recording") << QStringList{"--export-csv", "o.csv"}
                                  << "--export-csv takes one recording.";
    QTest::newRow("with a template")
        << QStringList{"--export-csv", "o.csv", "--template", "t.html", "a.csv"}
        << "--export-csv goes alone";
    QTest::newRow("from is no number")
        << QStringList{"--export-csv", "o.csv", "--from", "x", "a.csv"}
        << "--from needs a time in milliseconds.";
    // Qt converts "inf" to a double without complaint, so a successful conversion alone does not
    // make a valid time.
    QTest::newRow("to is infinite") << QStringList{"--export-csv", "o.csv", "--to", "inf", "a.csv"}
                                    << "--to needs a time in milliseconds.";
    QTest::newRow("from after to")
        << QStringList{"--export-csv", "o.csv", "--from", "5", "--to", "4", "a.csv"}
        << "--from is after --to.";
    QTest::newRow("from without export")
        << QStringList{"--from", "5", "a.csv"} << "--from and --to go with --export-csv.";
}

void TstSampleExportAction::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    // parse() expects the program name first, as in argv; QProcess supplies it for the real run
    // below.
    const CommandLine parsed = CommandLine::parse(QStringList{"tracebook"} + arguments);
    QCOMPARE(parsed.action, CommandLine::Exit);
    QCOMPARE(parsed.exitCode, CommandLine::UsageError);
    QVERIFY2(parsed.message.contains(message), qPrintable(parsed.message));

    // The real program says the same and writes nothing.
    int exitCode = -1;
    const QString output = run(arguments, &exitCode);
    QCOMPARE(exitCode, CommandLine::UsageError);
    QVERIFY2(output.contains(message), qPrintable(output));
    // The child inherits the current directory, so the relative o.csv would appear in workDir.
    QVERIFY(!QFile::exists(workDir.filePath("o.csv")));
}

// A real window is shown and clicked, so this test needs the full application object, not the
// guiless one.
QTEST_MAIN(TstSampleExportAction)
#include "tst_sampleexportaction.moc"
