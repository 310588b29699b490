#ifndef DIAGRAMSTATE_H
#define DIAGRAMSTATE_H

#include <QByteArray>
#include <QVector>

class QCustomPlot;

// What is needed to draw an embedded diagram again for another recording: the
// visible time and value ranges, the legend, the cursor times and whether the key
// axis shows times. Times are in milliseconds from the start of the recording.
struct DiagramState
{
    double timeFromMs = 0;
    double timeToMs = 0;
    double valueFrom = 0;
    double valueTo = 0;
    bool legend = true;
    QVector<double> cursorTimesMs;
    bool timeAxis = false; // stored only when on, so older diagrams read as off

    // The view of a plot whose keys are samples msPerKey apart, with the given
    // cursor times (the plot's items only show cursors; they are not read).
    static DiagramState fromPlot(const QCustomPlot *plot, double msPerKey,
                                 const QVector<double> &cursorTimesMs = {});

    // A compact JSON object; fromJson accepts exactly what toJson writes, with
    // finite numbers and at most maxCursors cursors, and the optional timeAxis
    // key only as true or false.
    QByteArray toJson() const;
    static bool fromJson(const QByteArray &json, DiagramState *state);

    static constexpr int maxCursors = 1000;

    bool operator==(const DiagramState &other) const;
    bool operator!=(const DiagramState &other) const { return !(*this == other); }
};

#endif // DIAGRAMSTATE_H
