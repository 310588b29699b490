// Start-up state of the main window as a user first sees it.
#include "mainwindowtestaccess.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <memory>

// Builds a new main window for each test, or for each row of a test's data table, and compares its
// widgets with fixed expectations: sizes, order, texts, icons, tips, focus and the plot's first
// state. init() shows the window and waits for it, a test finds widgets in it by object name
// through child(), and cleanup() destroys it. A slot ending in _data fills the table whose rows
// its namesake fetches one at a time. The tests also share the process's working directory, set
// once at the start, and the application font, which two tests change and put back before they
// compare.
class TstMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowFrame();
    void toolBar();
    void fontSizeBox();
    void iconResources_data();
    void iconResources();
    void scaledIconsShowTheDrawings_data();
    void scaledIconsShowTheDrawings();
    void spinBoxes_data();
    void spinBoxes();
    void buttonsKeepTheEditorsFocus();
    void viewFrameOrder();
    void plotGraphs();
    void plotAxesAndLegend();
    void fixedSizes_data();
    void fixedSizes();
    void formSizeAtFormFont_data();
    void formSizeAtFormFont();
    void textControlsFitLargerFonts_data();
    void textControlsFitLargerFonts();
    void commandTips_data();
    void commandTips();
    void iconControlsDescribed_data();
    void iconControlsDescribed();
    void slotOrder();
    void quitEndsWithZero();

private:
    // Declared before the window, so it is destroyed after it: the directory is still there while
    // a window left over at the end is torn down.
    QTemporaryDir workDir;
    std::unique_ptr<MainWindow> window;
    // Looks up by type and object name in whichever window is current, so a pointer taken from
    // here dies when the window is replaced. A missing child ends the whole run through qFatal();
    // QVERIFY cannot be used here because it leaves with a plain return, which a function
    // returning a pointer does not allow.
    template <typename T> T *child(const char *name) const
    {
        T *w = window->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no child %s", name);
        return w;
    }
};

void TstMainWindow::initTestCase()
{
    QVERIFY(workDir.isValid());
    // The working directory belongs to the process, so from here on relative paths resolve inside
    // the temporary directory, which is removed together with its QTemporaryDir.
    QVERIFY(QDir::setCurrent(workDir.path()));
}

