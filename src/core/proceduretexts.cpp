/*
 * Turns checks, their results and time points into short phrases for a reader. The functions are
 * static and keep no state, so they may be called in any order. timePoint() gets its level text
 * from value() and calls itself when one crossing waits for another point.
 */
#include "proceduretexts.h"

#include <cmath>

QString ProcedureTexts::value(double value, const QString &unit)
{
    // -0 would read as a sign without a number behind it.
    QString text = QString::number(value == 0 ? 0.0 : value, 'g', 6);
    if (!unit.isEmpty())
        text += QLatin1Char(' ') + unit;
    return text;
}

// Bounds print with up to ten significant digits where value() uses six, so 1234.5678 stays
// 1234.5678 instead of becoming 1234.57. With neither bound set the text is empty, even if there
// is a unit.
QString ProcedureTexts::limits(const ProcedureCheck &check, const QString &unit)
{
    auto number = [](double v) { return QString::number(v == 0 ? 0.0 : v, 'g', 10); };
    const QString suffix = unit.isEmpty() ? QString() : QLatin1Char(' ') + unit;
    if (check.lower && check.upper)
        return QStringLiteral("%1 to %2").arg(number(*check.lower), number(*check.upper)) + suffix;
    if (check.lower)
        return QStringLiteral("≥ ") + number(*check.lower) + suffix;
    if (check.upper)
        return QStringLiteral("≤ ") + number(*check.upper) + suffix;
    return QString();
}

QString ProcedureTexts::result(const CheckResult &result)
{
    const QString note =
        result.note.isEmpty() ? QString() : QStringLiteral(" (") + result.note + QLatin1Char(')');
    switch (result.status) {
    case CheckResult::Pass:
        return QStringLiteral("pass") + note;
    case CheckResult::Fail:
        return QStringLiteral("FAIL") + note;
    // Here the reason is shown and the note is left out.
    case CheckResult::NotEvaluated:
        break;
    }
    return QStringLiteral("not evaluated: ") + result.reason;
}

QString ProcedureTexts::verdict(const ProcedureResult &result)
{
    if (result.passed())
        return ProcedureResult::verdictText(true);
    return QStringLiteral("%1: %2 of %3 checks failed")
        .arg(ProcedureResult::verdictText(false))
        .arg(result.failedCount())
        .arg(result.checks.size());
}

QString ProcedureTexts::fieldName(const ProcedureCheck &check)
{
    return QStringLiteral("%1.P%2.%3")
        .arg(check.window)
        .arg(check.channel + 1)
        .arg(WindowMeasurement::name(check.measurement));
}

QString ProcedureTexts::timePoint(const TimePoint &point, const QStringList &units)
{
    switch (point.kind) {
    case TimePoint::Fixed:
        return TestProcedure::timeText(point.timeMs);
    case TimePoint::Duration:
        return QStringLiteral("start + ") + TestProcedure::timeText(point.timeMs);
    case TimePoint::Crossing:
        break;
    }
    // A channel outside the list gives an empty unit, which value() then leaves off.
    const QString unit = units.value(point.channel);
    QString text = QStringLiteral("P%1 %2 %3")
                       .arg(point.channel + 1)
                       .arg(point.rising ? QStringLiteral("rises to") : QStringLiteral("falls to"),
                            value(point.level, unit));
    // The brackets keep the inner point's offset apart from the outer one: "P1 rises to 150 bar
    // after (P2 falls to 10 °C + 1.000 s) + 2.000 s".
    if (point.after)
        text += QStringLiteral(" after (") + timePoint(*point.after, units) + QLatin1Char(')');
    // The sign is written here and timeText() gets the magnitude; a zero offset adds nothing.
    if (point.offsetMs > 0)
        text += QStringLiteral(" + ") + TestProcedure::timeText(point.offsetMs);
    else if (point.offsetMs < 0)
        text += QStringLiteral(" − ") + TestProcedure::timeText(-point.offsetMs);
    return text;
}
