#ifndef WINDOWMEASUREMENT_H
#define WINDOWMEASUREMENT_H

#include <QString>
#include <QStringList>

class MeasurementStatistics;

// What a test procedure measures of one channel inside a window of samples, in the channel's
// unit. NaN samples are gaps and are left out, as in the measurement table.
class WindowMeasurement
{
public:
    enum Kind {
        Min,         // smallest value
        Max,         // largest value
        Mean,        // arithmetic mean
        Rms,         // root mean square
        StdDev,      // standard deviation, population form (divided by n)
        PeakToPeak,  // max - min
        AtStart,     // the first sample of the window that is not NaN
        AtEnd,       // the last sample of the window that is not NaN
        Change,      // AtEnd - AtStart
        DropPercent, // (AtStart - AtEnd) / |AtStart| * 100; positive when the value fell
        Slope,       // least-squares line through (time in s, value): unit per second
        TimeOfMin,   // ms from the window's first sample to the first sample holding the min
        TimeOfMax,   // likewise for the max
        TimeAbove,   // ms: (samples strictly above `level`) x time base
        Integral,    // unit x s, trapezoid rule over the samples that are not NaN
        // Against a reference run (ReferenceComparison); measure() gives NaN for these.
        DeviationMax,       // largest |value - reference|, in the channel's unit
        TimeOfDeviationMax, // ms from the window's first sample to where DeviationMax occurs
        DeviationRms,       // root mean square of value - reference
        TimeOutside,        // ms spent outside the tolerance band
        ShareOutside,       // % of the compared samples outside the tolerance band
        KindCount
    };

    // Stable names used in procedure files and template fields ("min", "drop", ...).
    static QString name(Kind kind);
    // -1 for an unknown name.
    static int kindFromName(const QString &name);
    static QStringList names();
    // Whether the kind compares with a reference run rather than measuring the samples alone.
    static bool isDeviation(Kind kind) { return kind >= DeviationMax && kind < KindCount; }
    // The unit of a result: the channel's, "%", "<unit>/s", "ms" or "<unit>·s".
    static QString unit(Kind kind, const QString &channelUnit);

    // The measurement over samples first to last inclusive (0 <= first <= last < sampleCount),
    // samples msPerSample apart, values in percent of fullScale (as the recording holds them)
    // turned into the channel's unit. `level` (channel unit) is used by TimeAbove only.
    // NaN when the window holds no sample that is not NaN, or the result is not a number (an
    // infinite sample in a sum, DropPercent from a start value of 0, Slope of a single sample).
    // Everything but TimeAbove reads block summaries and at most two partial blocks, never a
    // pass over the window; TimeAbove reads the samples of blocks the level cuts through only.
    //
    // Integral is exactly dt * (sum of the samples that are not NaN - (the first of them + the
    // last of them) / 2), dt = msPerSample / 1000: the trapezoid rule with every gap closed up,
    // the samples either side of it taken as neighbours; 0 for a single sample.
    // An infinite sample is a value. Min, Max, PeakToPeak, AtStart, AtEnd, Change, DropPercent,
    // the times and TimeAbove take it as it is; the sums give what IEEE arithmetic gives: Mean
    // +inf or -inf (NaN when both occur), Rms +inf, StdDev and Slope NaN, Integral +inf or -inf
    // (NaN when both occur or the first or last sample is infinite).
    // A negative full scale reverses the order: Min is the value of the largest percentage and
    // TimeOfMin its time. A full scale of 0 makes every finite sample 0. A window outside the
    // samples, or a NaN level for TimeAbove, gives NaN.
    static double measure(const MeasurementStatistics &statistics, Kind kind, int first, int last,
                          double msPerSample, double fullScale, double level = 0);
};

#endif // WINDOWMEASUREMENT_H