void TstMainWindow::init()
{
    window = std::make_unique<MainWindow>();
    window->show();
    // Layouts settle and the native window exists only once the window is shown. The tests read
    // positions, sizes and windowHandle(), so they must not start before this.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TstMainWindow::cleanup()
{
    // Resetting here rather than leaving it to the assignment in init() means the old window is
    // gone before the next one is constructed.
    window.reset();
}

void TstMainWindow::windowFrame()
{
    // The form asks for 1341 x 862; the layout's minimum widths (editor 640,
    // frames 677 or wider where a large font widens their texts, spacing and
    // margins) make the toolkit open it wider (formSizeAtFormFont: 4 pixels).
    QCOMPARE(window->height(), 862);
    QCOMPARE(window->width(), std::max(1341, window->minimumSizeHint().width()));
    // The title carries the unsaved mark's placeholder, which does not show.
    QCOMPARE(window->windowTitle(), QStringLiteral("Orvane Tracebook[*]"));
    QCOMPARE(window->windowHandle()->title(), QStringLiteral("Orvane Tracebook"));
    // findChild() only looks. QMainWindow::menuBar() and statusBar() would create the missing bar
    // on the spot and so change the window being tested.
    QCOMPARE(window->findChild<QMenuBar *>(), nullptr);
    QCOMPARE(window->findChild<QStatusBar *>(), nullptr);
    QCOMPARE(child<QLabel>("statusLabel")->text(), QStringLiteral("Orvane Tracebook 1.0"));
    QCOMPARE(window->contextMenuPolicy(), Qt::PreventContextMenu);
    // The form's formatting bar, and the commands beyond the form's and the diagram's beside it
    // in the same row.
    const QList<QToolBar *> bars = window->findChildren<QToolBar *>();
    // The search goes through all descendants, so a fourth bar nested anywhere in the window would
    // be counted as well.
    QCOMPARE(bars.size(), 3);
    for (const char *name : {"commandBar", "diagramBar"}) {
        auto *bar = child<QToolBar>(name);
        QCOMPARE(window->toolBarArea(bar), Qt::TopToolBarArea);
        // Bars in one row share their y. A tool bar break before one of them would push it down
        // and make the values differ.
        QCOMPARE(bar->y(), child<QToolBar>("tb")->y());
    }
}

void TstMainWindow::toolBar()
{
    auto *tb = child<QToolBar>("tb");
    QCOMPARE(window->toolBarArea(tb), Qt::TopToolBarArea);
    const QList<QAction *> actions = tb->actions();
    // Eight named commands and, at index 8, the action that wraps the font size box. The loop
    // below runs over the names, so the ninth is checked separately after it.
    QCOMPARE(actions.size(), 9);
    const QStringList names = {"actionImportImage",   "actionTextBold",  "actionTextItalic",
                               "actionTextUnderline", "actionTextColor", "actionAlignLeft",
                               "actionAlignCenter",   "actionAlignRight"};
    const QStringList texts = {"ImportImage", "TextBold",  "TextItalic",  "TextUnderline",
                               "TextColor",   "AlignLeft", "AlignCenter", "AlignRight"};
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(actions.at(i)->objectName(), names.at(i));
        QCOMPARE(actions.at(i)->text(), texts.at(i));
        // The tip says it in words, with the shortcut, not the action's code name.
        const QString tip = actions.at(i)->toolTip();
        // An action without a tip of its own reports its text as the tip, which the first
        // condition catches. An action without a shortcut passes the second one, because each
        // string contains the empty string.
        QVERIFY2(tip != texts.at(i) &&
                     tip.contains(actions.at(i)->shortcut().toString(QKeySequence::NativeText)),
                 qPrintable(tip));
        // An icon made from a missing file can still report that it is not null, so the test asks
        // for a real picture.
        QVERIFY2(!actions.at(i)->icon().pixmap(24).isNull(), qPrintable(names.at(i)));
        // Bold, italic and underline show the format at the cursor, the
        // alignment buttons the paragraph's alignment (left in an empty report).
        const bool checkable = (i >= 1 && i <= 3) || i >= 5;
        // Indices 0 and 4, image import and text colour, are the two of the eight that stay plain
        // push buttons.
        QCOMPARE(actions.at(i)->isCheckable(), checkable);
        QCOMPARE(actions.at(i)->isChecked(), names.at(i) == "actionAlignLeft");
    }
    // A tool bar holds an inserted widget through an action of its own; widgetForAction() leads
    // from that action back to the box.
    QCOMPARE(tb->widgetForAction(actions.at(8)), child<QComboBox>("comboSize"));

    // Checkable buttons stay pressed after a click and are released by the next.
    auto *bold = qobject_cast<QToolButton *>(tb->widgetForAction(actions.at(1)));
    QVERIFY(bold);
    QTest::mouseClick(bold, Qt::LeftButton);
    QVERIFY(bold->isChecked());
    QTest::mouseClick(bold, Qt::LeftButton);
    QVERIFY(!bold->isChecked());
    // Alignment is exclusive: one button pressed at a time, and pressing the
    // pressed one again keeps it pressed.
    QToolButton *align[3];
    for (int i = 0; i < 3; ++i)
        align[i] = qobject_cast<QToolButton *>(tb->widgetForAction(actions.at(5 + i)));
    // The window starts with left (0) pressed, so right, centre and left each move the pressed
    // state, and the second 0 clicks the button that is already down. After each click all three
    // are checked, so a button that failed to release shows up too.
    for (int pressed : {2, 1, 0, 0}) {
        QTest::mouseClick(align[pressed], Qt::LeftButton);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(align[i]->isChecked(), i == pressed);
    }

    // The two spare actions carry the diagram and PDF shortcuts on the window
    // but appear in no tool bar or menu.
    for (const char *name : {"actionInsert_Plot", "actionSave_Document"}) {
        auto *a = child<QAction>(name);
        // An action's shortcut works through the widgets it has been added to. The window as the
        // sole entry keeps the shortcut alive, and a tool bar or menu holding the action would
        // appear as a further entry.
        QCOMPARE(a->associatedWidgets(), QList<QWidget *>({window.get()}));
    }
}

