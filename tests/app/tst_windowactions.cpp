// Keyboard use of the main window: every command's shortcut, pressed with the
// focus in different places, and the command buttons reached with the keyboard.
#include "mainwindowtestaccess.h"

#include "testfiles.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextTable>
#include <QtTest>

#include <iostream>
#include <memory>
#include <sstream>

namespace {

// What a shortcut should bring about; shortcuts() picks its preparation and its check by it. The
// order matters: apart from InsertsDiagram, everything up to ImportsPicture is taken to open a
// file dialog, so a command without one belongs after it.
enum Effect {
    LoadsRecording,
    SavesTemplate,
    LoadsTemplate,
    SavesPdf,
    InsertsDiagram,
    ImportsPicture,
    Bold,
    Italic,
    Underline,
    AlignsLeft,
    AlignsCenter,
    AlignsRight,
    Undoes,
    Redoes,
    InsertsTable,
    Quits
};

// "beta" stands at positions 6 to 10, which shortcuts() selects by number; a change to the first
// line must be followed there.
const QString reportText = QStringLiteral("alpha beta\nsecond line");

// The diagnostic lines some commands print are not wanted in the test log.
struct QuietCout
{
    // Declared before old, because members are initialised in this order and old needs the buffer
    // of a finished sink. The destructor puts the former buffer back before sink is destroyed, so
    // std::cout is not left with a dead one.
    std::stringstream sink;
    std::streambuf *old = std::cout.rdbuf(sink.rdbuf());
    ~QuietCout() { std::cout.rdbuf(old); }
};

} // namespace

// Each test and each data row gets a fresh, active MainWindow and empty settings from init(). The
// input files in workDir are written once and shared, while the folders the commands write to are
// removed before each run.
class TstWindowActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void shortcuts_data();
    void shortcuts();
    void undoRedoFollowTheReport();
    void commandButtonsByKeyboard();

private:
    // Declared before window, so the folder outlives it on destruction.
    QTemporaryDir workDir;
    std::unique_ptr<MainWindow> window;
    // Finds a widget or action by object name. QVERIFY cannot be used in a function that returns a
    // value, so a wrong name ends the whole run with qFatal() instead of handing a null pointer to
    // the caller.
    template <typename T> T *child(const QString &name) const
    {
        T *w = window->findChild<T *>(name);
        if (!w)
            qFatal("no child %s", qPrintable(name));
        return w;
    }
    QTextEdit *edit() const { return child<QTextEdit>("textEdit"); }
    QString path(const QString &relative) const { return workDir.filePath(relative); }
    void loadRecording();
};

void TstWindowActions::initTestCase()
{
    QVERIFY(workDir.isValid());
    QVERIFY(QDir::setCurrent(workDir.path()));
    QVERIFY(QDir().mkpath("data"));
    QVERIFY(QDir().mkpath("elsewhere"));
    QVERIFY(writeBytes(path("data/keys.csv"), smallRecordingBytes()));
    // Kept outside templates on purpose: the import test expects the report to refer to
    // templates/pic.png, which shows that the picture was not linked where it was picked.
    QVERIFY(writeBytes(path("elsewhere/pic.png"), pictureFileBytes("PNG", Qt::green)));
}

