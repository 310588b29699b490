/*
 * Places a procedure's time windows on a recording, measures its checks inside them and judges the
 * values against their limits. evaluate() works in two passes: a Resolver first turns the windows'
 * time points into milliseconds and sample numbers, then the checks look up their window by name
 * among those results. Deviation checks go to the ReferenceComparison, the others to the channel's
 * MeasurementStatistics. A window or value that cannot be found leaves a reason in its result and
 * the run goes on.
 */
#include "testprocedure.h"

#include "measurementstatistics.h"
#include "referencecomparison.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

// Events after events: deeper chains than any procedure needs stop here, cycles included.
constexpr int MaxChain = 16;
// Times are whole samples apart; this much rounding of ms / time base still lands on a sample.
constexpr double SampleSlack = 1e-9;

// The context is fixed, so the free functions and helper classes here share the translations filed
// under "TestProcedure".
QString tr(const char *text)
{
    return QCoreApplication::translate("TestProcedure", text);
}

// Channels count from 0 in the code and from 1 in texts: channel 0 is P1.
QString channelName(int channel)
{
    return QStringLiteral("P%1").arg(channel + 1);
}

QString levelText(double level, const MeasurementTable::Channel &channel)
{
    QString text = QString::number(level, 'g', 10);
    if (!channel.unit.isEmpty())
        text += QLatin1Char(' ') + channel.unit;
    return text;
}

// Outcome of looking up one time point: ms counts only when found is set, otherwise reason tells
// why.
struct Resolved
{
    bool found = false;
    double ms = 0;
    QString reason;
};

// Keeps a reference to the caller's channels, so it must not outlive them.
class Resolver
{
public:
    Resolver(const MeasurementTable::Channel (&channels)[4], double msPerSample)
        : m_channels(channels), m_ms(msPerSample)
    {
    }

    // Gives a point's time from the start of the recording. A duration is added to startMs: 50 ms
    // after a start at 200 is 250. An event that follows another resolves that one first, by
    // recursion, and searches from its time; a failure anywhere in the chain comes back with the
    // reason of the link that failed.
    Resolved resolve(const TimePoint &point, double startMs, int depth) const
    {
        Resolved r;
        if (depth > MaxChain) {
            r.reason = tr("its events are chained more than %1 deep").arg(MaxChain);
            return r;
        }
        switch (point.kind) {
        case TimePoint::Fixed:
            r.found = true;
            r.ms = point.timeMs;
            return r;
        case TimePoint::Duration:
            r.found = true;
            r.ms = startMs + point.timeMs;
            return r;
        case TimePoint::Crossing:
            break;
        }
        double fromMs = 0;
        if (point.after) {
            const Resolved after = resolve(*point.after, startMs, depth + 1);
            if (!after.found)
                return after;
            // The earlier event's offset is already in this time, so a negative offset lets the
            // search begin before that event's own sample.
            fromMs = after.ms;
        }
        const int sample = crossing(point, fromMs);
        if (sample < 0) {
            // crossing() also gives -1 for a channel number out of range, so the number is clamped
            // before it serves as an index here.
            const MeasurementTable::Channel &channel = m_channels[qBound(0, point.channel, 3)];
            const QString what =
                point.rising ? tr("%1 never rises to %2") : tr("%1 never falls to %2");
            // Both arguments go in with one arg() call, so a percent sign and digit in a unit are
            // not taken for a placeholder.
            r.reason = what.arg(channelName(point.channel), levelText(point.level, channel));
            if (point.after)
                r.reason += tr(" after %1").arg(TestProcedure::timeText(fromMs));
            return r;
        }
        r.found = true;
        // The time is that of a whole sample, without interpolation: sample 40 at 0.5 ms with an
        // offset of 5 ms gives 25 ms.
        r.ms = sample * m_ms + point.offsetMs;
        return r;
    }

private:
    // The first sample at or after fromMs at or above (rising) or at or below the level; -1
    // for none. Whole blocks that cannot hold one are passed over by their summary.
    int crossing(const TimePoint &point, double fromMs) const
    {
        if (point.channel < 0 || point.channel > 3)
            return -1;
        const MeasurementTable::Channel &channel = m_channels[point.channel];
        const MeasurementStatistics *stats = channel.statistics;
        // A full scale of 0 could not be divided by, and a time that is NaN or infinite has no
        // sample number.
        if (!stats || channel.fullScale == 0 || !std::isfinite(fromMs))
            return -1;
        // Compare in percent: the samples' own scale. A negative full scale turns the order.
        const double percent = point.level / channel.fullScale * 100;
        // With a full scale of -50, a level of 20 is -40 percent, and rising to it means the
        // percent values going down to -40 or below.
        const bool upward = point.rising == (channel.fullScale > 0);
        // The slack is taken off before rounding up, so a quotient of 3.0000000000000004 still
        // means sample 3, not 4.
        const double first = std::ceil(fromMs / m_ms - SampleSlack);
        const int n = stats->sampleCount();
        // Compared as a double, before the conversion to int that a very late time would overflow.
        if (first >= n)
            return -1;
        int i = std::max(0, int(first));
        const int block = MeasurementStatistics::BlockSize;
        while (i < n) {
            // Ends at the next block boundary, so a search that begins inside a block takes a
            // short first step. With blocks of 100, sample 250 would go to 300 and then on by
            // whole blocks.
            const int blockEnd = std::min(n, (i / block + 1) * block);
            const RangeStatistics summary = stats->range(i, blockEnd - 1);
            const bool mayHold =
                summary.count > 0 && (upward ? summary.max >= percent : summary.min <= percent);
            if (mayHold) {
                // A signal already beyond the level at the first sample counts at once; no change
                // of side is asked for. A NaN sample fails both comparisons and is passed over.
                for (; i < blockEnd; ++i) {
                    const double v = stats->sample(i);
                    if (upward ? v >= percent : v <= percent)
                        return i;
                }
            }
            i = blockEnd;
        }
        return -1;
    }

