// The report side of the main window: embedded diagrams, text formatting,
// templates, picture import, the unsaved-report question and the PDF, all
// driven through the real buttons, actions and dialogs.
#include "mainwindowtestaccess.h"
#include "qcpdocumentobject.h" // DiagramPicture as a QVariant
#include "recentfiles.h"
#include "reportpages.h"
#include "reportprinting.h"

#include "testfiles.h"

#include <QAction>
#include <QBuffer>
#include <QColorDialog>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QWindow>
#include <QtTest>

#include <iostream>
#include <memory>
#include <sstream>

namespace {

const int plotObjectType = 7998; // QTextFormat::UserObject + 3902
const QChar objectChar = QChar::ObjectReplacementCharacter;

// A 15-line header, then 1000 samples with a rising first channel.
QByteArray recordingBytes()
{
    QByteArray b = "Start time,1589366400\nRecorder,1111\nTrigger,0\nThreshold,0\nEdge,0\n"
                   "Duration,1\nTime base,1\nFS1,10\nFS2,200\nFS3,20\nFS4,5\n"
                   "U1,bar\nU2,C\nU3,mA\nU4,V\n";
    for (int i = 0; i < 1000; ++i)
        b += QByteArray::number(i) + "," + QByteArray::number(i / 100.0) + ",20,-2," +
             QByteArray::number(i % 10) + "\n";
    return b;
}

QByteArray pngBytes(const QColor &color)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Format of the single character at pos.
QTextCharFormat formatAt(QTextDocument *doc, int pos)
{
    QTextCursor c(doc);
    c.setPosition(pos);
    c.setPosition(pos + 1, QTextCursor::KeepAnchor);
    return c.charFormat();
}

QVector<int> objectPositions(QTextDocument *doc)
{
    QVector<int> out;
    const QString text = doc->toPlainText();
    for (int i = 0; i < text.size(); ++i)
        if (text.at(i) == objectChar)
            out << i;
    return out;
}

DiagramPicture pictureAt(QTextDocument *doc, int pos)
{
    return qvariant_cast<DiagramPicture>(formatAt(doc, pos).property(1));
}

QByteArray pictureBytes(const DiagramPicture &p)
{
    return p.svg();
}

bool near(const QSize &size, int w, int h)
{
    return qAbs(size.width() - w) <= 3 && qAbs(size.height() - h) <= 3;
}

QString sizeText(const QSize &s)
{
    return QString("%1x%2").arg(s.width()).arg(s.height());
}

struct CoutCapture
{
    std::stringstream buffer;
    std::streambuf *old;
    CoutCapture() : old(std::cout.rdbuf(buffer.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(old); }
    QStringList lines() const
    {
        return QString::fromStdString(buffer.str()).split('\n', Qt::SkipEmptyParts);
    }
};

// A box without that button (an unexpected one) is closed instead of crashing the run.
void clickButton(QMessageBox *box, int button)
{
    if (QAbstractButton *b = box->button(QMessageBox::StandardButton(button)))
        b->click();
    else
        box->reject();
}

// Records every dialog that shows up; those of the classes in `rejected` are
// cancelled at once, so an unexpected dialog fails the test instead of hanging it.
class DialogSpy : public QObject
{
public:
    explicit DialogSpy(const QStringList &rejected = {}) : rejected(rejected)
    {
        qApp->installEventFilter(this);
    }
    ~DialogSpy() override { qApp->removeEventFilter(this); }
    QStringList shown;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *dialog = qobject_cast<QDialog *>(object);
        if (event->type() == QEvent::Show && dialog && dialog->isWindow()) {
            const QString name = QString::fromLatin1(dialog->metaObject()->className());
            shown << name;
            if (rejected.contains(name))
                QTimer::singleShot(0, dialog, [dialog]() { dialog->reject(); });
        }
        return false;
    }

private:
    QStringList rejected;
};

} // namespace

class TstReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // diagram
    void insertDiagramBeforeLoad();
    void insertDiagram_data();
    void insertDiagram();
    void diagramsKeepTheirSize();
    void diagramThatFailsIsNotInserted();

    // formatting
    void formatAction_data();
    void formatAction();
    void italicAppliesToTyping_data();
    void italicAppliesToTyping();
    void textColor_data();
    void textColor();
    void sizeBox_data();
    void sizeBox();
    void alignment_data();
    void alignment();

    // templates
    void saveTemplateCancelled();
    void saveTemplateSuffix_data();
    void saveTemplateSuffix();
    void saveTemplateMissingFolder();
    void saveWithoutDialog();
    void templateRoundTrip();
    void loadTemplateText_data();
    void loadTemplateText();

    void loadTemplateFailureSaysWhy();
    void loadTemplateReportsLeftOut();
    void loadTemplateReportsDamagedDiagramOnceParsed();

    // pictures
    void importPicture_data();
    void importPicture();
    void importRefused();
    void importIntoLoadedTemplate();

    // unsaved report
    void quitWithChanges_data();
    void quitWithChanges();
    void quitWithoutQuestion_data();
    void quitWithoutQuestion();
    void loadTemplateAsksFirst_data();
    void loadTemplateAsksFirst();

    // PDF
    void pdfProposesProjectName();
    void pdfFolderCreatedWhenCancelled();
    void pdfSuffix_data();
    void pdfSuffix();
    void pdfUnwritable();
    void pdfContent();
    void pdfProvesItsOrigin();
    void pdfNeedsTheRecordingAsLoaded_data();
    void pdfNeedsTheRecordingAsLoaded();

private:
    QTemporaryDir workDir;
    std::unique_ptr<MainWindow> window;

    template <typename T> T *child(const char *name) const
    {
        T *w = window->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no child %s", name);
        return w;
    }
    QTextEdit *edit() const { return child<QTextEdit>("textEdit"); }
    QTextDocument *doc() const { return edit()->document(); }
    QString status() const { return child<QLabel>("statusLabel")->text(); }
    QString shownTitle() const { return window->windowHandle()->title(); }
    void press(const char *name) { child<QPushButton>(name)->click(); }
    void trigger(const char *name) { child<QAction>(name)->trigger(); }
    QString path(const QString &relative) const { return workDir.filePath(relative); }
    // A tool's standard output; fails the test when it cannot run.
    QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr);
    QString write(const QString &relative, const QByteArray &content);
    void loadRecording(const QString &name);
    void select(int anchor, int position);
    void setSize(const QString &text);
    void insertDiagram(int width, int height);
    QStringList entries(const QString &folder) const;
};

void TstReport::initTestCase()
{
    QVERIFY(workDir.isValid());
    QVERIFY(QDir::setCurrent(workDir.path()));
}

