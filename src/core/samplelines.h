#ifndef SAMPLELINES_H
#define SAMPLELINES_H

#include "csvfields.h"
#include "numberparse.h"
#include "samplecodes.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstring>

// Millions of sample lines go through here, so this is the one place where speed decides the
// shape of the code: the loop is a template per separator, defined here so it is compiled into
// the read that calls it, and plain numbers never leave the fast path.
namespace RecordingReading {

// Fields the fast path does not take: quoted ones, junk, long mantissas, "inf" and the like.
template <char Separator>
Q_NEVER_INLINE const char *readAwkwardField(const char *p, const char *end, bool decimalComma,
                                            double *raw, bool *number)
{
    const char *quotedEnd;
    const char *begin = p;
    const char *stop;
    if (const char *close = closingQuote(p, end, Separator, &quotedEnd)) {
        begin = skipSpace(p, end, Separator) + 1;
        stop = close;
    } else {
        stop = quotedEnd = plainFieldEnd(p, end, Separator);
    }
    *raw = toDouble(begin, stop, decimalComma, number);
    return quotedEnd;
}

// Where the sample line's first field ends, as fieldEnd() finds it, quickly for the plain index
// the device writes.
template <char Separator> inline const char *indexFieldEnd(const char *p, const char *end)
{
    constexpr int Reach = 16;
    if (end - p >= Reach && NumberParse::Detail::isDigit(*p)) {
        const char *q = p + 1;
        while (NumberParse::Detail::isDigit(*q) && q - p < Reach - 1)
            ++q;
        if (*q == Separator || *q == '\n')
            return q;
    }
    return fieldEnd(p, end, Separator);
}

// The device's digits of one field, [-]digits[.digits] with exactly Decimals decimals, read into
// its code and q moved past them; false for anything else. The caller has made sure the text
// reaches far enough (16 bytes) and checks what follows.
template <char Point, int Decimals> inline bool readDeviceDigits(const char *&q, qint16 *code)
{
    const bool negative = *q == '-';
    const char *p = q + (negative ? 1 : 0);
    // One to six digits before the point, unrolled: a field mostly has as many as the one
    // before it in its channel, so the branches are foreseen.
    unsigned digit = unsigned(static_cast<unsigned char>(*p)) - '0';
    if (digit > 9)
        return false;
    quint64 units = digit;
    ++p;
    for (int j = 1; j < 6; ++j) {
        digit = unsigned(static_cast<unsigned char>(*p)) - '0';
        if (digit > 9)
            break;
        units = units * 10 + digit;
        ++p;
    }
    if (Decimals > 0) {
        if (*p != Point)
            return false;
        ++p;
        // Unrolled, one test for all of them.
        bool allDigits = true;
        for (int j = 0; j < Decimals; ++j) {
            digit = unsigned(static_cast<unsigned char>(p[j])) - '0';
            allDigits &= digit <= 9;
            units = units * 10 + digit;
        }
        if (!allDigits)
            return false;
        p += Decimals;
    }
    if (units > quint64(SampleColumn::Codes::Largest) || (negative && units == 0))
        return false;
    *code = negative ? qint16(-qint16(units)) : qint16(units);
    q = p;
    return true;
}

// The same for a channel's decimals known only at run time; false beyond 8 decimals. Inlined
// where it is used, which keeps the pointer in a register: as a call it cost the read of a
// million lines a third more instructions.
template <char Point>
Q_ALWAYS_INLINE bool readDeviceDigits(const char *&q, int decimals, qint16 *code)
{
    switch (decimals) {
    case 0:
        return readDeviceDigits<Point, 0>(q, code);
    case 1:
        return readDeviceDigits<Point, 1>(q, code);
    case 2:
        return readDeviceDigits<Point, 2>(q, code);
    case 3:
        return readDeviceDigits<Point, 3>(q, code);
    case 4:
        return readDeviceDigits<Point, 4>(q, code);
    case 5:
        return readDeviceDigits<Point, 5>(q, code);
    case 6:
        return readDeviceDigits<Point, 6>(q, code);
    case 7:
        return readDeviceDigits<Point, 7>(q, code);
    case 8:
        return readDeviceDigits<Point, 8>(q, code);
    default:
        return false;
    }
}

// One field as the device writes it, with nothing around it, read straight into its code; false
// for anything else, which the general path then reads. It skips what such fields never hold:
// white space, exponents, rescaling. It looks at most 17 bytes ahead (sign, 6 digits, point, 8
// decimals, separator), so a field that close to the end of the text goes the general way.
template <char Separator>
inline bool readDeviceField(const char *&p, const char *end, int decimals, qint16 *code)
{
    constexpr char point = Separator == ';' ? ',' : '.';
    const char *q = p;
    if (end - p < 17 || !readDeviceDigits<point>(q, decimals, code) ||
        (*q != Separator && *q != '\n'))
        return false;
    p = q;
    return true;
}

// The longest line readDeviceLine() takes: 15 index digits, four fields of sign, 6 digits, point
// and 8 decimals, the separators, CR and LF.
constexpr int DeviceLineReach = 16 + 4 * 17 + 2;

// A whole sample line as the device writes it, index and four plain fields with their channels'
// decimals (8 at most) and nothing else, read into codes; returns where the next line begins, or
// nullptr for any other line, which the general path then reads. The text must reach
// DeviceLineReach bytes from p. Nearly every line of a recording comes this way, with none of
// the checks a line of unknown shape needs.
template <char Separator>
inline const char *readDeviceLine(const char *p, const int *decimals, qint16 *code)
{
    constexpr char point = Separator == ';' ? ',' : '.';
    const char *q = p;
    if (!NumberParse::Detail::isDigit(*q))
        return nullptr;
    ++q;
    while (NumberParse::Detail::isDigit(*q) && q - p < 15)
        ++q;
    for (int k = 0; k < 4; ++k) {
        if (*q != Separator)
            return nullptr;
        ++q;
        if (!readDeviceDigits<point>(q, decimals[k], &code[k]))
            return nullptr;
    }
    if (*q == '\n')
        return q + 1;
    // CR LF as Windows writes lines: the CR is white space after the last field.
    return *q == '\r' && q[1] == '\n' ? q + 2 : nullptr;
}

// Reads one sample field starting at p into *code, or, where its value has no code, *code = Wide
// and the value into *raw. Returns where the field ends (at its separator, at the line's LF, or
// at end). *number tells whether the field held a number.
template <char Separator>
inline const char *readSampleField(const char *p, const char *end, bool decimalComma, int decimals,
                                   qint16 *code, double *raw, bool *number)
{
    // Most fields are plain numbers: take them in one pass, white space (CR of a CR LF
    // included) around them being what Qt trims too. With ';' between fields the decimal mark
    // is a comma.
    constexpr char point = Separator == ';' ? ',' : '.';
    const char *q = p;
    if (readDeviceField<Separator>(q, end, decimals, code)) {
        *number = true;
        return q;
    }
    NumberParse::Decimal decimal;
    q = skipSpace(p, end, Separator);
    q = NumberParse::scanPlainDecimal(q, end, &decimal, point);
    if (q) {
        q = skipSpace(q, end, Separator);
        if (q == end || *q == Separator || *q == '\n') {
            if (SampleCodes::encode(decimal, decimals, code)) {
                *number = true;
                return q;
            }
            if (NumberParse::plainValue(decimal, raw)) {
                *code = SampleCodes::Wide;
                *number = true;
                return q;
            }
        }
    }
    q = readAwkwardField<Separator>(p, end, decimalComma, raw, number);
    // What does not convert reads as +0, which has a code in every channel.
    *code = *raw == 0.0 && !std::signbit(*raw) ? 0 : SampleCodes::Wide;
    return q;
}

// Gives the room for a channel's values that have no code, when the first of them comes.
class WideValues
{
public:
    // Throws std::bad_alloc when the memory is not there.
    virtual double *wide(int channel) = 0;

protected:
    ~WideValues() = default;
};

struct SampleState
{
    qint16 *codes[4];
    // Indexed like codes; null until a value without a code comes.
    double *wide[4];
    WideValues *wideValues = nullptr;
    int decimals[4];
    // Per channel, the value of code c at c.
    const double *table[4];
    double ymax[4];
    const double *fullScale;
    bool anyNumber = false;
    bool decimalComma = false;
    // Channel values that were missing or did not convert and read as 0, and the first sample
    // (counted from 0) that had one; -1 while there is none.
    qint64 unreadable = 0;
    int firstUnreadable = -1;
};

// Out of the loop: a value without a code is rare, and the first one takes memory.
Q_NEVER_INLINE inline void storeWide(SampleState *state, int channel, int i, double value)
{
    if (!state->wide[channel])
        state->wide[channel] = state->wideValues->wide(channel);
    state->wide[channel][i] = value;
}

// Reads whole lines from [p, end) into samples i, i + 1, ... up to count - 1, as codes or, where
// a value has none, scaled to percent of full scale. end lies just after an LF or at the file's
// end. Returns where it stopped and updates *i; nullptr for a line longer than maxLineLength.
// Static: each caller gets its own copy to inline into its read loop, as when the loop and this
// lived in one file (a shared out-of-line copy reads 10 M samples some 3 % slower).
template <char Separator>
static const char *parseSamples(const char *p, const char *end, int *index, int count,
                                int maxLineLength, SampleState *state)
{
    int i = *index;
    // Kept local: stores through the code pointers could alias them and spoil the loop.
    qint16 *const codes[4] = {state->codes[0], state->codes[1], state->codes[2], state->codes[3]};
    const int decimals[4] = {state->decimals[0], state->decimals[1], state->decimals[2],
                             state->decimals[3]};
    const bool decimalComma = state->decimalComma;
    bool anyNumber = state->anyNumber;
    qint64 unreadable = state->unreadable;
    int firstUnreadable = state->firstUnreadable;
    const bool deviceLines =
        maxLineLength >= DeviceLineReach && *std::max_element(decimals, decimals + 4) <= 8;
    for (; i < count && p != end; ++i) {
        if (deviceLines && end - p >= DeviceLineReach) {
            qint16 code[4];
            if (const char *next = readDeviceLine<Separator>(p, decimals, code)) {
                anyNumber = true;
                for (int k = 0; k < 4; ++k)
                    codes[k][i] = code[k];
                p = next;
                continue;
            }
        }
        const char *const lineBegin = p;
        // Missing fields read as 0, like an empty field.
        qint16 code[4] = {};
        double raw[4];
        int numbers = 0;
        p = indexFieldEnd<Separator>(p, end);
        for (int k = 0; k < 4 && p != end && *p == Separator; ++k) {
            bool number = false;
            p = readSampleField<Separator>(p + 1, end, decimalComma, decimals[k], &code[k], &raw[k],
                                           &number);
            numbers += number;
        }
        anyNumber |= numbers > 0;
        if (Q_UNLIKELY(numbers < 4)) {
            unreadable += 4 - numbers;
            if (firstUnreadable < 0)
                firstUnreadable = i;
        }
        if (p != end && *p != '\n') {
            const void *lf = std::memchr(p, '\n', size_t(end - p));
            p = lf ? static_cast<const char *>(lf) : end;
        }
        if (p - lineBegin > maxLineLength) {
            *index = i;
            return nullptr;
        }
        if (p != end)
            ++p;
        for (int k = 0; k < 4; ++k) {
            codes[k][i] = code[k];
            // Scaled exactly so: first times 100, then divided by the full scale.
            if (Q_UNLIKELY(code[k] == SampleCodes::Wide))
                storeWide(state, k, i, raw[k] * 100.0 / state->fullScale[k]);
        }
    }
    state->anyNumber = anyNumber;
    state->unreadable = unreadable;
    state->firstUnreadable = firstUnreadable;
    *index = i;
    return p;
}

// The values of samples [first, end) of a channel, from its codes, into out; raises *ymax to
// their largest.
inline void decodeSamples(const SampleState &state, int channel, int first, int end, double *out,
                          double *ymax)
{
    const qint16 *codes = state.codes[channel];
    const double *wide = state.wide[channel];
    const double *table = state.table[channel];
    double top = *ymax;
    for (int i = first; i < end; ++i) {
        const qint16 code = codes[i];
        const double value = Q_LIKELY(code != SampleCodes::Wide) ? table[code] : wide[i];
        out[i - first] = value;
        top = value > top ? value : top;
    }
    *ymax = top;
}

inline const char *afterLastLf(const char *begin, const char *end)
{
    for (const char *p = end; p != begin; --p) {
        if (p[-1] == '\n')
            return p;
    }
    return begin;
}

} // namespace RecordingReading

#endif
