/*
 * Judges the recording on show by the test procedure kept in the report's document, and offers the
 * outcome to the diagram and the report. evaluate() is the centre: a new recording, a change of
 * the reference or an accepted edit leads there, and it leaves the outcome in m_result. The
 * fields, the checks tables and the insert action read that stored result but take the procedure
 * afresh from the editor's document, so evaluate() has to run after each change of the procedure
 * to keep the two in step.
 */
#include "procedurecontrols.h"

#include "checksreport.h"
#include "proceduredialog.h"
#include "procedurefields.h"
#include "recordingplot.h"
#include "referencecontrols.h"
#include "templateprocedure.h"
#include "verdictmark.h"

#include <QAction>
#include <QMainWindow>
#include <QTextEdit>
#include <QTextTable>
#include <QToolBar>
#include <qcustomplot.h>

ProcedureControls::ProcedureControls(QMainWindow *window, QToolBar *bar, RecordingPlot *diagram,
                                     QTextEdit *editor)
    : QObject(window), m_window(window), m_diagram(diagram), m_editor(editor)
{
    setObjectName(QStringLiteral("procedureControls"));
    m_mark = new VerdictMark(diagram->plot());

    m_edit = new QAction(tr("Procedure..."), window);
    m_edit->setObjectName(QStringLiteral("actionProcedure"));
    m_edit->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    m_edit->setToolTip(tr("Windows, limits and checks that judge every recording (%1)")
                           .arg(m_edit->shortcut().toString(QKeySequence::NativeText)));
    m_insert = new QAction(tr("PDF<-Checks"), window);
    m_insert->setObjectName(QStringLiteral("actionChecksToReport"));
    m_insert->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    m_insert->setToolTip(tr("Insert the checks table with the verdict at the text cursor (%1)")
                             .arg(m_insert->shortcut().toString(QKeySequence::NativeText)));
    m_insert->setEnabled(false);
    // Added to the window as well as the bar, so that the shortcuts still work while the tool bar
    // is hidden.
    window->addAction(m_edit);
    window->addAction(m_insert);
    bar->addAction(m_edit);
    bar->addAction(m_insert);
    m_reference = new ReferenceControls(window, bar, diagram, editor);

    connect(m_edit, &QAction::triggered, this, &ProcedureControls::editProcedure);
    connect(m_insert, &QAction::triggered, this, &ProcedureControls::insertChecks);
    connect(diagram, &RecordingPlot::recordingChanged, this, &ProcedureControls::evaluate);
    connect(m_reference, &ReferenceControls::changed, this, &ProcedureControls::evaluate);
}

void ProcedureControls::evaluate()
{
    m_reference->sync();
    const TestProcedure procedure = TemplateProcedure::of(m_editor->document());
    m_result = m_diagram->judge(procedure);
    // Judged without the reference meanwhile, which would read as a failure.
    const bool waiting = m_reference->isReading() && m_result.hasVerdict();
    if (waiting)
        m_mark->showPending(tr("… reading the reference"));
    else
        m_mark->showResult(m_result);
    // A verdict reached while the reference is still being read keeps the action off; the
    // evaluate() that follows changed() can turn it on.
    m_insert->setEnabled(m_diagram->hasRecording() && m_result.hasVerdict() && !waiting);
    // Queued, so several evaluations in a row end in one redraw.
    m_diagram->plot()->replot(QCustomPlot::rpQueuedReplot);
}

void ProcedureControls::settle() const
{
    // Judged again, through changed(), when the reference comes in.
    m_reference->settle();
}

TemplateFields::Values ProcedureControls::fields() const
{
    return procedureFields(TemplateProcedure::of(m_editor->document()), m_result);
}

// Only the tables are looked up in the copy; the procedure comes from the editor's own document.
void ProcedureControls::refreshChecksTables(QTextDocument *copy) const
{
    const TestProcedure procedure = TemplateProcedure::of(m_editor->document());
    const QVector<QTextTable *> tables = ChecksReport::tables(copy);
    for (QTextTable *table : tables)
        ChecksReport::refill(table, procedure, m_result);
}

void ProcedureControls::editProcedure()
{
    QStringList units;
    for (const std::string &unit : m_diagram->recording().u)
        units << QString::fromStdString(unit);
    ProcedureDialog dialog(TemplateProcedure::of(m_editor->document()), units, m_window);
    const CursorTimes &cursors = m_diagram->cursors();
    // The cursor before the last goes first, and the two are not sorted here: with msPerKey() at
    // 0.5, lastSample(1) at 200 and lastSample(0) at 600 give 100 and 300.
    if (m_diagram->hasRecording() && cursors.count() >= 2)
        dialog.setCursorSpan(cursors.lastSample(1) * m_diagram->msPerKey(),
                             cursors.lastSample(0) * m_diagram->msPerKey());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Accepting without a change must not mark the report as modified.
    if (dialog.procedure() == TemplateProcedure::of(m_editor->document()))
        return;
    TemplateProcedure::set(m_editor->document(), dialog.procedure());
    // The procedure is part of the report: it is saved with the template.
    m_editor->document()->setModified(true);
    evaluate();
}

void ProcedureControls::insertChecks()
{
    // Comes before the checks below, since settling can run evaluate() and replace m_result.
    settle();
    if (!m_diagram->hasRecording() || !m_result.hasVerdict())
        return;
    QTextCursor cursor = m_editor->textCursor();
    ChecksReport::insert(cursor, TemplateProcedure::of(m_editor->document()), m_result);
    // textCursor() returned a copy, so the editor's own cursor is set from it after the insertion.
    m_editor->setTextCursor(cursor);
}
