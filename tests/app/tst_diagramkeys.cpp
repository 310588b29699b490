// Cursors from the keyboard and copying the measurement table, through the real window.
#include "mainwindowtestaccess.h"
#include "recordingplot.h"
#include "testfiles.h"

#include <QClipboard>
#include <QMimeData>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Each test gets a fresh window, sends it key presses or clicks as a user would, and then reads
// the results from the visible table, the plot's item count, the diagram's cursor list or the
// clipboard. Tests that need data call load() first, which opens one small recording written once
// for the whole run. The slots ending in _data supply rows to the test of the same name, which
// fetches them by column name. The window and clipboard are the state a test changes, and both are
// reset afterwards.
class TstDiagramKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keysMoveCursors_data();
    void keysMoveCursors();
    void clickAndTabGiveFocus();
    void removeKeys_data();
    void removeKeys();
    void keysNeedARecording();
    void copyTable_data();
    void copyTable();

private:
    QTemporaryDir workDir;
    std::unique_ptr<MainWindow> window;
    // Looked up on every call because init() replaces the window for each test, so a stored
    // pointer would dangle.
    QCustomPlot *plot() const { return window->findChild<QCustomPlot *>("plot"); }
    QTableWidget *table() const { return window->findChild<QTableWidget *>("measureTable"); }
    void load();
};

// Runs once before the tests. The working directory moves into the temporary folder, so relative
// paths resolve there, and the folder goes away with workDir.
void TstDiagramKeys::initTestCase()
{
    QVERIFY(workDir.isValid());
    QVERIFY(QDir::setCurrent(workDir.path()));
    QVERIFY(writeBytes(workDir.filePath("small.csv"), smallRecordingBytes()));
}

