// Files dropped on the main window: recordings load, templates open (after
// the unsaved-report question), pictures go where they were dropped, and
// anything else is refused with a message. The drags are delivered as the
// window system does: to the report's viewport over the report, to the
// window elsewhere.
#include "mainwindowtestaccess.h"

#include "filedrophandler.h"
#include "testfiles.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <QtTest>

#include <iostream>
#include <memory>
#include <sstream>

namespace {

// Records every message box that shows up and answers it with `answer`.
class MessageSpy : public QObject
{
public:
    // The answer stays the same for the spy's whole life; the default of Ok suits boxes that only
    // inform. Create the spy before the action that may raise a box, because boxes shown earlier
    // are not recorded.
    explicit MessageSpy(QMessageBox::StandardButton answer = QMessageBox::Ok) : answer(answer)
    {
        // A filter on the application object sees the events of all its widgets, so boxes created
        // deep inside the window are caught without a pointer to them.
        qApp->installEventFilter(this);
    }
    ~MessageSpy() override { qApp->removeEventFilter(this); }

    struct Shown
    {
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };
    // In the order the boxes appeared. The tests check the size before they read the first entry.
    QList<Shown> shown;

protected:
    // Only watches: returning false lets the Show event go on to the box, which then appears as
    // usual.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(object);
        if (box && event->type() == QEvent::Show) {
            shown.append({box->windowTitle(), box->text(), box->icon()});
            // Copied so that the delayed lambda does not refer to the spy, which may be gone by
            // the time the timer fires.
            const QMessageBox::StandardButton reply = answer;
            // The click has to wait until the box has finished showing; the zero timer fires when
            // control is back in an event loop, such as the one a modal box runs. With the box as
            // context, the call is dropped if the box is destroyed first. A box without the wanted
            // button is rejected, so the test does not hang on it.
            QTimer::singleShot(0, box, [box, reply]() {
                if (QAbstractButton *b = box->button(reply))
                    b->click();
                else
                    box->reject();
            });
        }
        return false;
    }

private:
    QMessageBox::StandardButton answer;
};

// Sends std::cout into a buffer for as long as the object lives. The member order matters: sink
// must exist before the initializer of old hands its buffer to cout. The destructor body puts the
// old buffer back before sink is destroyed, also when a failed QVERIFY leaves the block early.
struct QuietCout
{
    std::stringstream sink;
    std::streambuf *old = std::cout.rdbuf(sink.rdbuf());
    ~QuietCout() { std::cout.rdbuf(old); }
};

// The two refusals differ in the box they expect: Refused means a warning titled with the
// application's display name, RefusedByReader an information box titled "error". The values travel
// through the test table as int.
enum Outcome { LoadsRecording, OpensTemplate, InsertsPictures, Refused, RefusedByReader };

} // namespace

// Qt Test runs the private slots in order: initTestCase once, then init and cleanup around each
// data row, so every row gets a fresh window while the input files are shared.
class TstFileDrop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dropKinds_data();
    void dropKinds();
    void templateDropAsksFirst_data();
    void templateDropAsksFirst();
    void textDragsStayWithTheEditor();
    void kindOf_data();
    void kindOf();

private:
    // Also the current directory during the tests, so relative names such as "templates/green.png"
    // resolve inside it. Declared before the window, it outlives it on destruction.
    QTemporaryDir workDir;
    std::unique_ptr<MainWindow> window;
    QTextEdit *edit() const { return window->findChild<QTextEdit *>("textEdit"); }
    QString status() const { return window->findChild<QLabel *>("statusLabel")->text(); }
    QString path(const QString &relative) const { return workDir.filePath(relative); }
    // Drags `data` onto `target` at `pos` and drops it; true if the drag was
    // taken when it entered.
    bool dragAndDrop(QWidget *target, QMimeData *data, const QPoint &pos);
};