void TstReport::init()
{
    // Each test starts without the folders the window creates.
    for (const char *folder : {"templates", "pdf", "elsewhere", "data"})
        QVERIFY(QDir(path(folder)).removeRecursively());
    QVERIFY(QDir().mkpath(path("data")));
    QSettings().clear(); // nor a folder remembered from an earlier test
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TstReport::cleanup()
{
    window.reset();
}

QString TstReport::write(const QString &relative, const QByteArray &content)
{
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write fixture %s", qPrintable(full));
    return full;
}

void TstReport::loadRecording(const QString &name)
{
    const QString file = write("data/" + name, recordingBytes());
    answerNextDialog<QFileDialog>([file](QFileDialog *d) { typeFileName(d, file); });
    press("loadDiag");
    QVERIFY(MainWindowTestAccess::waitForLoad(*window));
    QVERIFY(MainWindowTestAccess::curveloaded(*window));
}

QString TstReport::run(const QString &program, const QStringList &arguments, int *exitCode)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        qFatal("%s did not finish", qPrintable(program));
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

void TstReport::select(int anchor, int position)
{
    QTextCursor c = edit()->textCursor();
    c.setPosition(anchor);
    c.setPosition(position, QTextCursor::KeepAnchor);
    edit()->setTextCursor(c);
}

// Types into the editable size box and presses Enter, as a user does.
void TstReport::setSize(const QString &text)
{
    auto *combo = child<QComboBox>("comboSize");
    combo->lineEdit()->setText(text);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
}

void TstReport::insertDiagram(int width, int height)
{
    child<QSpinBox>("sbWidth")->setValue(width);
    child<QSpinBox>("sbHeight")->setValue(height);
    press("diagToPDF");
}

void TstReport::importRefused()
{
    const QString file = write("elsewhere/notes.png", "plain text, not a picture");
    edit()->setPlainText("ab");
    select(1, 1);
    CoutCapture quiet;
    QString message;
    answerNextDialog<QFileDialog>([file, &message](QFileDialog *d) {
        answerNextDialog<QMessageBox>([&message](QMessageBox *box) {
            message = box->text();
            box->accept();
        });
        typeFileName(d, file);
    });
    trigger("actionImportImage");

    QCOMPARE(edit()->toPlainText(), QStringLiteral("ab"));
    QCOMPARE(entries("templates"), QStringList());
    QVERIFY2(message.contains("notes.png") && message.contains("not a PNG or JPEG"),
             qPrintable(message));
}

void TstReport::importIntoLoadedTemplate()
{
    const QString file = write("elsewhere/tpl/t.html", "<html><body><p>Shared</p></body></html>");
    {
        CoutCapture quiet;
        answerNextDialog<QFileDialog>([file](QFileDialog *d) { typeFileName(d, file); });
        press("loadTempl");
    }
    const QString picture = write("data/photo.png", pngBytes(Qt::blue));
    select(6, 6);
    {
        CoutCapture quiet;
        answerNextDialog<QFileDialog>([picture](QFileDialog *d) { typeFileName(d, picture); });
        trigger("actionImportImage");
    }
    // Beside the template, named from there; the working folder is left alone.
    QCOMPARE(formatAt(doc(), 6).toImageFormat().name(), QStringLiteral("photo.png"));
    QCOMPARE(fileBytes(path("elsewhere/tpl/photo.png")), pngBytes(Qt::blue));
    QVERIFY(!QFileInfo::exists(path("templates")));
    const QImage shown =
        doc()->resource(QTextDocument::ImageResource, QUrl("photo.png")).value<QImage>();
    QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::blue));
}

QStringList TstReport::entries(const QString &folder) const
{
    return QDir(path(folder))
        .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// ---------------------------------------------------------------- diagram

void TstReport::insertDiagramBeforeLoad()
{
    edit()->setPlainText("before");
    select(2, 4);
    const QString html = edit()->toHtml();
    const bool modified = doc()->isModified();
    press("diagToPDF");
    QCOMPARE(edit()->toHtml(), html);
    QCOMPARE(doc()->isModified(), modified);
    QCOMPARE(edit()->textCursor().anchor(), 2);
    QCOMPARE(edit()->textCursor().position(), 4);
}

void TstReport::insertDiagram_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("cursorAfter");

    QTest::newRow("at the cursor") << "ab" << 1 << 1 << QString("a") + objectChar + "b" << 2;
    QTest::newRow("into empty report") << "" << 0 << 0 << QString(objectChar) << 1;
    QTest::newRow("replaces selection")
        << "one two three" << 4 << 7 << QString("one ") + objectChar + " three" << 5;
    QTest::newRow("replaces backward selection")
        << "one two three" << 7 << 4 << QString("one ") + objectChar + " three" << 5;
}

void TstReport::insertDiagram()
{
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QString, expected);
    QFETCH(int, cursorAfter);

    loadRecording("d.csv");
    edit()->setPlainText(text);
    select(anchor, position);
    insertDiagram(600, 300);

    QCOMPARE(edit()->toPlainText(), expected);
    const QVector<int> objects = objectPositions(doc());
    QCOMPARE(objects.size(), 1);
    const QTextCharFormat format = formatAt(doc(), objects.first());
    QCOMPARE(format.objectType(), plotObjectType);
    const DiagramPicture picture = qvariant_cast<DiagramPicture>(format.property(1));
    QVERIFY(!picture.isNull());
    QVERIFY2(near(picture.size().toSize(), 600, 300),
             qPrintable(sizeText(picture.size().toSize())));
    QCOMPARE(edit()->textCursor().position(), cursorAfter);
    QVERIFY(!edit()->textCursor().hasSelection());
}

void TstReport::diagramsKeepTheirSize()
{
    loadRecording("k.csv");
    insertDiagram(600, 300);
    insertDiagram(400, 460);
    QCOMPARE(objectPositions(doc()), QVector<int>({0, 1}));
    const DiagramPicture first = pictureAt(doc(), 0);
    const DiagramPicture second = pictureAt(doc(), 1);
    QVERIFY2(near(first.size().toSize(), 600, 300), qPrintable(sizeText(first.size().toSize())));
    QVERIFY2(near(second.size().toSize(), 400, 460), qPrintable(sizeText(second.size().toSize())));
    const QByteArray firstBytes = pictureBytes(first);
    const QByteArray secondBytes = pictureBytes(second);
    QVERIFY(firstBytes != secondBytes);

    // The pictures are snapshots: a cursor and a zoom on the plot leave them alone.
    auto *plot = child<QCustomPlot>("plot");
    const QPoint at(qRound(plot->xAxis->coordToPixel(500)), qRound(plot->yAxis->coordToPixel(50)));
    QTest::mouseClick(plot, Qt::RightButton, {}, at);
    QVERIFY(plot->itemCount() > 0);
    plot->xAxis->setRange(100, 200);
    plot->replot();
    QCOMPARE(pictureBytes(pictureAt(doc(), 0)), firstBytes);
    QCOMPARE(pictureBytes(pictureAt(doc(), 1)), secondBytes);

    // A diagram taken now does show the change.
    insertDiagram(600, 300);
    QCOMPARE(objectPositions(doc()).size(), 3);
    QVERIFY(pictureBytes(pictureAt(doc(), 2)) != firstBytes);
}

