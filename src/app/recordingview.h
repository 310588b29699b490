#ifndef RECORDINGVIEW_H
#define RECORDINGVIEW_H

#include <QObject>

class QMouseEvent;
class QPoint;
class QTableWidget;
class RecordingPlot;

// The window's part of the diagram: a right press places a cursor, a left press removes them
// all, a cursor line can be dragged, and the table under the diagram shows the measurement
// between the last two cursors whenever the diagram's cursors change. Keyboard cursors
// (DiagramKeys) and copying the table (TableCopy) come with it.
//
// The diagram and the table are the window's; this class only uses them.
class RecordingView : public QObject
{
    Q_OBJECT

public:
    RecordingView(RecordingPlot *diagram, QTableWidget *table, QObject *parent = nullptr);

    // Cursor readout: a right press adds a cursor, a left press removes all of them (a left
    // press on a cursor line starts dragging it instead, and never arrives here).
    void showVals(QMouseEvent *event);

signals:
    // A measurement can be written into the report: a recording and at least one cursor.
    void measurableChanged(bool measurable);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupTable();
    int cursorNear(const QPoint &pos) const;
    void updateMeasurement();

    RecordingPlot *m_diagram;
    QTableWidget *m_table;
    int m_dragged = -1;
    bool m_measurable = false;
};

#endif // RECORDINGVIEW_H