    const MeasurementTable::Channel (&m_channels)[4];
    double m_ms;
};

// Judges one check against the reference recording. The early returns set a reason and leave value
// and status as the caller made them, so a value appears only when something was compared.
void deviationCheck(const ProcedureCheck &check, const WindowResult &w, double ms,
                    const ReferenceComparison *reference, CheckResult *c)
{
    const int channel = qBound(0, check.channel, 3);
    if (!reference || !reference->isAligned()) {
        c->reason = reference ? reference->reason() : tr("there is no reference recording");
        return;
    }
    // Only these two measurements count samples against the band; the others do without one.
    const bool needsBand = check.measurement == WindowMeasurement::TimeOutside ||
                           check.measurement == WindowMeasurement::ShareOutside;
    if (needsBand && reference->settings().bands[channel].isEmpty()) {
        c->reason = tr("%1 has no tolerance band").arg(channelName(channel));
        return;
    }
    const DeviationResult d = reference->deviation(channel, w.first, w.last);
    if (d.compared == 0) {
        c->reason = tr("not compared: the reference does not cover window \"%1\" of %2")
                        .arg(check.window, channelName(channel));
        return;
    }
    c->value = d.measurement(check.measurement, w.first, ms);
    const bool aboveLower = !check.lower || c->value >= *check.lower;
    const bool belowUpper = !check.upper || c->value <= *check.upper;
    c->status = aboveLower && belowUpper ? CheckResult::Pass : CheckResult::Fail;
    // A window the reference covers in part is still judged, by the part compared. The note gives
    // the rest as time: 250 samples at 0.1 ms are 25 ms.
    if (d.notCompared > 0)
        c->note = tr("%1 of the window not compared: beyond the reference")
                      .arg(TestProcedure::timeText(d.notCompared * ms));
}

} // namespace

// Leaves kind as a new TimePoint has it, so this depends on Fixed being the default.
TimePoint TimePoint::fixed(double ms)
{
    TimePoint point;
    point.timeMs = ms;
    return point;
}

TimePoint TimePoint::duration(double ms)
{
    TimePoint point;
    point.kind = Duration;
    point.timeMs = ms;
    return point;
}

TimePoint TimePoint::crossing(int channel, bool rising, double level, double offsetMs)
{
    TimePoint point;
    point.kind = Crossing;
    point.channel = channel;
    point.rising = rising;
    point.level = level;
    point.offsetMs = offsetMs;
    return point;
}

// The widest of the three allowances holds; they are not added up. With 0.5 absolute, 2 percent of
// a full scale of 100 and 5 percent of a reference value of 30, the candidates are 0.5, 2 and 1.5,
// so the half width is 2. Absolute values keep a negative full scale or reference from shrinking
// it.
double ToleranceBand::halfWidth(double referenceValue, double fullScale) const
{
    return std::max({std::fabs(absolute), std::fabs(percentFullScale / 100 * fullScale),
                     std::fabs(percentReference / 100 * referenceValue)});
}