// A plot the diagram cannot be recorded from (a pixmap on it) gets a message and leaves the
// report as it was, instead of an empty object that the next template save would lose.
void TstReport::diagramThatFailsIsNotInserted()
{
    loadRecording("f.csv");
    edit()->setPlainText("ab");
    select(1, 1);
    const QString html = edit()->toHtml();
    auto *plot = child<QCustomPlot>("plot");
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::red);
    auto *item = new QCPItemPixmap(plot);
    item->topLeft->setCoords(500, 50); // inside the axis rect
    item->setPixmap(pixmap);

    QString message;
    answerNextDialog<QMessageBox>([&message](QMessageBox *box) {
        message = box->text();
        box->accept();
    });
    insertDiagram(600, 300);

    QCOMPARE(message, QStringLiteral("The diagram was not inserted.\nThe diagram could not be "
                                     "recorded: it holds <image>, which diagrams never do."));
    QCOMPARE(edit()->toHtml(), html);
    QCOMPARE(objectPositions(doc()), QVector<int>());
    QCOMPARE(edit()->textCursor().position(), 1);

    // Without the pixmap the same press inserts the diagram.
    plot->removeItem(item);
    insertDiagram(600, 300);
    QCOMPARE(objectPositions(doc()), QVector<int>({1}));
}

// ---------------------------------------------------------------- formatting

void TstReport::formatAction_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("times");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("property");
    QTest::addColumn<QVariant>("value");

    // "alpha beta": the formatted range is always "beta" (6..9).
    QTest::newRow("bold on selected second word")
        << "actionTextBold" << 1 << 6 << 10 << int(QTextFormat::FontWeight)
        << QVariant(int(QFont::Bold));
    QTest::newRow("bold on backward selection")
        << "actionTextBold" << 1 << 10 << 6 << int(QTextFormat::FontWeight)
        << QVariant(int(QFont::Bold));
    QTest::newRow("bold twice is normal again")
        << "actionTextBold" << 2 << 6 << 10 << int(QTextFormat::FontWeight)
        << QVariant(int(QFont::Normal));
    QTest::newRow("italic on word under cursor")
        << "actionTextItalic" << 1 << 8 << 8 << int(QTextFormat::FontItalic) << QVariant(true);
    QTest::newRow("italic twice is upright")
        << "actionTextItalic" << 2 << 8 << 8 << int(QTextFormat::FontItalic) << QVariant(false);
    QTest::newRow("underline on selection")
        << "actionTextUnderline" << 1 << 6 << 10 << int(QTextFormat::TextUnderlineStyle)
        << QVariant(int(QTextCharFormat::SingleUnderline));
}

void TstReport::formatAction()
{
    QFETCH(QString, action);
    QFETCH(int, times);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(int, property);
    QFETCH(QVariant, value);

    edit()->setPlainText("alpha beta");
    select(anchor, position);
    for (int i = 0; i < times; ++i)
        trigger(action.toLatin1());

    for (int pos = 0; pos < 10; ++pos) {
        const QTextCharFormat f = formatAt(doc(), pos);
        if (pos >= 6)
            QCOMPARE(f.property(property), value);
        else
            QVERIFY2(!f.hasProperty(property), qPrintable(QString::number(pos)));
    }
    QCOMPARE(edit()->textCursor().anchor(), anchor);
    QCOMPARE(edit()->textCursor().position(), position);
}

void TstReport::italicAppliesToTyping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("wordFrom");
    QTest::addColumn<int>("wordTo");

    QTest::newRow("inside a word") << "alpha beta" << 8 << 6 << 10;
    // No word to format: only what is typed next becomes italic.
    QTest::newRow("empty line") << "alpha\n\nbeta" << 6 << 6 << 6;
}

void TstReport::italicAppliesToTyping()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(int, wordFrom);
    QFETCH(int, wordTo);

    edit()->setPlainText(text);
    select(position, position);
    trigger("actionTextItalic");
    QTest::keyClicks(edit(), "Z");

    QString expected = text;
    expected.insert(position, 'Z');
    QCOMPARE(edit()->toPlainText(), expected);
    for (int pos = 0; pos < expected.size(); ++pos) {
        if (expected.at(pos) == '\n')
            continue;
        // Positions from the typed letter on are shifted by one.
        const int original = pos > position ? pos - 1 : pos;
        const bool italic = pos == position || (original >= wordFrom && original < wordTo);
        QVERIFY2(formatAt(doc(), pos).fontItalic() == italic,
                 qPrintable(QString("char %1 '%2'").arg(pos).arg(expected.at(pos))));
    }
}

void TstReport::textColor_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("red accepted") << true;
    QTest::newRow("dialog cancelled") << false;
}

void TstReport::textColor()
{
    QFETCH(bool, accept);
    edit()->setPlainText("alpha beta");
    select(6, 10);
    bool asked = false;
    answerNextDialog<QColorDialog>([accept, &asked](QColorDialog *d) {
        asked = true;
        d->setCurrentColor(Qt::red);
        if (accept)
            d->accept();
        else
            d->reject();
    });
    trigger("actionTextColor");
    QVERIFY(asked);

    for (int pos = 0; pos < 10; ++pos) {
        const QTextCharFormat f = formatAt(doc(), pos);
        if (accept && pos >= 6) {
            QCOMPARE(f.foreground().color(), QColor(Qt::red));
            QCOMPARE(f.foreground().style(), Qt::SolidPattern);
        } else {
            QVERIFY2(!f.hasProperty(QTextFormat::ForegroundBrush),
                     qPrintable(QString::number(pos)));
        }
    }
    QCOMPARE(edit()->textCursor().anchor(), 6);
    QCOMPARE(edit()->textCursor().position(), 10);
}

void TstReport::sizeBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("size"); // 0: the text keeps its format

    QTest::newRow("whole number") << "12" << 12.0;
    QTest::newRow("fraction") << "10.5" << 10.5;
    QTest::newRow("not a number") << "abc" << 0.0;
    QTest::newRow("negative") << "-3" << 0.0;
    QTest::newRow("zero") << "0" << 0.0;
    QTest::newRow("decimal comma") << "10,5" << 0.0;
    QTest::newRow("infinity") << "inf" << 0.0;
}

