// Zooming the report editor: only the view grows; the document, the saved template and the PDF
// stay as they are.
#include "editorzoom.h"
#include "mainwindowtestaccess.h"
#include "pageview.h"
#include "pdfexport.h"
#include "testfiles.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include <memory>

class TstEditorZoom : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void steps_data();
    void steps();
    void viewGrowsDocumentStays();
    void pdfUnchanged();
    void ctrlWheel();
    void rememberedInSettings();

private:
    QTemporaryDir workDir;
    std::unique_ptr<MainWindow> window;
    QTextEdit *editor() const { return window->findChild<QTextEdit *>("textEdit"); }
    EditorZoom *zoom() const { return window->findChild<EditorZoom *>(); }
    QAction *action(const char *name) const { return window->findChild<QAction *>(name); }
    void newWindow();
    // Height of the first line and the whole document as laid out in the editor.
    QSizeF layoutSize() const { return editor()->document()->documentLayout()->documentSize(); }
    QImage pdfPage(const QString &pdf, int page);
};

void TstEditorZoom::initTestCase()
{
    QVERIFY(workDir.isValid());
    QVERIFY(QDir::setCurrent(workDir.path()));
    // The example report: text of several sizes, a table and a diagram.
    const QDir data(QStringLiteral(TRACEBOOK_SOURCE_DIR "/data"));
    for (const QString &name : data.entryList({"example-template*"}, QDir::Files))
        QVERIFY(QFile::copy(data.filePath(name), workDir.filePath(name)));
}

void TstEditorZoom::init()
{
    QSettings().clear();
    newWindow();
}

void TstEditorZoom::cleanup()
{
    window.reset();
}

void TstEditorZoom::newWindow()
{
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(zoom());
}

void TstEditorZoom::steps_data()
{
    QTest::addColumn<QString>("keys"); // + zooms in, - out, 0 back to 100 %
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("canZoomIn");
    QTest::addColumn<bool>("canZoomOut");

    QTest::newRow("start") << ""
                           << "100 %" << true << true;
    QTest::newRow("one in") << "+"
                            << "110 %" << true << true;
    QTest::newRow("three in") << "+++"
                              << "150 %" << true << true;
    QTest::newRow("in and out") << "++-"
                                << "110 %" << true << true;
    QTest::newRow("one out") << "-"
                             << "90 %" << true << true;
    QTest::newRow("largest") << "++++++++++"
                             << "300 %" << false << true;
    QTest::newRow("beyond largest") << "++++++++++++"
                                    << "300 %" << false << true;
    QTest::newRow("smallest") << "-----"
                              << "50 %" << true << false;
    QTest::newRow("back to actual") << "+++0"
                                    << "100 %" << true << true;
}

void TstEditorZoom::steps()
{
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(bool, canZoomIn);
    QFETCH(bool, canZoomOut);

    // The keys reach the window while the user types in the report.
    editor()->setFocus();
    for (QChar key : keys) {
        if (key == '+')
            QTest::keyClick(editor(), Qt::Key_Equal, Qt::ControlModifier);
        else if (key == '-')
            QTest::keyClick(editor(), Qt::Key_Minus, Qt::ControlModifier);
        else
            QTest::keyClick(editor(), Qt::Key_0, Qt::ControlModifier);
    }
    QCOMPARE(window->findChild<QToolButton *>("zoomButton")->text(), shown);
    QCOMPARE(action("actionZoomIn")->isEnabled(), canZoomIn);
    QCOMPARE(action("actionZoomOut")->isEnabled(), canZoomOut);
    // Nothing was typed into the report.
    QVERIFY(editor()->document()->isEmpty());
}

