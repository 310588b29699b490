#ifndef RECORDINGHEADER_H
#define RECORDINGHEADER_H

#include "chunkedtext.h"
#include "recordingreader.h"

#include <QByteArray>
#include <QString>
#include <QTextCodec>

#include <string>

// The fifteen lines before the samples say how to read them and what they mean. Spreadsheets
// pad them, quote them and change their separator, older exports write them in Windows-1252,
// and their texts end up in every readout and report; all of that is settled here, so the
// sample loop gets plain numbers and a separator.
namespace RecordingReading {

constexpr int HeaderLines = 15;
constexpr int SampleCountLine = 5; // line 6, counted from 0

// The header's fifteen lines, without their line ends.
struct Header
{
    QByteArray lines[HeaderLines];
    char separator = ',';
    bool decimalComma = false;
    QByteArray values[HeaderLines]; // the field that counts of each line, as it stands
};

// Text fields as UTF-8; the device's older exports write units like "°C" in Windows-1252.
class TextDecoder
{
public:
    explicit TextDecoder(bool utf8)
        : m_codec(utf8 ? nullptr : QTextCodec::codecForName("Windows-1252")), m_utf8(utf8)
    {
    }

    QString operator()(const QByteArray &bytes) const
    {
        if (m_utf8)
            return QString::fromUtf8(bytes);
        return m_codec ? m_codec->toUnicode(bytes) : QString::fromLatin1(bytes);
    }

    // UTF-8 text is kept byte for byte, stray bytes behind a byte-order mark included.
    std::string utf8(const QByteArray &bytes) const
    {
        if (m_utf8)
            return bytes.toStdString();
        return (*this)(bytes).toStdString();
    }

    // The same without white space around it: ASCII white space, and no-break space and next
    // line in their UTF-8 form or as decoded from Windows-1252.
    std::string trimmedUtf8(const QByteArray &bytes) const
    {
        if (!m_utf8)
            return (*this)(bytes).trimmed().toStdString();
        const char *begin = bytes.constBegin();
        const char *end = bytes.constEnd();
        auto asciiSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        auto wideSpace = [](const char *p) {
            return p[0] == '\xC2' && (p[1] == '\x85' || p[1] == '\xA0');
        };
        for (;;) {
            if (begin != end && asciiSpace(*begin))
                ++begin;
            else if (end - begin >= 2 && wideSpace(begin))
                begin += 2;
            else
                break;
        }
        for (;;) {
            if (begin != end && asciiSpace(end[-1]))
                --end;
            else if (end - begin >= 2 && wideSpace(end - 2))
                end -= 2;
            else
                break;
        }
        return std::string(begin, end);
    }

private:
    QTextCodec *m_codec;
    bool m_utf8;
};

// A header text beyond MaxTextLength would be drawn into every readout and report.
bool checkTextLength(const std::string &utf8, int line, const QString &what, QString *errorString);

// A unit with an escape or a NUL in it is no unit: control characters (C0, DEL, C1) become
// U+FFFD, so they show as something odd rather than acting on a terminal or a diagram's XML.
std::string withoutControls(const std::string &utf8);

// The separator is the last ',' or ';' on the sample count's line; without either a tab when
// it holds one ("Text (tab delimited)" and "Unicode text" exports), else ','.
char separatorOf(const QByteArray &sampleCountLine);

// Of each line the last field counts. A spreadsheet pads its lines with empty fields up to the
// widest row; when most lines end in one, the padding is dropped and the value is the last
// non-empty field, provided it stands in the column where the values stand on most lines (else
// the line's value is empty, and a caption is not mistaken for it).
void findValues(Header *header);

// Reads the header's lines; *headerIsUtf8 tells whether all of them are valid UTF-8.
bool readHeader(ChunkedText *text, const RecordingReader::Options &options, Header *header,
                bool *headerIsUtf8, QString *errorString);

} // namespace RecordingReading

#endif