void TstReport::sizeBox()
{
    QFETCH(QString, typed);
    QFETCH(double, size);

    edit()->setPlainText("alpha beta");
    select(6, 10);
    setSize(typed);
    // Point size per character, "-" where none is set.
    QStringList sizes;
    QStringList expected;
    for (int pos = 0; pos < 10; ++pos) {
        const QTextCharFormat f = formatAt(doc(), pos);
        sizes << (f.hasProperty(QTextFormat::FontPointSize) ? QString::number(f.fontPointSize())
                                                            : QStringLiteral("-"));
        expected << (size > 0 && pos >= 6 ? QString::number(size) : QStringLiteral("-"));
    }
    QCOMPARE(sizes, expected);
    QCOMPARE(edit()->textCursor().anchor(), 6);
    QCOMPARE(edit()->textCursor().position(), 10);
}

void TstReport::alignment_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("expected");
    QTest::newRow("left") << "actionAlignLeft" << int(Qt::AlignLeft | Qt::AlignAbsolute);
    QTest::newRow("center") << "actionAlignCenter" << int(Qt::AlignHCenter | Qt::AlignAbsolute);
    QTest::newRow("right") << "actionAlignRight" << int(Qt::AlignRight | Qt::AlignAbsolute);
}

void TstReport::alignment()
{
    QFETCH(QString, action);
    QFETCH(int, expected);

    edit()->setPlainText("first\nsecond line");
    // Start from an alignment none of the actions sets, with some bold text.
    QTextCursor c(doc());
    c.setPosition(8);
    QTextBlockFormat justify;
    justify.setAlignment(Qt::AlignJustify);
    c.mergeBlockFormat(justify);
    c.setPosition(6);
    c.setPosition(12, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.mergeCharFormat(bold);

    QVector<QTextCharFormat> before;
    for (int pos = 0; pos < doc()->characterCount() - 1; ++pos)
        before << formatAt(doc(), pos);
    const Qt::Alignment firstBefore = doc()->firstBlock().blockFormat().alignment();

    select(9, 9);
    trigger(action.toLatin1());

    QCOMPARE(int(doc()->lastBlock().blockFormat().alignment()), expected);
    QCOMPARE(doc()->firstBlock().blockFormat().alignment(), firstBefore);
    for (int pos = 0; pos < before.size(); ++pos)
        QVERIFY2(formatAt(doc(), pos) == before.at(pos), qPrintable(QString::number(pos)));
    QCOMPARE(edit()->toPlainText(), QStringLiteral("first\nsecond line"));
}

// ---------------------------------------------------------------- templates

void TstReport::saveTemplateCancelled()
{
    edit()->setPlainText("draft");
    const QString statusBefore = status();
    bool folderDuringDialog = false;
    QString dialogDir;
    QString proposed;
    answerNextDialog<QFileDialog>([&](QFileDialog *d) {
        folderDuringDialog = QFileInfo(path("templates")).isDir();
        dialogDir = d->directory().absolutePath();
        if (auto *name = d->findChild<QLineEdit *>("fileNameEdit"))
            proposed = name->text();
        d->reject();
    });
    press("saveTempl");

    QVERIFY(folderDuringDialog);
    QCOMPARE(dialogDir, path("templates"));
    QCOMPARE(proposed, QStringLiteral("unnamed"));
    QCOMPARE(entries("templates"), QStringList());
    QCOMPARE(status(), statusBefore);
}

void TstReport::saveTemplateSuffix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("no suffix") << "rep"
                               << "rep.html";
    QTest::newRow("html kept") << "rep.html"
                               << "rep.html";
    QTest::newRow("htm is not html") << "rep.htm"
                                     << "rep.htm.html";
    QTest::newRow("upper case suffix") << "rep.HTML"
                                       << "rep.HTML.html";
    QTest::newRow("dotted name") << "v1.2"
                                 << "v1.2.html";
}

void TstReport::saveTemplateSuffix()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);

    edit()->setPlainText("Suffix report");
    const QString titleBefore = shownTitle();
    // A bare name lands in the folder the dialog shows.
    answerNextDialog<QFileDialog>([typed](QFileDialog *d) { typeFileName(d, typed); });
    press("saveTempl");

    QCOMPARE(entries("templates"), QStringList({written}));
    QVERIFY(fileBytes(path("templates/" + written)).contains("Suffix report"));
    QCOMPARE(status(), QStringLiteral("template saved"));
    // The title follows the file saved.
    QVERIFY(titleBefore != shownTitle());
    QCOMPARE(shownTitle(), written + " - " + QCoreApplication::applicationName());
    QVERIFY(!doc()->isModified());
}

// Ctrl+S asks for a name only while the report has no template; Save As always asks; the title
// and the recent files follow the file saved last.
void TstReport::saveWithoutDialog()
{
    int dialogs = 0;
    auto saveAs = [&dialogs](const QString &name) {
        answerNextDialog<QFileDialog>([&dialogs, name](QFileDialog *d) {
            ++dialogs;
            typeFileName(d, name);
        });
    };
    edit()->setPlainText("first words");
    saveAs("first");
    trigger("actionSaveTemplate");
    QTRY_COMPARE(dialogs, 1);
    QVERIFY(fileBytes(path("templates/first.html")).contains("first words"));
    QCOMPARE(shownTitle(), "first.html - " + QCoreApplication::applicationName());

    // Once named: straight into the file, no dialog.
    edit()->setPlainText("second words");
    trigger("actionSaveTemplate");
    QVERIFY(fileBytes(path("templates/first.html")).contains("second words"));
    QVERIFY(!doc()->isModified());
    QCOMPARE(dialogs, 1);

    // Save As: the dialog again, and from then on the new file.
    saveAs("other");
    trigger("actionSaveTemplateAs");
    QTRY_COMPARE(dialogs, 2);
    QCOMPARE(shownTitle(), "other.html - " + QCoreApplication::applicationName());
    edit()->setPlainText("third words");
    trigger("actionSaveTemplate");
    QVERIFY(fileBytes(path("templates/other.html")).contains("third words"));
    QVERIFY(fileBytes(path("templates/first.html")).contains("second words"));
    QCOMPARE(RecentFiles::files(RecentFiles::Templates).value(0), path("templates/other.html"));
    QCOMPARE(RecentFiles::files(RecentFiles::Templates).value(1), path("templates/first.html"));

    // The recording shown is named too.
    loadRecording("run7.csv");
    QCOMPARE(shownTitle(), "other.html - run7.csv - " + QCoreApplication::applicationName());
}

void TstReport::saveTemplateMissingFolder()
{
    QTest::keyClicks(edit(), "Lost report");
    const QString target = path("templates/missing/rep.html");
    QString message;
    answerNextDialog<QFileDialog>([target, &message](QFileDialog *d) {
        answerNextDialog<QMessageBox>([&message](QMessageBox *box) {
            message = box->text();
            box->accept();
        });
        typeFileName(d, target);
    });
    press("saveTempl");

    QCOMPARE(status(), QStringLiteral("template not saved"));
    // Which file, and why.
    QVERIFY2(message.contains("rep.html") && message.contains("does not exist"),
             qPrintable(message));
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(!QFileInfo::exists(path("templates/missing")));
    // Still unsaved, so quitting would still ask.
    QVERIFY(doc()->isModified());
}

