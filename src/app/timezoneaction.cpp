/*
 * Lets the user pick the zone for displayed times and keeps the choice in the settings.
 * TimeZoneChoice holds the zone in effect; this class fills it from the settings at start when
 * none is chosen yet. The dialog ends in setZone, which applies the name, stores it and then emits
 * zoneChanged.
 */
#include "timezoneaction.h"

#include "timezonechoice.h"

#include <QAction>
#include <QInputDialog>
#include <QMainWindow>
#include <QSettings>
#include <QTimeZone>
#include <QToolBar>

namespace {

const QString settingsKey = QStringLiteral("report/timeZone");

} // namespace

TimeZoneAction::TimeZoneAction(QMainWindow *window, QToolBar *bar)
    : QObject(window), m_window(window)
{
    m_action = new QAction(tr("Time Zone..."), window);
    m_action->setObjectName(QStringLiteral("actionTimeZone"));
    m_action->setToolTip(tr("The zone the start time and the report's times are shown in"));
    window->addAction(m_action);
    bar->addAction(m_action);
    connect(m_action, &QAction::triggered, this, &TimeZoneAction::choose);
    // A zone given on the command line holds for this run; a stored name no longer known is
    // left alone.
    if (!TimeZoneChoice::isChosen())
        TimeZoneChoice::choose(QSettings().value(settingsKey).toString(), nullptr);
}

bool TimeZoneAction::setZone(const QString &name)
{
    // Applied before it is stored, so a rejected name never reaches the settings and no signal
    // goes out.
    if (!TimeZoneChoice::choose(name, nullptr))
        return false;
    QSettings().setValue(settingsKey, name);
    emit zoneChanged();
    return true;
}

void TimeZoneAction::choose()
{
    const QString machine =
        tr("This computer (%1)").arg(QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    QStringList items{machine};
    items += TimeZoneChoice::availableNames();
    const QString current = TimeZoneChoice::chosenName();
    // The machine's zone is entry 0. A current name missing from the list gives -1, which qMax
    // turns into 0 as well.
    const int index = current.isEmpty() ? 0 : qMax(0, items.indexOf(current));
    bool ok = false;
    const QString picked = QInputDialog::getItem(
        m_window, tr("Time Zone"), tr("Show the recording's times and the report's in:"), items,
        index, false, &ok);
    if (!ok)
        return;
    // The first entry is a translated label and not a zone name, so it is stored as the empty
    // name.
    setZone(picked == machine ? QString() : picked);
}