void TstEditorZoom::viewGrowsDocumentStays()
{
    QVERIFY(MainWindowTestAccess::loadTemplate(*window, workDir.filePath("example-template.html")));
    QTextDocument *doc = editor()->document();
    const QString html = doc->toHtml();
    const QFont defaultFont = doc->defaultFont();
    // A line's height, not the block's: a longer title may break into two lines.
    const qreal titleBefore = doc->firstBlock().layout()->lineAt(0).height();
    const QSizeF before = layoutSize();
    const int pages = doc->pageCount();
    auto *pageView = window->findChild<PageView *>("pageView");
    QVERIFY(pageView);
    const QSizeF page = pageView->pageSize();
    editor()->moveCursor(QTextCursor::End);
    const int cursorBefore = editor()->cursorRect().height();

    zoom()->setFactor(2.0);
    // Text of every size grows by the factor, and so does the report as a whole.
    const qreal titleAfter = doc->firstBlock().layout()->lineAt(0).height();
    QVERIFY2(qAbs(titleAfter / titleBefore - 2.0) < 0.15,
             qPrintable(QStringLiteral("%1 -> %2").arg(titleBefore).arg(titleAfter)));
    QVERIFY(qAbs(editor()->cursorRect().height() / qreal(cursorBefore) - 2.0) < 0.15);
    QVERIFY(layoutSize().height() > 1.5 * before.height());
    // The page grows with the text: lines wrap and pages break where they do on paper.
    QCOMPARE(pageView->pageSize(), page * 2.0);
    QCOMPARE(doc->pageCount(), pages);

    // The document itself is untouched: what a save writes, its font, its state.
    QCOMPARE(doc->toHtml(), html);
    QCOMPARE(doc->defaultFont(), defaultFont);
    QVERIFY(!doc->isModified());

    zoom()->reset();
    QCOMPARE(layoutSize(), before);
}

QImage TstEditorZoom::pdfPage(const QString &pdf, int page)
{
    const QString prefix = pdf + "-page";
    QProcess render;
    render.start(QStringLiteral("pdftoppm"),
                 {"-r", "40", "-png", "-singlefile", "-f", QString::number(page), "-l",
                  QString::number(page), pdf, prefix});
    if (!render.waitForFinished(60000) || render.exitCode() != 0)
        return QImage();
    return QImage(prefix + ".png");
}

void TstEditorZoom::pdfUnchanged()
{
    QVERIFY(MainWindowTestAccess::loadTemplate(*window, workDir.filePath("example-template.html")));
    QTextDocument *doc = editor()->document();
    QString error;
    QVERIFY2(PdfExport::print(doc, workDir.filePath("actual.pdf"), &error), qPrintable(error));
    zoom()->setFactor(2.5);
    const QSizeF zoomedLayout = layoutSize();
    QVERIFY2(PdfExport::print(doc, workDir.filePath("zoomed.pdf"), &error), qPrintable(error));

    const QImage actual = pdfPage(workDir.filePath("actual.pdf"), 1);
    const QImage zoomed = pdfPage(workDir.filePath("zoomed.pdf"), 1);
    QVERIFY(!actual.isNull());
    QCOMPARE(zoomed, actual);
    // Printing leaves the view as the user had it.
    QCOMPARE(layoutSize(), zoomedLayout);
    QCOMPARE(zoom()->factor(), 2.5);
}

void TstEditorZoom::ctrlWheel()
{
    QWidget *viewport = editor()->viewport();
    const QPoint at = viewport->rect().center();
    auto wheel = [&](int angle, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    };
    wheel(120, Qt::ControlModifier);
    QCOMPARE(zoom()->factor(), 1.1);
    // A fine wheel sends parts of a notch; together they make one step.
    wheel(60, Qt::ControlModifier);
    QCOMPARE(zoom()->factor(), 1.1);
    wheel(60, Qt::ControlModifier);
    QCOMPARE(zoom()->factor(), 1.25);
    wheel(-240, Qt::ControlModifier);
    QCOMPARE(zoom()->factor(), 1.0);
    // Without Ctrl the wheel scrolls, as ever.
    wheel(-120, Qt::NoModifier);
    QCOMPARE(zoom()->factor(), 1.0);
}

void TstEditorZoom::rememberedInSettings()
{
    zoom()->setFactor(1.5);
    newWindow();
    QCOMPARE(zoom()->factor(), 1.5);
    QCOMPARE(window->findChild<QToolButton *>("zoomButton")->text(), QStringLiteral("150 %"));
    QVERIFY(editor()->document()->documentLayout()->paintDevice());
    // A value that cannot be right falls back into the range.
    QSettings().setValue("editor/zoom", 1e9);
    newWindow();
    QCOMPARE(zoom()->factor(), EditorZoom::maximum);
}

QTEST_MAIN(TstEditorZoom)
#include "tst_editorzoom.moc"