bool ToleranceBand::operator==(const ToleranceBand &o) const
{
    return absolute == o.absolute && percentFullScale == o.percentFullScale &&
           percentReference == o.percentReference;
}

bool ReferenceSettings::operator==(const ReferenceSettings &o) const
{
    for (int i = 0; i < 4; ++i)
        if (!(bands[i] == o.bands[i]))
            return false;
    // The event means nothing while aligning start on start.
    return file == o.file && byEvent == o.byEvent && (!byEvent || event == o.event) &&
           offsetMs == o.offsetMs;
}

// Chained events are compared by content, link by link, so two chains built separately can be
// equal. Fields the kind does not use count too: two fixed points with different levels differ.
bool TimePoint::operator==(const TimePoint &o) const
{
    const bool sameAfter = (!after && !o.after) || (after && o.after && *after == *o.after);
    return kind == o.kind && timeMs == o.timeMs && channel == o.channel && rising == o.rising &&
           level == o.level && offsetMs == o.offsetMs && sameAfter;
}

bool ProcedureWindow::operator==(const ProcedureWindow &o) const
{
    return name == o.name && start == o.start && end == o.end;
}

bool ProcedureCheck::operator==(const ProcedureCheck &o) const
{
    return name == o.name && window == o.window && channel == o.channel &&
           measurement == o.measurement && level == o.level && lower == o.lower && upper == o.upper;
}

bool TestProcedure::operator==(const TestProcedure &o) const
{
    return windows == o.windows && checks == o.checks && reference == o.reference &&
           summaryColumns == o.summaryColumns;
}

// With duplicate names the first window wins; -1 when none matches exactly.
int TestProcedure::windowIndex(const QString &name) const
{
    for (int i = 0; i < windows.size(); ++i)
        if (windows.at(i).name == name)
            return i;
    return -1;
}

// Switches to seconds by magnitude, so negative times do too: 1500 gives "1.500 s", 12.5 gives
// "12.5 ms".
QString TestProcedure::timeText(double ms)
{
    if (std::fabs(ms) >= 1000)
        return QString::number(ms / 1000, 'f', 3) + QStringLiteral(" s");
    return QString::number(ms, 'g', 6) + QStringLiteral(" ms");
}

// Looks up a single point outside any window, so a duration counts from 0. On failure *timeMs
// stays untouched, and why may be null.
bool TestProcedure::resolve(const TimePoint &point, const MeasurementTable::Channel (&channels)[4],
                            double msPerSample, double *timeMs, QString *why)
{
    // A time base that is not positive counts as 1 ms, since crossing() divides by it.
    const Resolver resolver(channels, msPerSample > 0 ? msPerSample : 1);
    const Resolved r = resolver.resolve(point, 0, 0);
    if (r.found)
        *timeMs = r.ms;
    else if (why)
        *why = r.reason;
    return r.found;
}

