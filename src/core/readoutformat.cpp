#include "readoutformat.h"

#include <QDateTime>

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
    return QDateTime::fromSecsSinceEpoch(qint64(secondsSinceEpoch), Qt::LocalTime)
        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString timeAxisLabel(quint32 secondsSinceEpoch, const QString &version)
{
    return QStringLiteral("t0: ") + startTime(secondsSinceEpoch) +
           QStringLiteral("   -   Kelmar Tracebook ") + version;
}

} // namespace ReadoutFormat
