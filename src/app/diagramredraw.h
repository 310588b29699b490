#ifndef DIAGRAMREDRAW_H
#define DIAGRAMREDRAW_H

#include "recording.h"
#include "referencerecording.h"
#include "testprocedure.h"

#include <QString>

class QTextDocument;

// Draws the diagrams of a report afresh from another recording, without a
// window: each at its size in the report, with its stored time and value
// ranges, legend and cursors (those whose time falls inside the recording).
// A diagram without a stored state shows the whole recording in the standard
// view, with the legend and no cursors. Measurement tables are measured again
// at their cursor times, with the new recording's name in their caption; checks tables show the
// procedure's result for the new recording.
class DiagramRedraw
{
public:
    // Takes the recording over; its samples are shared with the diagram.
    DiagramRedraw(Recording &&recording, const QString &name, const QString &version);
    ~DiagramRedraw();

    // The reference a procedure with one judges by (shared by every run of a batch); null with
    // the reason when it could not be read.
    void setReference(std::shared_ptr<const ReferenceRecording> reference,
                      const QString &whyNone = QString());

    // Judges the recording by the procedure; apply() then draws its windows and limits into the
    // diagrams and writes its result into the checks tables.
    ProcedureResult judge(const TestProcedure &procedure);

    // Replaces every diagram, measurement and checks table in doc; returns how many there were.
    // Returns -1 when a diagram cannot be drawn, with the reason in *errorString; doc is then only
    // partly redrawn and not fit to print.
    int apply(QTextDocument *doc, QString *errorString = nullptr);

private:
    struct Private;
    Private *d;
};

#endif // DIAGRAMREDRAW_H
