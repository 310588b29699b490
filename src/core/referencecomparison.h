#ifndef REFERENCECOMPARISON_H
#define REFERENCECOMPARISON_H

#include "measurementtable.h"
#include "testprocedure.h"
#include "windowmeasurement.h"

#include <QString>

#include <limits>

// How one channel of a run strayed from its reference over a window of the run's samples.
struct DeviationResult
{
    qint64 compared = 0;    // samples with a number in the run and the reference
    qint64 outside = 0;     // of those, outside the tolerance band
    qint64 notCompared = 0; // samples of the window before or beyond the reference
    double maxAbs = std::numeric_limits<double>::quiet_NaN(); // in the channel's unit
    int maxIndex = -1;                                        // run sample of the first maxAbs
    double sumSquares = 0;

    // A deviation measurement (WindowMeasurement::isDeviation) of a window starting at the
    // sample `first`; NaN when nothing was compared.
    double measurement(WindowMeasurement::Kind kind, int first, double msPerSample) const;
};

// A run against its reference: both as the measurement table takes channels (percent of full
// scale, NaN for gaps), each with its own time base, aligned as the settings say.
//
// The run is compared at its own sample times. The reference's value there is interpolated
// linearly between its two neighbouring samples, so recordings of different time bases
// compare; a run sample whose time falls before the reference's first sample or after its last
// is not compared, and one where either neighbour or the run's sample is a gap is skipped.
// Both values are taken into their channel's unit with their own full scale before they are
// subtracted. A sample lies inside the band when |run - reference| is at most the band's half
// width, the edge included.
//
// Holds pointers to the channels' statistics, which must outlive it. Nothing is copied: a
// deviation is one pass over the window's samples.
class ReferenceComparison
{
public:
    using Channel = MeasurementTable::Channel;

    // No reference: deviation checks are not evaluated, for the reason given.
    explicit ReferenceComparison(const QString &whyNone);
    ReferenceComparison(const Channel (&run)[4], double runMsPerSample,
                        const Channel (&reference)[4], double referenceMsPerSample,
                        const ReferenceSettings &settings);

    // False when there is no reference or its alignment event was not found; reason() says why.
    bool isAligned() const { return m_aligned; }
    QString reason() const { return m_reason; }
    const ReferenceSettings &settings() const { return m_settings; }
    // The reference's time t lies on the run's time t + shiftMs().
    double shiftMs() const { return m_shiftMs; }

    // The reference's value in the channel's unit at the run's time (ms); NaN where it is not
    // compared or is a gap.
    double referenceAt(int channel, double runMs) const;
    // Half the band's width at a reference value, in the channel's unit.
    double halfWidth(int channel, double referenceValue) const;
    // The run's samples first to last inclusive against the reference.
    DeviationResult deviation(int channel, int first, int last) const;
    // The run times (ms) the reference covers: its first and last sample, shifted.
    double firstMs() const;
    double lastMs() const;

private:
    Channel m_run[4];
    Channel m_reference[4];
    double m_runMs = 1;
    double m_referenceMs = 1;
    ReferenceSettings m_settings;
    bool m_aligned = false;
    QString m_reason;
    double m_shiftMs = 0;
};

#endif // REFERENCECOMPARISON_H