void TstWindowActions::init()
{
    QSettings().clear();
    // Without this, a file saved by an earlier row could satisfy the check of a later one.
    // removeRecursively() also returns true when the folder does not exist, as before the first
    // test.
    for (const char *folder : {"templates", "pdf"})
        QVERIFY(QDir(path(folder)).removeRecursively());
    window = std::make_unique<MainWindow>();
    window->show();
    window->activateWindow();
    // Shortcuts and keyboard focus work only in the active window, so no test may start before
    // this.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void TstWindowActions::cleanup()
{
    // The report is marked as unchanged so that nothing done about unsaved edits can hold up the
    // teardown. The window is null when init() stopped before making it.
    if (window)
        edit()->document()->setModified(false);
    window.reset();
}

void TstWindowActions::loadRecording()
{
    const QString file = path("data/keys.csv");
    // The answer is arranged before the click, because a dialog with its own event loop keeps
    // click() from returning until it is answered. The path is captured by value as the answer
    // runs later.
    answerNextDialog<QFileDialog>([file](QFileDialog *d) { typeFileName(d, file); });
    child<QPushButton>("loadDiag")->click();
    // The recording may arrive after click() has returned, so the event loop is kept running until
    // the curves are there.
    QTRY_VERIFY(MainWindowTestAccess::curveloaded(*window));
}

// The focus column names the widget that holds the focus when the key is pressed. Rows away from
// the report show that the shortcut belongs to the window and not to the editor.
void TstWindowActions::shortcuts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("effect");

    QTest::newRow("Ctrl+O opens a recording") << "Ctrl+O"
                                              << "textEdit"
                                              << "actionOpenRecording" << int(LoadsRecording);
    QTest::newRow("Ctrl+O from the width box") << "Ctrl+O"
                                               << "sbWidth"
                                               << "actionOpenRecording" << int(LoadsRecording);
    QTest::newRow("Ctrl+S saves the template") << "Ctrl+S"
                                               << "textEdit"
                                               << "actionSaveTemplate" << int(SavesTemplate);
    QTest::newRow("Ctrl+Shift+O loads a template") << "Ctrl+Shift+O"
                                                   << "legendCheck"
                                                   << "actionLoadTemplate" << int(LoadsTemplate);
    QTest::newRow("Ctrl+Alt+E saves the PDF") << "Ctrl+Alt+E"
                                              << "textEdit"
                                              << "actionSave_Document" << int(SavesPdf);
    QTest::newRow("Ctrl+Shift+D inserts the diagram") << "Ctrl+Shift+D"
                                                      << "textEdit"
                                                      << "actionInsert_Plot" << int(InsertsDiagram);
    QTest::newRow("Ctrl+Shift+T inserts the measurement table")
        << "Ctrl+Shift+T"
        << "textEdit"
        << "actionMeasureToReport" << int(InsertsTable);
    QTest::newRow("Ctrl+Shift+I imports a picture") << "Ctrl+Shift+I"
                                                    << "textEdit"
                                                    << "actionImportImage" << int(ImportsPicture);
    QTest::newRow("Ctrl+B bold") << "Ctrl+B"
                                 << "textEdit"
                                 << "actionTextBold" << int(Bold);
    // The formatting must reach the text selected in the report although a check box has the
    // focus.
    QTest::newRow("Ctrl+B from the Legend box") << "Ctrl+B"
                                                << "legendCheck"
                                                << "actionTextBold" << int(Bold);
    QTest::newRow("Ctrl+I italic") << "Ctrl+I"
                                   << "textEdit"
                                   << "actionTextItalic" << int(Italic);
    QTest::newRow("Ctrl+U underline") << "Ctrl+U"
                                      << "textEdit"
                                      << "actionTextUnderline" << int(Underline);
    QTest::newRow("Ctrl+L aligns left") << "Ctrl+L"
                                        << "textEdit"
                                        << "actionAlignLeft" << int(AlignsLeft);
    QTest::newRow("Ctrl+E centres") << "Ctrl+E"
                                    << "textEdit"
                                    << "actionAlignCenter" << int(AlignsCenter);
    QTest::newRow("Ctrl+R aligns right") << "Ctrl+R"
                                         << "textEdit"
                                         << "actionAlignRight" << int(AlignsRight);
    // A QTextEdit handles undo and redo keys itself, so with the focus in the report these two
    // rows would not show that the window's action did the work.
    QTest::newRow("Ctrl+Z undoes from the Legend box") << "Ctrl+Z"
                                                       << "legendCheck"
                                                       << "actionUndo" << int(Undoes);
    QTest::newRow("Ctrl+Shift+Z redoes from a command button") << "Ctrl+Shift+Z"
                                                               << "diagToPDF"
                                                               << "actionRedo" << int(Redoes);
    QTest::newRow("Ctrl+Q quits") << "Ctrl+Q"
                                  << "textEdit"
                                  << "actionQuit" << int(Quits);
}

