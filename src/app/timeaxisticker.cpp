#include "timeaxisticker.h"

#include <cmath>

TimeAxisTicker::Unit TimeAxisTicker::unitFor(double spanMs)
{
    // Each unit until its numbers grow past a few hundred.
    const double span = std::fabs(spanMs);
    if (span <= 2000)
        return {QStringLiteral("ms"), 1};
    if (span <= 5 * 60 * 1000.0)
        return {QStringLiteral("s"), 1000};
    if (span <= 5 * 3600 * 1000.0)
        return {QStringLiteral("min"), 60 * 1000.0};
    return {QStringLiteral("h"), 3600 * 1000.0};
}

double TimeAxisTicker::getTickStep(const QCPRange &range)
{
    m_unit = unitFor(range.size() * m_msPerKey);
    const double span = range.size() * m_msPerKey / m_unit.ms;
    // 1, 2, 2.5 or 5 times a power of ten of the unit; ticks at its multiples are round times,
    // since key 0 is time 0.
    double step = cleanMantissa(span / (mTickCount + 1e-10));
    if (m_unit.ms == 1)
        step = std::max(step, 1.0); // no fractions of a millisecond
    m_decimals = 0;
    while (m_decimals < 6 && std::fabs(step * std::pow(10, m_decimals) -
                                       std::round(step * std::pow(10, m_decimals))) > 1e-6)
        ++m_decimals;
    return step * m_unit.ms / m_msPerKey;
}

QString TimeAxisTicker::getTickLabel(double tick, const QLocale &locale, QChar formatChar,
                                     int precision)
{
    Q_UNUSED(locale)
    Q_UNUSED(formatChar)
    Q_UNUSED(precision)
    const double time = tick * m_msPerKey / m_unit.ms;
    // A decimal point, as every number of the program; and no "-0" at the origin.
    return QString::number(std::fabs(time) < 1e-9 ? 0.0 : time, 'f', m_decimals);
}