void TstMainWindow::fontSizeBox()
{
    auto *box = child<QComboBox>("comboSize");
    QVERIFY(box->isEditable());
    QCOMPARE(box->parent(), child<QToolBar>("tb"));
    const QList<int> sizes = QFontDatabase::standardSizes();
    QCOMPARE(box->count(), sizes.size());
    for (int i = 0; i < sizes.size(); ++i)
        QCOMPARE(box->itemText(i), QString::number(sizes.at(i)));
    // indexOf() gives -1 when the application font's size is not a standard one, and the box is
    // then expected to have no current item.
    QCOMPARE(box->currentIndex(), sizes.indexOf(QApplication::font().pointSize()));
}

void TstMainWindow::iconResources_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("importimage") << ":/images/win/importimage.png" << QSize(40, 40);
    QTest::newRow("textbold") << ":/images/win/textbold.png" << QSize(24, 24);
    QTest::newRow("textitalic") << ":/images/win/textitalic.png" << QSize(24, 24);
    QTest::newRow("textunder") << ":/images/win/textunder.png" << QSize(24, 24);
    QTest::newRow("textcolor") << ":/images/win/textcolor.png" << QSize(48, 48);
    QTest::newRow("textleft") << ":/images/win/textleft.png" << QSize(24, 24);
    QTest::newRow("textcenter") << ":/images/win/textcenter.png" << QSize(24, 24);
    QTest::newRow("textright") << ":/images/win/textright.png" << QSize(24, 24);
    // The view frame's drawings, scaled at build time to fit 48 x 48 (twice their buttons' 24).
    QTest::newRow("WindowFit") << ":/images/WindowFit.png" << QSize(48, 45);
    QTest::newRow("ResetView") << ":/images/ResetView.png" << QSize(48, 46);
    // The fraction is dropped, not rounded: the drawing is 775 x 739, and 48 * 739 / 775 is 45.8,
    // yet the expected height is 45.
    QTest::newRow("P1") << ":/images/P1.png" << QSize(48, 45);
    QTest::newRow("P2") << ":/images/P2.png" << QSize(48, 46);
    QTest::newRow("P3") << ":/images/P3.png" << QSize(48, 45);
    QTest::newRow("P4") << ":/images/P4.png" << QSize(48, 46);
}

void TstMainWindow::scaledIconsShowTheDrawings_data()
{
    QTest::addColumn<QString>("name");
    // The size of the unscaled drawing. It ties the row to one particular picture, so an exchanged
    // or missing source file fails before any pixels are compared.
    QTest::addColumn<QSize>("sourceSize");
    QTest::newRow("WindowFit") << "WindowFit" << QSize(778, 736);
    QTest::newRow("ResetView") << "ResetView" << QSize(774, 744);
    QTest::newRow("P1") << "P1" << QSize(775, 739);
    QTest::newRow("P4") << "P4" << QSize(776, 748);
}

// At the sizes the buttons ask for, on ordinary and dense screens, the scaled icons show what
// scaling the source drawing itself at run time showed.
void TstMainWindow::scaledIconsShowTheDrawings()
{
    QFETCH(QString, name);
    QFETCH(QSize, sourceSize);
    // Read from the source tree, because the resource of the same name holds the scaled copy.
    const QString sourcePath =
        QStringLiteral(TRACEBOOK_SOURCE_DIR "/src/app/images/") + name + ".png";
    QCOMPARE(QImage(sourcePath).size(), sourceSize);
    const QSize scaled = QImage(":/images/" + name + ".png").size();
    QCOMPARE(std::max(scaled.width(), scaled.height()), 48);
    // QIcon picks up the @2x and @3x files beside the base file by itself. Each may be one pixel
    // off the exact multiple, so for a base width of 48 the widths 95 to 97 and 143 to 145 pass. A
    // missing file has width 0 and fails.
    QVERIFY(std::abs(QImage(":/images/" + name + "@2x.png").width() - 2 * scaled.width()) <= 1);
    QVERIFY(std::abs(QImage(":/images/" + name + "@3x.png").width() - 3 * scaled.width()) <= 1);
    const QIcon icon(":/images/" + name + ".png");
    const QIcon fromSource(sourcePath);
    for (const int side : {16, 24, 32, 48}) {
        // Both pictures are converted to the same 32-bit format, so the loop below compares like
        // with like, alpha included.
        const QImage shown =
            icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
        QImage direct =
            fromSource.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
        // QIcon rounds a large picture's height differently, by a pixel at most.
        QCOMPARE(shown.width(), direct.width());
        QVERIFY(std::abs(shown.height() - direct.height()) <= 1);
        // Brings the second picture to exactly the first one's size. Where the heights differ by
        // the permitted pixel, the loop would otherwise read past the last row of the shorter one
        // or compare shifted rows.
        direct = direct.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Thin edges may move by a fraction of a pixel; on average the pictures agree closely.
        qint64 total = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb a = shown.pixel(x, y);
                const QRgb b = direct.pixel(x, y);
                // Four absolute differences per pixel, each from 0 to 255. Taking them as absolute
                // values keeps a lighter spot from cancelling a darker one.
                total += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                         std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b));
            }
        }
        // Average per channel, not per pixel. A 16 x 15 picture has 240 pixels and 960 channel
        // values, so a total of 3840 is the largest that still passes the limit of 4.
        const double mean = double(total) / (4.0 * shown.width() * shown.height());
        QVERIFY2(
            mean <= 4,
            qPrintable(
                QStringLiteral("%1 px: channels differ by %2 on average").arg(side).arg(mean)));
    }
}

