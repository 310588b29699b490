// A reference run in the real window: a template's reference judging each recording loaded,
// drawn under it with its band and named in the legend; choosing and clearing one with the
// Reference... action; a template whose reference is gone.
#include "mainwindowtestaccess.h"
#include "procedurefixtures.h"
#include "recordingplot.h"
#include "referencedialog.h"
#include "referenceoverlay.h"
#include "reportdocument.h"
#include "reportoutput.h"
#include "templatefile.h"
#include "templateprocedure.h"
#include "templatereference.h"

#include "testfiles.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolBar>
#include <QtTest>

#include <memory>

namespace {

// hold, judged against good.csv aligned on P1 rising to 150 bar, P1 within ± 2 bar of it.
TestProcedure bandProcedure()
{
    TestProcedure procedure = holdProcedure();
    procedure.reference.byEvent = true;
    procedure.reference.event = TimePoint::crossing(0, true, 150);
    procedure.reference.bands[0].absolute = 2;
    ProcedureCheck inside;
    inside.name = QStringLiteral("P1 in band");
    inside.window = QStringLiteral("hold");
    inside.measurement = WindowMeasurement::ShareOutside;
    inside.upper = 0;
    procedure.checks.append(inside);
    return procedure;
}

// Pixels of the plot in the light red of P1's band over white.
int bandPixels(QCustomPlot *plot)
{
    const QImage image = plot->toPixmap(800, 400).toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 245 && c.green() > 200 && c.green() < 230 &&
                     qAbs(c.green() - c.blue()) < 12;
        }
    return count;
}

} // namespace

class TstReferenceWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void templateReferenceJudges();
    void chooseAndClear();
    void missingReference();
    void reportWaitsForReference();

private:
    QTemporaryDir workDir;
    std::unique_ptr<MainWindow> window;
    QLabel *mark() const { return window->findChild<QLabel *>("verdictMark"); }
    QTextEdit *edit() const { return window->findChild<QTextEdit *>("textEdit"); }
    QCustomPlot *plot() const { return window->findChild<QCustomPlot *>("plot"); }
    const ReferenceOverlay *overlay() const { return plot()->findChild<ReferenceOverlay *>(); }
    QAction *action(const char *name) const { return window->findChild<QAction *>(name); }
    QStringList legendTexts() const;
    void loadRecording(const char *name);
};

QStringList TstReferenceWindow::legendTexts() const
{
    QStringList texts;
    for (int i = 0; i < plot()->legend->itemCount(); ++i) {
        QCPAbstractLegendItem *item = plot()->legend->item(i);
        if (auto *graph = qobject_cast<QCPPlottableLegendItem *>(item))
            texts << graph->plottable()->name();
        else
            texts << QStringLiteral("reference item");
    }
    return texts;
}

void TstReferenceWindow::initTestCase()
{
    QVERIFY(workDir.isValid());
    QVERIFY(QDir::setCurrent(workDir.path()));
    QVERIFY(writeBytes("good.csv", holdRecording(160, 1, 70)));
    QVERIFY(writeBytes("near.csv", holdRecording(161, 1, 70)));
    QVERIFY(writeBytes("far.csv", holdRecording(160, 5, 70)));
    ReportDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("Pump test: {{verdict}}"));
    TemplateProcedure::set(&doc, holdProcedure());
    QString error;
    QVERIFY2(TemplateFile::save(&doc, workDir.filePath("hold.html"), &error), qPrintable(error));
    TemplateProcedure::set(&doc, bandProcedure());
    TemplateReference::choose(&doc, workDir.filePath("good.csv"));
    QVERIFY2(TemplateFile::save(&doc, workDir.filePath("band.html"), &error), qPrintable(error));
}

void TstReferenceWindow::init()
{
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TstReferenceWindow::cleanup()
{
    edit()->document()->setModified(false);
    window.reset();
}

void TstReferenceWindow::loadRecording(const char *name)
{
    window->openFiles(workDir.filePath(QLatin1String(name)), QString());
    QVERIFY(MainWindowTestAccess::waitForLoad(*window));
    QVERIFY(MainWindowTestAccess::curveloaded(*window));
}

void TstReferenceWindow::templateReferenceJudges()
{
    // On the commands' tool bar.
    auto *bar = window->findChild<QToolBar *>("commandBar");
    QVERIFY(bar->actions().contains(action("actionReference")));

    loadRecording("near.csv");
    const int before = bandPixels(plot());
    QVERIFY(MainWindowTestAccess::loadTemplate(*window, workDir.filePath("band.html")));
    // The reference is read in the background; meanwhile the mark gives no verdict.
    QCOMPARE(mark()->text(), QStringLiteral("… reading the reference"));
    QTRY_COMPARE(mark()->text(), QStringLiteral("✔ PASS"));
    QVERIFY(overlay()->isShown());
    // The run's channels, then P1's reference with its band, then the other references.
    QCOMPARE(legendTexts(),
             (QStringList{"P1", "P2", "P3", "P4", "reference item", "reference item"}));
    const int after = bandPixels(plot());
    QVERIFY2(after > before + 300, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));

    // A run that sinks 5 % in the hold leaves the band; the reference stays, read once.
    const auto reference = window->findChild<RecordingPlot *>()->reference();
    loadRecording("far.csv");
    QCOMPARE(mark()->text(), QStringLiteral("✘ FAIL: 2 of 3 checks failed"));
    QCOMPARE(window->findChild<RecordingPlot *>()->reference(), reference);
}

