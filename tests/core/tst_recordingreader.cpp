/*
 * Checks a recording reader by feeding it built byte arrays and files and comparing what it stores
 * with hand-worked values or with a slower second reading of the same bytes. Small builders make a
 * valid 15-line header and sample lines, and rows then change one detail, so a failing row points
 * at one rule. A function ending in _data fills the table and its namesake fetches one row, parses
 * it and compares. Several tests repeat a parse with other chunk sizes and thread counts, which
 * must not change the result. On Linux the program also starts itself as a memory-limited child,
 * so main decides first which role it plays.
 */
#include "loadnotes.h"
#include "recordingreader.h"
#include "recordingreference.h"
#include "testfiles.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <cmath>

#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

// Qt Test runs the private slots in the order declared here. Before a slot it calls the one of the
// same name with _data appended, if there is one, and then runs the slot once per row; a slot
// without such a partner runs once. A new test therefore needs a declaration here, and its data
// function must keep the exact name.
class TestRecordingReader : public QObject
{
    Q_OBJECT

private slots:
    void header_data();
    void header();
    void spreadsheetExports_data();
    void spreadsheetExports();
    void samples_data();
    void samples();
    void refused_data();
    void refused();
    void incomplete_data();
    void incomplete();
    void loadNotes_data();
    void loadNotes();
    void tabsAndUnicodeText_data();
    void tabsAndUnicodeText();
    void acceptsUpToTheLimit();
#ifdef Q_OS_LINUX
    // These need /proc and a limit on the address space, so they are declared and defined under
    // the same condition. The two conditions must stay alike, or moc and the linker see different
    // classes.
    void declaredLengthTakesNoMemory_data();
    void declaredLengthTakesNoMemory();
    void notEnoughMemory();
#endif
    void randomFilesMatchQStringReading();
    void largeFilesMatchQStringReading_data();
    void largeFilesMatchQStringReading();
    void codesKeepEveryValue_data();
    void codesKeepEveryValue();
    void lineLength_data();
    void lineLength();
    void readFile();
    void readFileFailures_data();
    void readFileFailures();
    void fileShrinksWhileRead();
    void progressAndCancel();
    void chunkBoundaries_data();
    void chunkBoundaries();
    void exampleRecording();
};

namespace {

// The device's header with its captions; rows change what they test.
QByteArray deviceHeader(const QByteArray &du = "1",
                        const QByteArrayList &fullScales = {"10", "200", "50", "4"},
                        const QByteArray &eol = "\n")
{
    QByteArrayList lines = {
        "Start,1589359200", "Recording,Test run 7", "tc,3", "th,4", "ed,5", "du," + du, "tb,1"};
    // value(k) yields an empty field when the list holds fewer than four scales, where at(k) would
    // assert or read outside the list.
    for (int k = 0; k < 4; ++k)
        lines << "e" + QByteArray::number(k) + "," + fullScales.value(k);
    lines << "u0,bar"
          << "u1,mA"
          << "u2,V"
          << "u3,%";
    return lines.join(eol) + eol;
}

// The header and one sample line: the smallest file the reader takes.
QByteArray deviceFile(const QByteArray &du = "1",
                      const QByteArrayList &fullScales = {"10", "200", "50", "4"},
                      const QByteArray &eol = "\n")
{
    // The first field is the sample's index and the other four are the channels. With the usual
    // full scales the values 1, 2, 3 and 4 become 1 * 100 / 10 = 10, 2 * 100 / 200 = 1, 3 * 100 /
    // 50 = 6 and 4 * 100 / 4 = 100 percent, which many rows below expect.
    return deviceHeader(du, fullScales, eol) + "0,1,2,3,4" + eol;
}

// Options that differ from the defaults in the limit alone. The limit counts samples, while du in
// the header counts thousands.
RecordingReader::Options maxSamples(int count)
{
    // Starting from a default object keeps the chunk size, thread count and line limit as an
    // ordinary load has them.
    RecordingReader::Options options;
    options.maxSamples = count;
    return options;
}

// The text in a wide encoding behind exactly the given byte-order mark.
QByteArray encoded(const QByteArray &utf8, const char *codecName, const QByteArray &bom)
{
    // IgnoreHeader stops the codec from writing a byte-order mark of its own. Without it the text
    // could begin with two marks, and the row that needs UTF-16 without any mark could not be
    // built.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    // The builders write UTF-8, so a two-byte sign such as µ becomes one character here before it
    // is encoded again.
    const QString text = QString::fromUtf8(utf8);
    return bom +
           QTextCodec::codecForName(codecName)->fromUnicode(text.constData(), text.size(), &state);
}

// The pyramids and measurement summaries the reader built, compared over ranges that start
// and end inside blocks and across them; returns what differs first, or nothing.
QByteArray summaryDifference(const Recording &a, const Recording &b)
{
    // Works channel by channel and returns at the first mismatch, so the text names one channel
    // and one range that can be checked by hand.
    for (int k = 0; k < 4; ++k) {
        // The pointers are tested before anything is read through them; a recording whose
        // summaries were not built is reported as a difference and does not crash the test.
        if (!a.pyramid[k] || !b.pyramid[k] || !a.statistics[k] || !b.statistics[k])
            return "channel " + QByteArray::number(k) + " lacks its pyramid or summaries";
        // The length is taken from a alone and both objects of each kind are not held to it: only
        // those of a are compared with n. The ranges below are drawn from this n.
        const int n = a.sampleCount();
        if (a.pyramid[k]->sampleCount() != n || a.statistics[k]->sampleCount() != n)
            return "channel " + QByteArray::number(k) + ": summaries of another length";
        // Seeded with the channel number, so each run draws the same ranges and a failure can be
        // repeated.
        QRandomGenerator random{quint32(k)};
        // An empty recording skips the loop, because there is no valid index to draw from.
        for (int r = 0; r < 200 && n > 0; ++r) {
            int first = random.bounded(n);
            int last = random.bounded(n);
            // The first round replaces the drawn pair by the whole recording, which random pairs
            // would hardly hit.
            if (r == 0) {
                first = 0;
                last = n - 1;
            }
            // Both ends are inclusive, so equal indexes are a valid range of one sample and only a
            // reversed pair needs swapping.
            if (first > last)
                std::swap(first, last);
            // The pyramid is given the channel's values along with the limits, while the
            // statistics below answer from the limits alone. Each side must get its own values, or
            // an error in one recording could be hidden by the other.
            const MinMaxPyramid::Range pa = a.pyramid[k]->range(a.values[k], first, last);
            const MinMaxPyramid::Range pb = b.pyramid[k]->range(b.values[k], first, last);
            const RangeStatistics sa = a.statistics[k]->range(first, last);
            const RangeStatistics sb = b.statistics[k]->range(first, last);
            const RangeMoments ma = a.statistics[k]->moments(first, last);
            const RangeMoments mb = b.statistics[k]->moments(first, last);
            // Plain == would call two NaN results different, and a channel with full scale 0 can
            // hold NaN. The counts are whole numbers and are compared directly.
            if (!sameDouble(pa.min, pb.min) || !sameDouble(pa.max, pb.max) ||
                !sameDouble(sa.min, sb.min) || !sameDouble(sa.max, sb.max) ||
                !sameDouble(sa.mean, sb.mean) || sa.count != sb.count ||
                !sameDouble(ma.m2, mb.m2) || !sameDouble(ma.coMoment, mb.coMoment))
                return "channel " + QByteArray::number(k) + ", samples " +
                       QByteArray::number(first) + " to " + QByteArray::number(last);
        }
    }
    // An empty array means no difference; callers test isEmpty and otherwise print the text.
    return {};
}

} // namespace

