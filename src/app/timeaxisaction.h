#ifndef TIMEAXISACTION_H
#define TIMEAXISACTION_H

#include <QObject>

class QAction;
class QWidget;
class RecordingPlot;

// "Time Axis": a checkable view option that labels the diagram's key axis in time instead of
// sample numbers. Remembered in the settings; a diagram put into the report stores it with its
// state, so the command line draws it the same.
class TimeAxisAction : public QObject
{
    Q_OBJECT

public:
    TimeAxisAction(QWidget *window, RecordingPlot *diagram);

    QAction *action() const { return m_action; }

private:
    void apply(bool on);

    RecordingPlot *m_diagram;
    QAction *m_action;
};

#endif // TIMEAXISACTION_H
