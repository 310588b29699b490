#ifndef LEGIBLEHEADERS_H
#define LEGIBLEHEADERS_H

#include <QColor>
#include <QObject>
#include <QVector>

class QTableWidget;

// Keeps a table's coloured row titles (the measurement table's channel names) readable on a dark
// style: each keeps its hue, in a shade that stands out from the header's dark background. On a
// light style they keep the colours they were given.
class LegibleHeaders : public QObject
{
    Q_OBJECT

public:
    // Takes the row titles' colours as they are now as the ones meant.
    explicit LegibleHeaders(QTableWidget *table);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();

    QTableWidget *m_table;
    QVector<QColor> m_meant;
};

#endif // LEGIBLEHEADERS_H
