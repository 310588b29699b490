#ifndef TIMEZONECHOICE_H
#define TIMEZONECHOICE_H

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

// The zone a report and the window show times in: the machine's own unless one was chosen
// (--timezone, or the window's setting), so a batch server in UTC can print a lab's local
// times. The device writes its start time as seconds since 1970-01-01 00:00 UTC; only how that
// moment is shown depends on the zone.
class TimeZoneChoice
{
    Q_DECLARE_TR_FUNCTIONS(TimeZoneChoice)

public:
    // Whether name is a zone that can be chosen; if not, why.
    static bool isKnown(const QString &name, QString *errorString);
    // An IANA name ("Europe/Berlin") or "UTC"; an empty name goes back to the machine's zone.
    // An unknown name changes nothing and says why.
    static bool choose(const QString &name, QString *errorString);
    static bool isChosen();
    // The chosen name, or empty for the machine's zone.
    static QString chosenName();

    // A moment in the zone the times are shown in.
    static QDateTime at(qint64 secondsSinceEpoch);
    // The zone's name for that moment: the chosen one, else the machine's IANA name, else its
    // abbreviation.
    static QString nameAt(const QDateTime &moment);

    // The names that can be chosen, for the window's list.
    static QStringList availableNames();

private:
    TimeZoneChoice() = delete;
};

#endif // TIMEZONECHOICE_H
