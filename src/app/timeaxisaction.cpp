/*
 * Switches the diagram's axis labels between sample numbers and time and remembers the choice. The
 * constructor applies the stored state straight to the diagram; later toggles go through apply,
 * which stores, sets and redraws.
 */
#include "timeaxisaction.h"

#include "recordingplot.h"

#include <QAction>
#include <QSettings>
#include <QWidget>
#include <qcustomplot.h>

namespace {

const QString settingsKey = QStringLiteral("diagram/timeAxis");

} // namespace

TimeAxisAction::TimeAxisAction(QWidget *window, RecordingPlot *diagram)
    : QObject(window), m_diagram(diagram)
{
    m_action = new QAction(tr("Time Axis"), window);
    m_action->setObjectName(QStringLiteral("actionTimeAxis"));
    m_action->setCheckable(true);
    m_action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    m_action->setToolTip(tr("Label the diagram's time axis in ms, s, min or h instead of sample "
                            "numbers (%1)")
                             .arg(m_action->shortcut().toString(QKeySequence::NativeText)));
    window->addAction(m_action);
    // The state is restored before the signal is connected, so starting up neither writes the
    // setting back nor triggers a replot. Without a stored value the option is off.
    const bool on = QSettings().value(settingsKey, false).toBool();
    m_action->setChecked(on);
    diagram->setTimeAxis(on);
    connect(m_action, &QAction::toggled, this, &TimeAxisAction::apply);
}

void TimeAxisAction::apply(bool on)
{
    QSettings().setValue(settingsKey, on);
    m_diagram->setTimeAxis(on);
    m_diagram->plot()->replot(QCustomPlot::rpRefreshHint);
}
