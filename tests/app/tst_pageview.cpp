/*
 * Drives a real MainWindow and compares what it shows with what it prints, reading the PDFs back
 * through pdftotext and pdfinfo. Each test function, and each data row, gets a newly built window
 * with cleared settings from init(), and cleanup() destroys it again. The temporary folder is
 * shared by the whole run and holds the templates, recordings and PDFs. Tests that open a dialog
 * first register an answer for it, then trigger the action that opens it, and afterwards check the
 * document's settings or the files written.
 */
#include "mainwindowtestaccess.h"
#include "pageview.h"
#include "pdfexport.h"
#include "reportfieldsdialog.h"
#include "reportpages.h"
#include "reportprinting.h"
#include "reportsettings.h"
#include "timezoneaction.h"
#include "timezonechoice.h"

#include "testfiles.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCheckBox>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>
#include <QtTest>

// The editor shows the report in the printed pages: same width, same breaks, and preview and
// print give the PDF's pages; the report's own fields are edited beside it.
class TstPageView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void editorBreaksWhereThePdfDoes();
    void previewPrintsThePdfsPages();
    // QtTest pairs a slot with the one of the same name ending in _data, so renaming one of the
    // two means renaming the other.
    void actionsWithTheirKeys_data();
    void actionsWithTheirKeys();
    void fieldsDialog_data();
    void fieldsDialog();
    void zoneSettingMovesTheAxisLabel();

private:
    QTextEdit *editor() const { return window->findChild<QTextEdit *>(QStringLiteral("textEdit")); }
    QString threePageTemplate();

    // Lives as long as the test object, so files written by one test are still there for the next;
    // a new test needs file names of its own.
    QTemporaryDir workDir;
    std::unique_ptr<MainWindow> window;
};

namespace {

// Text of one page, counted from 1: the same number goes in as first and last page, and the final
// "-" sends the text to standard output.
QString pdfText(const QString &pdf, int page)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // QVERIFY returns without a value and so cannot be used in a function that returns a string;
    // qFatal ends the whole run instead.
    if (program.isEmpty())
        qFatal("pdftotext not found: install poppler-utils (tools/install-deps.sh)");
    QProcess process;
    process.start(program, {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                            QString::number(page), pdf, QStringLiteral("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Takes the number after "Pages:" in pdfinfo's output. Without a match the captured text is empty
// and the result is 0, which no caller accepts.
int pdfPages(const QString &pdf)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("pdfinfo")), {pdf});
    process.waitForFinished(60000);
    return QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
        .match(QString::fromUtf8(process.readAllStandardOutput()))
        .captured(1)
        .toInt();
}

} // namespace

void TstPageView::initTestCase()
{
    QVERIFY(workDir.isValid());
    // A relative path used during the tests resolves inside the temporary folder, not in the
    // directory the tests were started from.
    QVERIFY(QDir::setCurrent(workDir.path()));
}