// Each row holds a complete file and the header fields expected from it. Most rows take the usual
// file and replace one piece of text, so every column not named by the row must keep its usual
// value.
void TestRecordingReader::header_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<qulonglong>("ts");
    QTest::addColumn<QByteArray>("rc");
    QTest::addColumn<QVector<int>>("integers"); // tc, th, ed, du, tb
    QTest::addColumn<QVector<double>>("fullScales");
    QTest::addColumn<QByteArrayList>("units");

    // These three repeat what deviceHeader writes by default and have to change together with it.
    const QVector<int> usual = {3, 4, 5, 1, 1};
    const QVector<double> usualScales = {10, 200, 50, 4};
    const QByteArrayList usualUnits = {"bar", "mA", "V", "%"};

    QTest::newRow("captions") << deviceFile() << 1589359200ull << QByteArray("Test run 7") << usual
                              << usualScales << usualUnits;
    QTest::newRow("bare values") << QByteArray(
                                        "1589359200\nRun\n3\n4\n5\n0\n2\n1\n2\n3\n4\nA\nB\nC\nD\n")
                                 << 1589359200ull << QByteArray("Run")
                                 << QVector<int>{3, 4, 5, 0, 2} << QVector<double>{1, 2, 3, 4}
                                 << QByteArrayList{"A", "B", "C", "D"};
    // The time is stored unsigned in 32 bits, so -1 wraps to 4294967296 - 1 = 4294967295.
    QTest::newRow("ts minus one") << deviceFile().replace("Start,1589359200", "Start,-1")
                                  << 4294967295ull << QByteArray("Test run 7") << usual
                                  << usualScales << usualUnits;
    // 3000000000 would fit 32 unsigned bits, but it lies above 2147483647, the largest signed
    // value, and such a number reads as 0.
    QTest::newRow("ts beyond int converts to 0")
        << deviceFile().replace("Start,1589359200", "Start,3000000000") << 0ull
        << QByteArray("Test run 7") << usual << usualScales << usualUnits;
    QTest::newRow("rc spaces kept")
        << deviceFile().replace("Recording,Test run 7", "Recording,  two  spaces  ")
        << 1589359200ull << QByteArray("  two  spaces  ") << usual << usualScales << usualUnits;
    // In a file without padding the value is the last field of its line: "tc,7,3" gives 3 and
    // "Recording,a,b" gives "b".
    QTest::newRow("only the last field counts")
        << deviceFile().replace("Recording,Test run 7", "Recording,a,b").replace("tc,3", "tc,7,3")
        << 1589359200ull << QByteArray("b") << usual << usualScales << usualUnits;
    QTest::newRow("an empty text stays empty")
        << deviceFile().replace("Recording,Test run 7", "Recording,") << 1589359200ull
        << QByteArray() << usual << usualScales << usualUnits;
    // Here two lines end in a comma and the others do not, so the empty last field is taken as the
    // value: tc becomes 0 and the first unit empty. The padded spreadsheet rows further down show
    // the opposite case.
    QTest::newRow("a few lines ending in a comma are not padded")
        << deviceFile().replace("u0,bar", "u0,bar,").replace("tc,3", "tc,3,") << 1589359200ull
        << QByteArray("Test run 7") << QVector<int>{0, 4, 5, 1, 1} << usualScales
        << QByteArrayList{"", "mA", "V", "%"};
    // A CR is part of a line end only directly before LF; elsewhere it is an ordinary character of
    // the text.
    QTest::newRow("lone CR stays in the text")
        << deviceFile().replace("Test run 7", "a\rb") << 1589359200ull << QByteArray("a\rb")
        << usual << usualScales << usualUnits;
    // A word reads as 0, spaces around a number are ignored and an exponent is accepted, so "1e1"
    // equals the usual full scale of 10.
    QTest::newRow("awkward numbers") << deviceFile()
                                            .replace("tc,3", "tc,abc")
                                            .replace("th,4", "th, 4 ")
                                            .replace("e0,10", "e0,1e1")
                                     << 1589359200ull << QByteArray("Test run 7")
                                     << QVector<int>{0, 4, 5, 1, 1} << usualScales << usualUnits;
    QTest::newRow("CR LF") << deviceFile("1", {"10", "200", "50", "4"}, "\r\n") << 1589359200ull
                           << QByteArray("Test run 7") << usual << usualScales << usualUnits;
    QTest::newRow("UTF-8 BOM") << "\xEF\xBB\xBF" + deviceFile() << 1589359200ull
                               << QByteArray("Test run 7") << usual << usualScales << usualUnits;
    // Windows-1252 writes "°" as the single byte 0xB0, "ä" as 0xE4 and "€" as 0x80.
    const QByteArray degree1252("\xB0");
    // The mark settles the encoding as UTF-8, so a byte that is invalid there is passed on
    // unchanged. Without the mark the same byte is read as Windows-1252, as a row below shows.
    QTest::newRow("UTF-8 BOM keeps stray bytes as they are")
        << "\xEF\xBB\xBF" + deviceFile().replace("u0,bar", "u0," + degree1252 + 'C')
        << 1589359200ull << QByteArray("Test run 7") << usual << usualScales
        << QByteArrayList{degree1252 + 'C', "mA", "V", "%"};
    // The expected texts are UTF-8 whatever encoding the file has; the reader converts before it
    // stores.
    QTest::newRow("UTF-16 LE BOM")
        << encoded(deviceFile().replace("u1,mA", "u1,µA"), "UTF-16LE", "\xFF\xFE") << 1589359200ull
        << QByteArray("Test run 7") << usual << usualScales
        << QByteArrayList{"bar", "µA", "V", "%"};
    QTest::newRow("UTF-16 BE BOM")
        << encoded(deviceFile("1", {"10", "200", "50", "4"}, "\r\n"), "UTF-16BE", "\xFE\xFF")
        << 1589359200ull << QByteArray("Test run 7") << usual << usualScales << usualUnits;
    // The explicit length 4 is needed because the literal holds NUL bytes and would otherwise end
    // at the first one. This mark also begins with the two bytes of the UTF-16 LE mark, so the
    // longer one has to be recognised first.
    QTest::newRow("UTF-32 LE BOM")
        << encoded(deviceFile(), "UTF-32LE", QByteArray("\xFF\xFE\0\0", 4)) << 1589359200ull
        << QByteArray("Test run 7") << usual << usualScales << usualUnits;
    QTest::newRow("UTF-32 BE BOM") << encoded(deviceFile().replace("u0,bar", "u0,°C"), "UTF-32BE",
                                              QByteArray("\0\0\xFE\xFF", 4))
                                   << 1589359200ull << QByteArray("Test run 7") << usual
                                   << usualScales << QByteArrayList{"°C", "mA", "V", "%"};
    // With no mark and bytes that are not valid UTF-8, the texts are converted from Windows-1252
    // and stored as UTF-8. All three changed texts must follow the same choice.
    QTest::newRow("Windows-1252 text") << deviceFile()
                                              .replace("u0,bar", "u0," + degree1252 + 'C')
                                              .replace("u3,%", "u3,\x80")
                                              .replace("Test", "M\xE4")
                                       << 1589359200ull << QByteArray("Mä run 7") << usual
                                       << usualScales << QByteArrayList{"°C", "mA", "V", "€"};
    // Bytes that form valid UTF-8 are kept even without a mark; reading them as Windows-1252 would
    // turn "°" into two characters.
    QTest::newRow("UTF-8 text") << deviceFile().replace("u1,mA", "u1,µA").replace("u0,bar", "u0,°C")
                                << 1589359200ull << QByteArray("Test run 7") << usual << usualScales
                                << QByteArrayList{"°C", "µA", "V", "%"};

    // A header text may have 64 characters, counted after trimming for the units.
    const QByteArray longest(64, 'm');
    QTest::newRow("unit of 64 characters")
        << deviceFile().replace("u3,%", "u3," + longest) << 1589359200ull
        << QByteArray("Test run 7") << usual << usualScales
        << QByteArrayList{"bar", "mA", "V", longest};
    // Spaces, the tab and the no-break space (C2 A0) are removed before the length is counted, so
    // 64 characters remain and the unit is accepted.
    QTest::newRow("unit of 64 characters with spaces around")
        << deviceFile().replace("u0,bar", "u0,  " + longest + "\t \xC2\xA0") << 1589359200ull
        << QByteArray("Test run 7") << usual << usualScales
        << QByteArrayList{longest, "mA", "V", "%"};
    const QByteArray micros = QByteArray("µ").repeated(64);
    // The limit counts characters, not bytes: 64 times "µ" takes 128 bytes in UTF-8 and still
    // passes.
    QTest::newRow("unit of 64 two-byte characters")
        << deviceFile().replace("u1,mA", "u1," + micros) << 1589359200ull
        << QByteArray("Test run 7") << usual << usualScales
        << QByteArrayList{"bar", micros, "V", "%"};
    // One byte per character in the file becomes two after conversion, so the count must not be
    // taken from the converted bytes.
    QTest::newRow("unit of 64 characters in Windows-1252")
        << deviceFile().replace("u2,V", "u2," + degree1252.repeated(64)) << 1589359200ull
        << QByteArray("Test run 7") << usual << usualScales
        << QByteArrayList{"bar", "mA", QByteArray("°").repeated(64), "%"};
    // Control characters in a unit show as U+FFFD; white space around it is trimmed first.
    const QByteArray fffd = "\xEF\xBF\xBD";
    // Only the escape character is replaced; the printable "[31m" behind it stays in the unit.
    QTest::newRow("escape in a unit")
        << deviceFile().replace("u0,bar", "u0,\x1b[31mbar") << 1589359200ull
        << QByteArray("Test run 7") << usual << usualScales
        << QByteArrayList{fffd + "[31mbar", "mA", "V", "%"};
    // The length 7 covers the NUL inside the literal: three bytes of caption and comma, then m,
    // NUL, A and bell. Each control character gets a replacement of its own.
    QTest::newRow("NUL and bell in a unit")
        << deviceFile().replace("u1,mA", QByteArray("u1,m\0A\x07", 7)) << 1589359200ull
        << QByteArray("Test run 7") << usual << usualScales
        << QByteArrayList{"bar", "m" + fffd + "A" + fffd, "V", "%"};
    // The outer tabs are white space and disappear, while the inner one is a control character and
    // is replaced. Replacing before trimming would leave three replacement characters.
    QTest::newRow("tab inside a unit, tabs around it")
        << deviceFile().replace("u2,V", "u2,\tk\tV\t") << 1589359200ull << QByteArray("Test run 7")
        << usual << usualScales << QByteArrayList{"bar", "mA", "k" + fffd + "V", "%"};
    // The literal is split because a hex escape takes in every hex digit that follows, so "\x7fa"
    // would be read as one escape. C2 9A is the two-byte form of the single control character
    // U+009A and gives one replacement.
    QTest::newRow("DEL and a C1 control in a UTF-8 unit")
        << deviceFile().replace("u3,%", "u3,%\x7f"
                                        "a\xC2\x9A"
                                        "b")
        << 1589359200ull << QByteArray("Test run 7") << usual << usualScales
        << QByteArrayList{"bar", "mA", "V", "%" + fffd + "a" + fffd + "b"};
    // The text is converted first and then cleared of control characters, so "°" from the single
    // byte survives next to the replaced escape.
    QTest::newRow("escape in a Windows-1252 unit")
        << deviceFile().replace("u0,bar", "u0," + degree1252 + "C\x1b") << 1589359200ull
        << QByteArray("Test run 7") << usual << usualScales
        << QByteArrayList{"°C" + fffd, "mA", "V", "%"};
    QTest::newRow("line 2 keeps its control characters")
        << deviceFile().replace("Test run 7", "a\x1b"
                                              "b")
        << 1589359200ull
        << QByteArray("a\x1b"
                      "b")
        << usual << usualScales << usualUnits;
    QTest::newRow("text on line 2 of 64 characters")
        << deviceFile().replace("Test run 7", longest) << 1589359200ull << longest << usual
        << usualScales << usualUnits;
}

// Parses one file with default options and compares each header field. The sample count is checked
// too, so that a header read correctly but ending at the wrong place is noticed.
void TestRecordingReader::header()
{
    QFETCH(QByteArray, data);
    QFETCH(qulonglong, ts);
    QFETCH(QByteArray, rc);
    QFETCH(QVector<int>, integers);
    QFETCH(QVector<double>, fullScales);
    QFETCH(QByteArrayList, units);

    Recording rec;
    QString error;
    QVERIFY2(RecordingReader::parse(data, &rec, &error), qPrintable(error));
    // Both sides are widened to one type, since QCOMPARE needs equal types and the table has no
    // 32-bit column.
    QCOMPARE(qulonglong(rec.ts), ts);
    QCOMPARE(QByteArray::fromStdString(rec.rc), rc);
    // The extra parentheses keep the commas in the braces from being taken as separators of the
    // macro's arguments.
    QCOMPARE((QVector<int>{rec.tc, rec.th, rec.ed, rec.du, rec.tb}), integers);
    QCOMPARE(QVector<double>(rec.e, rec.e + 4), fullScales);
    for (int k = 0; k < 4; ++k)
        QCOMPARE(QByteArray::fromStdString(rec.u[k]), units.at(k));
    // Each file holds one sample line (du 0 reads none).
    QCOMPARE(rec.sampleCount(), std::min(rec.du * 1000, 1));
}

namespace {

// Lines as a spreadsheet writes them: `fields` per line, padded with empty ones to `width`.
QByteArray sheet(const QList<QByteArrayList> &rows, char separator = ',', int width = 5,
                 const QByteArray &eol = "\n")
{
    // Each row is copied by the loop because it is padded in place. The width of 5 matches a
    // sample line, an index and four channels, so header lines gain empty fields and sample lines
    // stay as they are; rows that are already longer are not cut.
    QByteArray text;
    for (QByteArrayList row : rows) {
        while (row.size() < width)
            row << QByteArray();
        text += row.join(separator) + eol;
    }
    return text;
}

// Pairs 15 captions with the given values in the header's line order. Missing values become empty
// fields.
QList<QByteArrayList> deviceRows(const QByteArrayList &values)
{
    // None of these captions holds a comma, a semicolon or a quote, so sheet may join them without
    // quoting. One row below puts a comma into a caption on purpose.
    static const char *const captions[] = {
        "Start time",   "Recording", "Trigger channel", "Threshold",    "Edge",
        "Duration",     "Time base", "Full scale 1",    "Full scale 2", "Full scale 3",
        "Full scale 4", "Unit 1",    "Unit 2",          "Unit 3",       "Unit 4"};
    QList<QByteArrayList> rows;
    for (int i = 0; i < 15; ++i)
        rows << QByteArrayList{captions[i], values.value(i)};
    return rows;
}

// Writes fields by the usual CSV rule: each in quotes, with a quote inside doubled, so that say
// "hi" becomes "say ""hi""". The field is copied first because replace changes the array it is
// called on.
QByteArray quoted(const QByteArrayList &fields, char separator = ',')
{
    QByteArrayList list;
    for (const QByteArray &field : fields)
        list << '"' + QByteArray(field).replace("\"", "\"\"") + '"';
    return list.join(separator);
}

} // namespace