// Writes the input files once. The rows only read them, so they must stay unchanged from one row
// to the next.
void TstFileDrop::initTestCase()
{
    QVERIFY(workDir.isValid());
    QVERIFY(QDir::setCurrent(workDir.path()));
    QVERIFY(QDir().mkpath("in"));
    QVERIFY(writeBytes(path("in/drop.csv"), smallRecordingBytes()));
    QVERIFY(writeBytes(path("in/UPPER.CSV"), smallRecordingBytes()));
    // Differs from drop.csv only in the sign of the duration, so it has the right suffix and is
    // refused for its content.
    QByteArray negative = smallRecordingBytes();
    negative.replace("Duration,1\n", "Duration,-1\n");
    QVERIFY(writeBytes(path("in/broken.csv"), negative));
    QVERIFY(writeBytes(path("in/report.html"), "<p>From <b>HTML</b></p>"));
    QVERIFY(writeBytes(path("in/old.htm"), "<p>From HTM</p>"));
    QVERIFY(writeBytes(path("in/notes.txt"), "From plain text"));
    // 5000 tables opened inside one another and never closed, far beyond the 8 levels named in the
    // expected message.
    QVERIFY(writeBytes(path("in/nested.html"), QByteArray("<table><tr><td>").repeated(5000)));
    QVERIFY(writeBytes(path("in/green.png"), pictureFileBytes("PNG", Qt::green)));
    QVERIFY(writeBytes(path("in/photo.jpg"), pictureFileBytes("JPEG", Qt::blue)));
    QVERIFY(writeBytes(path("in/report.pdf"), "%PDF-1.4\n"));
    QVERIFY(writeBytes(path("in/README"), "no suffix"));
}

