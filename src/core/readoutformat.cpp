#include "readoutformat.h"

#include <QDateTime>

namespace ReadoutFormat {

QString time(long key, int tb)
{
    const double mX = double(key);
    switch (tb) {
    case 1:
        return QString::number(mX, 'f', 0) + QStringLiteral(" ms");
    case 10:
        return QString::number(mX / 100, 'f', 2) + QStringLiteral(" s");
    case 100:
        return QString::number(mX / 10, 'f', 1) + QStringLiteral(" s");
    case 1000:
        return QString::number(mX, 'f', 0) + QStringLiteral(" s");
    case 10000:
        return QString::number(10 * mX, 'f', 0) + QStringLiteral(" s");
    default:
        // Any other base still has a time: key times tb milliseconds.
        return QString::number(mX * double(tb), 'f', 0) + QStringLiteral(" ms");
    }
}

double toUnit(double percent, double fullScale)
{
    // Divided first, then multiplied: the cursor texts have always read so.
    return percent / 100 * fullScale;
}

QString value(double valueInUnit, const std::string &unit)
{
    return QString::number(valueInUnit, 'f', 1) + QLatin1Char(' ') + QString::fromStdString(unit);
}

QString startTime(quint32 secondsSinceEpoch)
{
    return QDateTime::fromSecsSinceEpoch(qint64(secondsSinceEpoch), Qt::LocalTime)
        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace ReadoutFormat
