/*
 * Writes the outcome of a procedure's checks into a text document as a table of seven columns,
 * finds such tables again and rewrites them for new results. insert() and refill() share
 * tableFormat() and writeCells(), so a new table and a refilled one look alike. writeCells() needs
 * a table with no merged cells and exactly three rows more than there are checks; both callers see
 * to that first. tables() knows a table by its shape and header texts alone, so changing a column
 * title means that tables in existing documents are no longer found.
 */
#include "checksreport.h"

#include "proceduretexts.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace {

const QColor passColor(0, 120, 0);
const QColor failColor(190, 0, 0);

// Selects from the first to the last position of the cell and trims the text, so stray spaces
// around a title do not keep a table from being recognised.
QString cellText(QTextTable *table, int row, int column)
{
    const QTextTableCell cell = table->cellAt(row, column);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText().trimmed();
}

// Searches depth first. A table that matches is taken whole and not searched inside; any other
// table or frame is entered, so a checks table nested in a layout table is found as well.
void collectTables(QTextFrame *frame, QVector<QTextTable *> *found)
{
    const QStringList titles = ChecksReport::columnTitles();
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child)) {
            // Three rows is the smallest table writeCells() fills: header, verdict and rule, with
            // no checks between them. The cell texts are compared only when the shape fits, and
            // the loop ends at the first title that differs.
            bool matches = table->columns() == titles.size() && table->rows() >= 3;
            for (int c = 0; matches && c < titles.size(); ++c)
                matches = cellText(table, 0, c) == titles.at(c);
            if (matches) {
                found->append(table);
                continue;
            }
        }
        collectTables(child, found);
    }
}

QTextTableFormat tableFormat(int columns)
{
    QTextTableFormat format;
    format.setHeaderRowCount(1);
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(Qt::gray);
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(3);
    // The page's width: squeezed to its content, the measured values would break mid-number.
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    // Left to itself, the layout gives the merged rule's long text the room the numbers need.
    QVector<QTextLength> widths;
    // One share per column, in the order of columnTitles(), adding up to 100. A new column needs a
    // share here, or the test below leaves the widths to the layout.
    for (const double percent : {15.0, 12.0, 11.0, 18.0, 16.0, 15.0, 13.0})
        widths.append(QTextLength(QTextLength::PercentageLength, percent));
    if (widths.size() == columns)
        format.setColumnWidthConstraints(widths);
    return format;
}

QTextTable *createTable(QTextCursor &cursor, int rows, int columns)
{
    return cursor.insertTable(rows, columns, tableFormat(columns));
}

// Writes every cell afresh; the table has a row per check plus the header, verdict and rule.
void writeCells(QTextTable *table, const TestProcedure &procedure, const ProcedureResult &result)
{
    const QStringList titles = ChecksReport::columnTitles();
    const int checks = procedure.checks.size();
    // A size smaller than body text, so seven columns fit a page without breaking words.
    QTextCharFormat plain;
    plain.setFontPointSize(10);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    // Replaces what the cell holds and sets its block format each time. A refilled cell may have
    // belonged to a row of another kind, and its old alignment would otherwise stay.
    auto put = [table](int row, int column, const QString &text, const QTextCharFormat &format,
                       const QTextBlockFormat &block = QTextBlockFormat()) {
        const QTextTableCell cell = table->cellAt(row, column);
        QTextCursor cursor = cell.firstCursorPosition();
        cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.setBlockFormat(block);
        cursor.insertText(text, format);
    };
    for (int c = 0; c < titles.size(); ++c)
        put(0, c, titles.at(c), bold);
    for (int i = 0; i < checks; ++i) {
        const ProcedureCheck &check = procedure.checks.at(i);
        // With fewer results than checks, the remaining rows are written from a default
        // CheckResult, so no row keeps old text.
        const CheckResult r = i < result.checks.size() ? result.checks.at(i) : CheckResult();
        const int row = i + 1;
        put(row, 0, check.name, plain);
        put(row, 1, check.window, plain);
        // Channels count from 0 in the procedure and from 1 in the report: channel 0 is shown as
        // P1.
        put(row, 2, QStringLiteral("P%1").arg(check.channel + 1), plain);
        QString measurement = WindowMeasurement::name(check.measurement);
        // For this measurement the level is part of what was measured, so it is added to the name.
        if (check.measurement == WindowMeasurement::TimeAbove)
            measurement += QStringLiteral(" ") + ProcedureTexts::value(check.level, QString());
        put(row, 3, measurement, plain);
        // A dash stands for a check that was not evaluated, so r.value is not shown as if it had
        // been measured.
        put(row, 4,
            r.status == CheckResult::NotEvaluated ? QStringLiteral("–")
                                                  : ProcedureTexts::value(r.value, r.unit),
            plain, right);
        put(row, 5, ProcedureTexts::limits(check, r.unit), plain, right);
        // Everything but a pass is bold and in the fail colour, including checks that were not
        // evaluated.
        QTextCharFormat verdict = r.status == CheckResult::Pass ? plain : bold;
        verdict.setForeground(r.status == CheckResult::Pass ? passColor : failColor);
        put(row, 6, ProcedureTexts::result(r), verdict);
    }
    // With 4 checks the header is row 0, the checks are rows 1 to 4, the verdict is row 5 and the
    // rule row 6. In the last two, column 0 keeps the label and columns 1 to 6 become one cell for
    // the text.
    const int verdictRow = checks + 1;
    table->mergeCells(verdictRow, 1, 1, titles.size() - 1);
    table->mergeCells(verdictRow + 1, 1, 1, titles.size() - 1);
    put(verdictRow, 0, ChecksReport::tr("Verdict"), bold);
    QTextCharFormat verdict = bold;
    verdict.setForeground(result.passed() ? passColor : failColor);
    put(verdictRow, 1, ProcedureTexts::verdict(result), verdict);
    put(verdictRow + 1, 0, ChecksReport::tr("Decision rule"), bold);
    put(verdictRow + 1, 1, ProcedureResult::decisionRule(), plain);
}

} // namespace