void TstPageView::init()
{
    // Has to come before the window is built, so that nothing it reads from the settings is left
    // from an earlier test, such as the report/timeZone entry the zone test stores.
    QSettings().clear();
    window = std::make_unique<MainWindow>();
    window->show();
    // The tests look at visibility, geometry and painted pixels, which need a window that is
    // really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

// The chosen zone is reached through static functions and so outlives the window. The window goes
// first, so that it is no longer there when the zone is set back.
void TstPageView::cleanup()
{
    window.reset();
    TimeZoneChoice::choose(QString(), nullptr);
}

// Headings, paragraphs that wrap, a table: enough for three pages.
QString TstPageView::threePageTemplate()
{
    QByteArray html = "<html><body><h1>Pressure test</h1>";
    for (int i = 1; i <= 50; ++i) {
        // True for 20 and 40: "Section 1" stands before Para20 and "Section 2" before Para40.
        if (i % 20 == 0)
            html += "<h2>Section " + QByteArray::number(i / 20) + "</h2>";
        // The number follows "Para" without a space, which makes each paragraph's start a single
        // unique word that can be found again in the PDF's text.
        html += "<p>Para" + QByteArray::number(i) +
                " tells what was measured, in a sentence long enough to wrap once or twice at "
                "the right edge of the printed page.</p>";
    }
    html += "</body></html>";
    const QString file = workDir.filePath(QStringLiteral("three.html"));
    if (!writeBytes(file, html))
        qFatal("cannot write the template");
    return file;
}

void TstPageView::editorBreaksWhereThePdfDoes()
{
    QVERIFY(MainWindowTestAccess::loadTemplate(*window, threePageTemplate()));
    auto *view = window->findChild<PageView *>(QStringLiteral("pageView"));
    QVERIFY(view);
    QTextDocument *doc = editor()->document();
    // The editor lays the document out endless again now and then; the page view takes it back.
    QTRY_COMPARE(doc->pageSize(), ReportPages::bodySize(ReportPages::layoutDpi()));
    // With a fixed wrap width, resizing the window cannot move the line ends and with them the
    // page breaks.
    QCOMPARE(editor()->lineWrapMode(), QTextEdit::FixedPixelWidth);

    QString error;
    const QString pdf = workDir.filePath(QStringLiteral("three.pdf"));
    QVERIFY2(PdfExport::print(doc, pdf, &error), qPrintable(error));
    // Printing leaves the editor in its pages.
    QCOMPARE(doc->pageSize(), ReportPages::bodySize(ReportPages::layoutDpi()));
    const int pages = pdfPages(pdf);
    QCOMPARE(pages, 3);
    const QVector<qreal> breaks = view->breaks();
    // One break for each page after the first: three pages give two breaks, breaks[0] where page 2
    // starts and breaks[1] where page 3 starts.
    QCOMPARE(breaks.size(), pages - 1);

    for (int page = 2; page <= pages; ++page) {
        // The first paragraph the PDF prints on this page...
        const auto first =
            QRegularExpression(QStringLiteral("(Para\\d+|Section \\d+)")).match(pdfText(pdf, page));
        QVERIFY(first.hasMatch());
        QTextBlock block;
        // The space after the name keeps Para2 from matching Para20. A heading has no text after
        // its number, so it is compared as a whole.
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            if (b.text().startsWith(first.captured(1) + QLatin1Char(' ')) ||
                b.text() == first.captured(1))
                block = b;
        QVERIFY2(block.isValid(), qPrintable(first.captured(1)));
        // ...is the first one below the editor's break line.
        const qreal line = breaks.at(page - 2);
        QAbstractTextDocumentLayout *layout = doc->documentLayout();
        // Its first line (a block's top margin may stay on the page before)...
        const auto lineTop = [layout](const QTextBlock &b, int line) {
            // A line's y counts from its own block, so the block's top is added to get a position
            // in the document, comparable with the breaks. The parameter is a line index and hides
            // the break position of the same name outside.
            return layout->blockBoundingRect(b).top() + b.layout()->lineAt(line).y();
        };
        QVERIFY2(lineTop(block, 0) >= line, qPrintable(first.captured(1)));
        // ...and the paragraph before ends above it.
        const QTextBlock before = block.previous();
        // Only a paragraph's first line carries its Para number. If a break split a paragraph, the
        // first match on the new page would be the paragraph after it, and this last line would
        // lie below the break. The template's text therefore has to break between paragraphs.
        QVERIFY2(lineTop(before, before.layout()->lineCount() - 1) < line,
                 qPrintable(before.text()));
    }
    // The break lines lie over the text, and stay there when it scrolls.
    auto *overlay = editor()->findChild<QWidget *>(QStringLiteral("pageBreaks"));
    QVERIFY(overlay && overlay->isVisible());
    QCOMPARE(overlay->geometry(), editor()->viewport()->geometry());
    // Puts the first break 100 pixels below the top of the view, in the row read from the image
    // further down: a break at 950.4 scrolls to 850 and is drawn at about 100.
    editor()->verticalScrollBar()->setValue(int(breaks.first()) - 100);
    // Scrolling a viewport can carry its child widgets along, so the position is compared again
    // after the move.
    QCOMPARE(overlay->geometry(), editor()->viewport()->geometry());
    QImage shot(overlay->size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; without the fill the count could pick up leftovers.
    shot.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, so the image shows what the overlay
    // itself paints.
    overlay->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    int dashed = 0;
    // Counts the pixels of the line's grey across row 100. The dashes leave gaps, so the test asks
    // for more than 100 of them and not for the full width.
    for (int x = 0; x < shot.width(); ++x)
        dashed += shot.pixelColor(x, 100).name() == QLatin1String("#707070");
    QVERIFY2(dashed > 100, qPrintable(QString::number(dashed)));
}

// What the preview and the printer get is the PDF, page for page.
void TstPageView::previewPrintsThePdfsPages()
{
    QVERIFY(MainWindowTestAccess::loadTemplate(*window, threePageTemplate()));
    ReportSettings settings = ReportSettings::of(editor()->document());
    settings.header = QStringLiteral("Header for {{customer}}");
    // The value holds markup characters on purpose: they have to reach the page as plain text, not
    // as bold type or a broken entity.
    settings.fields = {{QStringLiteral("customer"), QStringLiteral("ACME <b>&</b>")}};
    ReportSettings::set(editor()->document(), settings);
    const QString pdf = workDir.filePath(QStringLiteral("saved.pdf"));
    // Registered before the click that opens the dialog. The path is captured by value because the
    // answer runs later.
    answerNextDialog<QFileDialog>([pdf](QFileDialog *d) { typeFileName(d, pdf); });
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("savePDF")), Qt::LeftButton);
    // Polls while events are handled, since the file need not be complete when the click returns.
    QTRY_VERIFY(QFileInfo(pdf).size() > 0);

    auto *printing = window->findChild<ReportPrinting *>(QStringLiteral("reportPrinting"));
    QVERIFY(printing);
    QPrinter printer(QPrinter::ScreenResolution);
    // PDF output stands in for paper, so the printed pages can be read with the same tools as the
    // saved file.
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = workDir.filePath(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(printed);
    // The page setup has to be on the printer before paint() draws on it.
    QVERIFY(ReportPages::setUp(&printer));
    QVERIFY(printing->paint(&printer));

    const int pages = pdfPages(pdf);
    QCOMPARE(pages, 3);
    QCOMPARE(pdfPages(printed), pages);
    for (int page = 1; page <= pages; ++page) {
        const QString text = pdfText(printed, page);
        QCOMPARE(text, pdfText(pdf, page));
        // The total is written out here, so a template of another length needs this text changed
        // along with the count above.
        QVERIFY2(text.contains(QStringLiteral("Page %1 of 3").arg(page)), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("Header for ACME <b>&</b>")), qPrintable(text));
    }
}

