#ifndef PROCEDURECONTROLS_H
#define PROCEDURECONTROLS_H

#include "templatefields.h"
#include "testprocedure.h"

#include <QObject>

class QAction;
class QMainWindow;
class QTextDocument;
class QTextEdit;
class QToolBar;
class RecordingPlot;
class ReferenceControls;
class VerdictMark;

// The window's test procedure: the "Procedure..." and "PDF<-Checks" actions (on the given tool
// bar) and the reference run's (ReferenceControls), the verdict mark beside the diagram, and
// judging the recording again whenever it, or the report's procedure, changes. The procedure itself
// belongs to the report document.
class ProcedureControls : public QObject
{
    Q_OBJECT

public:
    ProcedureControls(QMainWindow *window, QToolBar *bar, RecordingPlot *diagram,
                      QTextEdit *editor);

    const ProcedureResult &result() const { return m_result; }
    // Puts in place a reference still being read, and judges with it: for a report made now.
    void settle() const;
    // The procedure's fields of the current result.
    TemplateFields::Values fields() const;
    // Makes the checks tables of a copy of the report (the one that is printed) show the
    // current result.
    void refreshChecksTables(QTextDocument *copy) const;

public slots:
    // Judges the recording by the report's procedure now and shows it.
    void evaluate();
    void editProcedure();
    void insertChecks();

private:
    QMainWindow *m_window;
    RecordingPlot *m_diagram;
    QTextEdit *m_editor;
    VerdictMark *m_mark;
    ReferenceControls *m_reference;
    QAction *m_edit;
    QAction *m_insert;
    ProcedureResult m_result;
};

#endif // PROCEDURECONTROLS_H