// The settings are cleared before the window is built, so nothing stored by an earlier row can
// reach it. Removing the templates folder lets each row check which files its own drop created;
// removeRecursively() also returns true when the folder does not exist, as in the first row.
void TstFileDrop::init()
{
    QSettings().clear();
    QVERIFY(QDir(path("templates")).removeRecursively());
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

// A cancelled template drop leaves the report modified, so the flag is cleared before the window
// is destroyed.
void TstFileDrop::cleanup()
{
    edit()->document()->setModified(false);
    window.reset();
}

// Positions are in the target's own coordinates. As in a real drag, a refused enter event ends the
// sequence and no drop is sent. The result reflects the enter event alone; what the drop did has
// to be checked by the caller.
bool TstFileDrop::dragAndDrop(QWidget *target, QMimeData *data, const QPoint &pos)
{
    QDragEnterEvent enter(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return true;
}

void TstFileDrop::dropKinds_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("onReport");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("expected"); // status text, report text or message part

    QTest::newRow("recording on the diagram")
        << QStringList{"in/drop.csv"} << false << int(LoadsRecording) << "drop";
    QTest::newRow("recording on the report")
        << QStringList{"in/drop.csv"} << true << int(LoadsRecording) << "drop";
    QTest::newRow("recording with an upper-case suffix")
        << QStringList{"in/UPPER.CSV"} << false << int(LoadsRecording) << "UPPER";
    QTest::newRow("unreadable recording: the reader's refusal")
        << QStringList{"in/broken.csv"} << false << int(RefusedByReader) << "broken.csv";
    QTest::newRow("HTML template")
        << QStringList{"in/report.html"} << true << int(OpensTemplate) << "From HTML";
    QTest::newRow("HTM template") << QStringList{"in/old.htm"} << false << int(OpensTemplate)
                                  << "From HTM";
    QTest::newRow("plain-text template")
        << QStringList{"in/notes.txt"} << true << int(OpensTemplate) << "From plain text";
    QTest::newRow("PNG where it is dropped")
        << QStringList{"in/green.png"} << true << int(InsertsPictures) << "templates/green.png";
    QTest::newRow("JPEG beside the report goes to the text cursor")
        << QStringList{"in/photo.jpg"} << false << int(InsertsPictures) << "templates/photo.jpg";
    // For pictures the expected text lists the stored names in drop order, separated by spaces.
    QTest::newRow("two pictures together")
        << QStringList{"in/green.png", "in/photo.jpg"} << true << int(InsertsPictures)
        << "templates/green.png templates/photo.jpg";
    QTest::newRow("template nested too deeply refused")
        << QStringList{"in/nested.html"} << true << int(Refused) << "tables more than 8 deep";
    QTest::newRow("PDF refused") << QStringList{"in/report.pdf"} << false << int(Refused)
                                 << "report.pdf";
    QTest::newRow("file without suffix refused")
        << QStringList{"in/README"} << true << int(Refused) << "README";
    QTest::newRow("recording and template together refused")
        << QStringList{"in/drop.csv", "in/report.html"} << false << int(Refused) << "2 files";
    QTest::newRow("remote address refused") << QStringList{"https://example.org/x.csv"} << false
                                            << int(Refused) << "https://example.org/x.csv";
}

// Each row starts from the same ten-character report, performs one drop, lets the work it causes
// finish, and then checks both what should have changed and what should not.
void TstFileDrop::dropKinds()
{
    QFETCH(QStringList, files);
    QFETCH(bool, onReport);
    QFETCH(int, outcome);
    QFETCH(QString, expected);

    const QString text = QStringLiteral("left right");
    edit()->setPlainText(text);
    // An unmodified report keeps the unsaved-report question away, which would otherwise count as
    // an unexpected box in the template rows.
    edit()->document()->setModified(false);
    // The text cursor at the end; a drop on the report aims between the words.
    edit()->moveCursor(QTextCursor::End);
    QTextCursor aim(edit()->document());
    // Position 5 lies after "left " and before "right". cursorRect() gives viewport coordinates,
    // which fit because the viewport is the target of drops on the report.
    aim.setPosition(5);
    const QPoint reportPoint = edit()->cursorRect(aim).center();
    const QString statusBefore = status();

    QList<QUrl> urls;
    // Only an entry with a scheme is taken as an address; the others are relative to the work
    // directory.
    for (const QString &f : files)
        urls << (f.contains("://") ? QUrl(f) : QUrl::fromLocalFile(path(f)));
    QMimeData data;
    data.setUrls(urls);

    MessageSpy messages;
    {
        QuietCout quiet;
        QWidget *target = onReport ? edit()->viewport() : static_cast<QWidget *>(window.get());
        QVERIFY(dragAndDrop(target, &data, onReport ? reportPoint : QPoint(900, 300)));
        // What a drop leads to runs once the drop has returned.
        QCoreApplication::processEvents();
        // The order counts: the events queued by the drop start the work, then the load is waited
        // for, and only then are boxes awaited.
        QVERIFY(MainWindowTestAccess::waitForLoad(*window));
        if (outcome == Refused || outcome == RefusedByReader)
            QTRY_COMPARE(messages.shown.size(), 1);
        // A box is recorded when it shows, before the spy's delayed click, so another round of
        // events lets that click run.
        QCoreApplication::processEvents();
    }

    const QString plain = edit()->toPlainText();
    switch (Outcome(outcome)) {
    // The status shows the file name without folder and suffix, in its original case:
    // "in/UPPER.CSV" gives "UPPER".
    case LoadsRecording:
        QCOMPARE(messages.shown.size(), 0);
        QCOMPARE(status(), expected);
        QVERIFY(MainWindowTestAccess::curveloaded(*window));
        QCOMPARE(plain, text);
        break;
    case OpensTemplate:
        QCOMPARE(messages.shown.size(), 0);
        QCOMPARE(plain, expected);
        QCOMPARE(MainWindowTestAccess::fileName(*window), path(files.constFirst()));
        break;
    // Each picture takes one character in the plain text. Two pictures dropped at 5 turn 10
    // characters into 12, with replacement characters at indices 5 and 6. charFormat() describes
    // the character before the cursor, so their formats are read at positions 6 and 7. Beside the
    // report, a picture goes to the end, at index 10.
    case InsertsPictures: {
        QCOMPARE(messages.shown.size(), 0);
        const int at = onReport ? 5 : text.size();
        const QStringList names = expected.split(' ');
        QCOMPARE(plain.size(), text.size() + names.size());
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(plain.at(at + i), QChar(QChar::ObjectReplacementCharacter));
            QTextCursor c(edit()->document());
            c.setPosition(at + i + 1);
            QVERIFY(c.charFormat().isImageFormat());
            QCOMPARE(c.charFormat().toImageFormat().name(), names.at(i));
            QVERIFY(QFileInfo::exists(path(names.at(i))));
        }
        break;
    }
    // A refusal must leave no trace: report, status and curve state are as before, and no
    // templates folder has been made.
    case Refused:
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown.at(0).title, QGuiApplication::applicationDisplayName());
        QCOMPARE(messages.shown.at(0).icon, QMessageBox::Warning);
        QVERIFY2(messages.shown.at(0).text.contains(expected),
                 qPrintable(messages.shown.at(0).text));
        QCOMPARE(plain, text);
        QCOMPARE(status(), statusBefore);
        QVERIFY(!MainWindowTestAccess::curveloaded(*window));
        QVERIFY(!QFileInfo::exists(path("templates")));
        break;
    case RefusedByReader:
        // The same box as for a recording chosen in the open dialog.
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown.at(0).title, QStringLiteral("error"));
        QCOMPARE(messages.shown.at(0).icon, QMessageBox::Information);
        QVERIFY(messages.shown.at(0).text.contains(expected));
        QVERIFY(!MainWindowTestAccess::curveloaded(*window));
        QCOMPARE(plain, text);
        break;
    }
}

