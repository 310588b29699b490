#ifndef PROCEDURETEXTS_H
#define PROCEDURETEXTS_H

#include "testprocedure.h"

#include <QString>
#include <QStringList>

// How checks and verdicts read, the same in the window, the report, fields and results.
class ProcedureTexts
{
public:
    // Six significant digits, C locale, then the unit: "148.734 bar".
    static QString value(double value, const QString &unit);
    // "≤ 2 %", "≥ 10 bar", "10 to 20 bar".
    static QString limits(const ProcedureCheck &check, const QString &unit);
    // "pass", "FAIL" or "not evaluated: <reason>"; a note follows in brackets.
    static QString result(const CheckResult &result);
    // "PASS" or "FAIL: 2 of 5 checks failed".
    static QString verdict(const ProcedureResult &result);
    // A window's start or end as a reader takes it in: "2.000 s", "start + 60.000 s",
    // "P1 rises to 150 bar + 2.000 s", "P2 falls to 10 °C after 5.000 s". units: the channels'.
    static QString timePoint(const TimePoint &point, const QStringList &units);
    // The field names a check fills: "<window>.P<n>.<measurement>".
    static QString fieldName(const ProcedureCheck &check);
};

#endif // PROCEDURETEXTS_H
