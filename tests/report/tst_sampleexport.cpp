// Samples written as CSV in the channels' units: content, ranges, gaps and where it may write.
#include "filekinds.h"
#include "recording.h"
#include "sampleexport.h"
#include "testfiles.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include <charconv>
#include <cmath>

namespace {

// Four samples of four channels, held as the reader holds them: percent of full scale.
Recording smallRecording(int tb)
{
    // A value in the unit is full scale times percent / 100: 45.2 percent of 10 bar is 4.52, 10.85
    // percent of 200 is 21.7, 60.05 percent of 20 mA is 12.01.
    Recording r;
    r.du = 1;
    r.tb = tb;
    const double fullScale[4] = {10, 200, 20, 5};
    // The degree sign is given as its two UTF-8 bytes. The C needs a literal of its own, as it is
    // a hex digit and would otherwise be read as part of the escape before it.
    const char *units[4] = {"bar",
                            "\xc2\xb0"
                            "C",
                            "mA", ""};
    const double percent[4][4] = {{45.2, 45.3, 0, -12.5},
                                  {10.85, 11, NAN, 150},
                                  {60.05, 60.15, 60.25, 100},
                                  {96, 0.02, INFINITY, 33.3}};
    for (int i = 0; i < 4; ++i) {
        r.e[i] = fullScale[i];
        r.u[i] = units[i];
        r.values[i] = QVector<double>(std::begin(percent[i]), std::end(percent[i]));
    }
    return r;
}

} // namespace

// Works in a temporary folder that is the working directory, so names such as out.csv land there.
// refusedTargets() moves to a folder of its own for each row and then comes back.
class TestSampleExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void content_data();
    void content();
    void quotedUnits();
    void numbersAsToChars_data();
    void numbersAsToChars();
    void replacesAWholeFile();
    void refusedTargets_data();
    void refusedTargets();

private:
    QTemporaryDir m_dir;
};

// Runs once before the tests. If it fails, Qt Test runs none of them, so nothing is written into
// the folder the program was started from.
void TestSampleExport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir::setCurrent(m_dir.path()));
}

void TestSampleExport::content_data()
{
    QTest::addColumn<int>("tb");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray header = "time (ms),P1 (bar),P2 (\xc2\xb0"
                              "C),P3 (mA),P4\n";
    // Not-a-number is an empty field, infinity stays a value.
    QTest::newRow("all samples")
        << 1 << qint64(0) << qint64(3)
        << header + "0,4.52,21.7,12.01,4.8\n1,4.53,22,12.03,0.001\n2,0,,12.05,inf\n"
                    "3,-1.25,300,20,1.665\n";
    // The time is the sample's index times the row's first number: 1 * 10 and 2 * 10. Both ends of
    // the range are included.
    QTest::newRow("a window, 10 ms apart")
        << 10 << qint64(1) << qint64(2) << header + "10,4.53,22,12.03,0.001\n20,0,,12.05,inf\n";
    QTest::newRow("one sample") << 1000 << qint64(3) << qint64(3)
                                << header + "3000,-1.25,300,20,1.665\n";
    // Past the end of a file that ends early: the time, and no values.
    QTest::newRow("past the samples held")
        << 1 << qint64(3) << qint64(5) << header + "3,-1.25,300,20,1.665\n4,,,,\n5,,,,\n";
    // A last index before the first is an empty range and no error: the header is written alone.
    QTest::newRow("nothing between") << 1 << qint64(2) << qint64(1) << header;
}

// Sends the same range through both forms of write(), one into an open device and one into a named
// file.
void TestSampleExport::content()
{
    QFETCH(int, tb);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(QByteArray, expected);

    const Recording recording = smallRecording(tb);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QString error;
    QVERIFY2(SampleExport::write(recording, first, last, &buffer, &error), qPrintable(error));
    QCOMPARE(bytes, expected);

    // The file gets the same bytes.
    QVERIFY2(SampleExport::write(recording, first, last, QStringLiteral("out.csv"), &error),
             qPrintable(error));
    QCOMPARE(fileBytes(QStringLiteral("out.csv")), expected);
}

// A comma or a quote puts the whole heading in quotes, and quotes inside it are doubled. Headings
// without either stay bare.
void TestSampleExport::quotedUnits()
{
    Recording recording = smallRecording(1);
    recording.u[0] = "bar,abs";
    recording.u[1] = "\"x\"";
    QCOMPARE(SampleExport::headerLine(recording),
             QByteArray("time (ms),\"P1 (bar,abs)\",\"P2 (\"\"x\"\")\",P3 (mA),P4\n"));
}

