/*
 * Replaces a table's copy key with a copy that carries the row and column titles. An event filter
 * on the table catches the key press, and mimeData builds plain text and HTML side by side from
 * the same rows and columns, so both formats have the same grid. The table is the parent of the
 * filter object, which therefore lives as long as the table.
 */
#include "tablecopy.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QTableWidget>

#include <set>

namespace {

QString headerText(const QTableWidgetItem *item)
{
    // A table has no header item where none was set; such a title stays empty.
    return item ? item->text() : QString();
}

// Tabs and line breaks inside a cell would shift the grid of the plain text.
QString plainCell(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

TableCopy::TableCopy(QTableWidget *table) : QObject(table), m_table(table)
{
    table->installEventFilter(this);
}

QMimeData *TableCopy::mimeData(const QTableWidget *table)
{
    // The rows and columns that hold a selected cell, in table order; unselected cells between
    // them stay empty, so the grid keeps its shape.
    std::set<int> rows;
    // Sets drop duplicates and keep ascending order, whatever order the selection comes in. Cells
    // (2,3) and (0,1) give rows 0, 2 and columns 1, 3: a grid of two by two in which (0,3) and
    // (2,1) are blank.
    std::set<int> columns;
    const QList<QTableWidgetItem *> selected = table->selectedItems();
    for (const QTableWidgetItem *item : selected) {
        rows.insert(item->row());
        columns.insert(item->column());
    }
    const bool whole = selected.isEmpty();
    if (whole) {
        for (int r = 0; r < table->rowCount(); ++r)
            rows.insert(r);
        for (int c = 0; c < table->columnCount(); ++c)
            columns.insert(c);
    }

    QString text;
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\">\n<tr><th></th>");
    for (const int c : columns) {
        const QString title = headerText(table->horizontalHeaderItem(c));
        // Each title follows a tab, which leaves the first field of the line empty above the row
        // titles.
        text += QLatin1Char('\t') + plainCell(title);
        html += QStringLiteral("<th>") + title.toHtmlEscaped() + QStringLiteral("</th>");
    }
    text += QLatin1Char('\n');
    html += QStringLiteral("</tr>\n");
    for (const int r : rows) {
        const QString title = headerText(table->verticalHeaderItem(r));
        text += plainCell(title);
        html += QStringLiteral("<tr><th>") + title.toHtmlEscaped() + QStringLiteral("</th>");
        for (const int c : columns) {
            const QTableWidgetItem *cell = table->item(r, c);
            // A position without an item gives an empty cell. In a whole-table copy nothing is
            // selected, so the selection test has to be passed over there.
            const QString value = cell && (whole || cell->isSelected()) ? cell->text() : QString();
            text += QLatin1Char('\t') + plainCell(value);
            html += QStringLiteral("<td>") + value.toHtmlEscaped() + QStringLiteral("</td>");
        }
        text += QLatin1Char('\n');
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</table>\n");

    auto *data = new QMimeData;
    data->setText(text);
    data->setHtml(html);
    return data;
}

bool TableCopy::eventFilter(QObject *watched, QEvent *event)
{
    // Returning false hands the event on, so other keys and events reach the table as usual.
    if (watched != m_table || event->type() != QEvent::KeyPress ||
        !static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy))
        return false;
    // The view's own copy would take the current cell's text alone.
    QApplication::clipboard()->setMimeData(mimeData(m_table));
    // Returning true ends the event here; otherwise the view would handle the key too and replace
    // the clipboard contents.
    return true;
}
