// A test procedure in the real window: the verdict beside the diagram and the windows and limits
// in it as recordings and the procedure change, the procedure dialog with a window made from the
// cursors, PDF<-Checks, and the checks in the printed PDF.
#include "checksreport.h"
#include "mainwindowtestaccess.h"
#include "proceduredialog.h"
#include "procedurefixtures.h"
#include "procedureoverlay.h"
#include "reportdocument.h"
#include "templatefile.h"
#include "templateprocedure.h"

#include "testfiles.h"

#include <QAction>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <memory>

// Drives a real MainWindow with two generated recordings and a template that carries a test
// procedure, then checks what the window shows, stores and prints. The files are written once into
// a temporary directory, while init() and cleanup() give each test its own window. The tests load
// a recording first and the template second, so the verdict has to appear without a further load.
// Results are read back from the widgets, the report document and the text of the PDF.
class TstProcedureWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void verdictFollowsRecordings();
    void editInDialog();
    void checksTableInPdf();

private:
    QTemporaryDir workDir;
    std::unique_ptr<MainWindow> window;
    QLabel *mark() const { return window->findChild<QLabel *>("verdictMark"); }
    QTextEdit *edit() const { return window->findChild<QTextEdit *>("textEdit"); }
    QCustomPlot *plot() const { return window->findChild<QCustomPlot *>("plot"); }
    const ProcedureOverlay *overlay() const { return plot()->findChild<ProcedureOverlay *>(); }
    QAction *action(const char *name) const { return window->findChild<QAction *>(name); }
    void loadRecording(const char *name);
};

void TstProcedureWindow::initTestCase()
{
    QVERIFY(workDir.isValid());
    // The relative names below resolve against the current directory, so it is changed before the
    // first write.
    QVERIFY(QDir::setCurrent(workDir.path()));
    QVERIFY(writeBytes("pass.csv", holdRecording(160, 1, 70)));
    QVERIFY(writeBytes("fail.csv", holdRecording(160, 3, 70)));
    ReportDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("Pump test: {{verdict}}"));
    // The procedure is stored in the document itself, so saving the template carries it into
    // hold.html, from where each test loads it.
    TemplateProcedure::set(&doc, holdProcedure());
    QString error;
    QVERIFY2(TemplateFile::save(&doc, workDir.filePath("hold.html"), &error), qPrintable(error));
}

