// What the window shows about the report: the format buttons, alignment
// buttons and size box follow the text cursor, and the title carries the
// unsaved mark while the report has unsaved changes.
#include "mainwindowtestaccess.h"

#include "testfiles.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QWindow>
#include <QtTest>

#include <iostream>
#include <memory>
#include <sstream>

class TstEditorState : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buttonsFollowCursor_data();
    void buttonsFollowCursor();
    void clickingFollowsToo();
    void alignmentIsExclusive();
    void unsavedMark_data();
    void unsavedMark();

private:
    QTemporaryDir workDir;
    std::unique_ptr<MainWindow> window;
    template <typename T> T *child(const QString &name) const
    {
        T *w = window->findChild<T *>(name);
        if (!w)
            qFatal("no child %s", qPrintable(name));
        return w;
    }
    QTextEdit *edit() const { return child<QTextEdit>("textEdit"); }
    bool checked(const char *action) const { return child<QAction>(action)->isChecked(); }
    QString shownTitle() const { return window->windowHandle()->title(); }
    void moveTo(int position)
    {
        QTextCursor c = edit()->textCursor();
        c.setPosition(position);
        edit()->setTextCursor(c);
    }
};

void TstEditorState::initTestCase()
{
    QVERIFY(workDir.isValid());
    QVERIFY(QDir::setCurrent(workDir.path()));
}

void TstEditorState::init()
{
    QSettings().clear();
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TstEditorState::cleanup()
{
    edit()->document()->setModified(false);
    window.reset();
}

// A report whose paragraphs and words carry different formats; `position`
// is where the cursor goes, the expected state is what the controls show.
void TstEditorState::buttonsFollowCursor_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("alignment");

    // <p>plain <b>bold</b> <i><u>under</u></i></p>, 16 pt "big" centred,
    // 10.5 pt "half" right aligned, justified "even".
    QTest::newRow("plain word") << 2 << false << false << false << "9"
                                << "actionAlignLeft";
    QTest::newRow("inside bold") << 8 << true << false << false << "9"
                                 << "actionAlignLeft";
    QTest::newRow("italic underlined") << 13 << false << true << true << "9"
                                       << "actionAlignLeft";
    QTest::newRow("16 point, centred") << 19 << false << false << false << "16"
                                       << "actionAlignCenter";
    QTest::newRow("size not in the list, right") << 24 << false << false << false << "10.5"
                                                 << "actionAlignRight";
    QTest::newRow("justified: no alignment button")
        << 28 << false << false << false << "9" << QString();
}

void TstEditorState::buttonsFollowCursor()
{
    QFETCH(int, position);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    QFETCH(QString, size);
    QFETCH(QString, alignment);

    QFont font = edit()->document()->defaultFont();
    font.setPointSize(9);
    edit()->document()->setDefaultFont(font);
    edit()->setHtml("<p>plain <b>bold</b> <i><u>under</u></i></p>"
                    "<p align=center><span style='font-size:16pt'>big</span></p>"
                    "<p align=right><span style='font-size:10.5pt'>half</span></p>"
                    "<p align=justify>even</p>");
    // Start from the opposite state, so each control has to change.
    moveTo(position < 8 ? 8 : 2);
    moveTo(position);

    QCOMPARE(checked("actionTextBold"), bold);
    QCOMPARE(checked("actionTextItalic"), italic);
    QCOMPARE(checked("actionTextUnderline"), underline);
    QCOMPARE(child<QComboBox>("comboSize")->currentText(), size);
    for (const char *name : {"actionAlignLeft", "actionAlignCenter", "actionAlignRight"})
        QCOMPARE(checked(name), alignment == QLatin1String(name));
}

void TstEditorState::clickingFollowsToo()
{
    edit()->setPlainText("one two");
    moveTo(5);
    // Bold on: the button stays pressed while the cursor is in the bold word
    // and is released outside it; a second click there makes text normal.
    child<QAction>("actionTextBold")->trigger();
    QVERIFY(checked("actionTextBold"));
    moveTo(1);
    QVERIFY(!checked("actionTextBold"));
    moveTo(6);
    QVERIFY(checked("actionTextBold"));
    child<QAction>("actionTextBold")->trigger();
    QVERIFY(!checked("actionTextBold"));
    QTextCursor c(edit()->document());
    c.setPosition(6);
    QCOMPARE(c.charFormat().fontWeight(), int(QFont::Normal));

    // A size typed into the box is kept there and follows the cursor back.
    moveTo(5);
    auto *combo = child<QComboBox>("comboSize");
    combo->lineEdit()->setText("14");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    moveTo(1);
    QCOMPARE(combo->currentText(), QString::number(edit()->document()->defaultFont().pointSize()));
    moveTo(6);
    QCOMPARE(combo->currentText(), QStringLiteral("14"));
}

void TstEditorState::alignmentIsExclusive()
{
    edit()->setPlainText("first\nsecond");
    const char *names[3] = {"actionAlignLeft", "actionAlignCenter", "actionAlignRight"};
    for (int pressed : {1, 2, 0, 2}) {
        child<QAction>(names[pressed])->trigger();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(checked(names[i]), i == pressed);
    }
    // The second paragraph kept its alignment; the buttons show it there.
    moveTo(8);
    QVERIFY(checked("actionAlignLeft"));
    moveTo(1);
    QVERIFY(checked("actionAlignRight"));
}

void TstEditorState::unsavedMark_data()
{
    QTest::addColumn<QString>("saveBy");
    QTest::newRow("template saved") << "save";
    QTest::newRow("changes undone") << "undo";
    QTest::newRow("template loaded") << "load";
}

void TstEditorState::unsavedMark()
{
    QFETCH(QString, saveBy);
    QCOMPARE(shownTitle(), QStringLiteral("Orvane Tracebook"));
    QVERIFY(!window->isWindowModified());

    edit()->setFocus();
    QTest::keyClicks(edit(), "changed");
    QVERIFY(window->isWindowModified());
    QCOMPARE(shownTitle(), QStringLiteral("Orvane Tracebook*"));

    if (saveBy == "save") {
        answerNextDialog<QFileDialog>([](QFileDialog *d) { typeFileName(d, "marked"); });
        child<QPushButton>("saveTempl")->click();
        QVERIFY(QFileInfo::exists("templates/marked.html"));
        QCOMPARE(shownTitle(), "marked.html - " + QCoreApplication::applicationName());
    } else if (saveBy == "undo") {
        edit()->undo();
        QCOMPARE(shownTitle(), QStringLiteral("Orvane Tracebook"));
    } else {
        QVERIFY(writeBytes("other.html", "<p>other</p>"));
        edit()->document()->setModified(false); // no question about the typed text
        const QString file = QDir::current().absoluteFilePath("other.html");
        answerNextDialog<QFileDialog>([file](QFileDialog *d) { typeFileName(d, file); });
        std::stringstream printed; // "Open file"
        std::streambuf *old = std::cout.rdbuf(printed.rdbuf());
        child<QPushButton>("loadTempl")->click();
        std::cout.rdbuf(old);
        const QString named = "other.html - " + QCoreApplication::applicationName();
        QCOMPARE(shownTitle(), named);
        // The loaded template's title carries the mark too.
        edit()->setFocus();
        QTest::keyClicks(edit(), "x");
        QCOMPARE(shownTitle(), "other.html* - " + QCoreApplication::applicationName());
    }
    QVERIFY(!window->isWindowModified() || saveBy == "load");
}

QTEST_MAIN(TstEditorState)
#include "tst_editorstate.moc"
