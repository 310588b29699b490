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

// Start time as the time axis shows it, in local time.
QString startTime(quint32 secondsSinceEpoch);

// The time axis label of a loaded recording.
QString timeAxisLabel(quint32 secondsSinceEpoch, const QString &version);

} // namespace ReadoutFormat

#endif // READOUTFORMAT_H