// Each row rewrites the same recording as another program would save it. The expected columns stay
// mostly alike, because the way of writing must not show in what is read.
void TestRecordingReader::spreadsheetExports_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("rc");
    QTest::addColumn<int>("ts");
    QTest::addColumn<QVector<double>>("fullScales");
    QTest::addColumn<QByteArrayList>("units");
    QTest::addColumn<QVector<double>>("raw"); // the first sample's four raw values

    const QByteArrayList values = {"1747132800", "Run 7", "0",  "50",  "1",  "1",  "1", "250",
                                   "150",        "20",    "10", "bar", "°C", "mA", "V"};
    const QVector<double> scales = {250, 150, 20, 10};
    const QByteArrayList units = {"bar", "°C", "mA", "V"};
    const QList<QByteArrayList> samples = {{"0", "4.52", "1.5", "2.25", "3"},
                                           {"1", "5", "6", "7", "8"}};
    // Raw values of the first sample line only; the second line is there so that a line follows
    // it.
    const QVector<double> raw = {4.52, 1.5, 2.25, 3};

    QTest::newRow("LibreOffice pads lines with empty fields")
        << sheet(deviceRows(values) + samples) << QByteArray("Run 7") << 1747132800 << scales
        << units << raw;
    QByteArrayList emptyTexts = values;
    emptyTexts[1] = "";
    emptyTexts[14] = "";
    QTest::newRow("padded empty values are not their captions")
        << sheet(deviceRows(emptyTexts) + samples) << QByteArray() << 1747132800 << scales
        << QByteArrayList{"bar", "°C", "mA", ""} << raw;
    // With no captions the value is the first field and the padding follows it directly, so
    // "second field" is not a rule that works for each padded file.
    QList<QByteArrayList> bare;
    for (const QByteArray &value : values)
        bare << QByteArrayList{value};
    QTest::newRow("padded lines without captions")
        << sheet(bare + samples) << QByteArray("Run 7") << 1747132800 << scales << units << raw;
    // A width of 7 also pads the sample lines by two fields, which must count neither as channels
    // nor as unreadable text.
    QTest::newRow("padded with CR LF")
        << sheet(deviceRows(values) + samples, ',', 7, "\r\n") << QByteArray("Run 7") << 1747132800
        << scales << units << raw;

    // Quotes surround numbers as well as texts here, in header and sample lines, and the lines
    // have no padding.
    QByteArray python;
    const QList<QByteArrayList> rows = deviceRows(values) + samples;
    for (const QByteArrayList &row : rows)
        python += quoted(row) + "\r\n";
    QTest::newRow("every field quoted, as Python's csv writes")
        << python << QByteArray("Run 7") << 1747132800 << scales << units << raw;
    // The quoted text keeps its comma and loses the doubling of its quotes. The unit " bar " is
    // still trimmed, because quotes do not protect spaces in a unit.
    QByteArrayList awkwardTexts = values;
    awkwardTexts[1] = "Run 7, \"hot\"";
    awkwardTexts[11] = " bar ";
    QByteArray quotedTexts;
    // Only the value is quoted, so each line mixes a plain field with a quoted one.
    for (const QByteArrayList &row : deviceRows(awkwardTexts))
        quotedTexts += row.at(0) + ',' + quoted({row.at(1)}) + '\n';
    QTest::newRow("quoted texts with separators, quotes and spaces")
        << quotedTexts + "0,4.52,1.5,2.25,3\n"
        << QByteArray("Run 7, \"hot\"") << 1747132800 << scales << units << raw;
    QTest::newRow("white space around quotes")
        << QByteArray(deviceHeader() + " \"0\" , \"1\"\t,\"2\" ,  \"3\",\"4\"\r\n")
               .replace("du,1", "du, \"1\" ")
        << QByteArray("Test run 7") << 1589359200 << QVector<double>{10, 200, 50, 4}
        << QByteArrayList{"bar", "mA", "V", "%"} << QVector<double>{1, 2, 3, 4};

    // With a semicolon between fields a comma can be the decimal sign: "2,5e2" is 250 and "150,0"
    // is 150, so the expected scales stay the same.
    QByteArrayList german = values;
    german[7] = "2,5e2";
    german[8] = "150,0";
    QTest::newRow("semicolons and decimal commas, as German Excel writes")
        << "\xEF\xBB\xBF" +
               sheet(deviceRows(german) + QList<QByteArrayList>{{"0", "4,52", "1,5", "2,25", "3"}},
                     ';', 5, "\r\n")
        << QByteArray("Run 7") << 1747132800 << scales << units << raw;
    // Points and commas may stand side by side as decimal signs in one line, as in "4.52;1,5". The
    // width of 2 leaves the header lines unpadded.
    QTest::newRow("semicolons, unpadded, decimal points too")
        << sheet(deviceRows(german) + QList<QByteArrayList>{{"0", "4.52", "1,5", "2.25", "3"}}, ';',
                 2)
        << QByteArray("Run 7") << 1747132800 << scales << units << raw;
    QTest::newRow("a comma in the caption of the sample count")
        << sheet(deviceRows(german) + QList<QByteArrayList>{{"0", "4,52", "1,5", "2,25", "3"}}, ';',
                 2)
               .replace("Duration;", "Duration (thousands, of samples);")
        << QByteArray("Run 7") << 1747132800 << scales << units << raw;
    // Here the comma is both separator and decimal sign, and only the quotes tell the two apart.
    // The plain 3 at the end of the sample line shows that quoted and bare numbers may be mixed.
    QByteArray quotedCommas;
    for (const QByteArrayList &row : deviceRows(german))
        quotedCommas += row.at(0) + ',' + quoted({row.at(1)}) + '\n';
    QTest::newRow("decimal commas in quotes between commas")
        << quotedCommas + "0,\"4,52\",\"1,5\",\"2,25\",3\n"
        << QByteArray("Run 7") << 1747132800 << scales << units << raw;
    // C2 A0 is the no-break space in UTF-8; it is trimmed like a space or a tab.
    QTest::newRow("units trimmed")
        << deviceFile().replace("u0,bar", "u0,  bar\t").replace("u3,%", "u3, \xC2\xA0%\xC2\xA0")
        << QByteArray("Test run 7") << 1589359200 << QVector<double>{10, 200, 50, 4}
        << QByteArrayList{"bar", "mA", "V", "%"} << QVector<double>{1, 2, 3, 4};
}

// Files that passed through a spreadsheet read as the device wrote them.
void TestRecordingReader::spreadsheetExports()
{
    // Each row is parsed once with default options; du and tb are checked as constants because
    // every row declares 1 for both.
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, rc);
    QFETCH(int, ts);
    QFETCH(QVector<double>, fullScales);
    QFETCH(QByteArrayList, units);
    QFETCH(QVector<double>, raw);

    Recording rec;
    QString error;
    QVERIFY2(RecordingReader::parse(data, &rec, &error), qPrintable(error));
    QCOMPARE(QByteArray::fromStdString(rec.rc), rc);
    QCOMPARE(rec.ts, quint32(ts));
    QCOMPARE(rec.du, 1);
    QCOMPARE(rec.tb, 1);
    QCOMPARE(QVector<double>(rec.e, rec.e + 4), fullScales);
    for (int k = 0; k < 4; ++k) {
        QCOMPARE(QByteArray::fromStdString(rec.u[k]), units.at(k));
        // Stored values are percentages of the full scale. The first sample of the usual row gives
        // 4.52 * 100 / 250 = 1.808.
        QCOMPARE(rec.values[k].at(0), raw.at(k) * 100 / fullScales.at(k));
    }
    // The slow reading follows the same rules (its texts are Latin-1).
    const QByteArray plain = data.startsWith("\xEF\xBB\xBF") ? data.mid(3) : data;
    // The whole recording is then compared with the second reading, which covers the samples and
    // fields that the columns do not list. The UTF-8 mark is cut off beforehand, because the slow
    // reading is given the plain text.
    const QByteArray diff = difference(rec, readWithQString(plain), false);
    QVERIFY2(diff.isEmpty(), diff.constData());
}

// The raw column lists values as they stand in the file, line after line and four per line, while
// ymax holds percentages. The number of raw values also tells how many samples are expected, so a
// line that counts as a sample needs its four values even if they are zeros.
void TestRecordingReader::samples_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QVector<double>>("fullScales");
    // Raw values of every sample the file holds, four per line.
    QTest::addColumn<QVector<double>>("raw");
    QTest::addColumn<QVector<double>>("ymax");

    const QVector<double> scales = {10, 200, 50, 4};
    // The maxima come from different lines: 2.5 of 10 is 25 percent from the second line, and 20
    // of 200 is 10 percent from the first, as -20 gives -10.
    QTest::newRow("plain lines") << deviceHeader() + "0,1.0,20,5,0.4\n1,2.5,-20,50,4\n"
                                 << scales << QVector<double>{1, 20, 5, 0.4, 2.5, -20, 50, 4}
                                 << QVector<double>{25, 10, 100, 100};
    // Channels a line does not reach read as 0. The index is not used as a value, so "12.5" there
    // does no harm.
    QTest::newRow("short line") << deviceHeader() + "12.5,1.0,2.0\n"
                                << scales << QVector<double>{1, 2, 0, 0}
                                << QVector<double>{10, 1, 0, 0};
    // A line with nothing but its index is a sample of four zeros and must not shift the lines
    // after it.
    QTest::newRow("only the index")
        << deviceHeader() + "7\n0,1,1,1,1\n"
        << scales << QVector<double>{0, 0, 0, 0, 1, 1, 1, 1} << QVector<double>{10, 0.5, 2, 25};
    QTest::newRow("extra fields ignored")
        << deviceHeader() + "0,1,2,3,4,999,abc\n"
        << scales << QVector<double>{1, 2, 3, 4} << QVector<double>{10, 1, 6, 100};
    // The second line holds one real number because a file with no number in any channel is
    // refused. The first line shows that an empty field, a word, two decimal points and a blank
    // each give 0.
    QTest::newRow("empty and junk fields")
        << deviceHeader() + "0,,abc,1.2.3, \n0,1,,,\n"
        << scales << QVector<double>{0, 0, 0, 0, 1, 0, 0, 0} << QVector<double>{10, 0, 0, 0};
    // A sign, an exponent, a missing digit on either side of the point and spaces are accepted.
    // Values above full scale are kept: 15 of 10 gives 150 percent.
    QTest::newRow("awkward numbers")
        << deviceHeader() + "0,+1.5e1, .5 ,5.,1E-1\n"
        << scales << QVector<double>{15, 0.5, 5, 0.1} << QVector<double>{150, 0.25, 10, 2.5};
    // The NUL is added as a char, since inside a literal it would end the text. The field "7" with
    // a NUL behind it reads as 0, not as 7, and the next fields are unaffected.
    QTest::newRow("NUL spoils only its field")
        << deviceHeader() + "0,7" + '\0' + ",8,9,10\n"
        << scales << QVector<double>{0, 8, 9, 10} << QVector<double>{0, 4, 18, 250};
    // The CR neither ends the line nor the field, so "1\r2" is one unreadable field and the line
    // still has four channels.
    QTest::newRow("lone CR inside a line")
        << deviceHeader() + "0,1\r2,3,4,5\n"
        << scales << QVector<double>{0, 3, 4, 5} << QVector<double>{0, 1.5, 8, 125};
    QTest::newRow("line ends before a blank index field")
        << deviceHeader() + "0,5\n ,1,2,3,4\n\t\n,6\n"
        << scales << QVector<double>{5, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0, 6, 0, 0, 0}
        << QVector<double>{60, 1, 6, 100};
    QTest::newRow("CR LF") << deviceHeader("1", {"10", "200", "50", "4"}, "\r\n") +
                                  "0,1,2,3,4\r\n1,5,6,7,8\r\n"
                           << scales << QVector<double>{1, 2, 3, 4, 5, 6, 7, 8}
                           << QVector<double>{50, 3, 14, 200};
    // Before the last declared sample a last line without its end was cut, and is no sample.
    QTest::newRow("cut last line left out")
        << deviceHeader() + "0,1,2,3,4\n1,5,6,7,8" << scales << QVector<double>{1, 2, 3, 4}
        << QVector<double>{10, 1, 6, 100};
    // The header ends its lines with LF and the sample line with CR LF, so the two may also differ
    // within one file.
    QTest::newRow("UTF-16 LE") << encoded(deviceHeader() + "0,1,2,3,4\r\n", "UTF-16LE", "\xFF\xFE")
                               << scales << QVector<double>{1, 2, 3, 4}
                               << QVector<double>{10, 1, 6, 100};
    // A single-byte sign in the header must not disturb the reading of the samples behind it.
    QTest::newRow("Windows-1252 header")
        << deviceHeader().replace("u0,bar", QByteArray("u0,\xB0") + 'C') + "0,1,2,3,4\n"
        << scales << QVector<double>{1, 2, 3, 4} << QVector<double>{10, 1, 6, 100};

    // Values of the same magnitude as the percentages, exactly representable.
    QVector<double> negative;
    // 1000 lines fill the declared length, so no sample is missing that could explain a maximum of
    // 0. The maximum starts at 0 and a negative value cannot lower it.
    QByteArray negativeLines;
    for (int i = 0; i < 1000; ++i) {
        negativeLines += QByteArray::number(i) + ",-1,-2,-0.5,-4\n";
        negative << -1 << -2 << -0.5 << -4;
    }
    QTest::newRow("negative samples keep the maximum at 0")
        << deviceHeader() + negativeLines << scales << negative << QVector<double>{0, 0, 0, 0};

    // The line after the first 1000 holds 1e6 in each channel. If it were read, each maximum would
    // jump far above the expected 10, 0.5, 2 and 25 percent.
    QVector<double> ones;
    QByteArray oneLines;
    for (int i = 0; i < 1000; ++i) {
        oneLines += QByteArray::number(i) + ",1,1,1,1\n";
        ones << 1 << 1 << 1 << 1;
    }
    QTest::newRow("lines beyond du * 1000 are not read")
        << deviceHeader() + oneLines + "1000,1e6,1e6,1e6,1e6\n"
        << scales << ones << QVector<double>{10, 0.5, 2, 25};

    // The division is carried out as it stands: 5 * 100 / 0 is inf, 0 * 100 / 0 is NaN and -5 *
    // 100 / 0 is -inf. Only the first can raise a maximum; the last channel gives 1 * 100 / -10 =
    // -10 and stays at 0.
    QTest::newRow("full scale 0 gives inf and nan")
        << deviceHeader("1", {"0", "0", "0", "-10"}) + "0,5,0,-5,1\n"
        << QVector<double>{0, 0, 0, -10} << QVector<double>{5, 0, -5, 1}
        << QVector<double>{qInf(), 0, 0, 0};
    // The word nan is read as a number here, so the whole second channel is NaN. Its maximum stays
    // 0 and does not become NaN itself.
    QTest::newRow("maximum ignores nan")
        << deviceHeader("1", {"10", "nan", "10", "10"}) + "0,1,2,3,4\n"
        << QVector<double>{10, qQNaN(), 10, 10} << QVector<double>{1, 2, 3, 4}
        << QVector<double>{10, 0, 30, 40};
    // An empty line between others takes a place in time, so it is stored as zeros. Skipping it
    // would move the later samples forward.
    QTest::newRow("empty lines are samples")
        << deviceHeader() + "0,1,2,3,4\n\n\n3,5,6,7,8\n"
        << scales << QVector<double>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 5, 6, 7, 8}
        << QVector<double>{50, 3, 14, 200};
    // The second LF closes an empty line, which makes it a complete sample. A last line without LF
    // would be dropped instead.
    QTest::newRow("an empty last line is a sample")
        << deviceHeader() + "0,1,2,3,4\n\n"
        << scales << QVector<double>{1, 2, 3, 4, 0, 0, 0, 0} << QVector<double>{10, 1, 6, 100};
    // Lines after a header with du 0 are left alone, and the maxima keep their starting value.
    QTest::newRow("du 0 reads no samples")
        << deviceHeader("0") + "0,1,2,3,4\n"
        << scales << QVector<double>{} << QVector<double>{0, 0, 0, 0};
    QTest::newRow("du with spaces")
        << deviceHeader(" 2 ") + "0,1,2,3,4\n"
        << scales << QVector<double>{1, 2, 3, 4} << QVector<double>{10, 1, 6, 100};
}

