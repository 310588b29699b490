#include "recordingfields.h"

#include "measurementstatistics.h"
#include "measurementtable.h"
#include "readoutformat.h"
#include "recording.h"

#include <utility>

namespace {

// Over the whole recording, in the channel's unit, as the measurement table
// takes them: NaN samples (full scale 0) are gaps.
RangeStatistics summarize(const SampleColumn &percent, double fullScale)
{
    RangeStatistics s = MeasurementStatistics(percent).range(0, percent.size() - 1);
    s.min = ReadoutFormat::toUnit(s.min, fullScale);
    s.max = ReadoutFormat::toUnit(s.max, fullScale);
    s.mean = ReadoutFormat::toUnit(s.mean, fullScale);
    // A negative full scale turns the percent order round.
    if (s.min > s.max)
        std::swap(s.min, s.max);
    return s;
}

} // namespace

TemplateFields::Values recordingFields(const Recording &recording, const QString &name)
{
    TemplateFields::Values values;
    const int samples = recording.sampleCount();
    values.insert(QStringLiteral("recording"), name);
    values.insert(QStringLiteral("start"), ReadoutFormat::startTime(recording.ts));
    values.insert(QStringLiteral("start_offset"), ReadoutFormat::startTimeWithOffset(recording.ts));
    values.insert(QStringLiteral("start_utc"), ReadoutFormat::startTimeUtc(recording.ts));
    values.insert(QStringLiteral("timezone"), ReadoutFormat::timeZone(recording.ts));
    values.insert(QStringLiteral("samples"), QString::number(samples));
    values.insert(QStringLiteral("samples_missing"), QString::number(recording.samplesMissing()));
    values.insert(QStringLiteral("duration"), MeasurementTable::timeText(samples, recording.tb));
    values.insert(QStringLiteral("timebase"),
                  QString::number(recording.tb) + QStringLiteral(" ms"));
    for (int k = 0; k < 4; ++k) {
        const QString n = QString::number(k + 1);
        values.insert(QStringLiteral("unit") + n, QString::fromStdString(recording.u[k]));
        values.insert(QStringLiteral("fullscale") + n, QString::number(recording.e[k], 'g', 15));
        const RangeStatistics s = summarize(recording.values[k], recording.e[k]);
        values.insert(QStringLiteral("min") + n, ReadoutFormat::value(s.min, recording.u[k]));
        values.insert(QStringLiteral("max") + n, ReadoutFormat::value(s.max, recording.u[k]));
        values.insert(QStringLiteral("mean") + n, ReadoutFormat::value(s.mean, recording.u[k]));
    }
    return values;
}