void TstReport::templateRoundTrip()
{
    loadRecording("trip.csv");
    edit()->setPlainText("Heading\nred words\nright side\n");
    select(0, 7);
    trigger("actionTextBold");
    setSize("16");
    trigger("actionAlignCenter");
    select(8, 11);
    answerNextDialog<QColorDialog>([](QColorDialog *d) {
        d->setCurrentColor(Qt::red);
        d->accept();
    });
    trigger("actionTextColor");
    select(20, 20);
    trigger("actionAlignRight");

    const QString picture = write("elsewhere/pic.png", pngBytes(Qt::blue));
    select(29, 29);
    {
        CoutCapture quiet;
        answerNextDialog<QFileDialog>([picture](QFileDialog *d) { typeFileName(d, picture); });
        trigger("actionImportImage");
    }
    insertDiagram(500, 350);
    QCOMPARE(objectPositions(doc()), QVector<int>({29, 30}));
    const QSize diagramSize = pictureAt(doc(), 30).size().toSize();
    QVERIFY(!diagramSize.isEmpty());

    // Saving names the template in the title, beside the recording; the unsaved mark goes.
    const QString app = QCoreApplication::applicationName();
    QCOMPARE(shownTitle(), "trip.csv - " + app + "*");
    answerNextDialog<QFileDialog>([](QFileDialog *d) { typeFileName(d, "round"); });
    press("saveTempl");
    QCOMPARE(status(), QStringLiteral("template saved"));
    QCOMPARE(shownTitle(), "round.html - trip.csv - " + app);

    edit()->clear();
    QVERIFY(edit()->toPlainText().isEmpty());

    const QString file = path("templates/round.html");
    CoutCapture capture;
    answerNextDialog<QFileDialog>([file](QFileDialog *d) { typeFileName(d, file); });
    press("loadTempl");

    QCOMPARE(capture.lines(), QStringList({"Open file"}));
    QCOMPARE(MainWindowTestAccess::fileName(*window), file);
    QCOMPARE(shownTitle(), "round.html - trip.csv - " + QCoreApplication::applicationName());
    QVERIFY(!doc()->isModified());

    const QString text = edit()->toPlainText();
    QCOMPARE(text.left(29), QStringLiteral("Heading\nred words\nright side\n"));
    QCOMPARE(objectPositions(doc()), QVector<int>({29, 30}));

    const QTextCharFormat heading = formatAt(doc(), 3);
    QCOMPARE(heading.fontWeight(), int(QFont::Bold));
    QCOMPARE(heading.fontPointSize(), 16.0);
    QVERIFY(formatAt(doc(), 8).fontWeight() != int(QFont::Bold));
    QCOMPARE(formatAt(doc(), 9).foreground().color(), QColor(Qt::red));
    QVERIFY(!formatAt(doc(), 13).hasProperty(QTextFormat::ForegroundBrush));

    const Qt::Alignment horizontal =
        Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify;
    QCOMPARE(doc()->findBlock(3).blockFormat().alignment() & horizontal, Qt::AlignHCenter);
    QCOMPARE(doc()->findBlock(20).blockFormat().alignment() & horizontal, Qt::AlignRight);

    const QTextCharFormat image = formatAt(doc(), 29);
    QVERIFY(image.isImageFormat());
    // Named from the template's folder, where the picture is.
    QCOMPARE(image.toImageFormat().name(), QStringLiteral("pic.png"));

    const QTextCharFormat diagram = formatAt(doc(), 30);
    QCOMPARE(diagram.objectType(), plotObjectType);
    const DiagramPicture restored = qvariant_cast<DiagramPicture>(diagram.property(1));
    QVERIFY(!restored.isNull());
    QCOMPARE(restored.size().toSize(), diagramSize);
    // The cursor-free diagram of the whole recording, with the legend on.
    QVERIFY(restored.hasState());
    QCOMPARE(restored.state().timeToMs, 1000.0);
    QVERIFY(restored.state().legend);
    QVERIFY(restored.state().cursorTimesMs.isEmpty());
}

void TstReport::loadTemplateText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    // The '<' on the first line is no tag, so the whole file is plain text.
    QTest::newRow("plain text keeps markup literally")
        << "notes.txt" << QByteArray("Total < 5 & more\n<b>kept</b>")
        << "Total < 5 & more\n<b>kept</b>";
    QTest::newRow("utf-8 html without charset") << "gruss.html"
                                                << QByteArray("<html><body><p>Gr\xc3\xbc\xc3\x9f"
                                                              "e</p></body></html>")
                                                << QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                                                                     "e");
    QTest::newRow("utf-8 plain text") << "gruss.txt"
                                      << QByteArray("Gr\xc3\xbc\xc3\x9f"
                                                    "e\nzwei")
                                      << QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                                                           "e\nzwei");
    QTest::newRow("latin-1 plain text") << "alt.txt"
                                        << QByteArray("Gr\xfc\xdf"
                                                      "e")
                                        << QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                                                             "e");
    QTest::newRow("latin-1 html without charset") << "alt.html"
                                                  << QByteArray("<p>Gr\xfc\xdf"
                                                                "e</p>")
                                                  << QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                                                                       "e");
}

void TstReport::loadTemplateText()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);

    const QString file = write("templates/" + name, content);
    CoutCapture capture;
    answerNextDialog<QFileDialog>([file](QFileDialog *d) { typeFileName(d, file); });
    press("loadTempl");

    QCOMPARE(capture.lines(), QStringList({"Open file"}));
    QCOMPARE(edit()->toPlainText(), expected);
    for (int pos = 0; pos < expected.size(); ++pos)
        QVERIFY(formatAt(doc(), pos).fontWeight() != int(QFont::Bold));
    QCOMPARE(shownTitle(), name + " - " + QCoreApplication::applicationName());
    QCOMPARE(MainWindowTestAccess::fileName(*window), file);
}

// ---------------------------------------------------------------- pictures

void TstReport::importPicture_data()
{
    QTest::addColumn<QString>("source"); // below the working folder
    QTest::addColumn<QString>("clash");  // "", "same" or "other" picture already in templates
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("copied");
    QTest::addColumn<QStringList>("templates"); // files in templates afterwards

    QTest::newRow("inside templates is referenced")
        << "templates/in.png"
        << ""
        << "templates/in.png" << false << QStringList({"in.png"});
    QTest::newRow("subfolder of templates is referenced")
        << "templates/sub/in.png"
        << ""
        << "templates/sub/in.png" << false << QStringList();
    QTest::newRow("outside is copied") << "elsewhere/pic.png"
                                       << ""
                                       << "templates/pic.png" << true << QStringList({"pic.png"});
    QTest::newRow("same picture again is reused")
        << "elsewhere/pic.png"
        << "same"
        << "templates/pic.png" << true << QStringList({"pic.png"});
    QTest::newRow("name clash gets a number")
        << "elsewhere/pic.png"
        << "other"
        << "templates/pic-2.png" << true << QStringList({"pic-2.png", "pic.png"});
    QTest::newRow("hostile name stays a name")
        << "elsewhere/a'><b>x.png"
        << ""
        << "templates/a'><b>x.png" << true << QStringList({"a'><b>x.png"});
}