// Appends one result per window and per check, in the procedure's order, whatever fails on the
// way; the second pass relies on this when it uses a window's index for its result.
ProcedureResult TestProcedure::evaluate(const MeasurementTable::Channel (&channels)[4],
                                        double msPerSample,
                                        const ReferenceComparison *reference) const
{
    ProcedureResult result;
    const double ms = msPerSample > 0 ? msPerSample : 1;
    // The first channel's sample count stands for the whole recording.
    const MeasurementStatistics *any = channels[0].statistics;
    const int n = any ? any->sampleCount() : 0;
    // The time of the last sample, not the length: 1000 samples at 0.5 ms end at 499.5 ms. Without
    // samples it is negative, hence the test for n == 0 below.
    const double lastMs = (n - 1) * ms;
    const Resolver resolver(channels, ms);

    for (const ProcedureWindow &window : windows) {
        WindowResult w;
        const Resolved start = resolver.resolve(window.start, 0, 0);
        // The start is needed first because an end given as a duration counts from it. An end
        // event without a preceding event is searched from 0 instead, so it can turn up before the
        // start.
        const Resolved end = start.found ? resolver.resolve(window.end, start.ms, 0) : Resolved();
        if (!start.found) {
            w.reason = tr("its start was not found: %1").arg(start.reason);
        } else if (!end.found) {
            // The order of these tests matters: NaN would slip through the comparisons further
            // down and reach the conversion to int.
            w.reason = tr("its end was not found: %1").arg(end.reason);
        } else if (!std::isfinite(start.ms) || !std::isfinite(end.ms)) {
            w.reason = tr("its times are not numbers");
        } else if (end.ms < start.ms) {
            w.reason =
                tr("it ends (%1) before it starts (%2)").arg(timeText(end.ms), timeText(start.ms));
        } else if (n == 0 || start.ms < 0 || end.ms > lastMs + ms * SampleSlack) {
            w.reason =
                tr("it runs from %1 to %2, outside the recording (0 ms to %3)")
                    .arg(timeText(start.ms), timeText(end.ms), timeText(std::max(0.0, lastMs)));
        } else {
            w.found = true;
            w.startMs = start.ms;
            w.endMs = end.ms;
            // Rounded inward to the samples inside the window: at 0.5 ms, 1.2 to 3.1 ms takes
            // samples 3 to 6. A window between two samples, such as 1.1 to 1.3 ms, gets first 3
            // and last 2 and so is empty.
            w.first = int(std::ceil(start.ms / ms - SampleSlack));
            w.last = int(std::floor(end.ms / ms + SampleSlack));
        }
        result.windows.append(w);
    }

    for (const ProcedureCheck &check : checks) {
        CheckResult c;
        // Stays NaN unless something is measured, so no number can be mistaken for a result.
        c.value = std::numeric_limits<double>::quiet_NaN();
        const int channelIndex = qBound(0, check.channel, 3);
        const MeasurementTable::Channel &channel = channels[channelIndex];
        c.unit = WindowMeasurement::unit(check.measurement, channel.unit);
        // The local variable hides the method of the same name, hence this->.
        const int windowIndex = this->windowIndex(check.window);
        if (windowIndex < 0) {
            c.reason = tr("there is no window named \"%1\"").arg(check.window);
        } else if (!result.windows.at(windowIndex).found) {
            c.reason = tr("window \"%1\" was not found: %2")
                           .arg(check.window, result.windows.at(windowIndex).reason);
        } else if (!channel.statistics) {
            c.reason = tr("no recording");
        } else if (WindowMeasurement::isDeviation(check.measurement)) {
            const WindowResult &w = result.windows.at(windowIndex);
            deviationCheck(check, w, ms, reference, &c);
        } else {
            const WindowResult &w = result.windows.at(windowIndex);
            // An empty window, first past last, must not be asked for as a range.
            const RangeStatistics present =
                w.first <= w.last ? channel.statistics->range(w.first, w.last) : RangeStatistics();
            if (present.count == 0) {
                c.reason = tr("window \"%1\" holds no samples of %2")
                               .arg(check.window, channelName(channelIndex));
            } else {
                c.value =
                    WindowMeasurement::measure(*channel.statistics, check.measurement, w.first,
                                               w.last, ms, channel.fullScale, check.level);
                // Tested before the limits: a check with neither limit set would pass even with
                // NaN.
                if (std::isnan(c.value)) {
                    c.reason = tr("%1 cannot be measured from these samples")
                                   .arg(WindowMeasurement::name(check.measurement));
                } else {
                    const bool aboveLower = !check.lower || c.value >= *check.lower;
                    const bool belowUpper = !check.upper || c.value <= *check.upper;
                    c.status = aboveLower && belowUpper ? CheckResult::Pass : CheckResult::Fail;
                }
            }
        }
        result.checks.append(c);
    }
    return result;
}

// A procedure without checks does not pass although its failedCount() is 0, so a count of 0 cannot
// stand in for this.
bool ProcedureResult::passed() const
{
    if (checks.isEmpty())
        return false;
    for (const CheckResult &c : checks)
        if (c.status != CheckResult::Pass)
            return false;
    return true;
}

// Counts whatever did not pass, checks that could not be evaluated included.
int ProcedureResult::failedCount() const
{
    int failed = 0;
    for (const CheckResult &c : checks)
        failed += c.status != CheckResult::Pass;
    return failed;
}

QString ProcedureResult::verdictText(bool passed)
{
    return passed ? QStringLiteral("PASS") : QStringLiteral("FAIL");
}

// Describes in words what evaluate() and passed() do, so it has to change along with them.
QString ProcedureResult::decisionRule()
{
    return tr("A check passes when its measured value lies within its limits, "
              "limits included; measurement uncertainty is not taken into account. A check whose "
              "window or value could not be found counts as failed. The verdict is PASS only "
              "when every check passes.");
}