// Checks lengths, each single value and the maxima of one file. Lengths come first, because the
// loop below reads by index.
void TestRecordingReader::samples()
{
    QFETCH(QByteArray, data);
    QFETCH(QVector<double>, fullScales);
    QFETCH(QVector<double>, raw);
    QFETCH(QVector<double>, ymax);

    Recording rec;
    QString error;
    QVERIFY2(RecordingReader::parse(data, &rec, &error), qPrintable(error));
    // Only the lines the file holds, however many the header declares.
    const int count = raw.size() / 4;
    // Checks the row itself: expecting more samples than the header declares would be a mistake in
    // the table.
    QVERIFY(count <= rec.du * 1000);
    QCOMPARE(rec.sampleCount(), count);
    for (int k = 0; k < 4; ++k) {
        QCOMPARE(rec.values[k].size(), count);
        QCOMPARE(rec.pyramid[k]->sampleCount(), qint64(count));
        for (int i = 0; i < count; ++i) {
            // Raw values are laid out by line, so channel 2 of sample 1 is entry 1 * 4 + 2 = 6.
            // Multiplying before dividing has to match the reader's order, or the last bit could
            // differ.
            const double expected = raw.value(i * 4 + k) * 100 / fullScales.at(k);
            const double value = rec.values[k].at(i);
            // QCOMPARE allows doubles a small tolerance and fails on two NaN values, so the
            // comparison goes through sameDouble.
            QVERIFY2(sameDouble(value, expected),
                     qPrintable(QStringLiteral("channel %1 sample %2: %3, expected %4")
                                    .arg(k)
                                    .arg(i)
                                    .arg(QString::fromLatin1(describe(value)),
                                         QString::fromLatin1(describe(expected)))));
        }
        QVERIFY2(sameDouble(rec.ymax[k], ymax.at(k)),
                 qPrintable(QStringLiteral("ymax[%1] = %2").arg(k).arg(rec.ymax[k])));
    }
}

// Each row is a file that must be turned down, the sample limit to use and the exact message. The
// full text is compared, so a changed wording has to be changed here as well.
void TestRecordingReader::refused_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("maxSamples");
    QTest::addColumn<QString>("message");

    const int max = RecordingReader::MaxSamples;
    // The number filled in is the count of header lines found.
    const QString noRecording =
        QStringLiteral("The file contains no recording: a recording starts with 15 header lines, "
                       "this file has %1.");
    QTest::newRow("empty file") << QByteArray() << max << "The file is empty.";
    QTest::newRow("only a UTF-8 byte-order mark")
        << QByteArray("\xEF\xBB\xBF") << max << "The file holds only a byte-order mark.";
    QTest::newRow("only a UTF-16 byte-order mark")
        << QByteArray("\xFF\xFE") << max << "The file holds only a byte-order mark.";
    QTest::newRow("only a UTF-32 byte-order mark")
        << QByteArray("\0\0\xFE\xFF", 4) << max << "The file holds only a byte-order mark.";
    // The second line has no line end and still counts as a line, giving 2.
    QTest::newRow("two header lines")
        << QByteArray("Start,12\nRecording,short") << max << noRecording.arg(2);
    // Cutting before "u3," leaves 14 complete lines. The empty rest after the last LF is not a
    // fifteenth line.
    QTest::newRow("fourteen header lines")
        << deviceHeader().left(deviceHeader().lastIndexOf("u3,")) << max << noRecording.arg(14);
    QTest::newRow("an empty fifteenth line is a header line")
        << deviceHeader().left(deviceHeader().lastIndexOf("u3,")) + "\n"
        << max << "The file ends after its header; it holds no samples.";
    // An empty count must be refused and not read as 0, because du 0 is a valid file without
    // samples.
    QTest::newRow("no sample count")
        << deviceFile().replace("du,1", "du,") << max
        << "The header gives no sample count: line 6 holds \"\" where the number of samples in "
           "thousands belongs.";
    QTest::newRow("sample count as a word")
        << deviceFile().replace("du,1", "du,sixty") << max
        << "The header gives no sample count: line 6 holds \"sixty\" where the number of samples "
           "in thousands belongs.";
    QTest::newRow("sample count beyond int")
        << deviceFile().replace("du,1", "du,3000000000") << max
        << "The header gives no sample count: line 6 holds \"3000000000\" where the number of "
           "samples in thousands belongs.";
    // The message shows the first 40 of the 100 characters and the full count, so a long field
    // cannot fill the message.
    QTest::newRow("long text as sample count shown cut")
        << deviceFile().replace("du,1", "du," + QByteArray(100, 'x')) << max
        << "The header gives no sample count: line 6 holds \"" + QString(40, QLatin1Char('x')) +
               "… (100 characters in all)\" where the number of samples in thousands belongs.";
    // Control characters appear as visible text: the escape becomes the four characters \x1b. The
    // doubled backslashes in the expected text stand for single ones.
    QTest::newRow("control characters as sample count shown escaped")
        << deviceFile().replace("du,1", "du,\x1b[2J\x07") << max
        << "The header gives no sample count: line 6 holds \"\\x1b[2J\\x07\" where the number of "
           "samples in thousands belongs.";
    // With du 1 a file without sample lines is refused; with du 0 the same header is accepted.
    QTest::newRow("header only") << deviceHeader() << max
                                 << "The file ends after its header; it holds no samples.";
    // The index column does not count as data, so the numbers 1, 2 and 3 at the start of the lines
    // do not save this file.
    QTest::newRow("no number in any sample line")
        << deviceHeader() + "0,a,b,c,d\n1\n2,,,,\n3, ,x,1.2.3,\"\"\n"
        << max
        << "No sample line holds a number in the columns of the four channels, so the recording "
           "would show only zeros.";
    // The line with numbers is the 1001st and du declares 1000, so it is outside the recording and
    // cannot make it acceptable.
    QTest::newRow("numbers only after the last sample line")
        << deviceHeader() + QByteArray("0,x\n").repeated(1000) + "1000,1,2,3,4\n"
        << max
        << "No sample line holds a number in the columns of the four channels, so the recording "
           "would show only zeros.";
    QTest::newRow("negative du") << deviceHeader("-3") << max
                                 << "The header declares a negative sample count (du = -3).";
    // 2147483647 * 1000 does not fit an int, so the limit has to be checked before the count is
    // turned into samples. A product that wrapped could look small enough.
    QTest::newRow("largest int du")
        << deviceHeader("2147483647") << max
        << "The header declares 2147483647 thousand samples; at most 20000 thousand (20000000 "
           "samples) are supported.";
    QTest::newRow("du 21000") << deviceHeader("21000") << max
                              << "The header declares 21000 thousand samples; at most 20000 "
                                 "thousand (20000000 samples) are supported.";
    // The smallest count above the limit: 20001 is refused where 20000 is allowed.
    QTest::newRow("one thousand too many")
        << deviceHeader("20001") << max
        << "The header declares 20001 thousand samples; at most 20000 thousand (20000000 "
           "samples) are supported.";
    // The limit in the message follows the option and not the built-in maximum: 2000 samples are
    // shown as 2 thousand.
    QTest::newRow("lowered limit") << deviceHeader("3") << 2000
                                   << "The header declares 3 thousand samples; at most 2 "
                                      "thousand (2000 samples) are supported.";

    const QString tooLong = QStringLiteral("The %1 on line %2 is %3 characters long; a header text "
                                           "may have at most 64.");
    QTest::newRow("unit of 65 characters")
        << deviceFile().replace("u0,bar", "u0," + QByteArray(65, 'm')) << max
        << tooLong.arg("unit").arg(12).arg(65);
    // The length in the message is the full one, so the reader has to count to the end of the
    // field and not stop at 65.
    QTest::newRow("unit of 60000 characters")
        << deviceFile().replace("u3,%", "u3," + QByteArray(60000, '%')) << max
        << tooLong.arg("unit").arg(15).arg(60000);
    // 65 characters take 130 bytes here, and the message gives 65.
    QTest::newRow("unit of 65 two-byte characters")
        << deviceFile().replace("u1,mA", "u1," + QByteArray("µ").repeated(65)) << max
        << tooLong.arg("unit").arg(13).arg(65);
    QTest::newRow("unit of 65 characters in Windows-1252")
        << deviceFile().replace("u2,V", "u2," + QByteArray("\xB0").repeated(65)) << max
        << tooLong.arg("unit").arg(14).arg(65);
    // The count is the same in wide text, where 65 letters take 130 bytes in the file.
    QTest::newRow("unit of 65 characters in UTF-16")
        << encoded(deviceFile().replace("u1,mA", "u1," + QByteArray(65, 'A')), "UTF-16LE",
                   "\xFF\xFE")
        << max << tooLong.arg("unit").arg(13).arg(65);
    QTest::newRow("unit of 65 characters behind a byte-order mark")
        << "\xEF\xBB\xBF" + deviceFile().replace("u0,bar", "u0," + QByteArray(65, 'm')) << max
        << tooLong.arg("unit").arg(12).arg(65);
    QTest::newRow("text on line 2 of 65 characters")
        << deviceFile().replace("Test run 7", QByteArray(65, 'r')) << max
        << tooLong.arg("text").arg(2).arg(65);
    QTest::newRow("spaces count on line 2")
        << deviceFile().replace("Test run 7", "  " + QByteArray(61, 'r') + "  ") << max
        << tooLong.arg("text").arg(2).arg(65);
    QTest::newRow("text on line 2 of 1 MB")
        << deviceFile().replace("Test run 7", QByteArray(1000000, 'r')) << max
        << tooLong.arg("text").arg(2).arg(1000000);

    // Files picked by mistake are named for what they are; none of their bytes is quoted.
    const QString notText = QStringLiteral("This is not a text file: it looks like %1.");
    QTest::newRow("xlsx (ZIP)") << QByteArray("PK\x03\x04\x14\x00\x06\x00\x08\x00", 12) +
                                       deviceFile()
                                << max << notText.arg("a spreadsheet or other office file (ZIP)");
    // The file is named by its first eight bytes. The zeros behind them alone would lead to the
    // more general message about NUL bytes.
    QTest::newRow("xls (compound file)")
        << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(500, '\0') << max
        << notText.arg("an older Office file (xls, doc)");
    // The given length keeps the NUL bytes in the middle of the literal, which would otherwise be
    // cut at the first one.
    QTest::newRow("PNG") << QByteArray("\x89PNG\r\n\x1A\n\x00\x00\x00\rIHDR", 16) << max
                         << notText.arg("a picture (PNG)");
    QTest::newRow("JPEG") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) << max
                          << notText.arg("a picture (JPEG)");
    // A PDF begins with readable text and this one holds no NUL byte, so it has to be recognised
    // by its opening characters.
    QTest::newRow("PDF") << QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n") << max
                         << notText.arg("a PDF document");
    // The first line looks like a real header, so the binary content shows only later. The literal
    // is split because E would be read as a further digit of the hex escape.
    QTest::newRow("NUL bytes after a header line")
        << QByteArray("Start,1589359200\n") + QByteArray("\x7f"
                                                         "ELF\x02\x01\x01\x00\x00\x00\x00",
                                                         12)
        << max << notText.arg("a binary file (it holds NUL bytes)");
    // Plain letters in UTF-16 have a zero byte each. With no mark to announce the encoding, the
    // file counts as binary and the encoding is not guessed.
    QTest::newRow("UTF-16 without its byte-order mark")
        << encoded(deviceFile(), "UTF-16LE", QByteArray()) << max
        << notText.arg("a binary file (it holds NUL bytes)");
}

