#ifndef RECORDINGPLOT_H
#define RECORDINGPLOT_H

#include "cursortimes.h"
#include "diagramstate.h"
#include "measurementstatistics.h"
#include "measurementtable.h"
#include "recording.h"
#include "referencerecording.h"
#include "testprocedure.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QTextCharFormat>
#include <QVector>

#include <string>

class QCPAxisTicker;
class QCPGraph;
class TimeAxisTicker;
class QCPItemStraightLine;
class QCPItemText;
class ProcedureOverlay;
class ReferenceOverlay;
class ReferenceComparison;
class QCustomPlot;

// The diagram of a recording, the same in the window, in the report's pictures and on the
// command line: the plot's set-up, the channel graphs, the view and the legend, and the time
// cursors with their readouts. Owns the recording (its samples are shared with the graphs and
// the per-channel statistics, not copied) and the cursor times; the plot's cursor lines and
// texts only show them.
//
// The plot is the caller's (the window's form, or one without a window); this class sets it up
// and draws on it.
class RecordingPlot : public QObject
{
    Q_OBJECT

public:
    RecordingPlot(QCustomPlot *plot, const QColor (&colors)[6], QObject *parent = nullptr);

    // The channel colours (red, blue, dark green, magenta), then the time text's and the axis
    // label's (dark red).
    static const QColor (&standardColors())[6];

    QCustomPlot *plot() const { return m_plot; }
    // Until its first recording arrives the plot shows four flat lines over the standard view;
    // a plot given its recording at once goes without them.
    enum Placeholder { FlatLines, NoPlaceholder };
    void setupPlot(Placeholder placeholder = FlatLines);
    // Takes over the recording, shows it over its whole length and removes all cursors.
    void setRecording(Recording &&recording, const QString &timeAxisLabel);
    const Recording &recording() const { return m_recording; }
    bool hasRecording() const { return m_loaded; }
    // Milliseconds between two keys (samples) of the time axis.
    double msPerKey() const { return m_cursors.msPerKey(); }

    // Cursors. None of these replots but moveCursor, which queues one.
    const CursorTimes &cursors() const { return m_cursors; }
    // A cursor at the key, as a right press there places it.
    void addCursor(double key);
    // Moves the cursor placed index-th (from 0) to the key, as dragging its line does.
    void moveCursor(int index, double key);
    void clearCursors();
    // Fills and places a readout text: i 0 to 3 a channel's value ("value"), 4 the time
    // ("tcursor"), at the sample mouseIntX. Returns the text.
    QString getAmplitude(long i, long mouseIntX, QCPItemText *pText, const std::string &mode);
    static QString getTimeUnit(long mouseIntX, int tb);

    // The view, each redrawn at once.
    void fitView(double keyUpper, double valueUpper);
    void resetView(double keyUpper);
    void setLegendVisible(bool visible);
    // The key axis in time (round times, its unit following the visible span) with the axis
    // titles "Time (s) from t0: ..." and "% of full scale"; off, sample numbers and the start
    // time label alone. No replot.
    void setTimeAxis(bool on);
    // The start time and version under the key axis, when the zone it is shown in changes.
    void setKeyAxisLabel(const QString &label);
    bool timeAxis() const { return m_timeAxis; }

    // Ranges, legend and cursor times, as a report's diagram stores them.
    DiagramState diagramState() const;
    // Shows a stored state: its ranges and legend, and its cursors that fall inside the
    // recording's samples. No replot.
    void showState(const DiagramState &state);
    // Cursors at those of the times (ms) that fall inside the recording's samples, no others.
    void showCursorTimes(const QVector<double> &timesMs);
    // The diagram as it shows now, as a picture for the report at width x height pixels. A
    // format without a picture, and the reason in *errorString, when it cannot be recorded.
    QTextCharFormat recordDiagram(int width, int height, QString *errorString = nullptr) const;

    // The measurement between the last two cursors placed.
    MeasurementTable measurement() const;
    // Colours of the measurement's rows: the time, then the channels.
    QVector<QColor> measurementColors() const;

    // Judges the recording by a test procedure and shows the procedure's windows and limits
    // (an empty procedure shows none), and its reference with the bands under the recording
    // when it has one. No replot.
    ProcedureResult judge(const TestProcedure &procedure);
    const ProcedureOverlay *procedureOverlay() const { return m_overlay; }

    // The run a procedure with a reference compares with; shared, never copied. Null, with the
    // reason its deviation checks are not evaluated, when it could not be had. Shown from the
    // next judge() on.
    void setReference(std::shared_ptr<const ReferenceRecording> reference,
                      const QString &whyNone = QString());
    std::shared_ptr<const ReferenceRecording> reference() const { return m_reference; }
    const ReferenceOverlay *referenceOverlay() const { return m_referenceOverlay; }

signals:
    // Any change of the cursors: placed, moved, removed, or gone with the plot's items.
    void cursorsChanged();
    // Another recording is shown.
    void recordingChanged();

private:
    struct Readout
    {
        QPointer<QCPItemStraightLine> line;
        QPointer<QCPItemText> texts[5];      // the time, then channels 0 to 3
        const QObject *lineObject = nullptr; // tells which cursor a destroyed line showed
    };

    QCPGraph *addChannelGraph(int channel);
    void channels(MeasurementTable::Channel (&out)[4]) const;
    void showSamples();
    void placeReadout(int index);
    void lineDestroyed(QObject *line);
    void updateAxisTitles();
    void showReference(const TestProcedure &procedure, const ReferenceComparison *comparison);

    QCustomPlot *m_plot;
    QColor m_colors[6];
    Recording m_recording;
    bool m_loaded = false;
    MeasurementStatistics m_statistics[4];
    CursorTimes m_cursors;
    QVector<Readout> m_readouts; // one per cursor, same order
    ProcedureOverlay *m_overlay = nullptr;
    ReferenceOverlay *m_referenceOverlay = nullptr;
    std::shared_ptr<const ReferenceRecording> m_reference;
    QString m_referenceWhyNone;
    QString m_keyAxisLabel; // the start time and version
    bool m_timeAxis = false;
    QSharedPointer<QCPAxisTicker> m_sampleTicker;
    QSharedPointer<TimeAxisTicker> m_timeTicker;
};

#endif // RECORDINGPLOT_H