// Runs before every test row. The settings are cleared before the window is constructed, so
// nothing stored by an earlier window can influence this one.
void TstDiagramKeys::init()
{
    QSettings().clear();
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

// Emptying the clipboard keeps a copy made by one row from satisfying the checks of the next.
void TstDiagramKeys::cleanup()
{
    window.reset();
    QApplication::clipboard()->clear();
}

// The wait has to come before the second check: only once loading has ended does it make sense to
// ask whether a curve is there.
void TstDiagramKeys::load()
{
    window->openFiles(workDir.filePath("small.csv"), QString());
    QVERIFY(MainWindowTestAccess::waitForLoad(*window));
    QVERIFY(MainWindowTestAccess::curveloaded(*window));
}

struct KeyPress
{
    int key;
    Qt::KeyboardModifiers modifiers;
};
// QTest keeps column values in QVariant, so the vector type must be declared here, ahead of its
// use in addColumn and QFETCH.
Q_DECLARE_METATYPE(QVector<KeyPress>)

void TstDiagramKeys::keysMoveCursors_data()
{
    QTest::addColumn<QVector<KeyPress>>("keys");
    QTest::addColumn<int>("cursors");
    QTest::addColumn<QString>("timeA");
    QTest::addColumn<QString>("timeB");

    // The view is 200 to 800 (samples 1 ms apart): its middle is 500, 1 % of it 6 samples.
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QTest::newRow("insert at the middle")
        << QVector<KeyPress>{{Qt::Key_Insert, none}} << 1 << QStringLiteral("500 ms") << QString();
    QTest::newRow("c at the middle")
        << QVector<KeyPress>{{Qt::Key_C, none}} << 1 << QStringLiteral("500 ms") << QString();
    QTest::newRow("right by one sample")
        << QVector<KeyPress>{{Qt::Key_Insert, none}, {Qt::Key_Right, none}} << 1
        << QStringLiteral("501 ms") << QString();
    QTest::newRow("left twice by one sample")
        << QVector<KeyPress>{{Qt::Key_C, none}, {Qt::Key_Left, none}, {Qt::Key_Left, none}} << 1
        << QStringLiteral("498 ms") << QString();
    QTest::newRow("shift right by 1 % of the view")
        << QVector<KeyPress>{{Qt::Key_Insert, none}, {Qt::Key_Right, Qt::ShiftModifier}} << 1
        << QStringLiteral("506 ms") << QString();
    QTest::newRow("shift left by 1 % of the view")
        << QVector<KeyPress>{{Qt::Key_Insert, none}, {Qt::Key_Left, Qt::ShiftModifier}} << 1
        << QStringLiteral("494 ms") << QString();
    // Only the cursor placed last moves; the table orders them A before B.
    QTest::newRow("second cursor moves, first stays")
        << QVector<KeyPress>{{Qt::Key_Insert, none},
                             {Qt::Key_Insert, none},
                             {Qt::Key_Left, Qt::ShiftModifier},
                             {Qt::Key_Left, none}}
        << 2 << QStringLiteral("493 ms") << QStringLiteral("500 ms");
}

// Replays one row's presses in order, with the view fixed so the expected times can be worked out.
// In the two-cursor row both start at 500; Shift+Left takes the second to 494 and Left to 493, so
// the table shows A = 493 ms and B = 500 ms.
void TstDiagramKeys::keysMoveCursors()
{
    QFETCH(QVector<KeyPress>, keys);
    QFETCH(int, cursors);
    QFETCH(QString, timeA);
    QFETCH(QString, timeB);

    load();
    plot()->xAxis->setRange(200, 800);
    plot()->setFocus();
    QVERIFY(QTest::qWaitFor([this] { return plot()->hasFocus(); }));
    for (const KeyPress &press : keys)
        QTest::keyClick(plot(), Qt::Key(press.key), press.modifiers);

    // Each cursor brings a line and five texts; the table reads the same cursors.
    QCOMPARE(plot()->itemCount(), 6 * cursors);
    QCOMPARE(table()->item(0, 0)->text(), timeA);
    // With a single cursor, B's cell exists but its text is empty.
    QCOMPARE(table()->item(0, 1)->text(), timeB);
    // The diagram's own cursor list: in every row the cursor placed last is the earlier, A.
    const auto *diagram = window->findChild<RecordingPlot *>();
    QVERIFY(diagram);
    QCOMPARE(diagram->cursors().count(), cursors);
    QCOMPARE(QString::number(diagram->cursors().at(cursors - 1).sample) + " ms", timeA);
}

void TstDiagramKeys::clickAndTabGiveFocus()
{
    load();
    QWidget *report = window->findChild<QWidget *>("textEdit");
    // Focus starts on another widget, so the later check can pass only if the click itself moved
    // it to the plot.
    report->setFocus();
    QVERIFY(QTest::qWaitFor([report] { return report->hasFocus(); }));
    // A right click places its cursor and leaves the keys with the diagram.
    const QPoint at(qRound(plot()->xAxis->coordToPixel(300)),
                    qRound(plot()->yAxis->coordToPixel(50)));
    QTest::mouseClick(plot(), Qt::RightButton, {}, at);
    QVERIFY(plot()->hasFocus());
    QCOMPARE(table()->item(0, 0)->text(), QStringLiteral("300 ms"));
    QTest::keyClick(plot(), Qt::Key_Right);
    QCOMPARE(table()->item(0, 0)->text(), QStringLiteral("301 ms"));
    // Checks the policy flag only; no Tab key is pressed.
    QVERIFY(plot()->focusPolicy() & Qt::TabFocus);
}

void TstDiagramKeys::removeKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("delete") << int(Qt::Key_Delete);
    QTest::newRow("escape") << int(Qt::Key_Escape);
}

void TstDiagramKeys::removeKeys()
{
    QFETCH(int, key);
    load();
    plot()->setFocus();
    QTest::keyClick(plot(), Qt::Key_Insert);
    QTest::keyClick(plot(), Qt::Key_Insert);
    // Two presses at the same position give two separate cursors, 2 * 6 = 12 items; they are not
    // merged.
    QCOMPARE(plot()->itemCount(), 12);
    QVERIFY(!table()->item(0, 0)->text().isEmpty());
    // A single press removes both cursors and empties the table's time cell.
    QTest::keyClick(plot(), Qt::Key(key));
    QCOMPARE(plot()->itemCount(), 0);
    QCOMPARE(table()->item(0, 0)->text(), QString());
}

// load() is left out on purpose: without a recording, Insert must add no items and leave the time
// cell empty.
void TstDiagramKeys::keysNeedARecording()
{
    plot()->setFocus();
    QTest::keyClick(plot(), Qt::Key_Insert);
    QCOMPARE(plot()->itemCount(), 0);
    QCOMPARE(table()->item(0, 0)->text(), QString());
}

