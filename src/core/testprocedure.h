#ifndef TESTPROCEDURE_H
#define TESTPROCEDURE_H

#include "measurementtable.h"
#include "windowmeasurement.h"

#include <QString>
#include <QVector>

#include <memory>
#include <optional>

// A test procedure: named time windows of a recording, checks of what is measured in them
// against limits, and the verdict. Plain data; TestProcedure::evaluate judges one recording.

// Where a window starts or ends.
struct TimePoint
{
    enum Kind {
        Fixed,    // timeMs from the recording's start
        Crossing, // the first sample at or after `after` (or the start) whose value is at or
                  // above `level` (rising) or at or below it (falling), plus offsetMs
        Duration  // an end only: the window's start plus timeMs
    };
    Kind kind = Fixed;
    double timeMs = 0;
    int channel = 0; // 0 to 3
    bool rising = true;
    double level = 0; // in the channel's unit
    double offsetMs = 0;
    std::shared_ptr<TimePoint> after; // Crossing: search from here on; null: from the start

    static TimePoint fixed(double ms);
    static TimePoint duration(double ms);
    static TimePoint crossing(int channel, bool rising, double level, double offsetMs = 0);

    bool operator==(const TimePoint &other) const;
    bool operator!=(const TimePoint &other) const { return !(*this == other); }
};

struct ProcedureWindow
{
    QString name;
    TimePoint start;
    TimePoint end = TimePoint::duration(1000);

    bool operator==(const ProcedureWindow &other) const;
};

struct ProcedureCheck
{
    QString name;
    QString window;
    int channel = 0;
    WindowMeasurement::Kind measurement = WindowMeasurement::Max;
    double level = 0;            // TimeAbove's level, in the channel's unit
    std::optional<double> lower; // inclusive, in the measurement's unit
    std::optional<double> upper;

    bool operator==(const ProcedureCheck &other) const;
};

struct WindowResult
{
    bool found = false;
    QString reason; // why not found
    int first = 0;  // samples, inclusive
    int last = -1;
    double startMs = 0;
    double endMs = 0;
};

struct CheckResult
{
    enum Status { Pass, Fail, NotEvaluated };
    Status status = NotEvaluated;
    double value = 0; // NaN when not evaluated
    QString unit;     // of value and the limits
    QString reason;   // why not evaluated
};

struct ProcedureResult
{
    QVector<WindowResult> windows; // in the procedure's order
    QVector<CheckResult> checks;

    // A verdict needs at least one check.
    bool hasVerdict() const { return !checks.isEmpty(); }
    // PASS only when every check passes.
    bool passed() const;
    // Checks that did not pass: failed or not evaluated.
    int failedCount() const;
    static QString verdictText(bool passed);
    // The decision rule the verdict follows, for the reader of a report.
    static QString decisionRule();
};

class TestProcedure
{
public:
    QVector<ProcedureWindow> windows;
    QVector<ProcedureCheck> checks;

    bool isEmpty() const { return windows.isEmpty() && checks.isEmpty(); }
    int windowIndex(const QString &name) const;
    bool operator==(const TestProcedure &other) const;
    bool operator!=(const TestProcedure &other) const { return !(*this == other); }

    // Judges a recording: channels as the measurement table takes them, samples msPerSample
    // apart.
    ProcedureResult evaluate(const MeasurementTable::Channel (&channels)[4],
                             double msPerSample) const;

    // A time as the procedure's texts write it: "2.000 s" or "350 ms".
    static QString timeText(double ms);
};

#endif // TESTPROCEDURE_H