void TstReport::importPicture()
{
    QFETCH(QString, source);
    QFETCH(QString, clash);
    QFETCH(QString, reference);
    QFETCH(bool, copied);
    QFETCH(QStringList, templates);

    const QByteArray picture = pngBytes(Qt::green);
    const QByteArray other = pngBytes(Qt::yellow);
    const QString file = write(source, picture);
    const QString clashing = "templates/" + QFileInfo(source).fileName();
    if (!clash.isEmpty())
        write(clashing, clash == "same" ? picture : other);

    edit()->setPlainText("ab");
    select(1, 1);
    CoutCapture capture;
    answerNextDialog<QFileDialog>([file](QFileDialog *d) { typeFileName(d, file); });
    trigger("actionImportImage");

    const QStringList lines = capture.lines();
    QCOMPARE(lines.value(0), QStringLiteral("import image"));
    QCOMPARE(lines.value(1), file);
    QCOMPARE(lines.contains("copy file"), copied);

    QCOMPARE(edit()->toPlainText(), QString("a") + objectChar + "b");
    const QTextCharFormat image = formatAt(doc(), 1);
    QVERIFY(image.isImageFormat());
    QCOMPARE(image.toImageFormat().name(), reference);
    for (int pos = 0; pos < 3; ++pos)
        QVERIFY(formatAt(doc(), pos).fontWeight() != int(QFont::Bold));

    QCOMPARE(entries("templates"), templates);
    QCOMPARE(fileBytes(path(reference)), picture);
    QCOMPARE(fileBytes(file), picture);
    if (clash == "other")
        QCOMPARE(fileBytes(path(clashing)), other);
}

void TstReport::loadTemplateFailureSaysWhy()
{
    edit()->setPlainText("kept");
    QVERIFY(QDir().mkpath(path("templates/folder.html")));
    const QString file = path("templates/folder.html");
    QString message;
    answerNextDialog<QMessageBox>([&message](QMessageBox *box) {
        message = box->text();
        box->accept();
    });
    // The file dialog would open a folder rather than choose it.
    QVERIFY(!MainWindowTestAccess::loadTemplate(*window, file));
    QCOMPARE(edit()->toPlainText(), QStringLiteral("kept"));
    QVERIFY2(message.contains("folder.html") && message.contains("folder"), qPrintable(message));
}

void TstReport::loadTemplateReportsLeftOut()
{
    // From another folder than the working one, with a picture beside it.
    write("elsewhere/tpl/ok.png", pngBytes(Qt::green));
    write("elsewhere/secret.png", pngBytes(Qt::red));
    const QString file =
        write("elsewhere/tpl/t.html", "<html><body><p>Shared <img src=\"ok.png\" />"
                                      "<img src=\"../secret.png\" />"
                                      "<img src=\"gone-diagram-0123456789abcdef.svg\" /></p>"
                                      "</body></html>");
    CoutCapture capture;
    QString message;
    answerNextDialog<QFileDialog>([file, &message](QFileDialog *d) {
        answerNextDialog<QMessageBox>([&message](QMessageBox *box) {
            message = box->text();
            box->accept();
        });
        typeFileName(d, file);
    });
    press("loadTempl");

    QCOMPARE(capture.lines(), QStringList({"Open file"}));
    QCOMPARE(shownTitle(), "t.html - " + QCoreApplication::applicationName());
    QVERIFY(edit()->toPlainText().startsWith("Shared "));
    QVERIFY2(message.contains("../secret.png") && message.contains("leads out") &&
                 message.contains("gone-diagram-0123456789abcdef.svg") &&
                 message.contains("does not exist") && !message.contains("ok.png"),
             qPrintable(message));
    // The picture beside the template shows, whatever the working folder.
    const QImage shown =
        doc()->resource(QTextDocument::ImageResource, QUrl("ok.png")).value<QImage>();
    QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::green));
}

void TstReport::loadTemplateReportsDamagedDiagramOnceParsed()
{
    const QByteArray head = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" "
                            "height=\"30\" viewBox=\"0 0 40 30\">";
    write("templates/t-diagram-00000000000000bb.svg", head + "<rect width=\"40\"/></svg>");
    // Its root is fine; what follows is cut off.
    write("templates/t-diagram-00000000000000aa.svg", head + "<g><rect width=\"4\"");
    const QString file = write("templates/t.html",
                               "<html><body><p>a<img src=\"t-diagram-00000000000000aa.svg\" />b"
                               "<img src=\"t-diagram-00000000000000bb.svg\" /></p></body></html>");
    QString message;
    answerNextDialog<QMessageBox>([&message](QMessageBox *box) {
        message = box->text();
        box->accept();
    });
    CoutCapture quiet;
    QVERIFY(MainWindowTestAccess::loadTemplate(*window, file));
    // The window shows the template before its diagrams are parsed.
    QCOMPARE(formatAt(doc(), 1).objectType(), plotObjectType);
    QCOMPARE(message, QString());

    QTRY_VERIFY_WITH_TIMEOUT(!message.isEmpty(), 10000);
    QVERIFY2(message.contains("t.html") && message.contains("t-diagram-00000000000000aa.svg") &&
                 message.contains("well-formed") && !message.contains("00bb"),
             qPrintable(message));
    // Left out as a load parsing at once leaves it out: the mark of a missing picture.
    QVERIFY(formatAt(doc(), 1).isImageFormat());
    QCOMPARE(formatAt(doc(), 1).toImageFormat().name(), "t-diagram-00000000000000aa.svg");
    QCOMPARE(formatAt(doc(), 3).objectType(), plotObjectType);
    QVERIFY(!doc()->isModified());
}

// ---------------------------------------------------------------- unsaved report

void TstReport::quitWithChanges_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("saveAs"); // typed into the save dialog; empty: cancel it
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("closes");

    QTest::newRow("cancel keeps the window") << int(QMessageBox::Cancel) << "" << false << false;
    QTest::newRow("discard closes") << int(QMessageBox::Discard) << "" << false << true;
    QTest::newRow("save then close") << int(QMessageBox::Save) << "kept" << true << true;
    QTest::newRow("save cancelled keeps the window")
        << int(QMessageBox::Save) << "" << false << false;
    QTest::newRow("failed save keeps the window")
        << int(QMessageBox::Save) << "missing/kept" << false << false;
}

