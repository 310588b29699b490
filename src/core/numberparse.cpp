#include "numberparse.h"

#include <charconv>
#include <limits>

namespace NumberParse {

namespace {

// Qt converts the text between the white space around it.
void trim(const char *&begin, const char *&end)
{
    while (begin != end && isSpace(*begin))
        ++begin;
    while (end != begin && isSpace(end[-1]))
        --end;
}

bool equalsIgnoringCase(const char *begin, const char *end, const char *lowerCaseWord)
{
    for (; begin != end; ++begin, ++lowerCaseWord) {
        if (*lowerCaseWord == '\0')
            return false;
        char c = *begin;
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != *lowerCaseWord)
            return false;
    }
    return *lowerCaseWord == '\0';
}

// What the decimal text tells without converting it, for deciding overflow against underflow.
struct DecimalShape
{
    bool valid = false;
    bool negative = false;
    bool nonZero = false;
    qint64 leadingDigitExponent = 0; // power of ten of the first non-zero digit
};

// Checks [+-]digits[.digits][(e|E)[+-]digits] with at least one mantissa digit, covering the
// whole range.
DecimalShape shapeOf(const char *p, const char *end)
{
    DecimalShape shape;
    if (p != end && (*p == '-' || *p == '+'))
        shape.negative = *p++ == '-';
    qint64 integerDigits = 0;
    qint64 firstNonZero = -1;
    bool anyDigit = false;
    for (; p != end && Detail::isDigit(*p); ++p, ++integerDigits) {
        anyDigit = true;
        if (*p != '0' && firstNonZero < 0)
            firstNonZero = integerDigits;
    }
    qint64 fractionIndex = 0;
    if (p != end && *p == '.') {
        for (++p; p != end && Detail::isDigit(*p); ++p) {
            anyDigit = true;
            ++fractionIndex;
            if (*p != '0' && firstNonZero < 0)
                firstNonZero = integerDigits + fractionIndex - 1;
        }
    }
    if (!anyDigit)
        return shape;
    qint64 exponent = 0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p != end && (*p == '-' || *p == '+'))
            negativeExponent = *p++ == '-';
        if (p == end || !Detail::isDigit(*p))
            return shape;
        constexpr qint64 saturation = qint64(1) << 40; // far beyond any double, no overflow
        for (; p != end && Detail::isDigit(*p); ++p) {
            if (exponent < saturation)
                exponent = exponent * 10 + (*p - '0');
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    if (p != end)
        return shape;
    shape.valid = true;
    shape.nonZero = firstNonZero >= 0;
    if (shape.nonZero)
        shape.leadingDigitExponent = integerDigits - 1 - firstNonZero + exponent;
    return shape;
}

void setOk(bool *ok, bool value)
{
    if (ok)
        *ok = value;
}

template <typename Integer> Integer toInteger(const char *begin, const char *end, bool *ok)
{
    setOk(ok, false);
    trim(begin, end);
    bool negative = false;
    if (begin != end && (*begin == '-' || *begin == '+'))
        negative = *begin++ == '-';
    if (begin == end)
        return 0;
    // Accumulate the magnitude unsigned; the most negative value has no positive counterpart.
    constexpr quint64 positiveLimit = quint64(std::numeric_limits<Integer>::max());
    const quint64 limit = negative ? positiveLimit + 1 : positiveLimit;
    quint64 magnitude = 0;
    for (; begin != end; ++begin) {
        if (!Detail::isDigit(*begin))
            return 0;
        const quint64 digit = quint64(*begin - '0');
        if (magnitude > (limit - digit) / 10)
            return 0;
        magnitude = magnitude * 10 + digit;
    }
    setOk(ok, true);
    if (negative)
        return magnitude == positiveLimit + 1 ? std::numeric_limits<Integer>::min()
                                              : -Integer(magnitude);
    return Integer(magnitude);
}

} // namespace

double toDouble(const char *begin, const char *end, bool *ok)
{
    setOk(ok, false);
    trim(begin, end);
    if (begin == end)
        return 0.0;
    double value;
    if (scanPlainDouble(begin, end, &value) == end) {
        setOk(ok, true);
        return value;
    }

    // Qt accepts the words in any letter case, but a signed "nan" not at all.
    constexpr double infinity = std::numeric_limits<double>::infinity();
    if (equalsIgnoringCase(begin, end, "inf") || equalsIgnoringCase(begin, end, "+inf")) {
        setOk(ok, true);
        return infinity;
    }
    if (equalsIgnoringCase(begin, end, "-inf")) {
        setOk(ok, true);
        return -infinity;
    }
    if (equalsIgnoringCase(begin, end, "nan")) {
        setOk(ok, true);
        return std::numeric_limits<double>::quiet_NaN();
    }

    const DecimalShape shape = shapeOf(begin, end);
    if (!shape.valid)
        return 0.0;
    // from_chars rounds correctly at any length but knows no plus sign.
    const char *digits = *begin == '+' ? begin + 1 : begin;
    const std::from_chars_result result = std::from_chars(digits, end, value);
    if (result.ec == std::errc::result_out_of_range) {
        if (shape.nonZero && shape.leadingDigitExponent >= 0)
            return shape.negative ? -infinity : infinity;
        return 0.0;
    }
    if (result.ec != std::errc() || result.ptr != end)
        return 0.0;
    // A non-zero text that rounds to zero is an underflow, which Qt reports as plain +0.
    if (value == 0.0 && shape.nonZero)
        return 0.0;
    setOk(ok, true);
    return value;
}

int toInt(const char *begin, const char *end, bool *ok)
{
    return toInteger<int>(begin, end, ok);
}

long toLong(const char *begin, const char *end, bool *ok)
{
    return toInteger<long>(begin, end, ok);
}

} // namespace NumberParse
