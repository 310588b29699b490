#ifndef RECORDINGVIEW_H
#define RECORDINGVIEW_H

#include "measurementstatistics.h"
#include "measurementtable.h"
#include "recording.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include <string>

class QCPGraph;
class QCPItemStraightLine;
class QCPItemText;
class QCustomPlot;
class QMouseEvent;
class QPoint;
class QTableWidget;

// The diagram of a recording and what is measured in it. Owns the recording (its samples are
// shared with the per-channel statistics, not copied), configures the plot, keeps the time
// cursors as sample indices together with their line and texts, moves a cursor whose line is
// dragged, and shows the measurement between the last two cursors in the table.
//
// The plot and the table are the form's; this class only uses them.
class RecordingView : public QObject
{
    Q_OBJECT

public:
    RecordingView(QCustomPlot *plot, QTableWidget *table, const QColor (&colors)[6],
                  QObject *parent = nullptr);

    // The channel colours (red, blue, dark green, magenta), then the time text's and the axis
    // label's (dark red), as the window uses them.
    static const QColor (&standardColors())[6];

    void setupPlot();
    // Takes over the recording, shows it over its whole length and removes all cursors.
    void setRecording(Recording &&recording, const QString &timeAxisLabel);
    const Recording &recording() const { return m_recording; }

    // Cursor readout: a right press adds a cursor, a left press removes all of them (a left
    // press on a cursor line starts dragging it instead, and never arrives here).
    void showVals(QMouseEvent *event);
    QString getAmplitude(long i, long mouseIntX, QCPItemText *pText, const std::string &mode);
    static QString getTimeUnit(long mouseIntX, int tb);
    void clearCursors();
    // A cursor at the key, as a right press there places it; no replot.
    void addCursor(double key);
    int cursorCount() const;
    // Moves the cursor placed index-th (from 0) to the key, as dragging its line does.
    void moveCursor(int index, double key);

    // View controls
    void fitView(double keyUpper, double valueUpper);
    void resetView(double keyUpper);
    void setLegendVisible(bool visible);

    MeasurementTable measurement() const;
    // Colours of the measurement's rows: the time, then the channels.
    QVector<QColor> measurementColors() const;

signals:
    // A measurement can be written into the report: a recording and at least one cursor.
    void measurableChanged(bool measurable);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Cursor
    {
        double key = 0; // where the line stands, unrounded
        long sample = 0;
        QPointer<QCPItemStraightLine> line;
        QPointer<QCPItemText> texts[5]; // the time, then channels 0 to 3
    };

    // The one place the channel graphs are made.
    QCPGraph *addChannelGraph(int channel);
    // Hands the recording's samples to the graphs.
    void showSamples();
    void setupTable();
    long sampleAt(double key) const;
    void placeCursor(Cursor &cursor);
    int cursorNear(const QPoint &pos) const;
    void dropDeletedCursors();
    void updateMeasurement();

    QCustomPlot *m_plot;
    QTableWidget *m_table;
    QColor m_colors[6];
    Recording m_recording;
    bool m_loaded = false;
    MeasurementStatistics m_statistics[4];
    QVector<Cursor> m_cursors;
    int m_dragged = -1;
    bool m_measurable = false;
};

#endif // RECORDINGVIEW_H
