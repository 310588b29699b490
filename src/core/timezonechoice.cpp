#include "timezonechoice.h"

#include <QRegularExpression>

namespace {

// Set once at start-up or from the window's setting, on the GUI thread; read by whoever formats
// a time.
QTimeZone &chosen()
{
    static QTimeZone zone;
    return zone;
}

} // namespace

bool TimeZoneChoice::isKnown(const QString &name, QString *errorString)
{
    // Only names of the zone database's shape are looked up: nothing such as "../x" reaches it.
    static const QRegularExpression shape(
        QStringLiteral("^[A-Za-z][A-Za-z0-9_+-]*(/[A-Za-z0-9_+-]+){0,3}$"));
    const QByteArray id = name.toUtf8();
    if (name.size() > 64 || !shape.match(name).hasMatch() ||
        !QTimeZone::isTimeZoneIdAvailable(id)) {
        if (errorString)
            *errorString = tr("unknown time zone \"%1\"; give an IANA name such as "
                              "Europe/Berlin, or UTC")
                               .arg(name.left(64));
        return false;
    }
    return true;
}

bool TimeZoneChoice::choose(const QString &name, QString *errorString)
{
    if (name.isEmpty()) {
        chosen() = QTimeZone();
        return true;
    }
    if (!isKnown(name, errorString))
        return false;
    chosen() = QTimeZone(name.toUtf8());
    return true;
}

bool TimeZoneChoice::isChosen()
{
    return chosen().isValid();
}

QString TimeZoneChoice::chosenName()
{
    return isChosen() ? QString::fromUtf8(chosen().id()) : QString();
}

QDateTime TimeZoneChoice::at(qint64 secondsSinceEpoch)
{
    if (isChosen())
        return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, chosen());
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::LocalTime);
}

QString TimeZoneChoice::nameAt(const QDateTime &moment)
{
    if (isChosen())
        return chosenName();
    QString name = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    if (name.isEmpty())
        name = moment.timeZoneAbbreviation();
    return name;
}

QStringList TimeZoneChoice::availableNames()
{
    QStringList names;
    for (const QByteArray &id : QTimeZone::availableTimeZoneIds()) {
        // The fixed offsets ("UTC+01:00") are no places; UTC itself is.
        if (id.startsWith("UTC") && id != "UTC")
            continue;
        names.append(QString::fromUtf8(id));
    }
    names.sort();
    return names;
}
