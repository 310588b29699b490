#ifndef PROCEDUREFILE_H
#define PROCEDUREFILE_H

#include "testprocedure.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

// A test procedure as JSON that a reviewer can read and keep under version control:
//
//   {"tracebookProcedure": 1,
//    "windows": [{"name": "hold",
//                 "start": {"event": {"channel": "P1", "direction": "up", "level": 150},
//                           "offsetMs": 2000},
//                 "end": {"durationMs": 60000}}],
//    "checks": [{"name": "P1 drop", "window": "hold", "channel": "P1",
//                "measurement": "drop", "upper": 2}]}
//
// A start or end is {"timeMs": t}, {"event": {...}, "offsetMs": o} (an event may carry
// "after": another start of either form) or, for an end, {"durationMs": d}. Limits "lower"
// and "upper" are optional and inclusive; "level" is TimeAbove's level.
//
// An optional "reference" names the recording runs are judged against, beside the template:
//
//   "reference": {"file": "hold-reference-0123456789abcdef.csv",
//                 "alignEvent": {"channel": "P1", "direction": "up", "level": 150},
//                 "offsetMs": 0,
//                 "bands": [{"channel": "P1", "absolute": 2, "percentReference": 3}]}
//
// Without "alignEvent" the two are aligned start on start. A band takes "absolute" (the
// channel's unit), "percentFullScale" and "percentReference", each optional, not negative.
// An optional "summaryColumns" lists the fields a batch summary shows per recording:
// ["hold.P1.drop", "max2"].
//
// Reading is bounded and strict: anything else, unknown names included, is refused with the
// reason, so a typo never turns into a check that silently passes.
class ProcedureFile
{
    Q_DECLARE_TR_FUNCTIONS(ProcedureFile)

public:
    static constexpr int MaxBytes = 256 * 1024;
    static constexpr int MaxWindows = 100;
    static constexpr int MaxChecks = 500;
    static constexpr int MaxNameLength = 64;
    static constexpr int MaxEventChain = 8;
    static constexpr int MaxFileNameLength = 255;
    static constexpr int MaxSummaryColumns = 50;

    static QByteArray toJson(const TestProcedure &procedure);
    static bool fromJson(const QByteArray &json, TestProcedure *procedure, QString *errorString);

    // A window's name as fields use it: letters, digits, '_' and '-', starting with a letter.
    static bool isValidWindowName(const QString &name);
};

#endif // PROCEDUREFILE_H
