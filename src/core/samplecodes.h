#ifndef SAMPLECODES_H
#define SAMPLECODES_H

#include "numberparse.h"
#include "samplecolumn.h"

// A channel's values as SampleColumn's codes: the decimal a field holds, counted in units of
// its last decimal, with the decimals a channel's first lines show.
namespace SampleCodes {

constexpr int MaxDecimals = 22; // beyond, a power of ten is no longer exact
constexpr qint16 Wide = SampleColumn::Codes::Wide;

namespace Detail {
constexpr quint64 powersOfTen[] = {1ull,
                                   10ull,
                                   100ull,
                                   1000ull,
                                   10000ull,
                                   100000ull,
                                   1000000ull,
                                   10000000ull,
                                   100000000ull,
                                   1000000000ull,
                                   10000000000ull,
                                   100000000000ull,
                                   1000000000000ull,
                                   10000000000000ull,
                                   100000000000000ull,
                                   1000000000000000ull,
                                   10000000000000000ull,
                                   100000000000000000ull,
                                   1000000000000000000ull,
                                   10000000000000000000ull};
} // namespace Detail

// The code of decimal at `decimals` decimals; false when it has none: more decimals than that
// (other than zeros), a magnitude beyond the codes, or minus zero, whose sign a code loses.
inline bool encode(const NumberParse::Decimal &decimal, int decimals, qint16 *code)
{
    if (decimal.mantissa == 0) {
        *code = 0;
        return !decimal.negative;
    }
    const int shift = decimal.exponent + decimals; // code = mantissa * 10^shift
    quint64 units = decimal.mantissa;
    if (Q_UNLIKELY(shift != 0)) {
        if (shift > 0) {
            if (shift > 4 ||
                units > quint64(SampleColumn::Codes::Largest) / Detail::powersOfTen[shift])
                return false;
            units *= Detail::powersOfTen[shift];
        } else {
            if (shift < -19 || units % Detail::powersOfTen[-shift] != 0)
                return false;
            units /= Detail::powersOfTen[-shift];
        }
    }
    if (units > quint64(SampleColumn::Codes::Largest))
        return false;
    *code = decimal.negative ? qint16(-qint16(units)) : qint16(units);
    return true;
}

// The decimals of a field as it stands: 2 for "1.58", 0 for "12" or "1.5e3", at most MaxDecimals.
inline int decimalsOf(const NumberParse::Decimal &decimal)
{
    return qBound(0, -decimal.exponent, MaxDecimals);
}

// The value of every code, at index code - Wide of SampleColumn::Codes::TableSize values: the
// decimal, rounded to a double, times 100, then divided by the full scale, as the reader scales
// a value it reads as text.
void fillTable(int decimals, double fullScale, double *values);

} // namespace SampleCodes

#endif