// Checks the message and also that a refused file leaves the caller's recording as it was.
void TestRecordingReader::refused()
{
    QFETCH(QByteArray, data);
    QFETCH(int, maxSamples);
    QFETCH(QString, message);

    Recording rec;
    // Marks in three fields, so that a partial write shows: a text, a number and one value in a
    // single channel. The other channels are empty and must stay so.
    rec.rc = "untouched";
    rec.du = 7;
    rec.values[2] = {2};
    QString error;
    // The leading :: reaches the helper function, because the fetched variable of the same name
    // hides it here.
    QVERIFY(!RecordingReader::parse(data, &rec, &error, ::maxSamples(maxSamples)));
    QCOMPARE(error, message);
    QCOMPARE(rec.rc, std::string("untouched"));
    QCOMPARE(rec.du, 7);
    QCOMPARE(rec.values[2].size(), 1);
    QCOMPARE(rec.values[0].size(), 0);
}

// A file that ends before the samples its header declares holds the samples it has; the missing
// ones are missing, not zero, and a line cut in its middle is not a sample.
void TestRecordingReader::incomplete_data()
{
    // Each row gives a cut file, the samples it still holds, how many are missing from the
    // declared count and the last value that must have survived.
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("held");
    QTest::addColumn<qint64>("missing");
    QTest::addColumn<double>("lastValue"); // channel 0 of the last sample held, in percent

    // 999 lines with indexes 0 to 998, one fewer than du 1 declares, so a row can add the last
    // line in the form it wants to test.
    QByteArray lines;
    for (int i = 0; i < 999; ++i)
        lines += QByteArray::number(i) + ',' + QByteArray::number(i % 10) + ",2,3,4\n";
    // The third line has an index and two values but no line end, so it is dropped: 2 samples
    // held, 1000 - 2 = 998 missing, and the last value is 5 of 10, 50 percent.
    QTest::newRow("cut in the middle of a line")
        << deviceHeader() + "0,1,2,3,4\n1,5,2,3,4\n2,7.5,2," << 2 << qint64(998) << 50.0;
    // The "7" could be the beginning of 7.5, and nothing in the file tells. The line is dropped
    // and the value does not appear.
    QTest::newRow("cut in the middle of a number")
        << deviceHeader("2") + "0,1,2,3,4\n1,5,2,3,4\n2,7" << 2 << qint64(1998) << 50.0;
    QTest::newRow("cut at a line end") << deviceHeader() + "0,1,2,3,4\n1,5,2,3,4\n2,7.5,2,3,4\n"
                                       << 3 << qint64(997) << 75.0;
    QTest::newRow("cut at a CR LF line end")
        << deviceHeader("1", {"10", "200", "50", "4"}, "\r\n") + "0,1,2,3,4\r\n1,5,2,3,4\r\n"
        << 2 << qint64(998) << 50.0;
    // The line end is CR LF, and with the LF gone the line counts as cut although its values are
    // complete. One sample is left, with 1 of 10 = 10 percent.
    QTest::newRow("cut after the CR of a CR LF")
        << deviceHeader("1", {"10", "200", "50", "4"}, "\r\n") + "0,1,2,3,4\r\n1,5,2,3,4\r" << 1
        << qint64(999) << 10.0;
    // When the last declared line is reached, the end of the file is where it should be, so a
    // missing LF is accepted. The last value is 4 of 10, 40 percent.
    QTest::newRow("last declared line without its LF is whole")
        << deviceHeader() + lines + "999,4,2,3,4" << 1000 << qint64(0) << 40.0;
    QTest::newRow("last declared line with its LF") << deviceHeader() + lines + "999,4,2,3,4\n"
                                                    << 1000 << qint64(0) << 40.0;
    // left() removes the line with index 998, so 998 whole lines remain. The last of them has
    // index 997 and value 997 % 10 = 7, hence 70 percent; the cut line and the absent one make 2
    // missing.
    QTest::newRow("one line short, cut in it")
        << deviceHeader() + lines.left(lines.lastIndexOf("998,")) + "998,8,2" << 998 << qint64(2)
        << 70.0;
}

// Runs each file with the default chunk size and with 7 bytes, and compares every length the
// recording reports with the count of samples held.
void TestRecordingReader::incomplete()
{
    QFETCH(QByteArray, data);
    QFETCH(int, held);
    QFETCH(qint64, missing);
    QFETCH(double, lastValue);

    // Small chunks put the cut into a later chunk than the header.
    for (const int chunkSize : {RecordingReader::ChunkSize, 7}) {
        // A fresh recording for each chunk size, so nothing from the first pass can make the
        // second one succeed.
        RecordingReader::Options options;
        options.chunkSize = chunkSize;
        Recording rec;
        QString error;
        QVERIFY2(RecordingReader::parse(data, &rec, &error, options), qPrintable(error));
        QCOMPARE(rec.sampleCount(), held);
        QCOMPARE(rec.samplesMissing(), missing);
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(rec.values[k].size(), held);
            QCOMPARE(rec.pyramid[k]->sampleCount(), qint64(held));
        }
        QCOMPARE(rec.values[0].constLast(), lastValue);
        // No value was made up for the cut line.
        QCOMPARE(rec.unreadableValues, qint64(0));
        // The slow reading must drop the same line, so the rule for cut lines is checked in both
        // readings.
        const QByteArray diff = difference(rec, readWithQString(data));
        QVERIFY2(diff.isEmpty(), diff.constData());
    }
}

// What the user is told about a recording that loaded: each finding once, none for a sound one.
void TestRecordingReader::loadNotes_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("notes");

    // Filled with the samples held, the samples declared and the time at which the data ends.
    const QString missing = QStringLiteral("The file holds %1 of the %2 samples its header "
                                           "declares; from %3 on, data is missing.");
    const QString beyond = QStringLiteral("P%1 reaches %2, %3 % of its full scale of %4: a "
                                          "decimal separator read as a thousands separator?");
    const QString unreadable = QStringLiteral("%1 channel values were missing or could not be "
                                              "read and show as 0, the first on line %2.");
    // 1000 sound lines: 9.5 of 10 is 95 percent, -150 of 200 is -75, 75 of 50 is 150 and -6 of 4
    // is -150. Values at one and a half times full scale must not cause a note.
    QByteArray whole;
    for (int i = 0; i < 1000; ++i)
        whole += QByteArray::number(i) + ",9.5,-150,75,-6\n";
    QTest::newRow("sound recording, values at 150 %") << deviceHeader() + whole << QStringList();
    // With tb 10 the 1000 samples end at 10.00 s, while one sample with tb 1 ends at 1 ms, so tb
    // is the step in milliseconds.
    QTest::newRow("ends early") << deviceHeader("2").replace("tb,1", "tb,10") + whole
                                << QStringList{missing.arg(1000).arg(2000).arg("10.00 s")};
    QTest::newRow("ends in a cut line")
        << deviceHeader() + "0,1,2,3,4\n1,2," << QStringList{missing.arg(1).arg(1000).arg("1 ms")};
    // Each line taken from the block is 95000 percent of full scale, and still a single note is
    // expected. The extra first line pushes the block's last line beyond du 1, where it is not
    // read.
    QTest::newRow("thousands separator taken as decimals")
        << deviceHeader() + "0,1,2,3,4\n" + QByteArray(whole).replace("9.5,", "9500,")
        << QStringList{beyond.arg(1).arg("9500 bar").arg(95000).arg("10 bar")};
    QTest::newRow("beyond full scale the other way")
        << deviceHeader() + "0,1,2,3,-6.5\n" + whole.left(whole.lastIndexOf("999,"))
        << QStringList{beyond.arg(4).arg("-6.5 %").arg(-163).arg("4 %")};
    QTest::newRow("short lines and junk")
        << deviceHeader() + "0,1,2,3,4\n1,1,2\n2,x,2,3,4\n" + whole.mid(whole.indexOf("\n3,") + 1)
        << QStringList{unreadable.arg(3).arg(17)};
    // The order of the list is part of the test: missing data, then values beyond full scale, then
    // unreadable values. 2000 mA of 200 gives 1000 percent, and the same line lacks its fourth
    // channel.
    QTest::newRow("all at once") << deviceHeader("3") + "0,1,2,3,4\n1,1,2000,3\n"
                                 << QStringList{
                                        missing.arg(2).arg(3000).arg("2 ms"),
                                        beyond.arg(2).arg("2000 mA").arg(1000).arg("200 mA"),
                                        unreadable.arg(1).arg(17)};
}

// The files must load in spite of their faults; the notes come from the finished recording and not
// from the parser's error text.
void TestRecordingReader::loadNotes()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, notes);

    Recording rec;
    QString error;
    QVERIFY2(RecordingReader::parse(data, &rec, &error), qPrintable(error));
    QCOMPARE(LoadNotes::of(rec), notes);
}

// Spreadsheets save "Text (tab delimited)" and "Unicode text" (UTF-16 with a byte-order mark,
// tabs, CR LF and the locale's decimal comma); both read as the comma-separated export does.
void TestRecordingReader::tabsAndUnicodeText_data()
{
    // Only the file name differs. Both files are held against the same comma-separated file in the
    // same folder.
    QTest::addColumn<QString>("fileName");

    QTest::newRow("tabs") << QStringLiteral("example-head-tabs.txt");
    QTest::newRow("UTF-16, tabs, CR LF, decimal commas")
        << QStringLiteral("example-head-utf16.txt");
}

// Loads the comma-separated file once as the expected result and then each variant with two chunk
// sizes.
void TestRecordingReader::tabsAndUnicodeText()
{
    QFETCH(QString, fileName);

    // The macro is a string literal set by the build, so the compiler joins it with the path and
    // the test does not depend on the working directory.
    const QString folder = QStringLiteral(TRACEBOOK_SOURCE_DIR "/tests/core/recordings/");
    Recording expected;
    Recording rec;
    QString error;
    QVERIFY2(RecordingReader::readFile(folder + "example-head.csv", &expected, &error),
             qPrintable(error));
    // Fixed values for the reference itself. Without them two files misread in the same way would
    // still be equal.
    QCOMPARE(expected.sampleCount(), 20);
    QCOMPARE(expected.u[1], std::string("°C"));
    QCOMPARE(expected.values[3].at(1), 72.42);
    for (const int chunkSize : {RecordingReader::ChunkSize, 5}) {
        // Five is odd, so in UTF-16 the chunks end in the middle of two-byte characters as well.
        RecordingReader::Options options;
        options.chunkSize = chunkSize;
        QVERIFY2(RecordingReader::readFile(folder + fileName, &rec, &error, options),
                 qPrintable(error));
        QCOMPARE(rec.rc, expected.rc);
        QCOMPARE(rec.unreadableValues, qint64(0));
        const QByteArray diff = difference(rec, expected);
        QVERIFY2(diff.isEmpty(), diff.constData());
    }
}

// A recording of exactly the allowed size is accepted, which fixes the comparison at "more than
// the limit". The file has 2001 lines for 2000 declared samples, and the surplus line must not
// count against the limit.
void TestRecordingReader::acceptsUpToTheLimit()
{
    const QByteArray data = deviceHeader("2") + QByteArray("0,1,2,3,4\n").repeated(2001);
    Recording rec;
    QString error;
    QVERIFY2(RecordingReader::parse(data, &rec, &error, maxSamples(2000)), qPrintable(error));
    QCOMPARE(rec.du, 2);
    QCOMPARE(rec.sampleCount(), 2000);
    // 4 of 4 is 100 percent; looking at the first and the last value shows that both ends were
    // filled.
    QCOMPARE(rec.values[3].at(0), 100.0);
    QCOMPARE(rec.values[3].constLast(), 100.0);
}

