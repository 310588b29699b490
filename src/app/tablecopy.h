#ifndef TABLECOPY_H
#define TABLECOPY_H

#include <QObject>

class QMimeData;
class QTableWidget;

// Ctrl+C (the platform's copy keys) in a table copies the selected cells, or the whole table
// when nothing is selected, with their row and column titles: as tab-separated text for
// spreadsheets and editors, and as an HTML table for office programs.
class TableCopy : public QObject
{
    Q_OBJECT

public:
    explicit TableCopy(QTableWidget *table);

    // What a copy puts on the clipboard now. The caller owns it.
    static QMimeData *mimeData(const QTableWidget *table);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTableWidget *m_table;
};

#endif // TABLECOPY_H