QString ChecksReport::tr(const char *text)
{
    // The class is no QObject, so the translation context is given by hand; it has to match the
    // context used in the translation files.
    return QCoreApplication::translate("ChecksReport", text);
}

QStringList ChecksReport::columnTitles()
{
    // Left untranslated, so that tables() recognises a table whatever language the program ran in
    // when it was written.
    return {QStringLiteral("Check"),       QStringLiteral("Window"),   QStringLiteral("Channel"),
            QStringLiteral("Measurement"), QStringLiteral("Measured"), QStringLiteral("Limits"),
            QStringLiteral("Result")};
}

QTextTable *ChecksReport::insert(QTextCursor &cursor, const TestProcedure &procedure,
                                 const ProcedureResult &result)
{
    // Everything up to endEditBlock() becomes a single undo step.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    if (cursor.positionInBlock() > 0)
        cursor.insertBlock();
    cursor.setBlockFormat(QTextBlockFormat());
    QTextTable *table = createTable(cursor, procedure.checks.size() + 3, columnTitles().size());
    writeCells(table, procedure, result);
    // The last position inside the table; the next block from there is the paragraph behind it,
    // where the caller's cursor is left.
    QTextCursor after = table->lastCursorPosition();
    after.movePosition(QTextCursor::NextBlock);
    cursor.endEditBlock();
    cursor = after;
    return table;
}

QVector<QTextTable *> ChecksReport::tables(QTextDocument *doc)
{
    QVector<QTextTable *> found;
    collectTables(doc->rootFrame(), &found);
    return found;
}

QTextTable *ChecksReport::refill(QTextTable *table, const TestProcedure &procedure,
                                 const ProcedureResult &result)
{
    QTextCursor cursor(table->document());
    cursor.beginEditBlock();
    // In place, so the paragraphs around it stay as they are: the merged verdict and rule rows
    // are split, rows added or taken before them, and every cell written again.
    const int columns = table->columns();
    // Splitting first gives every row its seven cells again. The old verdict and rule rows may
    // become check rows, and writeCells() merges anew at the positions that fit the new number of
    // checks.
    for (int row = 0; row < table->rows(); ++row)
        for (int column = 0; column < columns; ++column)
            if (table->cellAt(row, column).columnSpan() > 1 ||
                table->cellAt(row, column).rowSpan() > 1)
                table->splitCell(row, column, 1, 1);
    const int wanted = procedure.checks.size() + 3;
    // New rows go in before the last two. A table for 3 checks has 6 rows; for 5 checks 8 are
    // wanted, so 2 rows are inserted at row 4, where the verdict stood. Surplus rows are taken
    // from row 1 on, below the header; which ones go does not matter, as every cell is written
    // again.
    if (table->rows() < wanted)
        table->insertRows(table->rows() - 2, wanted - table->rows());
    else if (table->rows() > wanted)
        table->removeRows(1, table->rows() - wanted);
    table->setFormat(tableFormat(columns));
    writeCells(table, procedure, result);
    cursor.endEditBlock();
    return table;
}