// Rows for a limit of 64 bytes per line. An empty message means that the file is read.
void TestRecordingReader::lineLength_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message"); // empty: read

    constexpr int limit = 64;
    const QByteArray sample = "0,1,2,3,4";
    // The sample is 9 bytes and gets 55 spaces, 64 in all, without changing its values.
    const QByteArray longest = sample + QByteArray(limit - sample.size(), ' ');
    const QString tooLong =
        QStringLiteral("Line %1 is longer than 64 bytes; the file contains no recording.");
    QTest::newRow("lines at the limit")
        << deviceHeader().replace("Test run 7", QByteArray(limit - 10, 'r')) + longest + "\n" +
               longest
        << QString();
    // 64 bytes and the CR make 65. The LF is not counted, as the row above shows with lines of 64
    // bytes before it.
    QTest::newRow("CR of a CR LF counts")
        << deviceHeader() + sample + QByteArray(limit - sample.size(), ' ') + "\r\n"
        << tooLong.arg(16);
    QTest::newRow("header line") << deviceFile().replace("Test run 7", QByteArray(limit, 'r'))
                                 << tooLong.arg(2);
    QTest::newRow("last header line without line end")
        << deviceHeader().chopped(1) + QByteArray(limit, 'V') << tooLong.arg(15);
    QTest::newRow("second sample line")
        << deviceHeader() + sample + "\n" + longest + "x\n" + sample + "\n"
        << tooLong.arg(17);
    // The same line without LF would be dropped as cut, but the length is checked all the same and
    // leads to the refusal.
    QTest::newRow("last line without line end")
        << deviceHeader() + sample + "\n" + longest + "x" << tooLong.arg(17);
    // After the 1000 declared lines the rest of the file is not looked at, so its 1000 bytes
    // without a line end do no harm.
    QTest::newRow("lines after the samples are not read")
        << deviceHeader() + QByteArray(sample + "\n").repeated(1000) + QByteArray(1000, 'x')
        << QString();
    // Read in blocks on several threads, the first long line is named, not the one found first.
    QByteArray twoLong = deviceHeader("3");
    for (int i = 0; i < 3000; ++i)
        twoLong += (i == 1700 || i == 2500) ? longest + "x\n" : sample + "\n";
    QTest::newRow("the first of two long lines far apart") << twoLong << tooLong.arg(16 + 1700);
}

// A line's length is bounded, so a broken file cannot make the reader hold it whole; the bound
// holds wherever the chunks end.
void TestRecordingReader::lineLength()
{
    // Each row runs with one and with four threads and with four chunk sizes. One byte puts a
    // chunk end at each position, and 1 << 20 takes these files in one piece.
    QFETCH(QByteArray, data);
    QFETCH(QString, message);
    for (const int threads : {1, 4}) {
        for (const int chunkSize : {1, 7, 64, 1 << 20}) {
            RecordingReader::Options options;
            options.maxLineLength = 64;
            options.chunkSize = chunkSize;
            options.threads = threads;
            Recording rec;
            QString error;
            const bool ok = RecordingReader::parse(data, &rec, &error, options);
            // The message is compared in the successful case too, where it has to be empty.
            QCOMPARE(error, message);
            QCOMPARE(ok, message.isEmpty());
            if (ok)
                QCOMPARE(rec.values[3].at(0), 100.0);
        }
    }
}

#ifdef Q_OS_LINUX
namespace {

// The test binary itself, started afresh as a child that reads one file with its address space
// allowed to grow by `room` bytes only (childRead below). Returns what the child reports, or how
// it ended otherwise: if the reader takes more, the child dies, not the test.
QString readInChild(qint64 room, const QString &path, bool fromFile)
{
    // The result is a plain text in every case, so the caller can compare it or print it as the
    // reason for a failure.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The variable tells main to act as the child. It is set in a copy of the environment, so the
    // test process itself is not changed.
    environment.insert(QStringLiteral("TRACEBOOK_READ_CHILD"), QString::number(room));
    child.setProcessEnvironment(environment);
    // /proc/self/exe is the running program itself, so the child has the same reader without the
    // test knowing its own path.
    child.start(QStringLiteral("/proc/self/exe"),
                {path, fromFile ? QStringLiteral("file") : QStringLiteral("memory")});
    // Two minutes bound a child that hangs. The checks go from not finished to died to exit code,
    // because an exit code has a meaning only after a normal exit.
    if (!child.waitForFinished(120000))
        return QStringLiteral("the child did not finish");
    if (child.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("the child died: ") + QString::fromUtf8(child.readAllStandardError());
    if (child.exitCode() != 0)
        return QStringLiteral("the child exited with %1").arg(child.exitCode());
    return QString::fromUtf8(child.readAllStandardOutput());
}

// The child's side: caps its address space, reads and reports on its output.
int childRead(qint64 room, const QString &path, bool fromFile)
{
    // The first number in statm is the size of the process in pages. It is read before the limit
    // is set, because the limit counts what is mapped already, libraries included.
    QFile statm(QStringLiteral("/proc/self/statm"));
    const qint64 pages =
        statm.open(QIODevice::ReadOnly) ? statm.readAll().split(' ').value(0).toLongLong() : 0;
    rlimit limit;
    // Without a size or the present limit no sensible cap can be set. The child exits with 3,
    // which the parent reports, and does not run uncapped.
    if (pages <= 0 || getrlimit(RLIMIT_AS, &limit) != 0)
        return 3;
    // Present size plus room gives the new soft limit. It may not exceed the hard limit, or
    // setrlimit would fail.
    limit.rlim_cur = std::min(limit.rlim_max, rlim_t(pages * sysconf(_SC_PAGESIZE) + room));
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        return 3;

    // Created after the cap is in force, so everything the reader allocates counts against the
    // room.
    Recording rec;
    rec.rc = "untouched";
    QString error;
    // In the memory case the bytes of the file are loaded under the cap as well and take part of
    // the room.
    const bool ok = fromFile ? RecordingReader::readFile(path, &rec, &error)
                             : RecordingReader::parse(fileBytes(path), &rec, &error);
    QString report;
    // A refused read has to leave the recording alone even when memory ran out halfway, so this is
    // checked before the message is passed on.
    if (!ok && (rec.rc != "untouched" || rec.sampleCount() != 0))
        report = QStringLiteral("refused, but the recording was changed");
    else if (!ok)
        report = QStringLiteral("refused: ") + error;
    else if (rec.pyramid[3]->sampleCount() != rec.sampleCount())
        report = QStringLiteral("a pyramid of another length");
    else
        report = QStringLiteral("%1 samples of %2 thousand declared, the last at %3 %")
                     .arg(rec.sampleCount())
                     .arg(rec.du)
                     .arg(rec.values[3].constLast());
    // Written as UTF-8, as the parent reads it. The parent compares the text, so nothing else may
    // be printed by the child.
    std::fputs(report.toUtf8().constData(), stdout);
    return 0;
}

} // namespace

// A few hundred bytes declaring 20 million samples took 700 MB: memory follows the samples the
// file holds. Room for the buffers of small files, not for the 640 MB the header asks for.
void TestRecordingReader::declaredLengthTakesNoMemory_data()
{
    // Each row is a small file with a large declared length, read from memory or from disk, with
    // the samples it really holds.
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<int>("held");
    QTest::addColumn<double>("last"); // channel 4's last sample

    // 20000 thousand samples in four channels of 8-byte doubles are 20000000 * 4 * 8 = 640000000
    // bytes. One sample line follows.
    const QByteArray tiny = deviceHeader("20000") + "0,1,2,3,4\n";
    // Guards the point of the rows: the file has to stay tiny in comparison with what it declares.
    QVERIFY(tiny.size() < 240);
    QTest::newRow("bytes in memory") << tiny << false << 1 << 100.0;
    QTest::newRow("a file") << tiny << true << 1 << 100.0;
    QTest::newRow("a UTF-16 file") << encoded(tiny, "UTF-16LE", "\xFF\xFE") << true << 1 << 100.0;
    // Each added LF is an empty line and so a sample of zeros: 1 + 5000 = 5001 samples, the last
    // with 0.
    QTest::newRow("a file with empty lines")
        << QByteArray(tiny + QByteArray(5000, '\n')) << true << 5001 << 0.0;
    // 1 + 299999 lines, the last with 8 of 4 in channel 4, which is 200 percent.
    QTest::newRow("a file of 300 000 lines")
        << QByteArray(tiny + QByteArray("1,5,6,7,8\n").repeated(299999)) << true << 300000 << 200.0;
}

void TestRecordingReader::declaredLengthTakesNoMemory()
{
    // The child's whole report is compared, so it has to have loaded the file, kept the declared
    // length and stored the right last value.
    QFETCH(QByteArray, data);
    QFETCH(bool, fromFile);
    QFETCH(int, held);
    QFETCH(double, last);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("declares-20-million.csv"));
    // The file is written by this process, which has no cap, so building the data takes nothing
    // from the child's room.
    QVERIFY(writeBytes(path, data));

    // Room for the buffers of small files, not for the 640 MB the header asks for.
    QCOMPARE(readInChild(256 * 1024 * 1024, path, fromFile),
             QStringLiteral("%1 samples of 20000 thousand declared, the last at %2 %")
                 .arg(held)
                 .arg(last));
}

// With too little memory for the samples a file does hold, the read ends with a message.
void TestRecordingReader::notEnoughMemory()
{
    // The child is given 48 MB, less than the 64 MB its samples need even in the compact form, so
    // the read has to fail. Failing means a message and a normal exit, not an end by an exception.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("large.csv"));
    // 8 million lines, 64 MB of samples as codes.
    QVERIFY(writeBytes(path, deviceHeader("8000") + QByteArray("0,1,2,3,4\n").repeated(8000000)));

    const QString report = readInChild(48 * 1024 * 1024, path, true);
    // Only the beginning and the end are compared, because the sizes in between depend on how the
    // reader allocates.
    QVERIFY2(report.startsWith(QLatin1String("refused: Not enough memory for ")),
             qPrintable(report));
    QVERIFY2(report.endsWith(QLatin1String(" MB in all).")), qPrintable(report));
}
#endif

// Random files with awkward fields, read both by the reader and by plain QString code.
void TestRecordingReader::randomFilesMatchQStringReading()
{
    // Fields near the edges of what reads as a number: exponents without digits, overflow and
    // underflow, hex, inner spaces, white space and CR around a number, and long runs of digits.
    // There is no expected value beside them; the second reading supplies it.
    static const char *const fields[] = {
        "1.5", "-2", "+3e2", " 4 ", "", "x", ".5", "5.", "1e", "inf", "-INF", "nan", "1e400",
        "1e-400", "0x1", "\t7", "8\r", "-0", "1 2", "12345678901234567890", "99.999",
        // Long plain fields, and CR before the line's end.
        "12345678", "123456789", "-1234567.", "1234567.8", "0.0000001", "12.345678", "-9.99\r",
        "1.5\r "};
    constexpr int fieldCount = int(sizeof(fields) / sizeof(fields[0]));
    // The list includes a full scale of 0, a negative one and a word, so divisions by zero and
    // changed signs come up too.
    static const char *const fullScales[] = {"10", "0", "-5", "2.5", "x"};
    // The fixed seed makes the 60 files the same in each run.
    QRandomGenerator random(7);
    for (int file = 0; file < 60; ++file) {
        const QByteArray eol = random.bounded(2) ? "\r\n" : "\n";
        QByteArrayList scales;
        for (int k = 0; k < 4; ++k)
            scales << fullScales[random.bounded(5)];
        // 0, 1 or 2 thousand samples.
        const int du = random.bounded(3);
        QByteArray data = deviceHeader(QByteArray::number(du), scales, eol);
        // 20 fewer to 19 more lines than declared, so the file may end early or run over. With du
        // 0 the number can be negative, and the loop then writes nothing.
        const int lines = du * 1000 + random.bounded(-20, 20);
        for (int i = 0; i < lines; ++i) {
            QByteArrayList line{QByteArray::number(i)};
            // 0 to 6 fields after the index, so lines may be too short or have up to two fields
            // too many.
            for (int f = random.bounded(7); f > 0; --f) {
                // Mostly plain numbers, as the device writes them.
                line << (random.bounded(3) ? QByteArray::number(random.bounded(-5000, 5000) / 100.0)
                                           : QByteArray(fields[random.bounded(fieldCount)]));
            }
            data += line.join(',') + eol;
        }
        // About half of the files lose their last line end. That line is then a sample only if it
        // is the last declared one.
        if (random.bounded(2))
            data.chop(eol.size());

        Recording rec;
        QString error;
        QVERIFY2(RecordingReader::parse(data, &rec, &error), qPrintable(error));
        // The first difference found is shown when the two readings disagree.
        const QByteArray diff = difference(rec, readWithQString(data));
        QVERIFY2(diff.isEmpty(), diff.constData());
    }
}