void TstDiagramKeys::copyTable_data()
{
    QTest::addColumn<QVector<QPoint>>("cells"); // (column, row) selected; none: the whole table
    // Rows and columns list only those holding a selected cell. For the two corners, rows 1 to 3
    // and column B drop out entirely, leaving a 2 by 2 block.
    QTest::addColumn<QVector<int>>("rows");
    QTest::addColumn<QVector<int>>("columns");
    QTest::addColumn<QString>("header");

    QTest::newRow("whole table") << QVector<QPoint>{} << QVector<int>{0, 1, 2, 3, 4}
                                 << QVector<int>{0, 1, 2, 3, 4, 5}
                                 << QStringLiteral("\tA\tB\tΔ (B − A)\tmin\tmax\tmean");
    QTest::newRow("one cell") << QVector<QPoint>{{1, 1}} << QVector<int>{1} << QVector<int>{1}
                              << QStringLiteral("\tB");
    // Unselected cells inside the block stay empty.
    QTest::newRow("two corners") << QVector<QPoint>{{0, 0}, {2, 4}} << QVector<int>{0, 4}
                                 << QVector<int>{0, 2} << QStringLiteral("\tA\tΔ (B − A)");
}

void TstDiagramKeys::copyTable()
{
    QFETCH(QVector<QPoint>, cells);
    QFETCH(QVector<int>, rows);
    QFETCH(QVector<int>, columns);
    QFETCH(QString, header);

    load();
    plot()->xAxis->setRange(0, 200);
    plot()->setFocus();
    QTest::keyClick(plot(), Qt::Key_Insert); // 100
    QTest::keyClick(plot(), Qt::Key_Insert);
    // The second cursor starts at 100 like the first and moves 200 samples of 1 ms to 300. Being
    // the later one, it is B here.
    for (int k = 0; k < 200; ++k)
        QTest::keyClick(plot(), Qt::Key_Right); // to 300
    QCOMPARE(table()->item(0, 1)->text(), QStringLiteral("300 ms"));

    // The whole-table row relies on this: it adds no cells, so the copy happens with nothing
    // selected.
    table()->clearSelection();
    for (const QPoint &cell : cells)
        table()->item(cell.y(), cell.x())->setSelected(true);
    // The copy shortcut is sent to the table, since in the plot the C key places a cursor.
    table()->setFocus();
    QTest::keyClick(table(), Qt::Key_C, Qt::ControlModifier);

    const QMimeData *data = QApplication::clipboard()->mimeData();
    QVERIFY(data);
    QVERIFY(data->hasText());
    QVERIFY(data->hasHtml());
    QStringList expected{header};
    const QStringList titles{"time", "P1", "P2", "P3", "P4"};
    for (const int r : rows) {
        QString line = titles.at(r);
        for (const int c : columns) {
            const bool copied = cells.isEmpty() || cells.contains(QPoint(c, r));
            const QString text = table()->item(r, c)->text();
            QVERIFY(!text.isEmpty() || c != 0); // column A is filled for every row
            line += QLatin1Char('\t') + (copied ? text : QString());
            // Cell text is escaped as HTML before the comparison. This finds the cell anywhere in
            // the markup; order and position are checked through the plain text below.
            const QString cell = QStringLiteral("<td>") +
                                 (copied ? text.toHtmlEscaped() : QString()) +
                                 QStringLiteral("</td>");
            QVERIFY2(data->html().contains(cell), qPrintable(data->html()));
        }
        expected << line;
        QVERIFY(data->html().contains(QStringLiteral("<th>%1</th>").arg(titles.at(r))));
    }
    // Every line ends in a newline, the last one included.
    QCOMPARE(data->text(), expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // One extra table row holds the headings. Titles use th, so td counts values only: the two
    // corners give 3 tr and 2 * 2 = 4 td.
    QCOMPARE(data->html().count("<tr>"), rows.size() + 1);
    QCOMPARE(data->html().count("<td>"), rows.size() * columns.size());
    // A heading must appear exactly when its column is in the block: the single cell in column 1
    // has B but no A.
    QVERIFY(data->html().contains("<th>A</th>") == columns.contains(0));
    QVERIFY(data->html().contains("<th>B</th>") == columns.contains(1));
}

QTEST_MAIN(TstDiagramKeys)
#include "tst_diagramkeys.moc"