// Prepares a report in which the command has something to do, arranges the answer to a file dialog
// if one will open, presses the key in the chosen widget and checks the effect. Preparation and
// check must fit each other for every Effect.
void TstWindowActions::shortcuts()
{
    QFETCH(QString, key);
    QFETCH(QString, focus);
    QFETCH(QString, action);
    QFETCH(int, effect);

    auto *a = child<QAction>(action);
    QVERIFY2(a->shortcuts().contains(QKeySequence(key)), qPrintable(a->shortcut().toString()));
    // An action's shortcut is active only through a widget the action was added to; for the whole
    // window that is the window itself.
    QVERIFY(window->actions().contains(a));

    // A report with "beta" selected; the first paragraph aligned otherwise
    // than the key under test asks.
    edit()->setPlainText(reportText);
    {
        QTextCursor c = edit()->textCursor();
        c.setPosition(0);
        edit()->setTextCursor(c);
        // setAlignment() acts on the paragraph with the editor's cursor, so the cursor is first
        // put at 0. The start is centred, or right for the centring key, so that each alignment
        // key has to change something.
        edit()->setAlignment(effect == AlignsCenter ? Qt::AlignRight | Qt::AlignAbsolute
                                                    : Qt::AlignHCenter);
        // textCursor() returned a copy, so the selection takes effect only when it is set on the
        // editor again.
        c.setPosition(6);
        c.setPosition(10, QTextCursor::KeepAnchor);
        edit()->setTextCursor(c);
    }
    if (effect == InsertsDiagram || effect == InsertsTable) {
        loadRecording();
        if (effect == InsertsTable) {
            // The table row needs a right click inside the plot before its key is pressed, here at
            // half the width and 250 pixels down.
            QWidget *plot = child<QWidget>("plot");
            QTest::mouseClick(plot, Qt::RightButton, {}, QPoint(plot->width() / 2, 250));
        }
        window->activateWindow(); // back from the file dialog
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    if (effect == Undoes || effect == Redoes) {
        edit()->moveCursor(QTextCursor::End);
        edit()->setFocus();
        // Gives undo something to take back; for redo it is taken back at once, so the key has to
        // restore it.
        QTest::keyClicks(edit(), " typed");
        if (effect == Redoes)
            edit()->undo();
    }
    if (effect == LoadsTemplate)
        QVERIFY(writeBytes(path("loaded.html"), "<p>From a template</p>"));
    // Done after all preparation, since the edits above marked the report as modified, and loading
    // or quitting should not meet unsaved changes.
    edit()->document()->setModified(false);

    // The saving commands get the bare name "keys", and the checks expect templates/keys.html and
    // pdf/keys.pdf, so folder and ending have to be supplied on the way.
    const QString answer = effect == LoadsRecording   ? path("data/keys.csv")
                           : effect == LoadsTemplate  ? path("loaded.html")
                           : effect == ImportsPicture ? path("elsewhere/pic.png")
                                                      : QStringLiteral("keys");
    if (effect <= ImportsPicture && effect != InsertsDiagram)
        answerNextDialog<QFileDialog>([answer](QFileDialog *d) { typeFileName(d, answer); });

    QWidget *target = child<QWidget>(focus);
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    {
        // In a block of its own, so that std::cout is restored before the checks run.
        QuietCout quiet;
        QTest::keySequence(target, QKeySequence(key));
    }

    QTextCursor beta(edit()->document());
    // charFormat() describes the character before the cursor, so position 7 reads the "b" at 6,
    // the first letter of the selection.
    beta.setPosition(7);
    const QTextCharFormat betaFormat = beta.charFormat();
    // The mask drops the vertical flags but keeps AlignAbsolute, which is why the expected values
    // below contain it.
    const Qt::Alignment first =
        edit()->document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    switch (Effect(effect)) {
    case LoadsRecording:
        // The label shows the file name without folder and ending; it is waited for because
        // loading can finish after the key press.
        QTRY_COMPARE(child<QLabel>("statusLabel")->text(), QStringLiteral("keys"));
        break;
    case SavesTemplate:
        QVERIFY(fileBytes(path("templates/keys.html")).contains("alpha beta"));
        break;
    case LoadsTemplate:
        QCOMPARE(edit()->toPlainText(), QStringLiteral("From a template"));
        break;
    case SavesPdf:
        QVERIFY(fileBytes(path("pdf/keys.pdf")).startsWith("%PDF-"));
        break;
    case InsertsDiagram:
        QCOMPARE(edit()->toPlainText().count(QChar::ObjectReplacementCharacter), 1);
        break;
    case ImportsPicture:
        QVERIFY(edit()->toHtml().contains("templates/pic.png"));
        break;
    case InsertsTable: {
        // A table is a child frame of the document's root frame, and the prepared report has none,
        // so the single frame must be the inserted one.
        const QList<QTextFrame *> frames = edit()->document()->rootFrame()->childFrames();
        QCOMPARE(frames.size(), 1);
        QVERIFY(qobject_cast<QTextTable *>(frames.first()));
        break;
    }
    case Bold:
        QCOMPARE(betaFormat.fontWeight(), int(QFont::Bold));
        break;
    case Italic:
        QVERIFY(betaFormat.fontItalic());
        break;
    case Underline:
        QVERIFY(betaFormat.fontUnderline());
        break;
    case AlignsLeft:
        QCOMPARE(first, Qt::AlignLeft | Qt::AlignAbsolute);
        break;
    case AlignsCenter:
        QCOMPARE(first, Qt::AlignHCenter | Qt::AlignAbsolute);
        break;
    case AlignsRight:
        QCOMPARE(first, Qt::AlignRight | Qt::AlignAbsolute);
        break;
    case Undoes:
        // One undo removes all of " typed": the six keystrokes form a single step.
        QCOMPARE(edit()->toPlainText(), reportText);
        break;
    case Redoes:
        QCOMPARE(edit()->toPlainText(), reportText + " typed");
        break;
    case Quits:
        QTRY_VERIFY(!window->isVisible());
        break;
    }
}

// The two actions must be enabled exactly when the report has something to undo or redo. As "abc"
// is one step, a single undo empties the report and leaves only redo available.
void TstWindowActions::undoRedoFollowTheReport()
{
    auto *undo = child<QAction>("actionUndo");
    auto *redo = child<QAction>("actionRedo");
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());
    edit()->setFocus();
    QTest::keyClicks(edit(), "abc");
    QVERIFY(undo->isEnabled());
    QVERIFY(!redo->isEnabled());
    undo->trigger();
    QVERIFY(edit()->toPlainText().isEmpty());
    QVERIFY(!undo->isEnabled());
    QVERIFY(redo->isEnabled());
    redo->trigger();
    QCOMPARE(edit()->toPlainText(), QStringLiteral("abc"));
}

