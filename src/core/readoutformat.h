#ifndef READOUTFORMAT_H
#define READOUTFORMAT_H

#include <QString>
#include <QtGlobal>

#include <string>

// The texts a recording's numbers are shown with: at the cursors, in the
// measurement table and in report fields, so they all read alike.
namespace ReadoutFormat {

// Time of sample key under the time base tb (milliseconds between samples):
// milliseconds for tb = 1, seconds for the device's other time bases, and
// milliseconds for any time base the device does not know.
QString time(long key, int tb);

// A stored percentage of full scale as a value in the channel's unit.
double toUnit(double percent, double fullScale);

// "5.0 bar": the value with one decimal, a blank and the unit.
QString value(double valueInUnit, const std::string &unit);

// Start time as the time axis shows it, in local time.
QString startTime(quint32 secondsSinceEpoch);

} // namespace ReadoutFormat

#endif // READOUTFORMAT_H
