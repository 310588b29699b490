#ifndef PROCEDUREFIELDS_H
#define PROCEDUREFIELDS_H

#include "templatefields.h"
#include "testprocedure.h"

// The template fields of a judged recording: {{verdict}} (PASS or FAIL, "no checks" without a
// procedure), {{failed_checks}} (how many checks did not pass), and for every check its measured
// value with unit as {{<window>.P<n>.<measurement>}}, for example {{hold.P1.drop}}.
TemplateFields::Values procedureFields(const TestProcedure &procedure,
                                       const ProcedureResult &result);

#endif // PROCEDUREFIELDS_H