void TstMainWindow::iconResources()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage image(path);
    // Checked before the size so that a resource that is absent or cannot be decoded is reported
    // by its path, not as a puzzling size mismatch.
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
    // Without an alpha channel the drawing would sit on the tool bar or button as an opaque
    // rectangle.
    QVERIFY(image.hasAlphaChannel());
}

void TstMainWindow::spinBoxes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::newRow("width") << "sbWidth" << 400 << 680 << 600;
    // The start value equals the minimum here, so this row also covers a box that begins at the
    // edge of its range.
    QTest::newRow("height") << "sbHeight" << 300 << 460 << 300;
}

void TstMainWindow::spinBoxes()
{
    QFETCH(QString, name);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, value);
    // The bytes behind qPrintable() live until the end of this statement, which is enough because
    // child() returns a widget and keeps no hold on the name.
    auto *box = child<QSpinBox>(qPrintable(name));
    QCOMPARE(box->minimum(), minimum);
    QCOMPARE(box->maximum(), maximum);
    QCOMPARE(box->singleStep(), 10);
    QCOMPARE(box->value(), value);
    box->stepUp();
    // For the width 600 becomes 610, for the height 300 becomes 310. The min() covers a row whose
    // start value lies within one step of its maximum.
    QCOMPARE(box->value(), std::min(value + 10, maximum));
    // Values outside the range are clamped, not refused: for the width 780 ends at 680, and below
    // 300 ends at 400.
    box->setValue(maximum + 100);
    QCOMPARE(box->value(), maximum);
    box->setValue(minimum - 100);
    QCOMPARE(box->value(), minimum);
}

void TstMainWindow::buttonsKeepTheEditorsFocus()
{
    auto *edit = child<QTextEdit>("textEdit");
    const QStringList buttons = {"diagToPDF", "measureToReport", "savePDF",   "saveTempl",
                                 "loadTempl", "loadDiag",        "quitButton"};
    const QStringList captions = {"PDF<-Diag", "PDF<-Table", "SavePDF", "SaveTempl",
                                  "LoadTempl", "LoadDiag",   "Quit"};
    // One less than the smallest valid position, because the first button may stand at x = 0.
    int lastX = -1;
    for (int i = 0; i < buttons.size(); ++i) {
        auto *b = child<QPushButton>(qPrintable(buttons.at(i)));
        QCOMPARE(b->text(), captions.at(i));
        // Reached with Tab, never taken by a click.
        QCOMPARE(b->focusPolicy(), Qt::TabFocus);
        QVERIFY2(b->x() > lastX, "buttons read left to right");
        lastX = b->x();
    }
    edit->setFocus();
    QTest::keyClicks(edit, "ab");
    QTest::mouseClick(child<QPushButton>("diagToPDF"), Qt::LeftButton);
    QVERIFY(edit->hasFocus());
    QTest::keyClicks(edit, "c");
    // The letter typed after the click must land behind the first two, which proves that the
    // editor kept both focus and cursor. With no recording loaded the click must also insert
    // nothing: a diagram in the text would show as an extra character.
    QCOMPARE(edit->toPlainText(), QStringLiteral("abc"));
    // Typing marked the document as modified; the mark is taken off before cleanup() destroys the
    // window.
    edit->document()->setModified(false);
}