void TstFileDrop::templateDropAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("opened");
    QTest::newRow("cancel keeps the report") << int(QMessageBox::Cancel) << false;
    QTest::newRow("discard opens the template") << int(QMessageBox::Discard) << true;
}

// The spy answers the question with the row's button, and the report's text then shows whether the
// template replaced it.
void TstFileDrop::templateDropAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(bool, opened);
    edit()->setFocus();
    QTest::keyClicks(edit(), "unsaved words");
    QVERIFY(edit()->document()->isModified());

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path("in/report.html"))});
    MessageSpy messages{QMessageBox::StandardButton(answer)};
    {
        QuietCout quiet;
        QVERIFY(dragAndDrop(edit()->viewport(), &data, QPoint(10, 10)));
        QTRY_COMPARE(messages.shown.size(), 1);
        // The question has been shown by now but perhaps not answered; this round delivers the
        // click and lets the template open.
        QCoreApplication::processEvents();
    }
    QCOMPARE(messages.shown.at(0).title, QStringLiteral("Unsaved report"));
    QCOMPARE(edit()->toPlainText(),
             opened ? QStringLiteral("From HTML") : QStringLiteral("unsaved words"));
}

void TstFileDrop::textDragsStayWithTheEditor()
{
    edit()->setPlainText("ab");
    QMimeData text;
    text.setText("dragged ");
    // Over the report the editor takes it as text, as it always did.
    QVERIFY(dragAndDrop(edit()->viewport(), &text, QPoint(2, 5)));
    QCOMPARE(edit()->toPlainText(), QStringLiteral("dragged ab"));
    // Elsewhere in the window text is not taken at all.
    QMimeData more;
    more.setText("more");
    QVERIFY(!dragAndDrop(window.get(), &more, QPoint(900, 300)));
    QCOMPARE(edit()->toPlainText(), QStringLiteral("dragged ab"));
}

// The last suffix alone decides, whatever its case: "r.csv.bak" counts as bak, and a dot in a
// folder name is ignored. The files need not exist.
void TstFileDrop::kindOf_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("kind");
    QTest::newRow("csv") << "/x/a.csv" << int(FileDropHandler::Recording);
    QTest::newRow("CSV") << "/x/a.CSV" << int(FileDropHandler::Recording);
    QTest::newRow("html") << "a.html" << int(FileDropHandler::Template);
    QTest::newRow("HTM") << "a.HTM" << int(FileDropHandler::Template);
    QTest::newRow("txt") << "notes.txt" << int(FileDropHandler::Template);
    QTest::newRow("png") << "p.png" << int(FileDropHandler::Picture);
    QTest::newRow("jpg") << "p.jpg" << int(FileDropHandler::Picture);
    QTest::newRow("JPEG") << "p.JPEG" << int(FileDropHandler::Picture);
    QTest::newRow("gif") << "p.gif" << int(FileDropHandler::Unsupported);
    QTest::newRow("csv in a folder name only")
        << "/data.csv/readme" << int(FileDropHandler::Unsupported);
    QTest::newRow("double suffix") << "r.csv.bak" << int(FileDropHandler::Unsupported);
}

void TstFileDrop::kindOf()
{
    QFETCH(QString, file);
    QFETCH(int, kind);
    QCOMPARE(int(FileDropHandler::kindOf(file)), kind);
}

QTEST_MAIN(TstFileDrop)
#include "tst_filedrop.moc"
