#include "measurementreport.h"

#include "measurementtable.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <cmath>

namespace {

QString timeAnchorPrefix()
{
    return QStringLiteral("tracebook-cursor-ms-");
}

} // namespace

QTextTable *MeasurementReport::insert(QTextCursor &cursor, const QString &caption,
                                      const MeasurementTable &table,
                                      const QVector<QColor> &rowColors)
{
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    if (cursor.positionInBlock() > 0)
        cursor.insertBlock();
    // Plain formats: the table should not inherit a heading's size or colour at the cursor.
    const QTextCharFormat plain;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.insertText(caption, plain);

    QTextTableFormat format;
    format.setHeaderRowCount(1);
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(Qt::gray);
    format.setBorderCollapse(true); // single grid lines, not a frame around each cell
    format.setCellSpacing(0);
    format.setCellPadding(3);
    const QStringList columns = MeasurementTable::columnTitles();
    const QStringList rows = MeasurementTable::rowTitles();
    QTextTable *textTable =
        cursor.insertTable(rows.size() + 1, MeasurementTable::ColumnCount + 1, format);

    QTextBlockFormat numberBlock;
    numberBlock.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    for (int c = 0; c < columns.size(); ++c) {
        QTextCursor cell = textTable->cellAt(0, c + 1).firstCursorPosition();
        cell.setBlockFormat(numberBlock);
        cell.insertText(columns.at(c), bold);
    }
    for (int r = 0; r < rows.size(); ++r) {
        QTextCharFormat title = bold;
        if (r < rowColors.size())
            title.setForeground(rowColors.at(r));
        textTable->cellAt(r + 1, 0).firstCursorPosition().insertText(rows.at(r), title);
        for (int c = 0; c < MeasurementTable::ColumnCount; ++c) {
            QTextCursor cell = textTable->cellAt(r + 1, c + 1).firstCursorPosition();
            cell.setBlockFormat(numberBlock);
            QTextCharFormat format = plain;
            const int cursorIndex = c - MeasurementTable::ColumnA;
            if (r == 0 && cursorIndex < table.cursorTimesMs().size() &&
                (c == MeasurementTable::ColumnA || c == MeasurementTable::ColumnB)) {
                format.setAnchor(true);
                format.setAnchorNames(
                    {timeAnchorPrefix() +
                     QString::number(table.cursorTimesMs().at(cursorIndex), 'g', 17)});
            }
            cell.insertText(table.text(r, c), format);
        }
    }
    QTextCursor after = textTable->lastCursorPosition();
    after.movePosition(QTextCursor::NextBlock);
    cursor.endEditBlock();
    cursor = after;
    return textTable;
}

namespace {

QString cellText(QTextTable *table, int row, int column)
{
    const QTextTableCell cell = table->cellAt(row, column);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText().trimmed();
}

// Replaces what a range holds by text in the format of its first character.
void replaceText(QTextCursor cursor, const QString &text)
{
    QTextCursor first(cursor.document());
    first.setPosition(cursor.selectionStart() + 1);
    const QTextCharFormat format = cursor.hasSelection() ? first.charFormat() : cursor.charFormat();
    cursor.insertText(text, format);
}

void collectTables(QTextFrame *frame, QVector<QTextTable *> *found)
{
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child)) {
            const QStringList columns = MeasurementTable::columnTitles();
            const QStringList rows = MeasurementTable::rowTitles();
            bool matches =
                table->rows() == rows.size() + 1 && table->columns() == columns.size() + 1;
            for (int c = 0; matches && c < columns.size(); ++c)
                matches = cellText(table, 0, c + 1) == columns.at(c);
            for (int r = 0; matches && r < rows.size(); ++r)
                matches = cellText(table, r + 1, 0) == rows.at(r);
            if (matches)
                found->append(table);
        }
        collectTables(child, found);
    }
}

// The time insert() stored in a cell, in milliseconds.
bool storedTime(QTextTable *table, int row, int column, double *ms)
{
    const QTextTableCell cell = table->cellAt(row, column);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.movePosition(QTextCursor::NextCharacter);
    if (cursor.position() > cell.lastCursorPosition().position())
        return false;
    for (const QString &name : cursor.charFormat().anchorNames()) {
        if (!name.startsWith(timeAnchorPrefix()))
            continue;
        bool ok = false;
        const double value = name.midRef(timeAnchorPrefix().size()).toDouble(&ok);
        if (ok && std::isfinite(value)) {
            *ms = value;
            return true;
        }
    }
    return false;
}

// "200 ms" or "0.20 s", as MeasurementTable::timeText writes a time.
bool parseTime(const QString &text, double *ms)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() != 2)
        return false;
    bool ok = false;
    const double number = parts.at(0).toDouble(&ok);
    if (!ok)
        return false;
    if (parts.at(1) == QLatin1String("ms"))
        *ms = number;
    else if (parts.at(1) == QLatin1String("s"))
        *ms = number * 1000;
    else
        return false;
    return true;
}

} // namespace

QString MeasurementReport::caption(const QString &recording, const QString &startTime,
                                   qint64 samplesMissing, qint64 samplesDeclared)
{
    const QString caption = QStringLiteral("Recording %1, started %2").arg(recording, startTime);
    if (samplesMissing <= 0)
        return caption;
    return caption + QStringLiteral(", %1 of its %2 samples missing")
                         .arg(samplesMissing)
                         .arg(samplesDeclared);
}

QVector<QTextTable *> MeasurementReport::tables(QTextDocument *doc)
{
    QVector<QTextTable *> found;
    collectTables(doc->rootFrame(), &found);
    return found;
}

QVector<double> MeasurementReport::cursorTimes(QTextTable *table)
{
    QVector<double> times;
    for (int c : {MeasurementTable::ColumnA, MeasurementTable::ColumnB}) {
        double ms = 0;
        if (storedTime(table, 1, c + 1, &ms) || parseTime(cellText(table, 1, c + 1), &ms))
            times.append(ms);
    }
    return times;
}

void MeasurementReport::refill(QTextTable *textTable, const QString &caption,
                               const MeasurementTable &table)
{
    QTextCursor edit(textTable->document());
    edit.beginEditBlock();
    for (int r = 0; r < MeasurementTable::RowCount; ++r) {
        for (int c = 0; c < MeasurementTable::ColumnCount; ++c) {
            const QTextTableCell cell = textTable->cellAt(r + 1, c + 1);
            QTextCursor cursor = cell.firstCursorPosition();
            cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            replaceText(cursor, table.text(r, c));
        }
    }
    // The caption is the paragraph right before the table.
    const QTextBlock before = textTable->firstCursorPosition().block().previous();
    if (before.isValid() && before.text().startsWith(QLatin1String("Recording "))) {
        QTextCursor cursor(before);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        replaceText(cursor, caption);
    }
    edit.endEditBlock();
}