void TstMainWindow::viewFrameOrder()
{
    auto *legend = child<QCheckBox>("legendCheck");
    QVERIFY(legend->isChecked());
    QCOMPARE(legend->text(), QStringLiteral("Legend"));
    const QStringList order = {"label",     "sbWidth",     "sbHeight",  "sig0Label", "p1Button",
                               "sig1Label", "p2Button",    "sig2Label", "p3Button",  "sig3Label",
                               "p4Button",  "legendCheck", "resetView", "winFit"};
    int lastX = -1;
    for (const QString &name : order) {
        auto *w = child<QWidget>(qPrintable(name));
        QCOMPARE(w->parentWidget(), child<QWidget>("viewFrame"));
        // Positions are relative to the parent, so comparing x makes sense only because the line
        // above has established that the widgets share one frame.
        QVERIFY2(w->x() > lastX, qPrintable(name));
        lastX = w->x();
    }
    // Labels count from 0 and keys from 1, so sig0Label and p1Button both belong to P1.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(child<QLabel>(qPrintable(QStringLiteral("sig%1Label").arg(i)))->text(),
                 QStringLiteral("P%1").arg(i + 1));
        auto *key = child<QPushButton>(qPrintable(QStringLiteral("p%1Button").arg(i + 1)));
        QVERIFY(key->isFlat());
        QVERIFY(!key->icon().pixmap(16).isNull());
    }
    QVERIFY(!child<QPushButton>("winFit")->icon().pixmap(24).isNull());
    QVERIFY(!child<QPushButton>("resetView")->icon().pixmap(24).isNull());
    QCOMPARE(child<QPushButton>("winFit")->iconSize(), QSize(24, 24));
    QCOMPARE(child<QPushButton>("resetView")->iconSize(), QSize(24, 24));
    // Stacking: later-raised siblings lie above earlier ones.
    const QObjectList kids = child<QWidget>("viewFrame")->children();
    // Qt paints siblings in the order of the parent's child list and raise() moves a widget to its
    // end. A higher index therefore means on top, which decides what is seen where a label and its
    // key overlap.
    QVERIFY(kids.indexOf(child<QWidget>("p1Button")) > kids.indexOf(child<QWidget>("sig0Label")));
    QCOMPARE(kids.last(), child<QCheckBox>("legendCheck"));
}

void TstMainWindow::plotGraphs()
{
    auto *plot = child<QCustomPlot>("plot");
    QCOMPARE(plot->graphCount(), 4);
    const QColor colors[4] = {Qt::red, Qt::blue, Qt::darkGreen, Qt::magenta};
    for (int i = 0; i < 4; ++i) {
        QCPGraph *g = plot->graph(i);
        QCOMPARE(g->name(), QStringLiteral("P%1").arg(i + 1));
        QCOMPARE(g->pen().color(), colors[i]);
        QCOMPARE(g->keyAxis(), plot->xAxis);
        QCOMPARE(g->valueAxis(), plot->yAxis);
        if (i == 0) {
            QCOMPARE(g->brush().style(), Qt::SolidPattern);
            QCOMPARE(g->brush().color(), QColor(0, 0, 255, 20));
        } else {
            QCOMPARE(g->brush().style(), Qt::NoBrush);
        }
        // The graphs are filled before any recording is opened: 120000 points with keys 0 to
        // 119999.
        QCOMPARE(g->dataCount(), 120000);
        QCOMPARE(g->dataMainKey(0), 0.0);
        QCOMPARE(g->dataMainKey(119999), 119999.0);
        bool found = false;
        // Gives the smallest and largest value over the whole graph, so 0 for both shows a flat
        // zero line without visiting each point. The flag stays false for a graph without usable
        // data, which a range of 0 to 0 alone would not reveal.
        const QCPRange values = g->getValueRange(found);
        QVERIFY(found);
        QCOMPARE(values.lower, 0.0);
        QCOMPARE(values.upper, 0.0);
    }
}

