/*
 * Turns a recording's values and start time into the texts shown to the user. The longer texts are
 * put together from the shorter ones, so a change to startTime or offsetText shows in each text
 * built on it. Nothing is kept between calls.
 */
#include "readoutformat.h"

#include "timezonechoice.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdlib>

namespace ReadoutFormat {

double toUnit(double percent, double fullScale)
{
    // Divided first, then multiplied: the cursor texts have always read so.
    return percent / 100 * fullScale;
}

QString value(double valueInUnit, const std::string &unit)
{
    return QString::number(valueInUnit, 'f', 1) + QLatin1Char(' ') + QString::fromStdString(unit);
}

QString noSample()
{
    return QStringLiteral("no sample");
}

QString startTime(quint32 secondsSinceEpoch)
{
    // Widened from unsigned, so a start past 2^31 seconds stays positive. Without an AM/PM mark in
    // the format, hh runs from 00 to 23, like HH in startTimeUtc.
    return TimeZoneChoice::at(qint64(secondsSinceEpoch))
        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

namespace {

QString offsetText(int seconds)
{
    // The sign is taken from seconds below, as the whole hours would lose it: -1800 gives 30
    // minutes, shown as -00:30.
    const int minutes = std::abs(seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString startTimeWithOffset(quint32 secondsSinceEpoch)
{
    const QDateTime local = TimeZoneChoice::at(qint64(secondsSinceEpoch));
    return startTime(secondsSinceEpoch) + QLatin1Char(' ') + offsetText(local.offsetFromUtc());
}

QString startTimeUtc(quint32 secondsSinceEpoch)
{
    // Bypasses TimeZoneChoice, so choosing another zone leaves this text as it is.
    return QDateTime::fromSecsSinceEpoch(qint64(secondsSinceEpoch), Qt::UTC)
               .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral(" UTC");
}

QString timeZone(quint32 secondsSinceEpoch)
{
    const QDateTime local = TimeZoneChoice::at(qint64(secondsSinceEpoch));
    return TimeZoneChoice::nameAt(local) + QStringLiteral(", UTC") +
           offsetText(local.offsetFromUtc());
}

QString zoneLine(quint32 secondsSinceEpoch)
{
    return QStringLiteral("Times in ") + timeZone(secondsSinceEpoch);
}

QString timeAxisLabel(quint32 secondsSinceEpoch, const QString &version)
{
    return QStringLiteral("t0: ") + startTime(secondsSinceEpoch) +
           QStringLiteral("   -   Kelmar Tracebook ") + version;
}

} // namespace ReadoutFormat
