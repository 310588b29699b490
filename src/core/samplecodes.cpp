/*
 * Builds the table that turns a channel's codes into percent of full scale: at two decimals and a
 * full scale of 200, code 12345 becomes 123.45 * 100 / 200 = 61.725.
 */
#include "samplecodes.h"

#include <limits>

namespace SampleCodes {

void fillTable(int decimals, double fullScale, double *values)
{
    // Shifted so that negative codes index it directly; Wide lands on values[0].
    double *value = values - Wide;
    value[Wide] = std::numeric_limits<double>::quiet_NaN(); // no code; never read
    NumberParse::Decimal decimal;
    decimal.exponent = -qBound(0, decimals, MaxDecimals);
    for (int code = -SampleColumn::Codes::Largest; code <= SampleColumn::Codes::Largest; ++code) {
        decimal.negative = code < 0;
        decimal.mantissa = quint64(code < 0 ? -code : code);
        double raw = 0;
        NumberParse::plainValue(decimal, &raw);
        value[code] = raw * 100.0 / fullScale;
    }
}

} // namespace SampleCodes
