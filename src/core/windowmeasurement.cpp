#include "windowmeasurement.h"

#include "measurementstatistics.h"
#include "readoutformat.h"

#include <QtNumeric>

#include <cmath>

namespace {

const char *const Names[WindowMeasurement::KindCount] = {
    "min",      "max",    "mean",    "rms",    "stddev",   "p2p",    "start",
    "end",      "change", "drop",    "slope",  "tmin",     "tmax",   "tabove",
    "integral", "devmax", "tdevmax", "devrms", "toutside", "outside"};

// The percentage p* such that a sample p is above `level` in the channel's unit exactly when
// p > p* (full scale above 0) or p < p* (below 0). The level turned back into percent may fall
// on the wrong side of a sample whose unit value rounds onto the level, so it is nudged until
// it agrees with ReadoutFormat::toUnit, the conversion every sample is shown with.
double percentLevel(double level, double fullScale)
{
    const auto unit = [fullScale](double percent) {
        return ReadoutFormat::toUnit(percent, fullScale);
    };
    // The direction in percent in which values in the unit grow.
    const double up = fullScale > 0 ? qInf() : -qInf();
    double p = level / fullScale * 100;
    // A step or two does it; the bound only keeps a full scale near underflow, where millions
    // of percentages show as the same value, from stalling.
    for (int step = 0; step < 64 && qIsFinite(p) && unit(p) > level; ++step)
        p = std::nextafter(p, -up);
    for (int step = 0; step < 64 && qIsFinite(p) && !(unit(std::nextafter(p, up)) > level); ++step)
        p = std::nextafter(p, up);
    return p;
}

} // namespace

QString WindowMeasurement::name(Kind kind)
{
    return kind >= 0 && kind < KindCount ? QString::fromLatin1(Names[kind]) : QString();
}

int WindowMeasurement::kindFromName(const QString &name)
{
    for (int k = 0; k < KindCount; ++k)
        if (name == QLatin1String(Names[k]))
            return k;
    return -1;
}

QStringList WindowMeasurement::names()
{
    QStringList list;
    for (int k = 0; k < KindCount; ++k)
        list << QString::fromLatin1(Names[k]);
    return list;
}

QString WindowMeasurement::unit(Kind kind, const QString &channelUnit)
{
    switch (kind) {
    case Min:
    case Max:
    case Mean:
    case Rms:
    case StdDev:
    case PeakToPeak:
    case AtStart:
    case AtEnd:
    case Change:
    case DeviationMax:
    case DeviationRms:
        return channelUnit;
    case DropPercent:
    case ShareOutside:
        return QStringLiteral("%");
    case Slope:
        // A channel without a unit counts in plain numbers.
        return (channelUnit.isEmpty() ? QStringLiteral("1") : channelUnit) + QStringLiteral("/s");
    case TimeOfMin:
    case TimeOfMax:
    case TimeAbove:
    case TimeOfDeviationMax:
    case TimeOutside:
        return QStringLiteral("ms");
    case Integral:
        return channelUnit.isEmpty() ? QStringLiteral("s")
                                     : channelUnit + QChar(0x00B7) + QStringLiteral("s");
    case KindCount:
        break;
    }
    return QString();
}

double WindowMeasurement::measure(const MeasurementStatistics &statistics, Kind kind, int first,
                                  int last, double msPerSample, double fullScale, double level)
{
    if (first < 0 || first > last || last >= statistics.sampleCount())
        return qQNaN();
    const auto unit = [fullScale](double percent) {
        return ReadoutFormat::toUnit(percent, fullScale);
    };
    // A negative full scale turns the order of the values round: the smallest percentage is the
    // largest value.
    const bool reversed = fullScale < 0;
    const auto atStart = [&] {
        const int i = statistics.firstNumber(first, last);
        return i < 0 ? qQNaN() : unit(statistics.sample(i));
    };
    const auto atEnd = [&] {
        const int i = statistics.lastNumber(first, last);
        return i < 0 ? qQNaN() : unit(statistics.sample(i));
    };

    switch (kind) {
    case Min: {
        const RangeStatistics r = statistics.range(first, last);
        return unit(reversed ? r.max : r.min);
    }
    case Max: {
        const RangeStatistics r = statistics.range(first, last);
        return unit(reversed ? r.min : r.max);
    }
    case PeakToPeak: {
        const RangeStatistics r = statistics.range(first, last);
        return reversed ? unit(r.min) - unit(r.max) : unit(r.max) - unit(r.min);
    }
    case Mean:
        return unit(statistics.range(first, last).mean);
    case Rms:
    case StdDev: {
        const RangeMoments m = statistics.moments(first, last);
        if (m.count == 0)
            return qQNaN();
        // What the sums over the samples would give: x^2 of an infinity is +inf, its deviation
        // from an infinite mean NaN.
        if (m.finiteCount() < m.count)
            return kind == Rms ? qInf() : qQNaN();
        const double variance = m.m2 / double(m.count);
        return std::fabs(
            unit(kind == Rms ? std::sqrt(m.mean * m.mean + variance) : std::sqrt(variance)));
    }
    case AtStart:
        return atStart();
    case AtEnd:
        return atEnd();
    case Change:
        return atEnd() - atStart();
    case DropPercent: {
        const double start = atStart();
        return start == 0 ? qQNaN() : (start - atEnd()) / std::fabs(start) * 100;
    }
    case Slope: {
        const RangeMoments m = statistics.moments(first, last);
        if (m.count < 2 || m.finiteCount() < m.count)
            return qQNaN();
        return unit(m.coMoment / m.indexM2) / (msPerSample / 1000);
    }
    case TimeOfMin:
    case TimeOfMax: {
        // A full scale of 0 makes every value 0: the first number holds the min and the max.
        const int i = fullScale == 0                    ? statistics.firstNumber(first, last)
                      : (kind == TimeOfMin) != reversed ? statistics.firstIndexOfMin(first, last)
                                                        : statistics.firstIndexOfMax(first, last);
        return i < 0 ? qQNaN() : (i - first) * msPerSample;
    }
    case TimeAbove: {
        if (qIsNaN(level) || statistics.firstNumber(first, last) < 0)
            return qQNaN();
        qint64 above = 0;
        if (fullScale == 0)
            above = 0 > level ? statistics.range(first, last).count : 0;
        else if (reversed)
            above = statistics.countBelow(percentLevel(level, fullScale), first, last);
        else
            above = statistics.countAbove(percentLevel(level, fullScale), first, last);
        return above * msPerSample;
    }
    case Integral: {
        const RangeMoments m = statistics.moments(first, last);
        if (m.count == 0)
            return qQNaN();
        double sum = m.sum;
        if (m.positiveInfinities > 0)
            sum += qInf();
        if (m.negativeInfinities > 0)
            sum -= qInf();
        const double ends = statistics.sample(statistics.firstNumber(first, last)) +
                            statistics.sample(statistics.lastNumber(first, last));
        return unit(sum - ends / 2) * (msPerSample / 1000);
    }
    case DeviationMax:
    case TimeOfDeviationMax:
    case DeviationRms:
    case TimeOutside:
    case ShareOutside:
    case KindCount:
        break;
    }
    return qQNaN();
}
