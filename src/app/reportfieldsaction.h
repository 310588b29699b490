#ifndef REPORTFIELDSACTION_H
#define REPORTFIELDSACTION_H

#include <QObject>

class ProcedureControls;
class QAction;
class QMainWindow;
class QTextEdit;
class QToolBar;

// "Fields..." (Ctrl+Shift+F): edits the report's own fields, header line and page furniture
// (ReportFieldsDialog); a change marks the report modified, as it is saved with the template.
class ReportFieldsAction : public QObject
{
    Q_OBJECT

public:
    ReportFieldsAction(QMainWindow *window, QToolBar *bar, QTextEdit *editor,
                       const ProcedureControls *procedure);

    QAction *action() const { return m_action; }

public slots:
    void edit();

private:
    QMainWindow *m_window;
    QTextEdit *m_editor;
    const ProcedureControls *m_procedure;
    QAction *m_action;
};

#endif // REPORTFIELDSACTION_H
