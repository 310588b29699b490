/*
 * Checks a loaded recording and writes one sentence per finding: missing samples first, then
 * implausible channels in order, then unreadable values. A recording with no finding gives an
 * empty list.
 */
#include "loadnotes.h"

#include "measurementtable.h"
#include "recording.h"

#include <cmath>

namespace {

// The smallest and largest value of a channel in percent, NaN samples left out.
MinMaxPyramid::Range extremes(const Recording &recording, int k)
{
    const SampleColumn &values = recording.values[k];
    if (values.isEmpty())
        return {NAN, NAN};
    // Uses the channel's ready pyramid if there is one, or else builds a temporary one for this
    // single query. Both ends of the range are inclusive.
    if (const auto &pyramid = recording.pyramid[k])
        return pyramid->range(values, 0, values.size() - 1);
    return MinMaxPyramid(values).range(values, 0, values.size() - 1);
}

QString number(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

QStringList LoadNotes::of(const Recording &recording)
{
    QStringList notes;
    const qint64 missing = recording.samplesMissing();
    if (missing > 0) {
        // Samples count from 0, so with 300 of 500 present the first missing one has index 300,
        // which is the sample count itself.
        notes << QStringLiteral("The file holds %1 of the %2 samples its header declares; from "
                                "%3 on, data is missing.")
                     .arg(recording.sampleCount())
                     .arg(recording.declaredSamples())
                     .arg(MeasurementTable::timeText(recording.sampleCount(), recording.tb));
    }
    for (int k = 0; k < 4; ++k) {
        // With no usable full scale the percentages say nothing about the values.
        const double fullScale = recording.e[k];
        if (fullScale == 0.0 || !std::isfinite(fullScale))
            continue;
        const MinMaxPyramid::Range range = extremes(recording, k);
        if (!range.isValid())
            continue;
        // Picks the value farther from zero and keeps its sign. With extremes of -2000 and 40
        // percent and a full scale of 10, the note reports -200 and -2000 %.
        const double worst = std::fabs(range.max) >= std::fabs(range.min) ? range.max : range.min;
        if (std::fabs(worst) <= ImplausiblePercent)
            continue;
        const QString unit = QString::fromStdString(recording.u[k]);
        auto inUnit = [&unit](double value) {
            return unit.isEmpty() ? number(value) : number(value) + QLatin1Char(' ') + unit;
        };
        notes << QStringLiteral("P%1 reaches %2, %3 % of its full scale of %4: a decimal "
                                "separator read as a thousands separator?")
                     .arg(k + 1)
                     .arg(inUnit(worst / 100.0 * fullScale))
                     .arg(number(std::round(worst)))
                     .arg(inUnit(fullScale));
    }
    if (recording.unreadableValues > 0) {
        notes << QStringLiteral("%1 channel values were missing or could not be read and show "
                                "as 0, the first on line %2.")
                     .arg(recording.unreadableValues)
                     .arg(recording.firstUnreadableLine);
    }
    return notes;
}
