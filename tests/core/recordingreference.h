#ifndef RECORDINGREFERENCE_H
#define RECORDINGREFERENCE_H

// A slow, obvious reading of a recording to hold the fast reader against, for the tests and the
// fuzzer.

#include "recording.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <QTextCodec>
#include <QVector>

#include <algorithm>
#include <cmath>

inline bool sameDouble(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

inline QByteArray describe(double value)
{
    return (std::signbit(value) && value == 0) ? QByteArray("-0")
                                               : QByteArray::number(value, 'g', 17);
}

// Compares everything two recordings hold (the texts rc and u only with compareText); returns
// what differs first, or nothing.
inline QByteArray difference(const Recording &a, const Recording &b, bool compareText = true)
{
    if (a.ts != b.ts || a.tc != b.tc || a.th != b.th || a.ed != b.ed || a.du != b.du ||
        a.tb != b.tb || (compareText && a.rc != b.rc))
        return "header integers or rc differ";
    if (a.unreadableValues != b.unreadableValues || a.firstUnreadableLine != b.firstUnreadableLine)
        return "unreadable values: " + QByteArray::number(a.unreadableValues) + " from line " +
               QByteArray::number(a.firstUnreadableLine) + " vs " +
               QByteArray::number(b.unreadableValues) + " from line " +
               QByteArray::number(b.firstUnreadableLine);
    for (int k = 0; k < 4; ++k) {
        if (!sameDouble(a.e[k], b.e[k]) || (compareText && a.u[k] != b.u[k]))
            return "e or u of channel " + QByteArray::number(k) + " differ";
        if (!sameDouble(a.ymax[k], b.ymax[k]))
            return "ymax of channel " + QByteArray::number(k) + ": " + describe(a.ymax[k]) +
                   " vs " + describe(b.ymax[k]);
        if (a.values[k].size() != b.values[k].size())
            return "sample counts differ: " + QByteArray::number(a.values[k].size()) + " vs " +
                   QByteArray::number(b.values[k].size());
        for (int i = 0; i < a.values[k].size(); ++i) {
            const double p = a.values[k].at(i);
            const double q = b.values[k].at(i);
            if (!sameDouble(p, q))
                return "channel " + QByteArray::number(k) + " sample " + QByteArray::number(i) +
                       ": " + describe(p) + " vs " + describe(q);
        }
    }
    return {};
}

namespace Reference {

// Where a field in double quotes that starts at `start` ends (at the separator after it or the
// line's end), or -1 when the field is not quoted: white space may stand around the quotes, ""
// inside is a quote, and nothing else may follow the closing quote.
inline int quotedFieldEnd(const QString &line, int start, QChar separator, int *open = nullptr,
                          int *close = nullptr)
{
    const int n = line.size();
    int p = start;
    while (p < n && line.at(p).isSpace() && line.at(p) != separator)
        ++p;
    if (p == n || line.at(p) != QLatin1Char('"'))
        return -1;
    if (open)
        *open = p;
    for (++p; p < n; ++p) {
        if (line.at(p) != QLatin1Char('"'))
            continue;
        if (p + 1 < n && line.at(p + 1) == QLatin1Char('"')) {
            ++p;
            continue;
        }
        if (close)
            *close = p;
        int rest = p + 1;
        while (rest < n && line.at(rest).isSpace() && line.at(rest) != separator)
            ++rest;
        return rest == n || line.at(rest) == separator ? rest : -1;
    }
    return -1;
}

inline QStringList splitFields(const QString &line, QChar separator)
{
    QStringList fields;
    int start = 0;
    for (;;) {
        int end = quotedFieldEnd(line, start, separator);
        if (end < 0) {
            end = line.indexOf(separator, start);
            if (end < 0)
                end = line.size();
        }
        fields << line.mid(start, end - start);
        if (end == line.size())
            return fields;
        start = end + 1;
    }
}

// A quoted field's text between its quotes, "" made ", or the field as it stands.
inline QString fieldText(const QString &field, QChar separator)
{
    int open;
    int close;
    if (quotedFieldEnd(field, 0, separator, &open, &close) < 0)
        return field;
    return field.mid(open + 1, close - open - 1)
        .replace(QLatin1String("\"\""), QLatin1String("\""));
}

inline double toNumber(QString text, bool decimalComma, bool *ok = nullptr)
{
    if (decimalComma)
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text.toDouble(ok);
}

// UTF-8 text without white space around it: ASCII white space, and next line and no-break space
// in their UTF-8 form.
inline QByteArray trimmedUtf8(QByteArray bytes)
{
    static const QByteArrayList spaces = {" ",  "\t", "\n",       "\v",
                                          "\f", "\r", "\xC2\x85", "\xC2\xA0"};
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        for (const QByteArray &space : spaces) {
            if (bytes.startsWith(space)) {
                bytes.remove(0, space.size());
                trimmed = true;
            }
            if (bytes.endsWith(space)) {
                bytes.chop(space.size());
                trimmed = true;
            }
        }
    }
    return bytes;
}

// Text from the header in UTF-8 (nothing taken off the front, not even a byte-order mark) or in
// Windows-1252.
inline QString decoded(const QByteArray &bytes, bool utf8)
{
    if (!utf8)
        return QTextCodec::codecForName("Windows-1252")->toUnicode(bytes);
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
}

inline bool isUtf8(const QByteArray &bytes)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// A header text read as Latin-1, in characters as the program shows it; units are trimmed.
inline int textLength(const QString &latin1, bool utf8, bool trim)
{
    const QByteArray bytes = latin1.toLatin1();
    if (utf8)
        return decoded(trim ? trimmedUtf8(bytes) : bytes, true).toUcs4().size();
    const QString text = decoded(bytes, false);
    return (trim ? text.trimmed() : text).toUcs4().size();
}

} // namespace Reference

