/*
 * Takes the header lines off the text and finds in each the field that holds its value. readHeader
 * comes first and fills the lines; findValues needs them and the separator, which the caller sets
 * from separatorOf in between. The fields it splits point into the lines' own bytes, so the lines
 * must not change while it works. The text checks take strings already decoded to UTF-8.
 */
#include "recordingheader.h"

#include "csvfields.h"
#include "readingerrors.h"

#include <QVector>

#include <algorithm>

namespace RecordingReading {

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool isValidUtf8(const char *p, const char *end)
{
    const auto *s = reinterpret_cast<const unsigned char *>(p);
    const auto *e = reinterpret_cast<const unsigned char *>(end);
    while (s != e) {
        const unsigned char c = *s;
        if (c < 0x80) {
            ++s;
            continue;
        }
        int length;
        // These bound the second byte only, and some lead bytes narrow them. E0 and F0 raise low
        // to shut out overlong forms; ED lowers high, since ED A0 80 would be the surrogate
        // U+D800; F4 lowers it to end at U+10FFFF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // The length is compared first, so s[1] is read only when the whole sequence fits; one cut
        // off at the end is invalid.
        if (e - s < length || s[1] < low || s[1] > high)
            return false;
        for (int i = 2; i < length; ++i) {
            if (s[i] < 0x80 || s[i] > 0xBF)
                return false;
        }
        s += length;
    }
    return true;
}

// Characters of UTF-8 text as they will be shown: a pair of surrogates is one, stray bytes behind
// a byte-order mark count as the replacement characters they become.
qint64 characterCount(const std::string &utf8)
{
    static QTextCodec *const codec = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString text = codec->toUnicode(utf8.data(), int(utf8.size()), &state);
    return text.size() -
           std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLowSurrogate(); });
}

QVector<Field> splitFields(const QByteArray &line, char separator)
{
    // An empty line still gives one empty field, so the result is never empty and findValues may
    // call constLast on it.
    QVector<Field> fields;
    const char *p = line.constData();
    const char *const end = p + line.size();
    for (;;) {
        const char *fieldEndPos = fieldEnd(p, end, separator);
        fields.append(Field{p, fieldEndPos});
        if (fieldEndPos == end)
            return fields;
        p = fieldEndPos + 1;
    }
}

} // namespace

bool checkTextLength(const std::string &utf8, int line, const QString &what, QString *errorString)
{
    const qint64 length = characterCount(utf8);
    if (length <= RecordingReader::MaxTextLength)
        return true;
    setError(errorString, QStringLiteral("The %1 on line %2 is %3 characters long; a header text "
                                         "may have at most %4.")
                              .arg(what)
                              .arg(line)
                              .arg(length)
                              .arg(RecordingReader::MaxTextLength));
    return false;
}

std::string withoutControls(const std::string &utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // A C1 control takes two bytes in UTF-8, C2 and then 80 to 9F. Both are replaced by a
        // single U+FFFD, which is why i skips one more below.
        const bool c1 = c == 0xC2 && i + 1 < utf8.size() &&
                        static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(utf8[i + 1]) <= 0x9F;
        if (c < 0x20 || c == 0x7F || c1) {
            out += "\xEF\xBF\xBD";
            i += c1 ? 1 : 0;
        } else {
            out += char(c);
        }
    }
    return out;
}

char separatorOf(const QByteArray &sampleCountLine)
{
    // Searched from the end because a caption may hold a separator character too: "Samples,
    // thousands;20" gives ';'.
    for (int i = sampleCountLine.size() - 1; i >= 0; --i) {
        if (sampleCountLine.at(i) == ',' || sampleCountLine.at(i) == ';')
            return sampleCountLine.at(i);
    }
    return sampleCountLine.contains('\t') ? '\t' : ',';
}

void findValues(Header *header)
{
    QVector<Field> fields[HeaderLines];
    int padded = 0;
    for (int n = 0; n < HeaderLines; ++n) {
        fields[n] = splitFields(header->lines[n], header->separator);
        if (fields[n].size() >= 2 && fieldText(fields[n].constLast(), header->separator).isEmpty())
            ++padded;
    }
    // Of 15 lines, at least 8 must end in an empty field to count as padded; with 7 or fewer, an
    // empty last field is taken as the line's value.
    if (padded <= HeaderLines / 2) {
        for (int n = 0; n < HeaderLines; ++n)
            header->values[n] = textBytes(fields[n].constLast(), header->separator);
        return;
    }
    int lastNonEmpty[HeaderLines];
    QVector<int> votes;
    for (int n = 0; n < HeaderLines; ++n) {
        // Stays -1 for a line with only empty fields, which then casts no vote and gets no value.
        lastNonEmpty[n] = -1;
        for (int i = fields[n].size() - 1; i >= 0; --i) {
            if (!fieldText(fields[n].at(i), header->separator).isEmpty()) {
                lastNonEmpty[n] = i;
                break;
            }
        }
        if (lastNonEmpty[n] >= 0) {
            if (votes.size() <= lastNonEmpty[n])
                votes.resize(lastNonEmpty[n] + 1);
            ++votes[lastNonEmpty[n]];
        }
    }
    // On a tie the leftmost column wins. If 14 lines end like "Start,17,," and one is "Unit,,,",
    // the votes are 1 and 14, the column is 1, and the "Unit" line, whose last text is in column
    // 0, keeps its value empty. Without votes this gives 0, which no line reaches.
    const int valueColumn = int(std::max_element(votes.cbegin(), votes.cend()) - votes.cbegin());
    for (int n = 0; n < HeaderLines; ++n) {
        if (lastNonEmpty[n] >= valueColumn)
            header->values[n] = textBytes(fields[n].at(lastNonEmpty[n]), header->separator);
    }
}

bool readHeader(ChunkedText *text, const RecordingReader::Options &options, Header *header,
                bool *headerIsUtf8, QString *errorString)
{
    bool valid = true;
    for (int n = 0; n < HeaderLines; ++n) {
        // One readMore may leave the text empty, so only atEnd settles that no line follows.
        while (text->size() == 0 && !text->atEnd()) {
            if (!text->readMore(errorString))
                return false;
        }
        if (text->size() == 0) {
            setError(errorString,
                     QStringLiteral("The file contains no recording: a recording starts with "
                                    "%1 header lines, this file has %2.")
                         .arg(HeaderLines)
                         .arg(n));
            return false;
        }
        const char *eol = text->wholeLine(n + 1, options.maxLineLength, errorString);
        if (!eol)
            return false;
        // At the end of the text there is no LF to step over, so next stays at eol; otherwise it
        // is the first byte of the next line.
        const char *next = eol == text->end() ? eol : eol + 1;
        valid = valid && isValidUtf8(text->begin(), next);
        // The line's LF or CR LF is not part of it; a CR without LF is.
        const char *lineEnd = eol;
        if (eol != next && lineEnd != text->begin() && lineEnd[-1] == '\r')
            --lineEnd;
        // The bytes are copied before consume gives them up. An empty line gives an empty array
        // and still counts as one of the header's lines.
        header->lines[n] = QByteArray(text->begin(), int(lineEnd - text->begin()));
        text->consume(next);
    }
    *headerIsUtf8 = valid;
    return true;
}

} // namespace RecordingReading
