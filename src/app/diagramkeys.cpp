/*
 * Turns key presses on the diagram's plot into cursor commands by filtering the plot's events.
 * handles() decides whether a key counts in the present state, and press() carries it out. The
 * filter asks handles() both when Qt offers the key as a shortcut override and when the press
 * itself arrives, so the two answers agree as long as the state does.
 */
#include "diagramkeys.h"

#include "recordingplot.h"

#include <QKeyEvent>
#include <qcustomplot.h>

DiagramKeys::DiagramKeys(RecordingPlot *diagram, QObject *parent)
    : QObject(parent), m_diagram(diagram)
{
    QCustomPlot *plot = diagram->plot();
    // A click still reaches the plot's own handling (cursor, drag, zoom); it only takes the focus
    // as well.
    plot->setFocusPolicy(Qt::StrongFocus);
    plot->installEventFilter(this);
}

bool DiagramKeys::handles(const QKeyEvent *key) const
{
    if (!m_diagram->hasRecording())
        return false;
    // Keys on the numeric pad carry an extra modifier bit, which would make the exact comparisons
    // below fail.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool hasCursors = !m_diagram->cursors().isEmpty();
    switch (key->key()) {
    case Qt::Key_Insert:
    case Qt::Key_C:
        return modifiers == Qt::NoModifier;
    case Qt::Key_Left:
    case Qt::Key_Right:
        return hasCursors && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier);
    case Qt::Key_Delete:
    case Qt::Key_Escape:
        // Without cursors Escape stays the window's (it cancels a load).
        return hasCursors && modifiers == Qt::NoModifier;
    default:
        return false;
    }
}

// Call only after handles() has agreed: the arrow branch indexes the last cursor and needs at
// least one.
void DiagramKeys::press(const QKeyEvent *key)
{
    QCustomPlot *plot = m_diagram->plot();
    const QCPRange view = plot->xAxis->range();
    switch (key->key()) {
    case Qt::Key_Insert:
    case Qt::Key_C:
        m_diagram->addCursor(view.center());
        plot->replot(QCustomPlot::rpRefreshHint);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int last = m_diagram->cursors().count() - 1;
        // Keys count samples, so a plain press moves by 1; with Shift, a view from 2000 to 7000
        // gives steps of 50.
        const double step = key->modifiers() & Qt::ShiftModifier ? view.size() / 100 : 1.0;
        const double sign = key->key() == Qt::Key_Left ? -1 : 1;
        m_diagram->moveCursor(last, m_diagram->cursors().at(last).key + sign * step);
        break;
    }
    // Of the keys handles() lets through, only Delete and Escape get here.
    default:
        m_diagram->clearCursors();
        plot->replot(QCustomPlot::rpRefreshHint);
        break;
    }
}

bool DiagramKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_diagram->plot())
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Claimed before any window shortcut with the same key can take it.
        if (handles(static_cast<QKeyEvent *>(event)))
            event->accept();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!handles(key))
        return false;
    press(key);
    return true;
}
