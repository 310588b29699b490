#ifndef SAMPLELINES_H
#define SAMPLELINES_H

#include "csvfields.h"
#include "numberparse.h"

#include <QtGlobal>

#include <algorithm>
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

// Reads one sample field starting at p into *raw and returns where it ends (at its separator,
// at the line's LF, or at end). *number tells whether the field held a number.
template <char Separator>
inline const char *readSampleField(const char *p, const char *end, bool decimalComma, double *raw,
                                   bool *number)
{
    // Most fields are plain numbers: take them in one pass, white space (CR of a CR LF
    // included) around them being what Qt trims too. With ';' between fields the decimal mark
    // is a comma.
    constexpr char point = Separator == ';' ? ',' : '.';
    const char *q = skipSpace(p, end, Separator);
    double value;
    q = NumberParse::scanPlainDouble(q, end, &value, point);
    if (q) {
        q = skipSpace(q, end, Separator);
        if (q == end || *q == Separator || *q == '\n') {
            *raw = value;
            *number = true;
            return q;
        }
    }
    return readAwkwardField<Separator>(p, end, decimalComma, raw, number);
}

struct SampleState
{
    double *values[4];
    double ymax[4];
    const double *fullScale;
    bool anyNumber = false;
    bool decimalComma = false;
    // Channel values that were missing or did not convert and read as 0, and the first sample
    // (counted from 0) that had one; -1 while there is none.
    qint64 unreadable = 0;
    int firstUnreadable = -1;
};

// Reads whole lines from [p, end) into samples i, i + 1, ... up to count - 1, scaled to percent
// of full scale, and raises the maxima. end lies just after an LF or at the file's end. Returns
// where it stopped and updates *i; nullptr for a line longer than maxLineLength.
// Static: each caller gets its own copy to inline into its read loop, as when the loop and this
// lived in one file (a shared out-of-line copy reads 10 M samples some 3 % slower).
template <char Separator>
static const char *parseSamples(const char *p, const char *end, int *index, int count,
                                int maxLineLength, SampleState *state)
{
    int i = *index;
    // Kept local: stores through the value pointers could alias them and spoil the loop.
    double top[4];
    std::copy(state->ymax, state->ymax + 4, top);
    double *const values[4] = {state->values[0], state->values[1], state->values[2],
                               state->values[3]};
    const double fullScale[4] = {state->fullScale[0], state->fullScale[1], state->fullScale[2],
                                 state->fullScale[3]};
    const bool decimalComma = state->decimalComma;
    bool anyNumber = state->anyNumber;
    qint64 unreadable = state->unreadable;
    int firstUnreadable = state->firstUnreadable;
    for (; i < count && p != end; ++i) {
        const char *const lineBegin = p;
        // Missing fields read as 0, like an empty field.
        double raw[4] = {};
        int numbers = 0;
        p = fieldEnd(p, end, Separator);
        for (int k = 0; k < 4 && p != end && *p == Separator; ++k) {
            bool number = false;
            p = readSampleField<Separator>(p + 1, end, decimalComma, &raw[k], &number);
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
            // Scaled exactly so: first times 100, then divided by the full scale.
            const double value = raw[k] * 100.0 / fullScale[k];
            values[k][i] = value;
            if (value > top[k])
                top[k] = value;
        }
    }
    std::copy(top, top + 4, state->ymax);
    state->anyNumber = anyNumber;
    state->unreadable = unreadable;
    state->firstUnreadable = firstUnreadable;
    *index = i;
    return p;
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
