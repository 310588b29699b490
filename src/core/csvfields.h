#ifndef CSVFIELDS_H
#define CSVFIELDS_H

#include "numberparse.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <string>

// How a line splits into fields, shared by the header and the sample lines so both read quotes
// and separators alike. Inline: the sample loop calls these once per field of millions of lines.
namespace RecordingReading {

struct Field
{
    const char *begin = nullptr;
    const char *end = nullptr;

    bool isEmpty() const { return begin == end; }
};

// White space, but never the separator: in tab-separated text a tab separates.
inline const char *skipSpace(const char *p, const char *end, char separator = '\0')
{
    while (p != end && *p != '\n' && NumberParse::isSpace(*p) && *p != separator)
        ++p;
    return p;
}

// A field is quoted when, after white space, it starts with '"', has its closing quote (a
// doubled quote inside is a quote) and only white space follows up to the separator. Returns
// the closing quote and sets *fieldEnd (the separator, LF or end), or returns nullptr for a
// field read as it stands. A separator inside the quotes belongs to the field.
inline const char *closingQuote(const char *p, const char *end, char separator,
                                const char **fieldEnd)
{
    p = skipSpace(p, end, separator);
    if (p == end || *p != '"')
        return nullptr;
    for (++p; p != end && *p != '\n'; ++p) {
        if (*p != '"')
            continue;
        if (p + 1 != end && p[1] == '"') {
            ++p;
            continue;
        }
        const char *rest = skipSpace(p + 1, end, separator);
        if (rest != end && *rest != separator && *rest != '\n')
            return nullptr;
        *fieldEnd = rest;
        return p;
    }
    return nullptr;
}

inline const char *plainFieldEnd(const char *p, const char *end, char separator)
{
    while (p != end && *p != separator && *p != '\n')
        ++p;
    return p;
}

// Returns the end of the field starting at p: the separator after it, the line's LF, or end.
inline const char *fieldEnd(const char *p, const char *end, char separator)
{
    const char *quotedEnd;
    if (closingQuote(p, end, separator, &quotedEnd))
        return quotedEnd;
    return plainFieldEnd(p, end, separator);
}

// The field's text: what stands between its quotes (doubled quotes kept doubled), or all of it.
inline Field fieldText(Field field, char separator)
{
    const char *ignored;
    if (const char *close = closingQuote(field.begin, field.end, separator, &ignored))
        return {skipSpace(field.begin, field.end, separator) + 1, close};
    return field;
}

// The field's text as bytes, doubled quotes inside quotes made single.
inline QByteArray textBytes(Field field, char separator)
{
    const Field text = fieldText(field, separator);
    QByteArray bytes(text.begin, int(text.end - text.begin));
    if (text.begin != field.begin)
        bytes.replace("\"\"", "\"");
    return bytes;
}

// With a decimal comma, a number's commas are its decimal points.
inline double toDouble(const char *begin, const char *end, bool decimalComma, bool *ok)
{
    if (!decimalComma || !std::memchr(begin, ',', size_t(end - begin)))
        return NumberParse::toDouble(begin, end, ok);
    std::string text(begin, end);
    std::replace(text.begin(), text.end(), ',', '.');
    return NumberParse::toDouble(text.data(), text.data() + text.size(), ok);
}

} // namespace RecordingReading

#endif
