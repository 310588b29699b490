#include "measurementreport.h"

#include "measurementtable.h"

#include <QTextCursor>
#include <QTextTable>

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
            cell.insertText(table.text(r, c), plain);
        }
    }
    QTextCursor after = textTable->lastCursorPosition();
    after.movePosition(QTextCursor::NextBlock);
    cursor.endEditBlock();
    cursor = after;
    return textTable;
}
