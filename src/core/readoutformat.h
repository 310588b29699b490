#ifndef READOUTFORMAT_H
#define READOUTFORMAT_H

#include <QString>
#include <QtGlobal>

#include <string>

// The texts a recording's values and start are shown with: at the cursors,
// on the time axis and in report fields, so they all read alike. Times of
// samples are MeasurementTable::timeText.
namespace ReadoutFormat {

// A stored percentage of full scale as a value in the channel's unit.
double toUnit(double percent, double fullScale);

// "5.0 bar": the value with one decimal, a blank and the unit.
QString value(double valueInUnit, const std::string &unit);

// What a channel shows where the recording holds no sample: past the end of a file that ends
// before the samples its header declares.
QString noSample();

// The device's start time is seconds since 1970-01-01 00:00 UTC. These show it in the zone of
// TimeZoneChoice: the machine's unless another was chosen.
// Start time as the time axis shows it, local time of that zone, without offset.
QString startTime(quint32 secondsSinceEpoch);
// The same with the zone's offset from UTC at that moment: "2025-05-13 10:40:00 +02:00".
QString startTimeWithOffset(quint32 secondsSinceEpoch);
// The start in UTC: "2025-05-13 08:40:00 UTC". The device writes seconds since 1970 in UTC.
QString startTimeUtc(quint32 secondsSinceEpoch);
// Which zone the local times are in: "Europe/Berlin, UTC+02:00".
QString timeZone(quint32 secondsSinceEpoch);

// What a report's pages say about its times: "Times in Europe/Berlin, UTC+02:00".
QString zoneLine(quint32 secondsSinceEpoch);

// The time axis label of a loaded recording.
QString timeAxisLabel(quint32 secondsSinceEpoch, const QString &version);

} // namespace ReadoutFormat

#endif // READOUTFORMAT_H