void TstReport::quitWithChanges()
{
    QFETCH(int, answer);
    QFETCH(QString, saveAs);
    QFETCH(bool, saved);
    QFETCH(bool, closes);

    QTest::keyClicks(edit(), "draft");
    QVERIFY(doc()->isModified());
    const QString statusBefore = status();
    QString question;
    QString failure;
    bool fileDialog = false;
    answerNextDialog<QMessageBox>([&, answer, saveAs](QMessageBox *box) {
        question = box->windowTitle();
        if (answer == QMessageBox::Save)
            answerNextDialog<QFileDialog>([&fileDialog, &failure, saveAs](QFileDialog *d) {
                fileDialog = true;
                if (saveAs.isEmpty()) {
                    d->reject();
                    return;
                }
                // A save that fails says why the window stays open.
                if (saveAs.contains('/')) {
                    answerNextDialog<QMessageBox>([&failure](QMessageBox *error) {
                        failure = error->text();
                        error->accept();
                    });
                }
                typeFileName(d, saveAs);
            });
        clickButton(box, answer);
    });
    press("quitButton");
    if (saveAs.contains('/'))
        QVERIFY2(failure.contains("window stays open") && failure.contains("does not exist"),
                 qPrintable(failure));
    else
        QCOMPARE(failure, QString());

    QCOMPARE(question, QStringLiteral("Unsaved report"));
    QCOMPARE(fileDialog, answer == QMessageBox::Save);
    QCOMPARE(window->isVisible(), !closes);
    QCOMPARE(edit()->toPlainText(), QStringLiteral("draft"));
    if (saved) {
        QCOMPARE(entries("templates"), QStringList({saveAs + ".html"}));
        QVERIFY(fileBytes(path("templates/" + saveAs + ".html")).contains("draft"));
        QCOMPARE(status(), QStringLiteral("template saved"));
    } else {
        QCOMPARE(entries("templates"), QStringList());
        QCOMPARE(status(), saveAs.isEmpty() ? statusBefore : QStringLiteral("template not saved"));
    }
}

void TstReport::quitWithoutQuestion_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("untouched") << "";
    QTest::newRow("after template save") << "save";
    QTest::newRow("after template load") << "load";
}

void TstReport::quitWithoutQuestion()
{
    QFETCH(QString, before);

    if (before == "save") {
        QTest::keyClicks(edit(), "draft");
        answerNextDialog<QFileDialog>([](QFileDialog *d) { typeFileName(d, "saved"); });
        press("saveTempl");
        QCOMPARE(status(), QStringLiteral("template saved"));
    } else if (before == "load") {
        // Turning the stored diagram back into an object is part of loading.
        write("templates/t-diagram-0123456789abcdef.svg",
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\" "
              "viewBox=\"0 0 40 30\"><rect width=\"40\" height=\"30\"/></svg>");
        const QString file =
            write("templates/t.html", "<html><body><p><b>loaded</b><img src=\""
                                      "t-diagram-0123456789abcdef.svg\" width=\"41\" "
                                      "height=\"31\" /></p></body></html>");
        CoutCapture quiet;
        answerNextDialog<QFileDialog>([file](QFileDialog *d) { typeFileName(d, file); });
        press("loadTempl");
        QCOMPARE(edit()->toPlainText(), QString("loaded") + objectChar);
        QCOMPARE(formatAt(doc(), 6).objectType(), plotObjectType);
    }

    // An unexpected question is cancelled, which keeps the window open.
    DialogSpy spy({"QMessageBox"});
    press("quitButton");
    QCOMPARE(spy.shown, QStringList());
    QVERIFY(!window->isVisible());
}

void TstReport::loadTemplateAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("dialogs");
    QTest::newRow("cancel opens nothing")
        << int(QMessageBox::Cancel) << QStringList({"QMessageBox"});
    QTest::newRow("discard goes on to the file dialog")
        << int(QMessageBox::Discard) << QStringList({"QMessageBox", "QFileDialog"});
}

void TstReport::loadTemplateAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(QStringList, dialogs);

    write("templates/other.html", "<html><body><p>other</p></body></html>");
    QTest::keyClicks(edit(), "draft");
    trigger("actionTextBold");
    const QString html = edit()->toHtml();

    DialogSpy spy({"QFileDialog"});
    answerNextDialog<QMessageBox>([answer](QMessageBox *box) { clickButton(box, answer); });
    press("loadTempl");

    QCOMPARE(spy.shown, dialogs);
    QCOMPARE(edit()->toHtml(), html);
    QCOMPARE(MainWindowTestAccess::fileName(*window), QString());
}

// ---------------------------------------------------------------- PDF

void TstReport::pdfProposesProjectName()
{
    loadRecording("run42.csv");
    edit()->setPlainText("Run report");
    QString dialogDir;
    QString proposed;
    answerNextDialog<QFileDialog>([&](QFileDialog *d) {
        dialogDir = d->directory().absolutePath();
        if (auto *name = d->findChild<QLineEdit *>("fileNameEdit"))
            proposed = name->text();
        static_cast<QDialog *>(d)->accept();
    });
    press("savePDF");

    QCOMPARE(dialogDir, path("pdf"));
    QCOMPARE(proposed, QStringLiteral("run42"));
    QCOMPARE(entries("pdf"), QStringList({"run42.pdf"}));
    QVERIFY(fileBytes(path("pdf/run42.pdf")).startsWith("%PDF-"));
}

void TstReport::pdfFolderCreatedWhenCancelled()
{
    bool folderDuringDialog = false;
    answerNextDialog<QFileDialog>([&](QFileDialog *d) {
        folderDuringDialog = QFileInfo(path("pdf")).isDir();
        d->reject();
    });
    press("savePDF");
    QVERIFY(folderDuringDialog);
    QVERIFY(QFileInfo(path("pdf")).isDir());
    QCOMPARE(entries("pdf"), QStringList());
}

void TstReport::pdfSuffix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("no suffix") << "r"
                               << "r.pdf";
    QTest::newRow("pdf kept") << "r.pdf"
                              << "r.pdf";
    QTest::newRow("upper case suffix") << "r.PDF"
                                       << "r.PDF.pdf";
    QTest::newRow("other suffix") << "my.report"
                                  << "my.report.pdf";
}

void TstReport::pdfSuffix()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);

    edit()->setPlainText("Suffix");
    answerNextDialog<QFileDialog>([typed](QFileDialog *d) { typeFileName(d, typed); });
    press("savePDF");
    // Nothing else, not even a left-over partial file.
    QCOMPARE(entries("pdf"), QStringList({written}));
    QVERIFY(fileBytes(path("pdf/" + written)).startsWith("%PDF-"));
}