void TstMainWindow::plotAxesAndLegend()
{
    auto *plot = child<QCustomPlot>("plot");
    QCOMPARE(plot->axisRectCount(), 1);
    // With automatic margins QCustomPlot would recompute them from labels and ticks, and the fixed
    // ones checked next would not hold. Of the plot's 400 pixels in height, 100 above and 50 below
    // leave 250 for the axis rectangle.
    QCOMPARE(plot->axisRect(0)->autoMargins(), QCP::msNone);
    QCOMPARE(plot->axisRect(0)->margins(), QMargins(40, 100, 40, 50));
    QCOMPARE(plot->xAxis->range(), QCPRange(0, 120000));
    QCOMPARE(plot->yAxis->range(), QCPRange(0, 101));
    QVERIFY(plot->xAxis2->visible());
    QVERIFY(plot->yAxis2->visible());
    QVERIFY(!plot->xAxis2->tickLabels());
    QVERIFY(!plot->yAxis2->tickLabels());
    // Changes the lower axis alone, so a matching range on the upper one can come only from a
    // connection between the two.
    plot->xAxis->setRange(10, 20);
    QCOMPARE(plot->xAxis2->range(), QCPRange(10, 20)); // the box follows
    QCOMPARE(plot->xAxis->label(), QStringLiteral("t0: "));
    QCOMPARE(plot->xAxis->labelColor(), QColor(Qt::darkRed));
    QVERIFY(plot->yAxis->label().isEmpty());

    QVERIFY(plot->legend->visible());
    QCOMPARE(plot->legend->itemCount(), 4);
    QCOMPARE(plot->legend->font().pointSize(), 8);
    QCOMPARE(plot->legend->selectedFont().pointSize(), 8);
    for (int i = 0; i < 4; ++i)
        QVERIFY(plot->legend->hasItemWithPlottable(plot->graph(i)));

    // An exact comparison: a further interaction such as wheel zoom or selecting graphs would fail
    // here.
    QCOMPARE(plot->interactions(), QCP::Interactions(QCP::iRangeDrag));
    QCOMPARE(plot->selectionRectMode(), QCP::srmZoom);
    // Measuring cursors are plot items, a line and five texts each, so zero means that the diagram
    // opens without a cursor.
    QCOMPARE(plot->itemCount(), 0);
}

void TstMainWindow::fixedSizes_data()
{
    QTest::addColumn<QSize>("windowSize");
    QTest::newRow("start size") << QSize(1341, 862);
    QTest::newRow("wide") << QSize(2400, 1200);
    // Narrower than the minimum widths of editor and frames together (640 + 677 = 1317), so the
    // layout has to hold its minimum instead of squeezing the editor.
    QTest::newRow("narrow") << QSize(900, 700);
}

void TstMainWindow::fixedSizes()
{
    QFETCH(QSize, windowSize);
    window->resize(windowSize);
    // Lets the pending resize and layout events run; otherwise the old geometry could be measured.
    QApplication::processEvents();
    QCOMPARE(child<QCustomPlot>("plot")->height(), 400);
    const int editWidth = child<QTextEdit>("textEdit")->width();
    QVERIFY2(editWidth >= 640 && editWidth <= 800, qPrintable(QString::number(editWidth)));
}

// A font the form's fixed sizes were made for leaves every control where the
// form puts it.
void TstMainWindow::formSizeAtFormFont_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("diagToPDF") << "diagToPDF" << QRect(0, 4, 88, 34);
    // The buttons stand 90 pixels apart and are 88 wide, which leaves a gap of 2.
    QTest::newRow("measureToReport") << "measureToReport" << QRect(90, 4, 88, 34);
    QTest::newRow("savePDF") << "savePDF" << QRect(180, 4, 88, 34);
    QTest::newRow("quitButton") << "quitButton" << QRect(590, 4, 88, 34);
    QTest::newRow("label") << "label" << QRect(10, 10, 31, 36);
    QTest::newRow("sbHeight") << "sbHeight" << QRect(130, 10, 76, 32);
    QTest::newRow("sig3Label") << "sig3Label" << QRect(430, 16, 21, 18);
    QTest::newRow("legendCheck") << "legendCheck" << QRect(500, 14, 88, 22);
    QTest::newRow("winFit") << "winFit" << QRect(640, 10, 31, 34);
}