void TstPageView::actionsWithTheirKeys_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("onCommandBar");
    QTest::newRow("print") << "actionPrint"
                           << "Ctrl+P" << true;
    QTest::newRow("preview") << "actionPrintPreview"
                             << "Ctrl+Alt+P" << true;
    QTest::newRow("fields") << "actionReportFields"
                            << "Ctrl+Shift+F" << true;
    QTest::newRow("PDF moved off Ctrl+P") << "actionSave_Document"
                                          << "Ctrl+Alt+E" << false;
}

void TstPageView::actionsWithTheirKeys()
{
    QFETCH(QString, action);
    QFETCH(QString, key);
    QFETCH(bool, onCommandBar);
    auto *found = window->findChild<QAction *>(action);
    QVERIFY(found);
    // Portable text spells the keys the same way on every platform and in every language, as the
    // data rows do.
    QCOMPARE(found->shortcut().toString(QKeySequence::PortableText), key);
    auto *bar = window->findChild<QToolBar *>(QStringLiteral("commandBar"));
    // Works in both directions: a row with false fails if the action does appear on the bar.
    QCOMPARE(bar->actions().contains(found), onCommandBar);
    if (onCommandBar)
        QVERIFY2(found->toolTip().endsWith(QStringLiteral("(%1)").arg(key)),
                 qPrintable(found->toolTip()));
    // No other action of the window answers the same key.
    for (QAction *other : window->findChildren<QAction *>())
        if (other != found)
            QVERIFY2(!other->shortcuts().contains(QKeySequence(key)),
                     qPrintable(other->objectName()));
}