void TstReport::pdfUnwritable()
{
    edit()->setPlainText("Nowhere");
    const QString target = path("pdf/missing/r.pdf");
    answerNextDialog<QFileDialog>([target](QFileDialog *d) { typeFileName(d, target); });
    QString title;
    QString message;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    answerNextDialog<QMessageBox>([&](QMessageBox *box) {
        title = box->windowTitle();
        message = box->text();
        icon = box->icon();
        box->accept();
    });
    press("savePDF");

    QCOMPARE(title, QGuiApplication::applicationDisplayName());
    QCOMPARE(icon, QMessageBox::Warning);
    QVERIFY2(message.contains(target), qPrintable(message));
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(!QFileInfo::exists(path("pdf/missing")));
    QCOMPARE(entries("pdf"), QStringList());
}

void TstReport::pdfContent()
{
    // tools/install-deps.sh installs poppler-utils; without it this must fail, not pass.
    QVERIFY2(!QStandardPaths::findExecutable("pdfinfo").isEmpty() &&
                 !QStandardPaths::findExecutable("pdftotext").isEmpty(),
             "pdfinfo and pdftotext (poppler-utils) are needed to read the PDF back");

    loadRecording("content.csv");
    edit()->setPlainText("Quarterly pressure report\n");
    select(26, 26);
    insertDiagram(600, 300);
    answerNextDialog<QFileDialog>([](QFileDialog *d) { typeFileName(d, "content"); });
    press("savePDF");
    const QString pdf = path("pdf/content.pdf");
    QVERIFY(fileBytes(pdf).startsWith("%PDF-"));

    QProcess info;
    info.start("pdfinfo", {pdf});
    QVERIFY(info.waitForFinished(-1));
    QCOMPARE(info.exitCode(), 0);
    const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
    QVERIFY2(infoText.contains(
                 QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)")),
             qPrintable(infoText));
    QVERIFY2(infoText.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(infoText));

    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    QVERIFY(text.waitForFinished(-1));
    QCOMPARE(text.exitCode(), 0);
    const QString body = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(body.contains("Quarterly pressure report"), qPrintable(body));
}

// A PDF saved in the window carries its ID and its recording as one from the command line does,
// and --verify makes it again from the template it was saved with.
void TstReport::pdfProvesItsOrigin()
{
    loadRecording("proof.csv");
    edit()->setPlainText("Report {{report_id}} of {{recording}}\n");
    select(37, 37);
    insertDiagram(600, 300);
    const QString templateFile = path("templates/proof.html");
    QDir().mkpath(path("templates"));
    answerNextDialog<QFileDialog>([&](QFileDialog *d) { typeFileName(d, templateFile); });
    press("saveTempl");
    QVERIFY(!doc()->isModified());
    // The recording is read for the PDF while the name is asked for; a cancel stops that.
    answerNextDialog<QFileDialog>([](QFileDialog *d) { d->reject(); });
    press("savePDF");
    QCOMPARE(entries("pdf"), QStringList());
    answerNextDialog<QFileDialog>([](QFileDialog *d) { typeFileName(d, "proof"); });
    press("savePDF");
    const QString pdf = path("pdf/proof.pdf");
    QVERIFY(fileBytes(pdf).startsWith("%PDF-"));

    const QString text = run("pdftotext", {pdf, "-"});
    const QRegularExpressionMatch id =
        QRegularExpression("Report ([0-9a-f]{12}) of proof").match(text);
    QVERIFY2(id.hasMatch(), qPrintable(text));
    // The footer names the same ID.
    QVERIFY2(text.count("Report " + id.captured(1)) == 2, qPrintable(text));

    QVERIFY(QDir().mkpath(path("detached")));
    run("pdfdetach", {"-saveall", "-o", path("detached"), pdf});
    QCOMPARE(fileBytes(path("detached/proof.csv")), fileBytes(path("data/proof.csv")));
    QVERIFY(fileBytes(path("detached/tracebook-record.json")).contains(id.captured(1).toUtf8()));

    // On paper the same ID, twice: asked for again, as the preview does.
    auto *printing = window->findChild<ReportPrinting *>(QStringLiteral("reportPrinting"));
    QVERIFY(printing);
    for (const char *name : {"printed.pdf", "printed-again.pdf"}) {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path(name));
        QVERIFY(ReportPages::setUp(&printer));
        QVERIFY(printing->paint(&printer));
        const QString printed = run("pdftotext", {path(name), "-"});
        QVERIFY2(printed.count("Report " + id.captured(1)) == 2, qPrintable(printed));
    }

    int status = -1;
    const QString verified = run(QStringLiteral(TRACEBOOK_BINARY), {"--verify", pdf}, &status);
    QVERIFY2(status == 0 && verified.contains("Verified: nothing differs.") &&
                 verified.contains("made again with"),
             qPrintable(verified));

    // Edited after saving: the ID changes with the report, and --verify says it cannot make it
    // again from the file.
    QTextCursor(doc()).insertText("Draft ");
    answerNextDialog<QFileDialog>([](QFileDialog *d) { typeFileName(d, "edited"); });
    press("savePDF");
    const QString edited = run("pdftotext", {path("pdf/edited.pdf"), "-"});
    QVERIFY2(edited.contains(QRegularExpression("Draft Report [0-9a-f]{12} of proof")),
             qPrintable(edited));
    QVERIFY2(!edited.contains(id.captured(1)), qPrintable(edited));
    const QString unverified =
        run(QStringLiteral(TRACEBOOK_BINARY), {"--verify", path("pdf/edited.pdf")}, &status);
    QVERIFY2(status == 0 && unverified.contains("not the one it was made with"),
             qPrintable(unverified));
}

void TstReport::pdfNeedsTheRecordingAsLoaded_data()
{
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QString>("reason");
    QTest::newRow("changed") << false << "was changed after it was loaded";
    QTest::newRow("removed") << true << "is no longer there";
}

void TstReport::pdfNeedsTheRecordingAsLoaded()
{
    QFETCH(bool, removed);
    QFETCH(QString, reason);

    loadRecording("moving.csv");
    edit()->setPlainText("Report {{report_id}}");
    if (removed) {
        QVERIFY(QFile::remove(path("data/moving.csv")));
    } else {
        QFile file(path("data/moving.csv"));
        QVERIFY(file.open(QIODevice::Append));
        QVERIFY(file.write("1,2,3,4,5\n") > 0);
    }
    answerNextDialog<QFileDialog>([](QFileDialog *d) { typeFileName(d, "moving"); });
    QString message;
    answerNextDialog<QMessageBox>([&](QMessageBox *box) {
        message = box->text();
        box->accept();
    });
    press("savePDF");
    QVERIFY2(message.contains("moving.csv") && message.contains(reason), qPrintable(message));
    QCOMPARE(entries("pdf"), QStringList());
    // Nothing is lost: the report and the recording shown stay as they were.
    QCOMPARE(doc()->toPlainText(), QStringLiteral("Report {{report_id}}"));
    QVERIFY(MainWindowTestAccess::curveloaded(*window));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstReport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_report.moc"