// The file's rules written the plain, slow way through QString; its texts are right for ASCII
// files only. Returns false where the reader must refuse the file for what it holds (limits of
// line length and memory aside). markedUtf8: the file started with a UTF-8 byte-order mark, which
// bytes no longer holds.
inline bool readWithQString(const QByteArray &bytes, Recording *out, int maxSamples = 20000000,
                            bool markedUtf8 = false)
{
    using namespace Reference;
    // Office files, pictures, PDFs and whatever has NUL bytes near its start are no text.
    for (const char *signature : {"PK\x03\x04", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "\x89PNG",
                                  "\xFF\xD8\xFF", "GIF8", "%PDF"}) {
        if (bytes.startsWith(signature))
            return false;
    }
    if (bytes.left(512).count('\0') >= 4)
        return false;
    QByteArrayList lines = bytes.split('\n');
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].endsWith('\r'))
            lines[i].chop(1);
    }
    const int lineCount = bytes.isEmpty() ? 0 : lines.size() - (bytes.endsWith('\n') ? 1 : 0);
    if (lineCount < 15)
        return false;
    // Not QString::fromLatin1(QByteArray), which stops at a NUL.
    auto latin1 = [](const QByteArray &line) {
        return QString(QLatin1String(line.constData(), line.size()));
    };

    // The last ',' or ';' of the sample count's line separates the fields; without either a tab
    // does, when the line holds one.
    const QString countLine = latin1(lines[5]);
    const int comma = countLine.lastIndexOf(QLatin1Char(','));
    const int semicolon = countLine.lastIndexOf(QLatin1Char(';'));
    QChar separator = semicolon > comma ? QLatin1Char(';') : QLatin1Char(',');
    if (comma < 0 && semicolon < 0 && countLine.contains(QLatin1Char('\t')))
        separator = QLatin1Char('\t');

    // The last field of a line counts; if most lines end in an empty field, a spreadsheet padded
    // them, and the last non-empty field counts when it stands in the column most values do.
    QVector<QStringList> header;
    int padded = 0;
    for (int n = 0; n < 15; ++n) {
        header << splitFields(latin1(lines[n]), separator);
        if (header[n].size() >= 2 && fieldText(header[n].constLast(), separator).isEmpty())
            ++padded;
    }
    QStringList value;
    if (padded <= 7) {
        for (const QStringList &fields : qAsConst(header))
            value << fieldText(fields.constLast(), separator);
    } else {
        QVector<int> last(15, -1);
        QVector<int> votes;
        for (int n = 0; n < 15; ++n) {
            for (int i = header[n].size() - 1; i >= 0 && last[n] < 0; --i) {
                if (!fieldText(header[n].at(i), separator).isEmpty())
                    last[n] = i;
            }
            if (last[n] >= 0) {
                votes.resize(std::max(int(votes.size()), last[n] + 1));
                ++votes[last[n]];
            }
        }
        const int column = int(std::max_element(votes.cbegin(), votes.cend()) - votes.cbegin());
        for (int n = 0; n < 15; ++n)
            value << (last[n] >= column ? fieldText(header[n].at(last[n]), separator) : QString());
    }
    bool decimalComma = separator == QLatin1Char(';') || separator == QLatin1Char('\t');
    for (int k = 0; k < 4; ++k)
        decimalComma = decimalComma || value[7 + k].contains(QLatin1Char(','));

    Recording rec;
    bool hasCount;
    rec.du = value[5].toInt(&hasCount);
    if (!hasCount || rec.du < 0 || qint64(rec.du) * 1000 > maxSamples)
        return false;

    // The texts are UTF-8 when the file is marked so or its whole header is, else Windows-1252;
    // line 2 and the units hold at most 64 characters.
    bool utf8 = markedUtf8;
    if (!utf8) {
        utf8 = true;
        for (int n = 0; n < 15; ++n)
            utf8 = utf8 && isUtf8(lines[n]);
    }
    if (textLength(value[1], utf8, false) > 64)
        return false;
    for (int k = 0; k < 4; ++k) {
        if (textLength(value[11 + k], utf8, true) > 64)
            return false;
    }
    rec.ts = quint32(value[0].toInt());
    rec.rc = value[1].toStdString();
    rec.tc = value[2].toInt();
    rec.th = value[3].toInt();
    rec.ed = value[4].toInt();
    rec.tb = value[6].toInt();
    for (int k = 0; k < 4; ++k) {
        rec.e[k] = toNumber(value[7 + k], decimalComma);
        rec.u[k] = value[11 + k].trimmed().toStdString();
    }
    // A sample per line after the header, empty lines too, up to the count declared. A last
    // line without its LF before the last declared sample is a line cut short, not a sample.
    bool anyNumber = false;
    QVector<double> values[4];
    const bool lastCut = !bytes.endsWith('\n');
    for (int i = 0; i < rec.du * 1000 && 15 + i < lineCount; ++i) {
        if (lastCut && 15 + i == lineCount - 1 && i != rec.du * 1000 - 1)
            break;
        const QStringList fields = splitFields(latin1(lines[15 + i]), separator);
        for (int k = 0; k < 4; ++k) {
            bool number;
            const double raw =
                toNumber(fieldText(fields.value(k + 1), separator), decimalComma, &number);
            anyNumber = anyNumber || number;
            if (!number) {
                ++rec.unreadableValues;
                if (rec.firstUnreadableLine == 0)
                    rec.firstUnreadableLine = 16 + i;
            }
            const double scaled = raw * 100 / rec.e[k];
            values[k].append(scaled);
            if (scaled > rec.ymax[k])
                rec.ymax[k] = scaled;
        }
    }
    if (rec.du > 0 && !anyNumber)
        return false;
    for (int k = 0; k < 4; ++k)
        rec.values[k] = values[k];
    *out = rec;
    return true;
}

// For files the reader takes: the recording as the plain reading sees it.
inline Recording readWithQString(const QByteArray &bytes)
{
    Recording rec;
    readWithQString(bytes, &rec);
    return rec;
}

#endif
