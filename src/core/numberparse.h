#ifndef NUMBERPARSE_H
#define NUMBERPARSE_H

#include <QtGlobal>

// Number conversion straight from bytes, with exactly the results of Qt's C-locale
// toDouble(), toInt() and toLong() (base 10) on the field read as Latin-1, so a recording reads
// the same as through QString but without building one per field.
//
// As with Qt, a field that does not convert as a whole gives 0 (a NUL byte is just another
// character that doesn't belong), surrounding white space is ignored (tab, LF, VT, FF, CR,
// space and, read as Latin-1, 0x85 and 0xA0), overflow gives +-inf for doubles and 0 for
// integers, and an underflow to zero gives +0.0. *ok, when given, is what Qt reports: false for
// text that does not convert and for an overflow or an underflow to zero.
namespace NumberParse {

double toDouble(const char *begin, const char *end, bool *ok = nullptr);
int toInt(const char *begin, const char *end, bool *ok = nullptr);
long toLong(const char *begin, const char *end, bool *ok = nullptr);

// Qt's white space among the Latin-1 characters.
inline bool isSpace(char c)
{
    const auto u = static_cast<unsigned char>(c);
    // Digits, signs and separators, what millions of sample fields are made of, are printable
    // ASCII and never space: one comparison decides for them.
    if (unsigned(u) - 0x21u < 0x85u - 0x21u)
        return false;
    return (u >= '\t' && u <= '\r') || u == ' ' || u == 0x85 || u == 0xA0;
}

namespace Detail {
// Exactly representable powers of ten; a product or quotient of one of these and a mantissa
// below 2^53 is then correctly rounded by the FPU itself.
constexpr double exactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline bool isDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}
} // namespace Detail

// A decimal as written: -mantissa * 10^exponent when negative, else mantissa * 10^exponent.
struct Decimal
{
    quint64 mantissa = 0;
    int exponent = 0;
    bool negative = false;
};

// The hot path for text like "-12.345" or "1.5e-3": reads [+-]digits[.digits][(e|E)[+-]digits]
// starting at p, with `point` as the decimal mark, stores what it says and returns the position
// just after it. Returns nullptr without touching *decimal when the text has another shape or
// more than 19 digits. Whatever follows the returned position is the caller's business (it must
// be the end of the field for the number to be the field's).
inline const char *scanPlainDecimal(const char *p, const char *end, Decimal *decimal,
                                    char point = '.')
{
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    quint64 mantissa = 0;
    const char *digitsBegin = p;
    while (p != end && Detail::isDigit(*p))
        mantissa = mantissa * 10 + quint64(*p++ - '0');
    int digitCount = int(p - digitsBegin);
    int fractionDigits = 0;
    if (p != end && *p == point) {
        ++p;
        const char *fractionBegin = p;
        while (p != end && Detail::isDigit(*p))
            mantissa = mantissa * 10 + quint64(*p++ - '0');
        fractionDigits = int(p - fractionBegin);
        digitCount += fractionDigits;
    }
    // 19 digits always fit into 64 bits; longer mantissas go the slow way.
    if (digitCount == 0 || digitCount > 19)
        return nullptr;
    int exponent = 0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p != end && (*p == '-' || *p == '+')) {
            negativeExponent = *p == '-';
            ++p;
        }
        const char *exponentBegin = p;
        while (p != end && Detail::isDigit(*p) && p - exponentBegin < 5)
            exponent = exponent * 10 + (*p++ - '0');
        if (p == exponentBegin || (p != end && Detail::isDigit(*p)))
            return nullptr;
        if (negativeExponent)
            exponent = -exponent;
    }
    decimal->mantissa = mantissa;
    decimal->exponent = exponent - fractionDigits;
    decimal->negative = negative;
    return p;
}

// The decimal's value, correctly rounded, where one exact operation gives it; false when it
// needs more precision than that (the caller converts the text with toDouble() then).
inline bool plainValue(const Decimal &decimal, double *value)
{
    double result;
    if (decimal.mantissa == 0) {
        result = 0.0;
    } else {
        if (decimal.mantissa > (quint64(1) << 53) || decimal.exponent < -22 ||
            decimal.exponent > 22)
            return false;
        result = double(decimal.mantissa);
        result = decimal.exponent < 0 ? result / Detail::exactPowersOfTen[-decimal.exponent]
                                      : result * Detail::exactPowersOfTen[decimal.exponent];
    }
    *value = decimal.negative ? -result : result;
    return true;
}

// scanPlainDecimal() and plainValue() at once: nullptr also where plainValue() says false.
inline const char *scanPlainDouble(const char *p, const char *end, double *value, char point = '.')
{
    Decimal decimal;
    p = scanPlainDecimal(p, end, &decimal, point);
    if (!p || !plainValue(decimal, value))
        return nullptr;
    return p;
}

} // namespace NumberParse

#endif
