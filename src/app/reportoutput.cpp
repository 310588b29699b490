#include "reportoutput.h"

#include "procedurecontrols.h"
#include "recordingfields.h"
#include "recordingplot.h"
#include "reportsettings.h"
#include "userfields.h"

#include <QTextDocument>
#include <QTextEdit>

ReportOutput::ReportOutput(QTextEdit *editor, RecordingPlot *diagram,
                           const ProcedureControls *procedure,
                           std::function<QString()> recordingName)
    : m_editor(editor), m_diagram(diagram), m_procedure(procedure),
      m_recordingName(std::move(recordingName))
{
}

bool ReportOutput::prepare(Prepared *out, QString *errorString) const
{
    QTextDocument *report = m_editor->document();
    const TemplateFields::Values own = ReportSettings::of(report).fieldValues();
    TemplateFields::Values values;
    if (m_diagram->hasRecording()) {
        values = recordingFields(m_diagram->recording(), m_recordingName());
        values.insert(m_procedure->fields());
    }
    QSet<QString> taken = UserFields::reservedNames();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        taken.insert(it.key());
    const QStringList clashes = UserFields::clashes(own, taken);
    if (!clashes.isEmpty()) {
        *errorString = UserFields::clashMessage(clashes);
        return false;
    }
    values.insert(own);
    out->fields = values;
    if (values.isEmpty()) {
        out->document = report;
        return true;
    }
    out->copy = TemplateFields::filledCopy(report, values);
    // The copy carries no properties: its pages take the report's furniture.
    ReportSettings::set(out->copy.get(), ReportSettings::of(report));
    if (m_diagram->hasRecording())
        m_procedure->refreshChecksTables(out->copy.get());
    out->document = out->copy.get();
    return true;
}