// Every value reads as std::to_chars writes it with twelve significant digits, at every
// magnitude, however the export gets there.
void TestSampleExport::numbersAsToChars_data()
{
    QTest::addColumn<double>("value");
    // Twelve significant digits change to exponent form below 1e-4 and from 1e12 on, so values
    // stand on both sides of these limits. Negative zero must keep its sign.
    const double values[] = {1,
                             -1,
                             0.1,
                             0.05,
                             9.99999999999949,
                             9.9999999999996,
                             1e-4,
                             9.99e-5,
                             -0.00012345678901234,
                             123.456,
                             4.5200000000000005,
                             1e11,
                             99999999999.9,
                             1e12,
                             123456789012345.0,
                             1.0 / 3,
                             -2.0 / 3,
                             2.5e-7,
                             -0.0,
                             1e300};
    // Seventeen digits tell any two doubles apart, so 4.5200000000000005 does not appear in a row
    // name as 4.52.
    for (const double v : values)
        QTest::newRow(qPrintable(QString::number(v, 'g', 17))) << v;
    // A sweep over the magnitudes the device's channels take.
    quint32 noise = 1;
    // The fixed start and the wrap-around of 32-bit arithmetic give the same values in each run.
    // noise / 2^32 - 0.5 lies from -0.5 to below 0.5; the power runs from 1e-5 at k = 0 to 1e10 at
    // k = 15.
    for (int k = 0; k < 200; ++k) {
        noise = noise * 1664525u + 1013904223u;
        const double v = (double(noise) / 4294967296.0 - 0.5) * std::pow(10.0, k % 16 - 5);
        QTest::newRow(qPrintable(QStringLiteral("sweep %1").arg(k))) << v;
    }
}

void TestSampleExport::numbersAsToChars()
{
    QFETCH(double, value);
    Recording recording;
    recording.tb = 1;
    for (int i = 0; i < 4; ++i) {
        recording.e[i] = 100; // the unit's value is the stored percentage
        recording.values[i] = {value};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(SampleExport::write(recording, 0, 0, &buffer));
    char expected[64];
    // In doubles value / 100 * 100 may differ from value in the last bit, so the expectation makes
    // the same detour through percent.
    const double inUnit = value / 100 * 100;
    const auto end =
        std::to_chars(expected, expected + sizeof expected, inUnit, std::chars_format::general, 12)
            .ptr;
    // to_chars() writes no terminating zero; the length comes from the end it returns.
    const QByteArray field(expected, int(end - expected));
    // Item 1 is the line after the header. value() gives an empty array if there is none, so the
    // comparison fails instead of the program crashing.
    QCOMPARE(bytes.split('\n').value(1), "0," + field + "," + field + "," + field + "," + field);
}

void TestSampleExport::replacesAWholeFile()
{
    // Longer than the export's buffer, so it is written in several pieces.
    Recording recording;
    recording.tb = 1;
    for (int i = 0; i < 4; ++i) {
        recording.e[i] = 100;
        recording.u[i] = "V";
        recording.values[i] = QVector<double>(30000, 50.0);
    }
    // Much longer than the export, whose 30000 sample lines have at most 18 bytes each, about
    // 540000 in all. If the old file were only written over, x's would remain after the last line.
    QVERIFY(writeBytes(QStringLiteral("big.csv"), QByteArray(5000000, 'x')));
    QString error;
    QVERIFY2(SampleExport::write(recording, 0, 29999, QStringLiteral("big.csv"), &error),
             qPrintable(error));
    const QList<QByteArray> lines = fileBytes(QStringLiteral("big.csv")).split('\n');
    QCOMPARE(lines.size(), 30002); // header, samples, and the empty rest after the last '\n'
    QCOMPARE(lines.at(1), QByteArray("0,50,50,50,50"));
    QCOMPARE(lines.at(30000), QByteArray("29999,50,50,50,50"));
    QVERIFY(lines.last().isEmpty());
}

void TestSampleExport::refusedTargets_data()
{
    QTest::addColumn<QString>("kind"); // what stands at out.csv, see makeSpecialFile
    QTest::addColumn<QString>("reason");

    QTest::newRow("folder") << "folder"
                            << "it is a folder, not a file";
    QTest::newRow("fifo") << "fifo"
                          << "it is a FIFO (named pipe), not a file";
    QTest::newRow("socket") << "socket"
                            << "it is a socket, not a file";
    QTest::newRow("link to a fifo") << "link to fifo"
                                    << "it is a link to a FIFO (named pipe), not to a file";
    QTest::newRow("dangling link") << "dangling link"
                                   << "which does not exist";
    QTest::newRow("link to a file is written through") << "link to file"
                                                       << "";
}

// Each row has a folder of its own, so the lists of names before and after show only what this one
// write did.
void TestSampleExport::refusedTargets()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir::setCurrent(folder.path()));
    // makeSpecialFile() answers with an empty text on success and otherwise with what went wrong.
    const QString made = makeSpecialFile(kind, QStringLiteral("out.csv"));
    QVERIFY2(made.isEmpty(), qPrintable(made));
    const QStringList before =
        QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);

    QString error;
    const bool written =
        SampleExport::write(smallRecording(1), 0, 3, QStringLiteral("out.csv"), &error);
    // Nothing made beside it, nothing replaced.
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             before);
    // Leaves the row's folder before it is deleted at the end of the function.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    // Rows that name a reason end in this branch; only the link to a regular file goes on to the
    // checks below.
    if (!reason.isEmpty()) {
        QVERIFY(!written);
        QVERIFY2(error.startsWith(QLatin1String("Cannot write out.csv: ")), qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        return;
    }
    QVERIFY2(written, qPrintable(error));
    // If the export had replaced the name itself, a plain file would stand here and the link's
    // target would lack the new text.
    QVERIFY(QFileInfo(folder.filePath(QStringLiteral("out.csv"))).isSymLink());
    QVERIFY(fileBytes(folder.filePath(QStringLiteral("out.csv.target")))
                .startsWith("time (ms),P1 (bar)"));
}

QTEST_MAIN(TestSampleExport)
#include "tst_sampleexport.moc"