// Files of some megabytes, read the fast way and the slow way.
void TestRecordingReader::largeFilesMatchQStringReading_data()
{
    // The rows vary how the declared length and the real one lie to each other, since the work is
    // shared among threads before it is known where the samples end.
    QTest::addColumn<int>("du");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QByteArray>("eol");

    QTest::newRow("as declared") << 100 << 100000 << QByteArray("\n");
    QTest::newRow("as declared, CR LF") << 100 << 100000 << QByteArray("\r\n");
    // 80000 lines for 100000 declared: a later part of the file yields fewer samples than its
    // share.
    QTest::newRow("second half short of lines") << 100 << 80000 << QByteArray("\n");
    // Only 40000 of the 100000 lines count, so blocks behind them must add nothing to values,
    // maxima or summaries.
    QTest::newRow("declared lines end in the first half") << 40 << 100000 << QByteArray("\n");
    QTest::newRow("declared lines end just after the middle") << 55 << 100000 << QByteArray("\n");
}

void TestRecordingReader::largeFilesMatchQStringReading()
{
    // Builds one file per row, reads it slowly once and then with 1, 2 and 5 threads.
    QFETCH(int, du);
    QFETCH(int, lines);
    QFETCH(QByteArray, eol);

    QRandomGenerator random(11);
    // The negative scale turns the falling second channel into rising percentages, and the third
    // channel's scale of 0 gives inf and NaN.
    QByteArray data = deviceHeader(QByteArray::number(du), {"250", "-150", "0", "10"}, eol);
    for (int i = 0; i < lines; ++i) {
        // Rising and falling channels put their maxima into the second half.
        data += QByteArray::number(i) + ',' +
                QByteArray::number(i * 200.0 / lines + random.bounded(5000) / 100.0) + ',' +
                QByteArray::number(-i * 50.0 / lines + random.bounded(-50, 50) / 10.0) + ',' +
                (i % 97 == 0 ? QByteArray(" x ") : QByteArray::number(i % 13)) + ',' +
                QByteArray::number(random.bounded(10000) / 1000.0, 'f', 3);
        // A surplus field now and then breaks the regular shape of the lines without changing any
        // value.
        if (i % 1001 == 0)
            data += ",extra";
        data += eol;
    }
    QVERIFY(data.size() > 1024 * 1024); // big enough to be split

    const Recording reference = readWithQString(data);
    // Holds the result of the run with one thread. That run has to come first in the list, since
    // the others compare their summaries with it.
    Recording single;
    for (const int threads : {1, 2, 5}) {
        // Small blocks: many of them meet inside pyramid blocks and summary blocks.
        RecordingReader::Options options;
        // Blocks of 20000 bytes cut a file of more than a megabyte into over fifty pieces, so
        // joining them is tested even with few threads.
        options.threads = threads;
        options.chunkSize = 20000;
        Recording rec;
        QString error;
        QVERIFY2(RecordingReader::parse(data, &rec, &error, options), qPrintable(error));
        const QByteArray diff = difference(rec, reference);
        QVERIFY2(diff.isEmpty(), (QByteArray::number(threads) + ": " + diff).constData());
        // Values are checked against the slow reading in each run; the summaries of the first run
        // serve as the measure for the next ones.
        if (threads == 1) {
            single = rec;
            continue;
        }
        const QByteArray summaries = summaryDifference(rec, single);
        QVERIFY2(summaries.isEmpty(), (QByteArray::number(threads) + ": " + summaries).constData());
    }
}

// Channels the device writes with a fixed number of decimals keep codes; what a code cannot hold
// makes its channel keep doubles. Either way every value is the plain reading's, bit for bit,
// and so are the pyramids and summaries.
void TestRecordingReader::codesKeepEveryValue_data()
{
    // The second column names the channels expected to keep codes, one digit per channel from the
    // left: "1011" means that the second keeps doubles.
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("compact"); // per channel, 1 for codes

    // 2 000 lines as the device writes them; `change` puts a field into a channel from a line on.
    const auto device = [](QList<std::tuple<int, int, QByteArray>> changes = {},
                           char separator = ',') {
        // A new generator with the same seed in each call, so rows differ from the first one only
        // by their changes.
        QRandomGenerator random(5);
        QByteArray data = deviceHeader("2", {"250", "-150", "20", "0"});
        for (int i = 0; i < 2000; ++i) {
            // The channels have 2, 2, 3 and 1 decimals. Their values stay small in units of the
            // last decimal: at most 30000 in size for the first channel.
            QByteArrayList fields{QByteArray::number(i),
                                  QByteArray::number(random.bounded(-30000, 30000) / 100.0, 'f', 2),
                                  QByteArray::number(random.bounded(6000) / 100.0, 'f', 2),
                                  QByteArray::number(random.bounded(20000) / 1000.0, 'f', 3),
                                  QByteArray::number(random.bounded(-100, 100) / 10.0, 'f', 1)};
            for (const auto &[channel, from, field] : changes) {
                if (i >= from && (from >= 0 || i == -from))
                    fields[channel + 1] = field;
            }
            data += fields.join(',') + '\n';
        }
        // The commas between fields have to be changed first. In the other order the new decimal
        // commas would become semicolons too.
        if (separator == ';')
            data.replace(',', ';').replace('.', ',');
        return data;
    };
    QTest::newRow("as the device writes") << device() << "1111";
    QTest::newRow("decimal commas") << device({}, ';') << "1111";
    // With two decimals 400.00 is 40000 units, more than a code can hold. The one value makes the
    // whole first channel keep doubles, and the others are unaffected.
    QTest::newRow("a value beyond the codes") << device({{0, -1500, "400.00"}}) << "0111";
    // -327.67 is -32767 units and still fits.
    QTest::newRow("most negative code") << device({{0, -700, "-327.67"}}) << "1111";
    // A whole number has no negative zero, so keeping the sign means keeping doubles for this
    // channel.
    QTest::newRow("minus zero keeps its sign") << device({{1, -900, "-0.00"}}) << "1011";
    // What counts is the value, not the way it is written: in a channel with three decimals 12 is
    // 12000 units, 1.5e1 is 15000 and +2.5 is 2500.
    QTest::newRow("fewer decimals and exponents")
        << device({{2, -300, "12"}, {2, -301, "1.5e1"}, {2, -302, "+2.5"}, {3, -5, "-7"}})
        << "1111";
    // 2.500 has more decimals than its channel, but the zeros add nothing, and it is 25 units of
    // one decimal.
    QTest::newRow("more decimals, all zeros") << device({{3, -1000, "2.500"}}) << "1111";
    // 2.55 cannot be written with one decimal. It comes after 1000 lines that could, so codes
    // already made have to be turned back into doubles without changing a value.
    QTest::newRow("more decimals after the first lines") << device({{3, -1000, "2.55"}}) << "1110";
    // nan and -inf have no code, and the quoted number also makes its channel keep doubles. The
    // word x reads as 0, which does have a code, so the last channel stays compact.
    QTest::newRow("words, quotes and junk")
        << device({{0, -10, "nan"}, {1, -20, "-inf"}, {2, -30, "\"1.5\""}, {3, -40, "x"}})
        << "0001";
    QTest::newRow("exponents only")
        << device({{0, 0, "1.5e-1"}, {1, 0, "25e0"}, {2, 0, "1e3"}, {3, 0, "4.0E+0"}}) << "1111";
    // Six decimals make 4294.967296 into 4294967296 units, exactly 2 to the power of 32. Cut to 32
    // bits this would be 0 and would look like a valid code.
    QTest::newRow("more than 32 bits of units")
        << device({{3, 0, "0.000001"}, {3, -1500, "4294.967296"}}) << "1110";
    // Lines a step away from the device's own shape, between lines that have it.
    QTest::newRow("lines of other shapes")
        << device({{-1, -100, "1234567890123456"},
                   {3, -200, "7.2,9"},
                   {3, -300, "7.2\r"},
                   {0, -400, "-"},
                   {1, -500, ".50"},
                   {2, -600, "0012.500"},
                   {0, -700, "1234567.00"},
                   {1, -800, "12.5"},
                   {2, -900, "-3"},
                   {3, -1000, "-.5"},
                   {-1, -1100, "-1"},
                   {1, -1200, "1.000"}})
        << "0111";
    // -0.00032767 is -32767 units of eight decimals, so many decimals are no obstacle as long as
    // the units stay small.
    QTest::newRow("eight decimals")
        << device({{2, 0, "-0.00032767"}, {3, 0, "0.00000001"}, {3, -1300, "0.00012345"}})
        << "1111";
    // With nine decimals -0.000012345 is -12345 units.
    QTest::newRow("nine decimals")
        << device({{3, 0, "0.000000001"}, {3, -1300, "-0.000012345"}}) << "1111";
    // The first number has a digit in its twentieth decimal, which no small code can express, so
    // channel 3 keeps doubles. The other has only zeros after the 3 and is 3 units of one decimal.
    QTest::newRow("more digits than a double holds")
        << device({{2, -50, "1.00000000000000000001"}, {3, -1500, "0.30000000000000000"}})
        << "1101";
}

// Compares values, summaries and the way of storing, for one and for three threads. The last check
// matters because a reader that kept doubles everywhere would pass the first two.
void TestRecordingReader::codesKeepEveryValue()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, compact);

    // Not const, because pyramids and statistics are added to it below.
    Recording reference = readWithQString(data);
    QCOMPARE(reference.sampleCount(), 2000);
    for (int k = 0; k < 4; ++k) {
        // Built from plain doubles, these are what summaries made from codes have to equal.
        const QVector<double> plain = reference.values[k].toVector();
        reference.pyramid[k] =
            std::make_shared<const MinMaxPyramid>(plain.constData(), plain.size());
        reference.statistics[k] = std::make_shared<const MeasurementStatistics>(plain);
    }
    for (const int threads : {1, 3}) {
        RecordingReader::Options options;
        options.threads = threads;
        options.chunkSize = 3000; // blocks meet inside pyramid and summary blocks
        Recording rec;
        QString error;
        QVERIFY2(RecordingReader::parse(data, &rec, &error, options), qPrintable(error));
        const QByteArray diff = difference(rec, reference);
        QVERIFY2(diff.isEmpty(), (QByteArray::number(threads) + " threads: " + diff).constData());
        const QByteArray summaries = summaryDifference(rec, reference);
        QVERIFY2(summaries.isEmpty(),
                 (QByteArray::number(threads) + " threads: " + summaries).constData());
        // One digit per channel in the order of the expected text, so a failure shows at a glance
        // which channel differs.
        QString kept;
        for (int k = 0; k < 4; ++k)
            kept += rec.values[k].isCompact() ? '1' : '0';
        QCOMPARE(kept, compact);
    }
}

