// The checks table in the report: what it says, that it is found again in a template, and that
// another recording's result replaces it in place.
#include "checksreport.h"
#include "measurementstatistics.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QtTest>

namespace {

// Selects from the cell's first cursor position to its last and returns the selection. A cell of
// several paragraphs would come back as one string, with U+2029 between them instead of a newline.
QString cellText(QTextTable *t, int r, int c)
{
    QTextCursor cursor = t->cellAt(r, c).firstCursorPosition();
    cursor.setPosition(t->cellAt(r, c).lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// P1 (full scale 100 bar) holds `level` % everywhere, 100 samples 1 ms apart.
struct Judged
{
    TestProcedure procedure;
    ProcedureResult result;

    // The level picks the outcome. 50.5 fails the limit of 50 and passes 51, 10 passes both, and
    // 60 with three checks fails 50, 51 and 52.
    explicit Judged(double level, int checks = 2)
    {
        // The channels hold a pointer to this local, so evaluate() has to run before the
        // constructor returns.
        const MeasurementStatistics statistics(QVector<double>(100, level));
        MeasurementTable::Channel channels[4];
        for (auto &channel : channels)
            channel = {&statistics, 100, QStringLiteral("bar")};
        ProcedureWindow window;
        window.name = QStringLiteral("hold");
        // The level is constant, so the maximum inside the window equals the level wherever these
        // bounds fall within the samples.
        window.start = TimePoint::fixed(10);
        window.end = TimePoint::fixed(50);
        procedure.windows = {window};
        for (int i = 0; i < checks; ++i) {
            ProcedureCheck check;
            check.name = QStringLiteral("P1 max %1").arg(i + 1);
            check.window = QStringLiteral("hold");
            check.measurement = WindowMeasurement::Max;
            // The limits rise by one per check, so neighbouring rows of the table differ and a
            // swapped row shows up.
            check.upper = 50 + i;
            procedure.checks.append(check);
        }
        result = procedure.evaluate(channels, 1);
    }
};

// Counts the table's own paragraphs, so that refillInPlace() can subtract them from the
// document's. The table grows by a row there, which makes the plain block count useless for seeing
// a stray paragraph.
int blocksIn(QTextTable *table)
{
    int count = 0;
    // Blocks are linked in document order, so the walk runs through the cells and stops at the
    // first block that starts after the table.
    for (QTextBlock b = table->firstCursorPosition().block();
         b.isValid() && b.position() <= table->lastPosition(); b = b.next())
        ++count;
    return count;
}

} // namespace

class TstChecksReport : public QObject
{
    Q_OBJECT

private slots:
    void insert();
    void foundAgainInHtml();
    void refillInPlace();
};

void TstChecksReport::insert()
{
    const Judged judged(50.5);
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("Before"));
    QTextTable *table = ChecksReport::insert(cursor, judged.procedure, judged.result);
    // A header row, a row per check, then the verdict and the decision rule. With two checks these
    // last two are rows 3 and 4.
    QCOMPARE(table->rows(), 1 + 2 + 2);
    QStringList header;
    for (int c = 0; c < table->columns(); ++c)
        header << cellText(table, 0, c);
    QCOMPARE(header, ChecksReport::columnTitles());
    const QStringList first = {"P1 max 1", "hold", "P1", "max", "50.5 bar", "≤ 50 bar", "FAIL"};
    const QStringList second = {"P1 max 2", "hold", "P1", "max", "50.5 bar", "≤ 51 bar", "pass"};
    for (int c = 0; c < 7; ++c) {
        QCOMPARE(cellText(table, 1, c), first.at(c));
        QCOMPARE(cellText(table, 2, c), second.at(c));
    }
    QCOMPARE(cellText(table, 3, 0), QStringLiteral("Verdict"));
    // One check within its limit does not save the verdict: a single failure fails the whole, and
    // the text gives the count.
    QCOMPARE(cellText(table, 3, 1), QStringLiteral("FAIL: 1 of 2 checks failed"));
    QCOMPARE(cellText(table, 4, 0), QStringLiteral("Decision rule"));
    QCOMPARE(cellText(table, 4, 1), ProcedureResult::decisionRule());
    // The text before keeps its paragraph; the cursor waits after the table.
    QCOMPARE(doc.firstBlock().text(), QStringLiteral("Before"));
    // Text inserted next must land behind the table, not in its last cell. refillInPlace() relies
    // on this when it inserts "After".
    QVERIFY(cursor.position() > table->lastPosition());
    QVERIFY(!cursor.currentTable());
}

void TstChecksReport::foundAgainInHtml()
{
    const Judged judged(10);
    QTextDocument doc;
    QTextCursor cursor(&doc);
    ChecksReport::insert(cursor, judged.procedure, judged.result);
    // A measurement-like table of other titles is not a checks table.
    cursor.insertTable(3, 7);
    QTextDocument loaded;
    // After the trip through HTML, tables() has nothing but the loaded text and structure to
    // recognise the table by.
    loaded.setHtml(doc.toHtml());
    const QVector<QTextTable *> tables = ChecksReport::tables(&loaded);
    QCOMPARE(tables.size(), 1);
    // 10 bar is below both limits, so row 3, behind the header and two checks, holds a passing
    // verdict.
    QCOMPARE(cellText(tables.first(), 3, 1), QStringLiteral("PASS"));
}

void TstChecksReport::refillInPlace()
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("Before"));
    const Judged passing(10);
    ChecksReport::insert(cursor, passing.procedure, passing.result);
    cursor.insertText(QStringLiteral("After"));
    // Taken before the refill: the number of paragraphs outside the table, which must not change
    // even though the table itself gains a row.
    const int outside = doc.blockCount() - blocksIn(ChecksReport::tables(&doc).first());
    const int firstPosition = ChecksReport::tables(&doc).first()->firstPosition();

    // Another recording, and a procedure with one more check: the table follows, in its place,
    // as often as it is refilled.
    const Judged failing(60, 3);
    for (int round = 0; round < 3; ++round) {
        // Looked up anew in each round, so the test does not depend on a table pointer staying
        // valid across refill(). Several rounds would show paragraphs or tables piling up.
        QVector<QTextTable *> tables = ChecksReport::tables(&doc);
        QCOMPARE(tables.size(), 1);
        ChecksReport::refill(tables.first(), failing.procedure, failing.result);
    }
    const QVector<QTextTable *> tables = ChecksReport::tables(&doc);
    QCOMPARE(tables.size(), 1);
    QTextTable *table = tables.first();
    QCOMPARE(table->rows(), 1 + 3 + 2);
    // The third check moves the verdict from row 3 to row 4.
    QCOMPARE(cellText(table, 4, 1), QStringLiteral("FAIL: 3 of 3 checks failed"));
    // Row 3 is now the third check and column 4 its measured value, so the old verdict row was
    // really overwritten.
    QCOMPARE(cellText(table, 3, 4), QStringLiteral("60 bar"));
    // Right between the paragraphs it stood between, none gained or lost.
    QCOMPARE(doc.firstBlock().text(), QStringLiteral("Before"));
    // The block after the table's last cell must be the old neighbour itself; an empty paragraph
    // slipped in between would be found here.
    QCOMPARE(table->lastCursorPosition().block().next().text(), QStringLiteral("After"));
    QCOMPARE(table->firstPosition(), firstPosition);
    QCOMPARE(doc.blockCount() - blocksIn(table), outside);
}

QTEST_MAIN(TstChecksReport)
#include "tst_checksreport.moc"