void TstProcedureWindow::init()
{
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TstProcedureWindow::cleanup()
{
    // editInDialog() leaves the report modified; the flag is cleared so that the window goes with
    // nothing unsaved in it.
    edit()->document()->setModified(false);
    window.reset();
}

void TstProcedureWindow::loadRecording(const char *name)
{
    // Loading goes on after openFiles() returns, so the wait must come before anything reads the
    // recording. A failed QVERIFY leaves only this helper; the calling test continues.
    window->openFiles(workDir.filePath(QLatin1String(name)), QString());
    QVERIFY(MainWindowTestAccess::waitForLoad(*window));
    QVERIFY(MainWindowTestAccess::curveloaded(*window));
}

void TstProcedureWindow::verdictFollowsRecordings()
{
    // No procedure: no mark, nothing to insert.
    loadRecording("pass.csv");
    QVERIFY(!mark()->isVisible());
    QVERIFY(!action("actionChecksToReport")->isEnabled());

    QVERIFY(MainWindowTestAccess::loadTemplate(*window, workDir.filePath("hold.html")));
    QVERIFY(mark()->isVisible());
    QCOMPARE(mark()->text(), QStringLiteral("✔ PASS"));
    QVERIFY(action("actionChecksToReport")->isEnabled());
    // Beside the diagram: inside the plot widget, above its plotting area.
    QVERIFY(plot()->rect().contains(mark()->geometry()));
    QVERIFY(mark()->geometry().bottom() < plot()->axisRect()->rect().top());
    // The hold (samples 1138 to 7138) shaded; P2's 80 °C limit dashed across it at 80 %.
    QCOMPARE(overlay()->spans().size(), 1);
    QCOMPARE(overlay()->spans().first().fromKey, 1138.0);
    // At 10 ms a sample, 1138 to 7138 is 6000 samples, a hold of 60 s.
    QCOMPARE(overlay()->spans().first().toKey, 7138.0);
    QCOMPARE(overlay()->limits().size(), 1);
    QCOMPARE(overlay()->limits().first().value, 80.0);
    QCOMPARE(overlay()->limits().first().color, QColor(Qt::blue));

    // The procedure stays with the report, so the new recording is judged without loading the
    // template again.
    loadRecording("fail.csv");
    QCOMPARE(mark()->text(), QStringLiteral("✘ FAIL: 1 of 2 checks failed"));
    // A left click clears the cursors, not the procedure's shapes.
    QTest::mouseClick(plot(), Qt::LeftButton, {}, plot()->rect().center());
    QCOMPARE(overlay()->spans().size(), 1);
}

void TstProcedureWindow::editInDialog()
{
    loadRecording("fail.csv");
    QVERIFY(MainWindowTestAccess::loadTemplate(*window, workDir.filePath("hold.html")));
    // Cursors at 20 s and 30 s (keys 2000 and 3000).
    plot()->xAxis->setRange(0, 10000);
    plot()->replot();
    for (double key : {2000.5, 3000.5}) {
        // The click lands on a whole pixel, so the cursor gets that pixel's key and not exactly
        // 2000 or 3000. The checks at the end therefore allow 300 ms, which is 30 samples.
        const QPoint at(qRound(plot()->xAxis->coordToPixel(key)),
                        qRound(plot()->yAxis->coordToPixel(50)));
        QTest::mouseClick(plot(), Qt::RightButton, {}, at);
    }

    // Becomes true only if the dialog opened and its button for the cursors was enabled. The
    // answer is set up before the action is triggered, because the dialog has to be answered while
    // trigger() is still running.
    bool answered = false;
    answerNextDialog<ProcedureDialog>([&answered](ProcedureDialog *dialog) {
        auto *fromCursors = dialog->findChild<QPushButton *>("windowFromCursors");
        answered = fromCursors->isEnabled();
        fromCursors->click();
        auto *windows = dialog->findChild<QTableWidget *>("windowsTable");
        // Row 0 is the template's own window, row 1 the one just made. It is renamed before the
        // check is added, so that the check's list can offer "steady" for selection.
        windows->item(1, ProcedureDialog::WindowName)->setText(QStringLiteral("steady"));
        dialog->findChild<QPushButton *>("addCheck")->click();
        auto *checks = dialog->findChild<QTableWidget *>("checksTable");
        const int row = checks->rowCount() - 1;
        qobject_cast<QComboBox *>(checks->cellWidget(row, ProcedureDialog::CheckWindow))
            ->setCurrentText(QStringLiteral("steady"));
        checks->item(row, ProcedureDialog::CheckLower)->setText(QStringLiteral("150"));
        dialog->accept();
    });
    action("actionProcedure")->trigger();
    QVERIFY(answered);

    // Read back from the document, so this tests what accepting the dialog stored and not what the
    // dialog showed.
    const TestProcedure procedure = TemplateProcedure::of(edit()->document());
    QCOMPARE(procedure.windows.size(), 2);
    QCOMPARE(procedure.windows.at(1).name, QStringLiteral("steady"));
    // The window from the cursors' samples.
    const TimePoint start = procedure.windows.at(1).start;
    const TimePoint end = procedure.windows.at(1).end;
    QCOMPARE(start.kind, TimePoint::Fixed);
    QCOMPARE(end.kind, TimePoint::Fixed);
    // Exactly the times of the measurement's cursors A and B ("20.03 s").
    auto *measured = window->findChild<QTableWidget *>("measureTable");
    auto seconds = [measured](int column) {
        // Gives milliseconds: "20.03 s" is cut at the space to 20.03 and becomes 20030.
        return measured->item(0, column)->text().section(' ', 0, 0).toDouble() * 1000;
    };
    QCOMPARE(start.timeMs, seconds(0));
    QCOMPARE(end.timeMs, seconds(1));
    QVERIFY(qAbs(start.timeMs - 20000) < 300 && qAbs(end.timeMs - 30000) < 300);
    QCOMPARE(procedure.checks.size(), 3);
    QCOMPARE(procedure.checks.at(2).window, QStringLiteral("steady"));
    QCOMPARE(procedure.checks.at(2).lower, std::optional<double>(150));
    QVERIFY(edit()->document()->isModified());
    // Judged again at once: P1's max over 20 to 30 s is about 159 bar, at least 150.
    QCOMPARE(mark()->text(), QStringLiteral("✘ FAIL: 1 of 3 checks failed"));
    QCOMPARE(overlay()->spans().size(), 2);
}

void TstProcedureWindow::checksTableInPdf()
{
    loadRecording("fail.csv");
    QVERIFY(MainWindowTestAccess::loadTemplate(*window, workDir.filePath("hold.html")));
    // Puts the table behind the line with the {{verdict}} placeholder, which the PDF must still
    // show filled in.
    edit()->moveCursor(QTextCursor::End);
    action("actionChecksToReport")->trigger();
    QCOMPARE(ChecksReport::tables(edit()->document()).size(), 1);

    // Printed after another recording loaded: the PDF judges the recording shown.
    loadRecording("pass.csv");
    answerNextDialog<QFileDialog>([](QFileDialog *d) { typeFileName(d, "judged"); });
    window->findChild<QPushButton *>("savePDF")->click();
    QProcess text;
    // pdftotext has to be installed; if it cannot start, the wait below fails. With -layout a
    // table row stays on one line, so "Verdict" and "PASS" are separated by white space only, and
    // "-" sends the text to standard output.
    text.start("pdftotext", {"-layout", workDir.filePath("pdf/judged.pdf"), "-"});
    QVERIFY(text.waitForFinished(60000));
    const QString body = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(body.contains("Pump test: PASS"), qPrintable(body));
    QVERIFY2(body.contains(QRegularExpression("Verdict\\s+PASS")), qPrintable(body));
    QVERIFY2(body.contains("A check passes when"), qPrintable(body));
}

QTEST_MAIN(TstProcedureWindow)
#include "tst_procedurewindow.moc"
