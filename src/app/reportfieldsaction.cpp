/*
 * Puts a command into a window and its toolbar and, once triggered, passes the settings of the
 * editor's document through a modal dialog, writing them back only when they come out changed.
 */
#include "reportfieldsaction.h"

#include "procedurecontrols.h"
#include "reportfieldsdialog.h"
#include "reportsettings.h"
#include "userfields.h"

#include <QAction>
#include <QMainWindow>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>

ReportFieldsAction::ReportFieldsAction(QMainWindow *window, QToolBar *bar, QTextEdit *editor,
                                       const ProcedureControls *procedure)
    : QObject(window), m_window(window), m_editor(editor), m_procedure(procedure)
{
    m_action = new QAction(tr("Fields..."), window);
    m_action->setObjectName(QStringLiteral("actionReportFields"));
    m_action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    m_action->setToolTip(tr("The report's own fields (customer, serial number...), its header "
                            "line and page footer (%1)")
                             .arg(m_action->shortcut().toString(QKeySequence::NativeText)));
    // Added to the window as well as to the bar, so the shortcut still works while the bar is
    // hidden.
    window->addAction(m_action);
    bar->addAction(m_action);
    connect(m_action, &QAction::triggered, this, &ReportFieldsAction::edit);
}

void ReportFieldsAction::edit()
{
    QTextDocument *doc = m_editor->document();
    const ReportSettings before = ReportSettings::of(doc);
    // The names the procedure fills at this moment join the fixed ones, so the dialog refuses a
    // report field that would collide with either.
    QSet<QString> reserved = UserFields::reservedNames();
    const TemplateFields::Values judged = m_procedure->fields();
    for (auto it = judged.cbegin(); it != judged.cend(); ++it)
        reserved.insert(it.key());
    ReportFieldsDialog dialog(before, reserved, m_window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const ReportSettings after = dialog.settings();
    // OK without a change leaves the document alone; otherwise merely looking at the fields would
    // mark it modified.
    if (after == before)
        return;
    ReportSettings::set(doc, after);
    // Saved with the template, so it counts as a change of the report.
    doc->setModified(true);
}
