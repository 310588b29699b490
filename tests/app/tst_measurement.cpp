// Measuring between two cursors through the real window: the table under the diagram after
// right-clicks, dragging a cursor line, clearing, the PDF<-Table button, and the table it
// writes into the report, through a template and into the PDF.
#include "mainwindowtestaccess.h"
#include "measurementreport.h"
#include "qcpdocumentobject.h"
#include "templatefile.h"

#include "testfiles.h"

#include <QHeaderView>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextTable>
#include <QtTest>

#include <memory>

using Table = QVector<QStringList>; // the time row, then P1 to P4

namespace {

// 1000 samples at 1 ms: P1 rises 0..9.99 bar, P2 is 20 °C but 300 °C at sample 500, P3 is a
// constant -2 mA, P4 counts 0..9 V over and over.
QByteArray recordingBytes()
{
    QByteArray b = "Start time,1589366400\nRecorder,1111\nTrigger,0\nThreshold,0\nEdge,0\n"
                   "Duration,1\nTime base,1\nFS1,10\nFS2,200\nFS3,20\nFS4,5\n"
                   "U1,bar\nU2,\xc2\xb0"
                   "C\nU3,mA\nU4,V\n";
    for (int i = 0; i < 1000; ++i)
        b += QByteArray::number(i) + "," + QByteArray::number(i / 100.0) + "," +
             (i == 500 ? "300" : "20") + ",-2," + QByteArray::number(i % 10) + "\n";
    return b;
}

const QStringList emptyRow = {"", "", "", "", "", ""};

// Cursors at samples 200 and 520, whichever was placed first.
const Table table200to520 = {{"200 ms", "520 ms", "320 ms (3.125 Hz)", "", "", ""},
                             {"2.0 bar", "5.2 bar", "3.2 bar", "2.0 bar", "5.2 bar", "3.6 bar"},
                             {"20.0 °C", "20.0 °C", "0.0 °C", "20.0 °C", "300.0 °C", "20.9 °C"},
                             {"-2.0 mA", "-2.0 mA", "0.0 mA", "-2.0 mA", "-2.0 mA", "-2.0 mA"},
                             {"0.0 V", "0.0 V", "0.0 V", "0.0 V", "9.0 V", "4.5 V"}};

const Table table200to400 = {{"200 ms", "400 ms", "200 ms (5.000 Hz)", "", "", ""},
                             {"2.0 bar", "4.0 bar", "2.0 bar", "2.0 bar", "4.0 bar", "3.0 bar"},
                             {"20.0 °C", "20.0 °C", "0.0 °C", "20.0 °C", "20.0 °C", "20.0 °C"},
                             {"-2.0 mA", "-2.0 mA", "0.0 mA", "-2.0 mA", "-2.0 mA", "-2.0 mA"},
                             {"0.0 V", "0.0 V", "0.0 V", "0.0 V", "9.0 V", "4.5 V"}};

const Table table100to200 = {{"100 ms", "200 ms", "100 ms (10.00 Hz)", "", "", ""},
                             {"1.0 bar", "2.0 bar", "1.0 bar", "1.0 bar", "2.0 bar", "1.5 bar"},
                             {"20.0 °C", "20.0 °C", "0.0 °C", "20.0 °C", "20.0 °C", "20.0 °C"},
                             {"-2.0 mA", "-2.0 mA", "0.0 mA", "-2.0 mA", "-2.0 mA", "-2.0 mA"},
                             {"0.0 V", "0.0 V", "0.0 V", "0.0 V", "9.0 V", "4.5 V"}};

const QStringList headerRow = {"", "A", "B", "Δ (B − A)", "min", "max", "mean"};
const QColor rowColors[5] = {Qt::darkRed, Qt::red, Qt::blue, Qt::darkGreen, Qt::magenta};

QString pdfText(const QString &pdf)
{
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    if (!text.waitForFinished(-1) || text.exitCode() != 0)
        return QString();
    return QString::fromUtf8(text.readAllStandardOutput());
}

QTextTable *onlyTable(QTextDocument *doc)
{
    QTextTable *found = nullptr;
    for (QTextFrame *frame : doc->rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(frame)) {
            if (found)
                return nullptr;
            found = t;
        }
    return found;
}

QString cellText(QTextTable *t, int r, int c)
{
    QTextCursor cursor = t->cellAt(r, c).firstCursorPosition();
    cursor.setPosition(t->cellAt(r, c).lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

QColor cellColor(QTextTable *t, int r, int c)
{
    QTextCursor cursor = t->cellAt(r, c).firstCursorPosition();
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    return cursor.charFormat().foreground().color();
}

} // namespace

class TstMeasurement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tableUnderDiagram();
    void tableAfterRightClicks_data();
    void tableAfterRightClicks();
    void dragCursor();
    void draggedCursorEverywhere();
    void leftPressAwayFromCursors();
    void buttonEnabled();
    void insertTable();
    void insertTableAtStartOfReport();
    void templateRoundTrip();
    void numbersInPdf();

private:
    QTemporaryDir workDir;
    std::unique_ptr<MainWindow> window;
    QCustomPlot *plot() const { return window->findChild<QCustomPlot *>("plot"); }
    QTableWidget *table() const { return window->findChild<QTableWidget *>("measureTable"); }
    QPushButton *button(const char *name) const { return window->findChild<QPushButton *>(name); }
    QTextEdit *edit() const { return window->findChild<QTextEdit *>("textEdit"); }
    void load();
    QPoint pixel(double key) const;
    void clickKey(double key, Qt::MouseButton button = Qt::RightButton);
    void mouse(QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons);
    Table shown() const;
    void checkTable(QTextTable *t, const Table &expected);
};

void TstMeasurement::initTestCase()
{
    QVERIFY(workDir.isValid());
    QVERIFY(QDir::setCurrent(workDir.path()));
    QVERIFY(QDir().mkpath("data"));
    QVERIFY(writeBytes("data/pump.csv", recordingBytes()));
}

void TstMeasurement::init()
{
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TstMeasurement::cleanup()
{
    edit()->document()->setModified(false);
    window.reset();
}

// LoadDiag and the file dialog, as a user opens the recording; then a view of keys 100 to 600,
// wide enough for a pixel per key.
void TstMeasurement::load()
{
    const QString path = workDir.filePath("data/pump.csv");
    answerNextDialog<QFileDialog>([path](QFileDialog *d) { typeFileName(d, path); });
    button("loadDiag")->click();
    QVERIFY(MainWindowTestAccess::waitForLoad(*window));
    QVERIFY(MainWindowTestAccess::curveloaded(*window));
    plot()->xAxis->setRange(100, 600);
    plot()->replot();
    QVERIFY(plot()->xAxis->coordToPixel(1) - plot()->xAxis->coordToPixel(0) >= 1.0);
}

QPoint TstMeasurement::pixel(double key) const
{
    return QPoint(qRound(plot()->xAxis->coordToPixel(key)),
                  qRound(plot()->yAxis->coordToPixel(50)));
}

// Half a key to the right, so the pixel's key truncates to `key` itself.
void TstMeasurement::clickKey(double key, Qt::MouseButton button)
{
    QTest::mouseClick(plot(), button, {}, pixel(key + 0.5));
}

void TstMeasurement::mouse(QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, plot()->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(plot(), &event);
}

Table TstMeasurement::shown() const
{
    Table out;
    for (int r = 0; r < table()->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < table()->columnCount(); ++c)
            row << table()->item(r, c)->text();
        out << row;
    }
    return out;
}

void TstMeasurement::checkTable(QTextTable *t, const Table &expected)
{
    QVERIFY(t);
    QCOMPARE(t->rows(), 6);
    QCOMPARE(t->columns(), 7);
    QStringList header;
    for (int c = 0; c < 7; ++c)
        header << cellText(t, 0, c);
    QCOMPARE(header, headerRow);
    const QStringList titles = {"time", "P1", "P2", "P3", "P4"};
    for (int r = 0; r < 5; ++r) {
        QStringList row;
        for (int c = 1; c < 7; ++c)
            row << cellText(t, r + 1, c);
        QCOMPARE(row, expected.at(r));
        QCOMPARE(cellText(t, r + 1, 0), titles.at(r));
        QCOMPARE(cellColor(t, r + 1, 0), rowColors[r]);
    }
}

void TstMeasurement::tableUnderDiagram()
{
    QTableWidget *t = table();
    QVERIFY(t && t->isVisible());
    QCOMPARE(t->rowCount(), 5);
    QCOMPARE(t->columnCount(), 6);
    QStringList columns;
    for (int c = 0; c < 6; ++c)
        columns << t->horizontalHeaderItem(c)->text();
    QCOMPARE(columns, headerRow.mid(1));
    const QStringList titles = {"time", "P1", "P2", "P3", "P4"};
    for (int r = 0; r < 5; ++r) {
        QCOMPARE(t->verticalHeaderItem(r)->text(), titles.at(r));
        QCOMPARE(t->verticalHeaderItem(r)->foreground().color(), rowColors[r]);
    }
    QCOMPARE(shown(), Table(5, emptyRow));

    // Below the diagram, in its column; the diagram keeps its 400 pixels and all five rows show
    // at the start size.
    QCOMPARE(plot()->height(), 400);
    QVERIFY(t->y() >= plot()->y() + plot()->height());
    QCOMPARE(t->x(), plot()->x());
    QCOMPARE(t->width(), plot()->width());
    QVERIFY(t->viewport()->height() >= t->verticalHeader()->length());
    QVERIFY(t->viewport()->width() >= t->horizontalHeader()->length());
    QCOMPARE(window->height(), 862);
}

void TstMeasurement::tableAfterRightClicks_data()
{
    QTest::addColumn<QVector<double>>("keys");
    QTest::addColumn<Table>("expected");
    QTest::newRow("none") << QVector<double>() << Table(5, emptyRow);
    Table one(5, emptyRow);
    const QStringList columnA = {"520 ms", "5.2 bar", "20.0 °C", "-2.0 mA", "0.0 V"};
    for (int r = 0; r < 5; ++r)
        one[r][0] = columnA.at(r);
    QTest::newRow("one: column A only") << QVector<double>{520} << one;
    QTest::newRow("left, then right") << QVector<double>{200, 520} << table200to520;
    QTest::newRow("right, then left: A is the left one")
        << QVector<double>{520, 200} << table200to520;
    QTest::newRow("three: the last two count") << QVector<double>{300, 200, 520} << table200to520;
}

void TstMeasurement::tableAfterRightClicks()
{
    QFETCH(QVector<double>, keys);
    QFETCH(Table, expected);
    load();
    for (double key : keys)
        clickKey(key);
    QCOMPARE(plot()->itemCount(), 6 * keys.size());
    QCOMPARE(shown(), expected);
}

void TstMeasurement::dragCursor()
{
    load();
    clickKey(200);
    clickKey(520);
    QCOMPARE(shown(), table200to520);

    // Grab the line three pixels beside it; the table follows while the button is held.
    const QPoint line = pixel(520.5);
    mouse(QEvent::MouseButtonPress, line + QPoint(3, 0), Qt::LeftButton);
    mouse(QEvent::MouseMove, pixel(300.5), Qt::LeftButton);
    QCOMPARE(shown().at(0).at(1), QStringLiteral("300 ms"));
    mouse(QEvent::MouseMove, pixel(400.5), Qt::LeftButton);
    QCOMPARE(shown(), table200to400);
    mouse(QEvent::MouseButtonRelease, pixel(400.5), Qt::NoButton);
    QCOMPARE(shown(), table200to400);

    // Still two cursors; the line stands where it was let go, its texts at the sample.
    QCOMPARE(plot()->itemCount(), 12);
    auto *moved = qobject_cast<QCPItemStraightLine *>(plot()->item(6));
    QVERIFY(moved);
    QVERIFY(qAbs(moved->point1->key() - 400.5) < 0.6);
    QCOMPARE(moved->point2->key(), moved->point1->key());
    QStringList texts;
    for (int i = 7; i < 12; ++i) {
        auto *text = qobject_cast<QCPItemText *>(plot()->item(i));
        QCOMPARE(text->position->key(), 400.0);
        texts << text->text();
    }
    QCOMPARE(texts, QStringList({"400 ms", "4.0 bar", "20.0 °C", "-2.0 mA", "0.0 V"}));
    QCOMPARE(plot()->xAxis->range(), QCPRange(100, 600)); // dragging a cursor does not pan

    // Dragged past the other cursor, it becomes A.
    mouse(QEvent::MouseButtonPress, pixel(400.5), Qt::LeftButton);
    mouse(QEvent::MouseMove, pixel(100.5), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, pixel(100.5), Qt::NoButton);
    QCOMPARE(shown(), table100to200);
    QCOMPARE(plot()->itemCount(), 12);
}

// A cursor moved in the window is moved for everything that reads cursors: the table under the
// diagram, the diagram put into the report (its stored state) and the table put into the report.
void TstMeasurement::draggedCursorEverywhere()
{
    load();
    clickKey(200);
    clickKey(520);
    mouse(QEvent::MouseButtonPress, pixel(520.5), Qt::LeftButton);
    mouse(QEvent::MouseMove, pixel(300.5), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, pixel(400.5), Qt::NoButton);
    QCOMPARE(shown(), table200to400);

    edit()->clear();
    button("diagToPDF")->click();
    QTextCursor at(edit()->document());
    at.setPosition(1, QTextCursor::KeepAnchor);
    const DiagramPicture diagram = QCPDocumentObject::picture(at.charFormat());
    QVERIFY(!diagram.isNull() && diagram.hasState());
    const QVector<double> times = diagram.state().cursorTimesMs;
    QCOMPARE(times.size(), 2);
    // Where the lines stand, unrounded: within the pixel pressed.
    QVERIFY2(qAbs(times.at(0) - 200.5) < 0.6 && qAbs(times.at(1) - 400.5) < 0.6,
             qPrintable(QStringLiteral("%1 %2").arg(times.at(0)).arg(times.at(1))));

    edit()->moveCursor(QTextCursor::End);
    button("measureToReport")->click();
    QTextTable *t = onlyTable(edit()->document());
    checkTable(t, table200to400);
    QCOMPARE(MeasurementReport::cursorTimes(t), (QVector<double>{200, 400}));
}

void TstMeasurement::leftPressAwayFromCursors()
{
    load();
    clickKey(200);
    clickKey(520);
    // Twelve pixels off is not on the line: the left button clears as before.
    QTest::mouseClick(plot(), Qt::LeftButton, {}, pixel(200.5) + QPoint(12, 0));
    QCOMPARE(plot()->itemCount(), 0);
    QCOMPARE(shown(), Table(5, emptyRow));
    QVERIFY(!button("measureToReport")->isEnabled());
}

void TstMeasurement::buttonEnabled()
{
    QPushButton *toReport = button("measureToReport");
    QCOMPARE(toReport->text(), QStringLiteral("PDF<-Table"));
    // Like the other command buttons: reached with Tab, never taken by a click.
    QCOMPARE(toReport->focusPolicy(), Qt::TabFocus);
    // Beside PDF<-Diag, before SavePDF.
    QVERIFY(toReport->x() > button("diagToPDF")->x());
    QVERIFY(toReport->x() < button("savePDF")->x());
    QVERIFY(!toReport->isEnabled());
    clickKey(200); // no recording: no cursor either
    QVERIFY(!toReport->isEnabled());
    load();
    QVERIFY(!toReport->isEnabled());
    clickKey(200);
    QVERIFY(toReport->isEnabled());
    clickKey(300, Qt::LeftButton);
    QVERIFY(!toReport->isEnabled());
    clickKey(200);
    button("resetView")->click();
    QVERIFY(!toReport->isEnabled());
    clickKey(200);
    button("winFit")->click();
    QVERIFY(!toReport->isEnabled());
    clickKey(200);
    load(); // a new recording starts without cursors
    QVERIFY(!toReport->isEnabled());
    QCOMPARE(shown(), Table(5, emptyRow));
}

void TstMeasurement::insertTable()
{
    load();
    clickKey(520);
    clickKey(200);
    edit()->setPlainText("Pump test");
    edit()->moveCursor(QTextCursor::End);
    button("measureToReport")->click();

    QTextDocument *doc = edit()->document();
    QTextTable *t = onlyTable(doc);
    checkTable(t, table200to520);
    if (QTest::currentTestFailed())
        return;
    // The text before stays in its paragraph, the caption has one of its own just before the
    // table, and the editor's cursor waits after the table.
    QCOMPARE(doc->firstBlock().text(), QStringLiteral("Pump test"));
    const QTextBlock caption = doc->findBlock(t->firstPosition() - 1);
    QCOMPARE(caption.text(), QStringLiteral("Recording pump, started 2020-05-13 10:40:00"));
    QCOMPARE(caption.previous(), doc->firstBlock());
    QVERIFY(edit()->textCursor().position() > t->lastPosition());
    QVERIFY(!edit()->textCursor().currentTable());

    // It is text: the caption and every number can be edited or found.
    QVERIFY(doc->toPlainText().contains("3.125 Hz"));
    QVERIFY(!doc->toPlainText().contains(QChar::ObjectReplacementCharacter));
}

void TstMeasurement::insertTableAtStartOfReport()
{
    load();
    clickKey(200);
    edit()->setPlainText("Closing words");
    edit()->moveCursor(QTextCursor::Start);
    button("measureToReport")->click();
    QTextDocument *doc = edit()->document();
    QTextTable *t = onlyTable(doc);
    QVERIFY(t);
    // No empty paragraph before the caption; the old text follows the table.
    QCOMPARE(doc->firstBlock().text(),
             QStringLiteral("Recording pump, started 2020-05-13 10:40:00"));
    QCOMPARE(doc->findBlock(t->lastPosition() + 1).text(), QStringLiteral("Closing words"));
    QCOMPARE(cellText(t, 1, 1), QStringLiteral("200 ms"));
    QCOMPARE(cellText(t, 1, 2), QString());
}

void TstMeasurement::templateRoundTrip()
{
    load();
    clickKey(200);
    clickKey(520);
    edit()->setPlainText("Pump test");
    edit()->moveCursor(QTextCursor::End);
    button("measureToReport")->click();

    QVERIFY(QDir().mkpath("templates"));
    const QString file = workDir.filePath("templates/measured.html");
    QString error;
    QVERIFY2(TemplateFile::save(edit()->document(), file, &error), qPrintable(error));
    edit()->clear();
    QVERIFY(!onlyTable(edit()->document()));
    QVERIFY2(TemplateFile::load(edit()->document(), file, &error), qPrintable(error));
    QTextDocument *doc = edit()->document();
    checkTable(onlyTable(doc), table200to520);
    QVERIFY(doc->toPlainText().contains("Recording pump, started 2020-05-13 10:40:00"));
}

void TstMeasurement::numbersInPdf()
{
    // tools/install-deps.sh installs poppler-utils; without it this must fail, not pass.
    QVERIFY2(!QStandardPaths::findExecutable("pdftotext").isEmpty(),
             "pdftotext (poppler-utils) is needed to read the PDF back");
    load();
    clickKey(200);
    clickKey(520);
    button("measureToReport")->click();
    answerNextDialog<QFileDialog>([](QFileDialog *d) { typeFileName(d, "measured"); });
    button("savePDF")->click();
    const QString body = pdfText(workDir.filePath("pdf/measured.pdf"));
    QVERIFY2(body.contains("Recording pump, started 2020-05-13 10:40:00"), qPrintable(body));
    for (const QString &title : headerRow.mid(1))
        QVERIFY2(body.contains(title), qPrintable(title + " not in\n" + body));
    for (const QStringList &row : table200to520)
        for (const QString &cell : row)
            QVERIFY2(body.contains(cell), qPrintable(cell + " not in\n" + body));
}

int main(int argc, char **argv)
{
    qputenv("TZ", "UTC"); // the caption shows local time
    QApplication app(argc, argv);
    TstMeasurement test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_measurement.moc"
