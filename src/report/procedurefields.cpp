/*
 * Turns a procedure and its judged result into the named texts that templates show.
 */
#include "procedurefields.h"

#include "proceduretexts.h"

TemplateFields::Values procedureFields(const TestProcedure &procedure,
                                       const ProcedureResult &result)
{
    TemplateFields::Values values;
    values.insert(QStringLiteral("verdict"), result.hasVerdict()
                                                 ? ProcedureResult::verdictText(result.passed())
                                                 : QStringLiteral("no checks"));
    values.insert(QStringLiteral("failed_checks"), QString::number(result.failedCount()));
    // Check i and result i belong together. The loop stops at the shorter list, so 3 checks with 2
    // results give fields for the first two only.
    for (int i = 0; i < procedure.checks.size() && i < result.checks.size(); ++i) {
        const CheckResult &check = result.checks.at(i);
        values.insert(ProcedureTexts::fieldName(procedure.checks.at(i)),
                      check.status == CheckResult::NotEvaluated
                          ? QStringLiteral("not evaluated")
                          : ProcedureTexts::value(check.value, check.unit));
    }
    return values;
}