void TstMainWindow::formSizeAtFormFont()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    const QFont appFont = QApplication::font();
    QFont small = appFont;
    small.setPointSize(8);
    QApplication::setFont(small);
    // The window from init() was built under the ordinary font, so it is replaced by one built
    // under the small font. The old one is destroyed only after the new one has been constructed.
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // All values are copied before the font is put back, because a font change reaches live
    // widgets and can alter their sizes. The comparisons come last, since a failing one returns at
    // once and would leave the small font to the tests that follow.
    const QRect placed = child<QWidget>(qPrintable(name))->geometry();
    const QSize size = window->size();
    const int frameWidth = child<QWidget>("buttonFrame")->minimumWidth();
    QApplication::setFont(appFont);
    QCOMPARE(placed, geometry);
    QCOMPARE(frameWidth, 677);
    QCOMPARE(size, QSize(1345, 862));
}

// With larger fonts the texts of the view and button frames would be cut
// off; the controls grow instead and keep their order without covering
// each other more than the form does (a channel label overlaps its key by
// one pixel).
void TstMainWindow::textControlsFitLargerFonts_data()
{
    QTest::addColumn<int>("points");
    QTest::newRow("12 pt") << 12;
    QTest::newRow("16 pt") << 16;
    QTest::newRow("22 pt") << 22;
}

void TstMainWindow::textControlsFitLargerFonts()
{
    QFETCH(int, points);
    const QFont appFont = QApplication::font();
    QFont large = appFont;
    large.setPointSize(points);
    QApplication::setFont(large);
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QApplication::processEvents();

    const QList<QStringList> rows = {
        {"label", "sbWidth", "sbHeight", "sig0Label", "p1Button", "sig1Label", "p2Button",
         "sig2Label", "p3Button", "sig3Label", "p4Button", "legendCheck", "resetView", "winFit"},
        {"diagToPDF", "savePDF", "saveTempl", "loadTempl", "loadDiag", "quitButton"}};
    // Collected instead of failing at the first one, so that the font is restored in any case and
    // one run names all controls that do not fit.
    QStringList problems;
    for (const QStringList &row : rows) {
        // Each row lives in a frame of its own, so its first control has no left neighbour to be
        // compared with.
        QWidget *previous = nullptr;
        for (const QString &name : row) {
            auto *w = child<QWidget>(qPrintable(name));
            const QSize need = w->minimumSizeHint();
            // A control without text has nothing to cut off and skips the size check; a widget
            // lacking the property yields an empty string as well. The spin boxes are brought in
            // by the start of their names.
            const bool hasText = !w->property("text").toString().isEmpty() || name.startsWith("sb");
            if (hasText && (w->width() < need.width() || w->height() < need.height()))
                problems << QString("%1 is %2x%3, needs %4x%5")
                                .arg(name)
                                .arg(w->width())
                                .arg(w->height())
                                .arg(need.width())
                                .arg(need.height());
            // right() is the last pixel inside, x + width - 1. A neighbour at x = 430 and 21 wide
            // ends at 450: a control starting at 450 shares one pixel and passes, one at 449 is
            // reported.
            if (previous && w->x() < previous->geometry().right())
                problems << QString("%1 covers %2").arg(name, previous->objectName());
            // bottom() is likewise the last row inside: a button at y = 4 and 34 high ends at 37
            // and needs a frame at least 38 high.
            if (w->y() < 0 || w->geometry().bottom() >= w->parentWidget()->height())
                problems << QString("%1 sticks out of its frame").arg(name);
            previous = w;
        }
        // The frame is given room for the whole row (the form lets Quit
        // overhang its frame by one pixel).
        QWidget *frame = previous->parentWidget();
        // At the form's own size Quit ends at 590 + 88 - 1 = 677, equal to the frame's width of
        // 677 and so accepted. An end at 678 would be reported.
        if (previous->geometry().right() > frame->width())
            problems << QString("%1 is cut off by its frame").arg(previous->objectName());
    }
    QApplication::setFont(appFont);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
}

void TstMainWindow::iconControlsDescribed_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"winFit", "resetView", "p1Button", "p2Button", "p3Button", "p4Button",
                             "sbWidth", "sbHeight", "comboSize"})
        QTest::newRow(name) << name;
}