// Reading from disk and parsing the same bytes have to give equal recordings; a few fixed values
// make sure that both are not empty.
void TestRecordingReader::readFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray data =
        deviceHeader("1", {"10", "200", "50", "4"}, "\r\n") + "0,1,2,3,4\r\n1,-1,2.5,1e1,0.25\r\n";
    const QString path = dir.filePath(QStringLiteral("recording.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), qint64(data.size()));
    // Closing writes out what is still buffered, so the reader finds the whole file.
    file.close();

    Recording fromFile;
    QString error;
    QVERIFY2(RecordingReader::readFile(path, &fromFile, &error), qPrintable(error));
    Recording fromBytes;
    QVERIFY(RecordingReader::parse(data, &fromBytes, &error));
    const QByteArray diff = difference(fromFile, fromBytes);
    QVERIFY2(diff.isEmpty(), diff.constData());
    QCOMPARE(fromFile.du, 1);
    QCOMPARE(fromFile.sampleCount(), 2);
    // 1e1 of 50 is 20 percent.
    QCOMPARE(fromFile.values[2].at(1), 20.0);
}

// The kind tells the test what to put at the path. A message that ends in ": " or in a quote is
// compared only as a beginning, because what follows depends on the system.
void TestRecordingReader::readFileFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // a message ending in ": " continues with the reason

    QTest::newRow("missing file") << QStringLiteral("missing")
                                  << QStringLiteral("The file could not be opened: ");
    QTest::newRow("directory") << QStringLiteral("directory")
                               << QStringLiteral("The file could not be read: it is a folder, not "
                                                 "a file.");
    QTest::newRow("pipe") << QStringLiteral("fifo")
                          << QStringLiteral("The file could not be read: it is a pipe (FIFO), not "
                                            "a file.");
    QTest::newRow("link to a pipe")
        << QStringLiteral("link to fifo")
        << QStringLiteral("The file could not be read: it is a pipe (FIFO), not a file.");
    QTest::newRow("endless device")
        << QStringLiteral("/dev/zero")
        << QStringLiteral("The file could not be read: it is a device, not a file.");
    QTest::newRow("file of the system without a size")
        << QStringLiteral("/proc/self/maps")
        << QStringLiteral("The header gives no sample count: line 6 holds \"");
    QTest::newRow("empty file") << QStringLiteral("empty") << QStringLiteral("The file is empty.");
    QTest::newRow("byte-order mark only")
        << QStringLiteral("mark") << QStringLiteral("The file holds only a byte-order mark.");
    // Refused from its first bytes, before any of the 3 GB is read.
    QTest::newRow("3 GB of NUL bytes in a header field")
        << QStringLiteral("huge field")
        << QStringLiteral("This is not a text file: it looks like a binary file (it holds NUL "
                          "bytes).");
#ifdef Q_OS_UNIX
    // The superuser may read a file whatever its permissions, so the row would fail there and is
    // left out.
    if (::getuid() != 0) {
        QTest::newRow("unreadable file")
            << QStringLiteral("unreadable") << QStringLiteral("The file could not be opened: ");
    }
#endif
}

// Prepares one obstacle in a temporary folder and expects a refusal that leaves the recording
// untouched.
void TestRecordingReader::readFileFailures()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath(QStringLiteral("recording.csv"));
    // The order matters: a name starting with a slash is a path to use as it is, and the test for
    // "fifo" at the end also takes "link to fifo". What remains, apart from "missing", is created
    // as a file, and "empty" gets no content.
    if (kind.startsWith(QLatin1Char('/'))) {
        path = kind;
    } else if (kind == QLatin1String("directory")) {
        path = dir.path();
    } else if (kind.endsWith(QLatin1String("fifo"))) {
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        // Only the owner may use the pipe, and nobody opens it for writing.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        if (kind == QLatin1String("fifo"))
            path = fifo;
        else
            QVERIFY(QFile::link(fifo, path));
    } else if (kind != QLatin1String("missing")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("mark")) {
            QCOMPARE(file.write("\xEF\xBB\xBF"), qint64(3));
        } else if (kind == QLatin1String("huge field")) {
            // Sparse: three gigabytes of NUL bytes after "Recording," that take no disk space.
            QVERIFY(file.write("Start,1589359200\nRecording,") > 0);
            // The file is enlarged behind its 15 + 10 characters of real text; the added part
            // reads as zeros.
            QVERIFY(file.resize(qint64(3) << 30));
        } else if (kind == QLatin1String("unreadable")) {
            file.write(deviceFile());
            // The owner may write but not read. The file is already open, so the change affects
            // only the reader's later attempt.
            file.setPermissions(QFileDevice::WriteOwner);
        }
    }

    Recording rec;
    rec.rc = "untouched";
    QString error;
    // A pipe with no writer would block a plain open(); the reader must return at once.
    QVERIFY(!RecordingReader::readFile(path, &rec, &error));
    if (message.endsWith(QLatin1String(": ")) || message.endsWith(QLatin1Char('"'))) {
        QVERIFY2(error.startsWith(message), qPrintable(error));
        // The system's reason or the line's text follows.
        QVERIFY2(error.size() > message.size() + 3, qPrintable(error));
    } else {
        QCOMPARE(error, message);
    }
    QCOMPARE(rec.rc, std::string("untouched"));
}

// Another program shortening the file while it loads ends the load with a message; with the
// file mapped into memory, this killed the process.
void TestRecordingReader::fileShrinksWhileRead()
{
    // Shortens a file from within the first progress call and expects the load to end there.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("growing.csv"));
    QByteArray data = deviceHeader("200");
    for (int i = 0; i < 200000; ++i)
        data += QByteArray::number(i) + ",1.25,2.5,3.75,5\n";
    {
        // The inner block closes the file before the load begins, so all its bytes are on disk.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(data), qint64(data.size()));
    }
    // The file has to be longer than several chunks, or it might be read completely before it is
    // shortened.
    QVERIFY(data.size() > 4 * RecordingReader::ChunkSize);

    RecordingReader::Options options;
    int calls = 0;
    // Returning false would cancel the load. If truncate cannot be run, the load therefore ends
    // with the message for cancelling and the comparison below fails, so the test does not pass by
    // accident.
    options.progress = [&](double) {
        // A separate process does the shrinking, as it would happen in real life.
        if (calls++ == 0)
            return QProcess::execute(QStringLiteral("truncate"),
                                     {QStringLiteral("-s"), QStringLiteral("5000"), path}) == 0;
        return true;
    };
    Recording rec;
    rec.rc = "untouched";
    QString error;
    QVERIFY(!RecordingReader::readFile(path, &rec, &error, options));
    // No second report: the shortening is noticed before another chunk is announced.
    QCOMPARE(calls, 1);
    // The message gives the size at the start of the load and the size found later.
    QCOMPARE(error, QStringLiteral("The file became shorter while it was read, from %1 to 5000 "
                                   "bytes. Load it again once nothing writes to it.")
                        .arg(data.size()));
    QCOMPARE(rec.rc, std::string("untouched"));
    // Makes sure that the file was really shortened and that the reader did not change it.
    QCOMPARE(QFileInfo(path).size(), qint64(5000));
}

// Follows the reports of a complete load and then stops a second load of the same data from within
// the callback.
void TestRecordingReader::progressAndCancel()
{
    QByteArray data = deviceHeader("100");
    for (int i = 0; i < 100000; ++i)
        data += QByteArray::number(i) + ",1.25,2.5,3.75,5\n";

    // Reported once per chunk, rising, and below 1 while samples are still to come.
    RecordingReader::Options options;
    options.chunkSize = 64 * 1024;
    QVector<double> fractions;
    options.progress = [&fractions](double fraction) {
        fractions << fraction;
        return true;
    };
    Recording rec;
    QString error;
    QVERIFY2(RecordingReader::parse(data, &rec, &error, options), qPrintable(error));
    // The whole-number division counts full chunks. The shorter rest at the end brings no report,
    // which is why the last fraction stays below 1.
    QCOMPARE(fractions.size(), int(data.size() / options.chunkSize));
    QVERIFY(fractions.first() > 0);
    QVERIFY(std::is_sorted(fractions.cbegin(), fractions.cend()));
    QVERIFY(fractions.last() < 1);
    QVERIFY(fractions.last() > 0.9);

    // Cancelled, nothing changes.
    int calls = 0;
    // Returns true twice and false at the third call. The reader has to stop at once, so the count
    // stays at 3.
    options.progress = [&calls](double) { return ++calls < 3; };
    Recording cancelled;
    cancelled.rc = "untouched";
    QVERIFY(!RecordingReader::parse(data, &cancelled, &error, options));
    QCOMPARE(calls, 3);
    QCOMPARE(error, QStringLiteral("Loading was cancelled."));
    QCOMPARE(cancelled.rc, std::string("untouched"));
    // Samples already read before the third report must not appear in the recording.
    QCOMPARE(cancelled.sampleCount(), 0);
}

// Wherever the chunks end, in a line, a field, a quoted field, a CR LF or a character of wide
// text, the result is the same.
void TestRecordingReader::chunkBoundaries_data()
{
    QTest::addColumn<QByteArray>("data");

    // Each line holds something that can be cut in two: a number of growing length, an exponent, a
    // quoted field, a space before a number and CR LF.
    QByteArray lines;
    for (int i = 0; i < 300; ++i)
        lines += QByteArray::number(i) + ",1." + QByteArray::number(i) + ",-2.5e1,\"3\", 7\r\n";
    QTest::newRow("CR LF, quotes") << deviceHeader("1", {"10", "200", "50", "4"}, "\r\n") + lines;
    // The mark is three bytes long, so the smallest chunks end inside it. The header uses LF and
    // the samples CR LF.
    QTest::newRow("UTF-8 mark") << "\xEF\xBB\xBF" + deviceHeader() + lines;
    // Each of the two signs takes a pair of 16-bit units, four bytes in the file, so a chunk may
    // also end between the halves of a pair.
    QTest::newRow("UTF-16 with characters beyond 16 bits") << encoded(
        deviceHeader().replace("Test run 7", "\xF0\x9F\x94\xA7 run \xF0\x9D\x84\x9E") + lines,
        "UTF-16LE", "\xFF\xFE");
    QTest::newRow("UTF-32") << encoded(deviceHeader() + lines, "UTF-32BE",
                                       QByteArray("\0\0\xFE\xFF", 4));
    // Separators are replaced before decimal points, as the new commas would otherwise become
    // semicolons.
    QTest::newRow("semicolons")
        << QByteArray(deviceHeader() + lines).replace(',', ';').replace('.', ',');
}

// Reads the file once with default options and compares every other combination of threads and
// chunk size with that result.
void TestRecordingReader::chunkBoundaries()
{
    QFETCH(QByteArray, data);
    Recording whole;
    QString error;
    QVERIFY2(RecordingReader::parse(data, &whole, &error), qPrintable(error));
    // Makes sure that the result used as the measure holds real values; two empty recordings would
    // be equal as well.
    QVERIFY(whole.ymax[0] > 0);
    for (const int threads : {1, 3}) {
        // One byte puts an end at each position, and the other sizes shift the ends against
        // characters of 2 and 4 bytes and against the lines.
        for (const int chunkSize : {1, 2, 3, 5, 8, 61}) {
            RecordingReader::Options options;
            options.chunkSize = chunkSize;
            options.threads = threads;
            Recording chunked;
            QVERIFY2(RecordingReader::parse(data, &chunked, &error, options), qPrintable(error));
            const QByteArray diff = difference(chunked, whole);
            QVERIFY2(diff.isEmpty(), (QByteArray::number(threads) + " threads, chunks of " +
                                      QByteArray::number(chunkSize) + ": " + diff)
                                         .constData());
        }
    }
}

// Loads the recording shipped with the sources. It must be complete, with as many samples as it
// declares, and each value must lie between 0 and its full scale.
void TestRecordingReader::exampleRecording()
{
    Recording rec;
    QString error;
    QVERIFY2(RecordingReader::readFile(QStringLiteral(TRACEBOOK_SOURCE_DIR "/data/example.csv"),
                                       &rec, &error),
             qPrintable(error));
    QVERIFY(rec.du > 0);
    QCOMPARE(rec.sampleCount(), rec.du * 1000);
    QCOMPARE(rec.u[1], std::string("°C"));
    for (int k = 0; k < 4; ++k) {
        QVERIFY(rec.e[k] > 0);
        QVERIFY(rec.ymax[k] > 0 && rec.ymax[k] <= 100);
        // qAsConst keeps the loop from detaching the shared values, which would copy the whole
        // channel.
        for (const double value : qAsConst(rec.values[k]))
            QVERIFY(value >= 0 && value <= 100);
    }
}

// Runs the tests, or acts as the child of the memory tests when the variable is set.
int main(int argc, char *argv[])
{
#ifdef Q_OS_LINUX
    // Asked before the test object exists and before Qt Test sees the arguments, because the
    // child's path and mode would be taken for names of tests.
    const QByteArray room = qgetenv("TRACEBOOK_READ_CHILD");
    // Three arguments are the program, the path and the word "file" or "memory"; the variable
    // holds the room in bytes. The result of childRead becomes the exit code that the parent
    // checks.
    if (!room.isEmpty() && argc == 3)
        return childRead(room.toLongLong(), QString::fromLocal8Bit(argv[1]),
                         qstrcmp(argv[2], "file") == 0);
#endif
    TestRecordingReader test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_recordingreader.moc"
