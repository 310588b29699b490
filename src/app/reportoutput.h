#ifndef REPORTOUTPUT_H
#define REPORTOUTPUT_H

#include "templatefields.h"

#include <QCoreApplication>
#include <QString>

#include <functional>
#include <memory>

class ProcedureControls;
class QTextDocument;
class QTextEdit;
class RecordingPlot;

// The window's report as the PDF, the printer and the print preview get it: the editor keeps
// its fields as typed, the copy that is printed gets the report's own fields and, with a
// recording, the recording's and the procedure's.
class ReportOutput
{
    Q_DECLARE_TR_FUNCTIONS(ReportOutput)

public:
    ReportOutput(QTextEdit *editor, RecordingPlot *diagram, const ProcedureControls *procedure,
                 std::function<QString()> recordingName);

    struct Prepared
    {
        QTextDocument *document = nullptr; // the copy, or the editor's own when nothing is filled
        std::unique_ptr<QTextDocument> copy;
        TemplateFields::Values fields;
    };
    // False with *errorString when a field of the report's own clashes with the recording's.
    bool prepare(Prepared *out, QString *errorString) const;

private:
    QTextEdit *m_editor;
    RecordingPlot *m_diagram;
    const ProcedureControls *m_procedure;
    std::function<QString()> m_recordingName;
};

#endif // REPORTOUTPUT_H