// The tips are compared word for word, shortcut included, so changing a shortcut or its wording in
// the window means changing the row here.
void TstMainWindow::commandTips_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("tip");
    QTest::newRow("PDF<-Diag") << "diagToPDF"
                               << "Insert the diagram into the report (Ctrl+Shift+D)";
    QTest::newRow("PDF<-Table")
        << "measureToReport"
        << "Insert the measurement between the last two cursors into the report (Ctrl+Shift+T)";
    QTest::newRow("SavePDF") << "savePDF"
                             << "Save the report as a PDF file (Ctrl+Alt+E)";
    QTest::newRow("SaveTempl")
        << "saveTempl"
        << "Save the report as a template under a name of your choice (Ctrl+Shift+S)";
    QTest::newRow("LoadTempl") << "loadTempl"
                               << "Open a report template (Ctrl+Shift+O)";
    QTest::newRow("LoadDiag") << "loadDiag"
                              << "Open a recording (Ctrl+O)";
    QTest::newRow("Quit") << "quitButton"
                          << "Quit Tracebook (Ctrl+Q)";
}

void TstMainWindow::commandTips()
{
    QFETCH(QString, button);
    QFETCH(QString, tip);
    QCOMPARE(child<QPushButton>(qPrintable(button))->toolTip(), tip);
}

void TstMainWindow::iconControlsDescribed()
{
    QFETCH(QString, name);
    auto *w = child<QWidget>(qPrintable(name));
    QVERIFY(!w->toolTip().isEmpty());
    QVERIFY(!w->accessibleName().isEmpty());
    // Each says which one it is: no two controls share a name or a tip.
    for (const char *other : {"winFit", "resetView", "p1Button", "p2Button", "p3Button", "p4Button",
                              "sbWidth", "sbHeight", "comboSize"}) {
        // Compares the contents of the strings, not pointers. The nine names repeat those of
        // iconControlsDescribed_data(), so a control added there belongs in this list too if the
        // others are to be checked against it.
        if (name == other)
            continue;
        QVERIFY(child<QWidget>(other)->accessibleName() != w->accessibleName());
        QVERIFY(child<QWidget>(other)->toolTip() != w->toolTip());
    }
}

void TstMainWindow::slotOrder()
{
    const QStringList expected = {"on_winFit_clicked()",
                                  "on_resetView_clicked()",
                                  "showVals(QMouseEvent*)",
                                  "on_diagToPDF_clicked()",
                                  "on_savePDF_clicked()",
                                  "on_loadDiag_clicked()",
                                  "mergeFormatOnWordOrSelection(QTextCharFormat)",
                                  "on_actionTextBold_triggered()",
                                  "on_actionTextItalic_triggered()",
                                  "on_actionTextUnderline_triggered()",
                                  "on_actionAlignCenter_triggered()",
                                  "on_actionTextColor_triggered()",
                                  "TextSize(QString)",
                                  "on_actionAlignLeft_triggered()",
                                  "on_legendCheck_stateChanged(int)",
                                  "on_saveTempl_clicked()",
                                  "setCurrentFileName(QString)",
                                  "on_loadTempl_clicked()",
                                  "load(QString)",
                                  "on_actionAlignRight_triggered()",
                                  "on_actionImportImage_triggered()",
                                  "on_measureToReport_clicked()"};
    const QMetaObject *mo = window->metaObject();
    QStringList declared;
    // Starting at methodOffset() leaves out what the base classes declare. The rest comes in moc's
    // order and covers signals and invokable methods as well as slots, so adding, moving or
    // renaming one of them in MainWindow changes the list.
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
        declared << QString::fromLatin1(mo->method(i).methodSignature());
    QCOMPARE(declared, expected);
}

void TstMainWindow::quitEndsWithZero()
{
    // The click is queued so that it happens inside the event loop. Clicked before exec(), the
    // button would ask a loop that is not yet running to quit, and exec() would then keep waiting.
    QTimer::singleShot(0, this, [this]() { child<QPushButton>("quitButton")->click(); });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!window->isVisible());
}

// Supplies main() with the application object and runs the slots in the order of their
// declaration. The class with Q_OBJECT stands in a source file, so moc's output has to be included
// after it.
QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
