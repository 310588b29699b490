/*
 * Lines a run up with its reference and measures how far the run strays over a window. The longer
 * constructor settles the shift between the two time bases once, or stores a reason and leaves the
 * comparison unaligned; referenceAt() and deviation() both test that flag before using the shift.
 * deviation() gathers counts, a sum of squares and the largest deviation in one pass, and
 * DeviationResult::measurement() derives the requested figure from them without touching the
 * samples again.
 */
#include "referencecomparison.h"

#include "measurementstatistics.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

// Times are whole samples apart; this much rounding still lands on a sample.
constexpr double SampleSlack = 1e-9;

QString tr(const char *text)
{
    return QCoreApplication::translate("ReferenceComparison", text);
}

// A channel without statistics counts as empty, so referenceAt() returns NaN before it would
// follow the null pointer.
int sampleCount(const MeasurementTable::Channel &channel)
{
    return channel.statistics ? channel.statistics->sampleCount() : 0;
}

} // namespace

double DeviationResult::measurement(WindowMeasurement::Kind kind, int first,
                                    double msPerSample) const
{
    // Guards the divisions by compared below; the other kinds give NaN too, so "nothing compared"
    // is never mistaken for "no deviation".
    if (compared == 0)
        return std::numeric_limits<double>::quiet_NaN();
    switch (kind) {
    case WindowMeasurement::DeviationMax:
        return maxAbs;
    case WindowMeasurement::TimeOfDeviationMax:
        // Counted from the window's start: maxIndex 1250 with first 1000 at 0.5 ms per sample
        // gives 125 ms.
        return (maxIndex - first) * msPerSample;
    case WindowMeasurement::DeviationRms:
        return std::sqrt(sumSquares / double(compared));
    case WindowMeasurement::TimeOutside:
        // Each sample outside stands for one sample period, whether or not the samples are
        // adjacent: 30 of them at 0.5 ms give 15 ms.
        return outside * msPerSample;
    case WindowMeasurement::ShareOutside:
        return double(outside) / double(compared) * 100;
    default:
        break;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

ReferenceComparison::ReferenceComparison(const QString &whyNone) : m_reason(whyNone) {}

ReferenceComparison::ReferenceComparison(const Channel (&run)[4], double runMsPerSample,
                                         const Channel (&reference)[4], double referenceMsPerSample,
                                         const ReferenceSettings &settings)
    : m_runMs(runMsPerSample > 0 ? runMsPerSample : 1),
      m_referenceMs(referenceMsPerSample > 0 ? referenceMsPerSample : 1), m_settings(settings)
{
    std::copy(std::begin(run), std::end(run), std::begin(m_run));
    std::copy(std::begin(reference), std::end(reference), std::begin(m_reference));
    if (sampleCount(m_reference[0]) == 0) {
        m_reason = tr("the reference recording holds no samples");
        return;
    }
    m_shiftMs = settings.offsetMs;
    if (settings.byEvent) {
        double runEvent = 0;
        double referenceEvent = 0;
        QString why;
        if (!TestProcedure::resolve(settings.event, m_reference, m_referenceMs, &referenceEvent,
                                    &why)) {
            m_reason = tr("the reference cannot be aligned: in the reference, %1").arg(why);
            return;
        }
        if (!TestProcedure::resolve(settings.event, m_run, m_runMs, &runEvent, &why)) {
            m_reason = tr("the reference cannot be aligned: in this recording, %1").arg(why);
            return;
        }
        // The configured offset comes on top of the event alignment. With the event at 500 ms in
        // the run and 200 ms in the reference, an offset of 10 gives a shift of 310, and the
        // reference's event is drawn to run time 510.
        m_shiftMs += runEvent - referenceEvent;
    }
    // An infinite or NaN shift would otherwise reach the sample positions that deviation()
    // converts to int.
    if (!std::isfinite(m_shiftMs)) {
        m_reason = tr("the reference cannot be aligned: its offset is not a number");
        return;
    }
    // Set last, so each early return above leaves the comparison unaligned with its reason filled
    // in.
    m_aligned = true;
}

double ReferenceComparison::firstMs() const
{
    return m_shiftMs;
}

double ReferenceComparison::lastMs() const
{
    return (sampleCount(m_reference[0]) - 1) * m_referenceMs + m_shiftMs;
}

double ReferenceComparison::halfWidth(int channel, double referenceValue) const
{
    return m_settings.bands[qBound(0, channel, 3)].halfWidth(
        referenceValue, m_run[qBound(0, channel, 3)].fullScale);
}

double ReferenceComparison::referenceAt(int channel, double runMs) const
{
    const Channel &ref = m_reference[qBound(0, channel, 3)];
    const int n = sampleCount(ref);
    // The run's time as a fractional index into the reference: with a shift of 310 ms and 2 ms per
    // reference sample, 315 ms gives 2.5.
    const double x = (runMs - m_shiftMs) / m_referenceMs;
    if (!m_aligned || n == 0 || x < -SampleSlack || x > n - 1 + SampleSlack)
        return std::numeric_limits<double>::quiet_NaN();
    const SampleColumn &r = ref.statistics->samples();
    // The slack admits positions a hair outside the range; clamping makes them valid indices.
    const double clamped = std::clamp(x, 0.0, double(n - 1));
    const int j = int(clamped);
    const double frac = clamped - j;
    // At the last sample frac is 0, so r[j + 1] is not read past the end. An exact hit also
    // ignores a gap in the next sample, since 0 times NaN would still be NaN.
    const double percent = frac == 0 ? r[j] : r[j] + frac * (r[j + 1] - r[j]);
    return percent / 100 * ref.fullScale;
}

DeviationResult ReferenceComparison::deviation(int channel, int first, int last) const
{
    DeviationResult d;
    channel = qBound(0, channel, 3);
    const Channel &run = m_run[channel];
    const Channel &ref = m_reference[channel];
    const int runCount = sampleCount(run);
    const int refCount = sampleCount(ref);
    first = std::max(first, 0);
    last = std::min(last, runCount - 1);
    if (!m_aligned || first > last)
        return d;
    // The run samples whose times the reference covers.
    const double lo = std::ceil(m_shiftMs / m_runMs - SampleSlack);
    // With a shift of 3 ms, both time bases at 2 ms and 5 reference samples, lo is ceil(1.5) = 2
    // and hi is floor(5.5) = 5.
    const double hi =
        std::floor(((refCount - 1) * m_referenceMs + m_shiftMs) / m_runMs + SampleSlack);
    // Clamped while still double, as a large shift may exceed an int. The limits last + 1 and
    // first - 1 leave an empty range when the reference misses the window.
    const int from = int(std::clamp(lo, double(first), double(last) + 1));
    const int to = int(std::clamp(hi, double(first) - 1, double(last)));
    // Gaps within the covered range are counted neither here nor in compared.
    d.notCompared = qint64(last - first + 1) - std::max(0, to - from + 1);

    const SampleColumn &x = run.statistics->samples();
    const SampleColumn &r = ref.statistics->samples();
    const double runScale = run.fullScale;
    const double refScale = ref.fullScale;
    const ToleranceBand &band = m_settings.bands[channel];
    // The parts of the band that don't depend on the sample; the widest part wins. An absolute
    // 0.5, 1 % of a full scale of 100 and 2 % of a reference value of 80 give max(0.5, 1, 1.6) =
    // 1.6.
    const double fixedHalf =
        std::max(std::fabs(band.absolute), std::fabs(band.percentFullScale / 100 * runScale));
    const double relative = std::fabs(band.percentReference / 100);
    const double step = m_runMs / m_referenceMs;
    const double start = -m_shiftMs / m_referenceMs;
    // Below any real deviation, so the first compared sample sets maxIndex even when it matches
    // exactly.
    double maxAbs = -1;
    const auto add = [&](int i, double value, double percent) {
        const double reference = percent / 100 * refScale;
        const double deviation = value / 100 * runScale - reference;
        const double size = std::fabs(deviation);
        ++d.compared;
        d.sumSquares += deviation * deviation;
        if (size > maxAbs) {
            maxAbs = size;
            d.maxIndex = i;
        }
        d.outside += size > std::max(fixedHalf, relative * std::fabs(reference));
    };
    if (step == 1) {
        // The same time base: every sample sits at the same place between two of the
        // reference's, so the weights are the same throughout.
        double whole = std::floor(start);
        double frac = start - whole;
        // Snaps a rounding error to the whole sample: 2.9999999999 becomes 3 with frac 0. Left
        // alone, a tiny remainder would make the interpolation reach one sample before the
        // reference's first or past its last.
        if (frac < SampleSlack) {
            frac = 0;
        } else if (frac > 1 - SampleSlack) {
            whole += 1;
            frac = 0;
        }
        // Run sample i pairs with reference sample i + shift: a start of -3 pairs run sample 10
        // with reference sample 7.
        const int shift = int(whole);
        if (frac == 0) {
            for (int i = from; i <= to; ++i) {
                const double value = x[i];
                const double percent = r[i + shift];
                if (value == value && percent == percent)
                    add(i, value, percent);
            }
        } else {
            for (int i = from; i <= to; ++i) {
                const double value = x[i];
                // A gap in either neighbour makes percent NaN, which the test below skips.
                const double percent = r[i + shift] + frac * (r[i + shift + 1] - r[i + shift]);
                if (value == value && percent == percent)
                    add(i, value, percent);
            }
        }
    } else {
        // Different time bases: at 1 ms for the run, 4 ms for the reference and a shift of 2 ms,
        // step is 0.25 and start -0.5, so run sample 12 falls at 2.5, halfway between reference
        // samples 2 and 3.
        for (int i = from; i <= to; ++i) {
            const double value = x[i];
            if (value != value)
                continue;
            // Computed afresh from i, so no rounding adds up over millions of samples.
            const double position = std::clamp(start + i * step, 0.0, double(refCount - 1));
            const int j = int(position);
            const double frac = position - j;
            const double percent = frac == 0 ? r[j] : r[j] + frac * (r[j + 1] - r[j]);
            if (percent == percent)
                add(i, value, percent);
        }
    }
    // Otherwise maxAbs stays NaN, and the -1 it starts from here never gets out.
    if (d.compared > 0)
        d.maxAbs = maxAbs;
    return d;
}
