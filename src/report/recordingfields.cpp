#include "recordingfields.h"

#include "readoutformat.h"
#include "recording.h"

#include <QFileInfo>

#include <cmath>
#include <limits>

namespace {

struct Summary
{
    double min = std::numeric_limits<double>::quiet_NaN();
    double max = std::numeric_limits<double>::quiet_NaN();
    double mean = std::numeric_limits<double>::quiet_NaN();
};

// Over the values that are numbers: a channel with a full scale of 0 holds
// NaN where the raw value was 0.
Summary summarize(const QVector<double> &percent, double fullScale)
{
    Summary s;
    double sum = 0;
    qint64 count = 0;
    for (const double p : percent) {
        if (std::isnan(p))
            continue;
        if (count == 0 || p < s.min)
            s.min = p;
        if (count == 0 || p > s.max)
            s.max = p;
        sum += p;
        ++count;
    }
    if (count == 0)
        return s;
    s.mean = sum / double(count);
    s.min = ReadoutFormat::toUnit(s.min, fullScale);
    s.max = ReadoutFormat::toUnit(s.max, fullScale);
    s.mean = ReadoutFormat::toUnit(s.mean, fullScale);
    // A negative full scale turns the percent order round.
    if (s.min > s.max)
        std::swap(s.min, s.max);
    return s;
}

} // namespace

TemplateFields::Values recordingFields(const Recording &recording, const QString &fileName)
{
    TemplateFields::Values values;
    const int samples = recording.sampleCount();
    values.insert(QStringLiteral("recording"), QFileInfo(fileName).completeBaseName());
    values.insert(QStringLiteral("start"), ReadoutFormat::startTime(recording.ts));
    values.insert(QStringLiteral("samples"), QString::number(samples));
    values.insert(QStringLiteral("duration"), ReadoutFormat::time(long(samples), recording.tb));
    values.insert(QStringLiteral("timebase"),
                  QString::number(recording.tb) + QStringLiteral(" ms"));
    for (int k = 0; k < 4; ++k) {
        const QString n = QString::number(k + 1);
        values.insert(QStringLiteral("unit") + n, QString::fromStdString(recording.u[k]));
        values.insert(QStringLiteral("fullscale") + n, QString::number(recording.e[k], 'g', 15));
        const Summary s = summarize(recording.values[k], recording.e[k]);
        values.insert(QStringLiteral("min") + n, ReadoutFormat::value(s.min, recording.u[k]));
        values.insert(QStringLiteral("max") + n, ReadoutFormat::value(s.max, recording.u[k]));
        values.insert(QStringLiteral("mean") + n, ReadoutFormat::value(s.mean, recording.u[k]));
    }
    return values;
}
