#ifndef TIMEZONEACTION_H
#define TIMEZONEACTION_H

#include <QObject>

class QAction;
class QMainWindow;
class QToolBar;

// "Time Zone...": the zone the window's times and its reports' times are shown in ({{start}},
// the pages' zone line, the diagram's start time), the machine's own by default. Remembered in
// the settings; --timezone on the command line wins for that run.
class TimeZoneAction : public QObject
{
    Q_OBJECT

public:
    TimeZoneAction(QMainWindow *window, QToolBar *bar);

    QAction *action() const { return m_action; }
    // The zone as a name; empty for the machine's own. Stored and applied; false, with nothing
    // changed, for an unknown name.
    bool setZone(const QString &name);

public slots:
    void choose();

signals:
    void zoneChanged();

private:
    QMainWindow *m_window;
    QAction *m_action;
};

#endif // TIMEZONEACTION_H