void TstReferenceWindow::chooseAndClear()
{
    loadRecording("near.csv");
    QVERIFY(MainWindowTestAccess::loadTemplate(*window, workDir.filePath("hold.html")));
    QVERIFY(!overlay()->isShown());
    QCOMPARE(legendTexts().size(), 4);

    answerNextDialog<ReferenceDialog>([this](ReferenceDialog *dialog) {
        dialog->setChosenFile(workDir.filePath("good.csv"));
        dialog->findChild<QComboBox *>("referenceAlign")->setCurrentIndex(1);
        dialog->findChild<QDoubleSpinBox *>("referenceEventLevel")->setValue(150);
        dialog->findChild<QDoubleSpinBox *>("bandAbsolute1")->setValue(2);
        dialog->findChild<QDoubleSpinBox *>("bandReference2")->setValue(5);
        dialog->accept();
    });
    action("actionReference")->trigger();
    const ReferenceSettings chosen = TemplateProcedure::of(edit()->document()).reference;
    QCOMPARE(chosen.file, workDir.filePath("good.csv"));
    QVERIFY(chosen.byEvent);
    QCOMPARE(chosen.event.level, 150.0);
    QCOMPARE(chosen.bands[0].absolute, 2.0);
    QCOMPARE(chosen.bands[1].percentReference, 5.0);
    QVERIFY(edit()->document()->isModified());
    QVERIFY(overlay()->isShown());
    QCOMPARE(legendTexts().size(), 7); // P1 and P2 with bands, the others together

    // Saved elsewhere, the template takes its reference along.
    QTemporaryDir other;
    QString error;
    QVERIFY2(TemplateFile::save(edit()->document(), other.filePath("copy.html"), &error),
             qPrintable(error));
    QCOMPARE(QDir(other.path()).entryList({"copy-reference-*.csv"}).size(), 1);

    answerNextDialog<ReferenceDialog>([](ReferenceDialog *dialog) {
        dialog->findChild<QPushButton *>("referenceClear")->click();
        dialog->accept();
    });
    action("actionReference")->trigger();
    QVERIFY(TemplateProcedure::of(edit()->document()).reference.isEmpty());
    QVERIFY(!overlay()->isShown());
    QCOMPARE(legendTexts().size(), 4);
}

void TstReferenceWindow::missingReference()
{
    QTemporaryDir lone;
    QVERIFY(QFile::copy(workDir.filePath("band.html"), lone.filePath("band.html")));
    loadRecording("near.csv");
    QString message;
    answerNextDialog<QMessageBox>([&message](QMessageBox *box) {
        message = box->text();
        box->accept();
    });
    QVERIFY(MainWindowTestAccess::loadTemplate(*window, lone.filePath("band.html")));
    QVERIFY2(message.contains(QRegularExpression("reference recording band-reference-[0-9a-f]{16}"
                                                 "\\.csv was left out: the file does not exist")),
             qPrintable(message));
    // Its band check is not evaluated, which fails the verdict; nothing is drawn.
    QCOMPARE(mark()->text(), QStringLiteral("✘ FAIL: 1 of 3 checks failed"));
    QVERIFY(!overlay()->isShown());
}

// A report made while the reference is still being read waits for it: its verdict is the one
// judged with the reference, not the failure of a check that had nothing to compare with.
void TstReferenceWindow::reportWaitsForReference()
{
    loadRecording("near.csv");
    QVERIFY(MainWindowTestAccess::loadTemplate(*window, workDir.filePath("band.html")));
    ReportOutput::Prepared prepared;
    QString error;
    QVERIFY2(MainWindowTestAccess::reportOutput(*window)->prepare(&prepared, &error),
             qPrintable(error));
    QCOMPARE(prepared.fields.value(QStringLiteral("verdict")), QStringLiteral("PASS"));
    QCOMPARE(mark()->text(), QStringLiteral("✔ PASS"));
}

QTEST_MAIN(TstReferenceWindow)
#include "tst_referencewindow.moc"