void TstPageView::fieldsDialog_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    QTest::newRow("two fields") << QStringList{"customer", "serial"} << "";
    // The first name is acceptable; one refused name is enough to reject the whole table.
    QTest::newRow("the recording's start")
        << QStringList{"customer", "start"} << "{{start}} is filled by the program";
    QTest::newRow("the report's ID")
        << QStringList{"report_id"} << "{{report_id}} is filled by the program";
    QTest::newRow("twice") << QStringList{"customer", "customer"} << "{{customer}} is given twice";
    QTest::newRow("blank in the name")
        << QStringList{"serial no"} << "\"serial no\" is no field name";
}

// Triggering the action opens the dialog, and the registered answer fills the table and accepts
// it. Where a refusal is expected, a second answer, registered just before accept(), notes the
// message, closes the box and rejects the dialog so that it does not stay open.
void TstPageView::fieldsDialog()
{
    QFETCH(QStringList, names);
    QFETCH(QString, refusal);
    QTextDocument *doc = editor()->document();
    // The checks at the end tell something only if the document starts out unmodified.
    QVERIFY(!doc->isModified());
    QString shown;
    answerNextDialog<ReportFieldsDialog>([&](ReportFieldsDialog *dialog) {
        auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("fieldsTable"));
        auto *add = dialog->findChild<QPushButton *>(QStringLiteral("addFieldButton"));
        for (const QString &name : names) {
            add->click();
            // The click appends a row, so the new one is the last; column 0 holds the name and
            // column 1 the value.
            table->item(table->rowCount() - 1, 0)->setText(name);
            table->item(table->rowCount() - 1, 1)->setText(QStringLiteral("<b>value</b> &"));
        }
        dialog->findChild<QCheckBox *>(QStringLiteral("furnitureCheck"))->setChecked(false);
        if (!refusal.isEmpty())
            answerNextDialog<QMessageBox>([&](QMessageBox *box) {
                shown = box->text();
                box->accept();
                dialog->reject();
            });
        dialog->accept();
    });
    window->findChild<QAction *>(QStringLiteral("actionReportFields"))->trigger();
    const ReportSettings settings = ReportSettings::of(doc);
    if (!refusal.isEmpty()) {
        QTRY_VERIFY(!shown.isEmpty());
        QVERIFY2(shown.contains(refusal), qPrintable(shown));
        // Nothing of a refused dialog may be stored, neither the acceptable names nor the cleared
        // check box.
        QVERIFY(settings == ReportSettings());
        QVERIFY(!doc->isModified());
        return;
    }
    QCOMPARE(settings.fields.size(), names.size());
    QCOMPARE(settings.fields.first(),
             ReportSettings::Field(names.first(), QStringLiteral("<b>value</b> &")));
    QVERIFY(!settings.pageFurniture);
    // Saved with the template, so the report counts as changed.
    QVERIFY(doc->isModified());
}

void TstPageView::zoneSettingMovesTheAxisLabel()
{
    const QString file = workDir.filePath(QStringLiteral("run.csv"));
    QVERIFY(writeBytes(file, smallRecordingBytes()));
    window->openFiles(file, QString());
    // The start time and the axis label are read below, so the recording has to be loaded first.
    QVERIFY(MainWindowTestAccess::waitForLoad(*window));
    auto *zone = window->findChild<TimeZoneAction *>();
    QVERIFY(zone);
    auto *plot = window->findChild<QCustomPlot *>(QStringLiteral("plot"));
    const quint32 ts = MainWindowTestAccess::ts(*window);
    // Two zones, so that the label has to move at least once whatever zone the machine is set to.
    for (const char *name : {"Asia/Tokyo", "America/New_York"}) {
        QVERIFY(zone->setZone(QLatin1String(name)));
        const QString expected =
            QDateTime::fromSecsSinceEpoch(ts, QTimeZone(name)).toString("yyyy-MM-dd hh:mm:ss");
        QVERIFY2(plot->xAxis->label().contains(QStringLiteral("t0: ") + expected),
                 qPrintable(plot->xAxis->label()));
        QCOMPARE(QSettings().value(QStringLiteral("report/timeZone")).toString(),
                 QLatin1String(name));
    }
    // An unknown zone is refused and leaves the last choice of the loop in place.
    QVERIFY(!zone->setZone(QStringLiteral("Mars/Olympus")));
    QCOMPARE(TimeZoneChoice::chosenName(), QStringLiteral("America/New_York"));
}

QTEST_MAIN(TstPageView)
#include "tst_pageview.moc"
