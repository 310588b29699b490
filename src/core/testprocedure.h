#ifndef TESTPROCEDURE_H
#define TESTPROCEDURE_H

#include "measurementtable.h"
#include "windowmeasurement.h"

#include <QString>
#include <QStringList>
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

// How far a run may stray from its reference on one channel: ± the largest of those given, each
// 0 when not used.
struct ToleranceBand
{
    double absolute = 0;         // in the channel's unit
    double percentFullScale = 0; // of the run's full scale
    double percentReference = 0; // of the reference's value at that time

    bool isEmpty() const { return absolute == 0 && percentFullScale == 0 && percentReference == 0; }
    // Half the band's width, in the channel's unit, around a reference value.
    double halfWidth(double referenceValue, double fullScale) const;
    bool operator==(const ToleranceBand &other) const;
};

// A known good run that others are judged against. Its time t falls on the run's time
// t + offsetMs, and when aligned by an event, the event's time in the reference falls on the
// same event's time in the run (plus offsetMs).
struct ReferenceSettings
{
    QString file;         // the reference recording, relative to the template; empty: none
    bool byEvent = false; // else start on start
    TimePoint event = TimePoint::crossing(0, true, 0);
    double offsetMs = 0;
    ToleranceBand bands[4];

    bool isEmpty() const { return file.isEmpty(); }
    bool operator==(const ReferenceSettings &other) const;
    bool operator!=(const ReferenceSettings &other) const { return !(*this == other); }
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
    QString note;     // what a reader should know of a value that was found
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

class ReferenceComparison;

class TestProcedure
{
public:
    QVector<ProcedureWindow> windows;
    QVector<ProcedureCheck> checks;
    ReferenceSettings reference;
    // The fields a batch summary lists per recording; empty: every check's.
    QStringList summaryColumns;

    bool isEmpty() const
    {
        return windows.isEmpty() && checks.isEmpty() && reference.isEmpty() &&
               summaryColumns.isEmpty();
    }
    int windowIndex(const QString &name) const;
    bool operator==(const TestProcedure &other) const;
    bool operator!=(const TestProcedure &other) const { return !(*this == other); }

    // Judges a recording: channels as the measurement table takes them, samples msPerSample
    // apart.
    // Deviation checks compare with `reference`; without one they are not evaluated.
    ProcedureResult evaluate(const MeasurementTable::Channel (&channels)[4], double msPerSample,
                             const ReferenceComparison *reference = nullptr) const;

    // The time (ms from the start) a window's start would take in these samples; false and
    // *why when it is not found. A Duration counts from 0.
    static bool resolve(const TimePoint &point, const MeasurementTable::Channel (&channels)[4],
                        double msPerSample, double *timeMs, QString *why);

    // A time as the procedure's texts write it: "2.000 s" or "350 ms".
    static QString timeText(double ms);
};

#endif // TESTPROCEDURE_H