void TstWindowActions::commandButtonsByKeyboard()
{
    // Backwards from the report (where Tab itself types a tab) the focus
    // reaches every command button.
    const QStringList buttons = {"diagToPDF", "savePDF",  "saveTempl",
                                 "loadTempl", "loadDiag", "quitButton"};
    QSet<QString> reached;
    edit()->setFocus();
    QVERIFY(edit()->hasFocus());
    // The limit of 40 steps ends the search if the focus goes round without meeting every button.
    // Names are kept in a set, so a button passed twice counts once.
    for (int i = 0; i < 40 && reached.size() < buttons.size(); ++i) {
        // Sent to whichever widget has the focus now, since each step moves it on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        const QString name = QApplication::focusWidget()->objectName();
        if (buttons.contains(name))
            reached << name;
    }
    QCOMPARE(reached.size(), buttons.size());

    // Space on a focused button runs its command.
    edit()->setPlainText("by keyboard");
    auto *save = child<QPushButton>("saveTempl");
    save->setFocus();
    QVERIFY(save->hasFocus());
    answerNextDialog<QFileDialog>([](QFileDialog *d) { typeFileName(d, "spaced"); });
    // A button is clicked when Space is released, and keyClick() sends both press and release. The
    // dialog opens within this call, so its answer had to be arranged first.
    QTest::keyClick(save, Qt::Key_Space);
    QVERIFY(fileBytes(path("templates/spaced.html")).contains("by keyboard"));
}

QTEST_MAIN(TstWindowActions)
#include "tst_windowactions.moc"
