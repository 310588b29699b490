/*
 * Checks that a report's ID follows from its recording hash, template hash and fields, and that a
 * record survives the way through JSON while damaged ones are refused. Two constant hashes form
 * the base case, and the data rows alter one thing at a time against it. Each _data slot fills the
 * table that Qt Test feeds row by row to the slot of the same name, so column names and types must
 * agree with the QFETCH lines there. Expected hashes are computed with QCryptographicHash and not
 * with the code under test.
 */
#include "reportidentity.h"
#include "reportrecord.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// 64 characters, as long as a SHA-256 in hex, and made of valid hex digits. The two differ, so
// swapping them can be noticed.
const QByteArray recordingHash = QByteArray(64, 'a');
const QByteArray templateHash = QByteArray(64, 'b');

} // namespace

class TestReportIdentity : public QObject
{
    Q_OBJECT

private slots:
    void idIsTwelveHexDigitsAndStable();
    void everyInputChangesTheId_data();
    void everyInputChangesTheId();
    void fieldsSortByUtf8Bytes();
    void fileSha256MatchesAnIndependentHash_data();
    void fileSha256MatchesAnIndependentHash();
    void fileSha256OfAMissingFileSaysWhy();
    void recordRoundTrips();
    void damagedRecordsAreRefused_data();
    void damagedRecordsAreRefused();
};

void TestReportIdentity::idIsTwelveHexDigitsAndStable()
{
    const ReportIdentity::Fields fields{{QStringLiteral("operator"), QStringLiteral("Ada")}};
    const QString id = ReportIdentity::reportId(recordingHash, templateHash, fields);
    // Anchored at both ends: thirteen digits or a capital letter fail as well as too few digits.
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{12}$")).match(id).hasMatch(),
             qPrintable(id));
    QCOMPARE(ReportIdentity::reportId(recordingHash, templateHash, fields), id);
    // Upper-case hex is the same hash.
    QCOMPARE(ReportIdentity::reportId(recordingHash.toUpper(), templateHash, fields), id);
    // The documented text, hashed by Qt's own SHA-256, gives the same ID.
    const QByteArray text = "tracebook-report-id 1\nrecording " + recordingHash + "\ntemplate " +
                            templateHash + "\nfield 12 operator=Ada\n";
    // The ID is the first 12 of the 64 hex digits. The number after "field" in the text above is
    // the length of the rest of the line: "operator=Ada" has 8 + 1 + 3 = 12 bytes.
    QCOMPARE(id, QString::fromLatin1(
                     QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(12)));
}

void TestReportIdentity::everyInputChangesTheId_data()
{
    QTest::addColumn<QByteArray>("recording");
    QTest::addColumn<QByteArray>("templ");
    QTest::addColumn<ReportIdentity::Fields>("fields");
    const ReportIdentity::Fields none;
    // Differs from the base only in the last digit, so an ID made from just the start of the hash
    // would come out equal and fail.
    QTest::newRow("other recording") << QByteArray(63, 'a') + 'c' << templateHash << none;
    QTest::newRow("other template") << recordingHash << QByteArray(63, 'b') + 'c' << none;
    // Holds the same two hashes as the base in each other's place, so joining them without regard
    // to order would fail.
    QTest::newRow("recording and template swapped") << templateHash << recordingHash << none;
    QTest::newRow("a field") << recordingHash << templateHash
                             << ReportIdentity::Fields{
                                    {QStringLiteral("serial"), QStringLiteral("42")}};
    QTest::newRow("a field with an empty value")
        << recordingHash << templateHash
        << ReportIdentity::Fields{{QStringLiteral("serial"), QString()}};
    // A value that spells a second field must not pass for two fields.
    QTest::newRow("a value spelling another field")
        << recordingHash << templateHash
        << ReportIdentity::Fields{{QStringLiteral("a"), QStringLiteral("b\nfield 3 c=d")}};
}

// Compares each row with two IDs: the base without fields, and one with two plain fields. The
// second is what the row with a value spelling another field tries to imitate.
void TestReportIdentity::everyInputChangesTheId()
{
    QFETCH(QByteArray, recording);
    QFETCH(QByteArray, templ);
    QFETCH(ReportIdentity::Fields, fields);
    const QString base = ReportIdentity::reportId(recordingHash, templateHash, {});
    QVERIFY(ReportIdentity::reportId(recording, templ, fields) != base);
    // Without lengths, this pair and the single value would give the same lines "a=b" and "field 3
    // c=d". With them the pair starts with "field 3", the single value with "field 15", since
    // "a=b", the line break and "field 3 c=d" make 3 + 1 + 11 bytes.
    const ReportIdentity::Fields two{{QStringLiteral("a"), QStringLiteral("b")},
                                     {QStringLiteral("c"), QStringLiteral("d")}};
    QVERIFY(ReportIdentity::reportId(recording, templ, fields) !=
            ReportIdentity::reportId(recordingHash, templateHash, two));
}

void TestReportIdentity::fieldsSortByUtf8Bytes()
{
    // U+FF21 sorts after U+1F600 in UTF-16 (a surrogate pair, D83D) but before it in UTF-8
    // (EF BC A1 against F0 9F 98 80): the canonical text follows UTF-8.
    const QString fullwidth = QString(QChar(0xFF21));
    // Built from bytes because one QChar cannot hold a code point above U+FFFF.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QByteArray text =
        ReportIdentity::canonical(recordingHash, templateHash,
                                  {{emoji, QStringLiteral("1")}, {fullwidth, QStringLiteral("2")}});
    const int a = text.indexOf(fullwidth.toUtf8());
    const int b = text.indexOf(emoji.toUtf8());
    // indexOf() gives -1 for text that is not found. Without this check a missing full-width
    // letter would pass as the one that comes first.
    QVERIFY(a > 0 && b > 0);
    QVERIFY2(a < b, text.constData());
}

void TestReportIdentity::fileSha256MatchesAnIndependentHash_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("one byte") << 1;
    // Beyond one read of 1 MB, so the pieces are joined.
    QTest::newRow("three reads") << (2 << 20) + 12345;
}

void TestReportIdentity::fileSha256MatchesAnIndependentHash()
{
    QFETCH(int, size);
    QTemporaryDir dir;
    QByteArray bytes(size, Qt::Uninitialized);
    // Sets each byte of the uninitialized array. The low byte of i * 131 alone repeats every 256
    // bytes; the shifted part changes it from one block of 512 to the next.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131) ^ (i >> 9));
    QFile file(dir.filePath(QStringLiteral("r.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == size);
    // Closing flushes QFile's buffer; before that, the file on disk may lack the last bytes.
    file.close();
    QCOMPARE(ReportIdentity::fileSha256(file.fileName()),
             QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// An empty result can stand for failure because even an empty file has a hash of 64 digits.
void TestReportIdentity::fileSha256OfAMissingFileSaysWhy()
{
    QTemporaryDir dir;
    QString why;
    QVERIFY(ReportIdentity::fileSha256(dir.filePath(QStringLiteral("none.csv")), &why).isEmpty());
    QVERIFY(!why.isEmpty());
}

void TestReportIdentity::recordRoundTrips()
{
    ReportRecord record;
    record.reportId = QStringLiteral("0123456789ab");
    record.recordingName = QStringLiteral("run 7.csv");
    record.recordingSha256 = recordingHash;
    // Larger than 32 bits can hold, but below 2^53, so it stays exact even where a JSON number is
    // kept as a double.
    record.recordingSize = 5000000000LL;
    record.templateName = QStringLiteral("T.html");
    record.templatePath = QStringLiteral("/lab/T.html");
    record.templateSha256 = templateHash;
    record.procedure = QString::fromLatin1(ReportRecord::ProcedureName);
    record.timeZone = "Europe/Berlin";
    // The quotes have to be escaped in the JSON and come back as plain quotes.
    record.userFields = {{QStringLiteral("operator"), QStringLiteral("Ada \"A\" L.")}};
    record.fields = {{QStringLiteral("max1"), QStringLiteral("187.7 bar")}};
    record.printed = QStringList{QStringLiteral("max1"), QStringLiteral("report_id")};
    ReportRecord back;
    QString why;
    QVERIFY2(ReportRecord::fromJson(record.toJson(), &back, &why), qPrintable(why));
    QCOMPARE(back.reportId, record.reportId);
    QCOMPARE(back.recordingName, record.recordingName);
    QCOMPARE(back.recordingSha256, record.recordingSha256);
    QCOMPARE(back.recordingSize, record.recordingSize);
    QCOMPARE(back.templatePath, record.templatePath);
    QCOMPARE(back.templateSha256, record.templateSha256);
    QCOMPARE(back.procedure, record.procedure);
    QCOMPARE(back.timeZone, record.timeZone);
    QCOMPARE(back.userFields, record.userFields);
    QCOMPARE(back.fields, record.fields);
    QCOMPARE(back.printed, record.printed);
}

void TestReportIdentity::damagedRecordsAreRefused_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("reason");
    // A record that the later rows copy and change in one place, so that the reason given belongs
    // to that change.
    const QByteArray good = "{\"tracebookRecord\":1,\"reportId\":\"x\",\"recording\":{\"name\":"
                            "\"r.csv\",\"sha256\":\"" +
                            recordingHash + "\",\"size\":1},\"template\":{\"sha256\":\"" +
                            templateHash + "\"},\"userFields\":{},\"fields\":{}}";
    // No particular reason is asked for, which leaves the wording of the JSON parser open.
    QTest::newRow("not JSON") << QByteArray("{") << QString();
    QTest::newRow("an array") << QByteArray("[]") << QStringLiteral("not a JSON object");
    QTest::newRow("other format") << QByteArray(good).replace("\"tracebookRecord\":1",
                                                              "\"tracebookRecord\":2")
                                  << QStringLiteral("not a record");
    QTest::newRow("short hash") << QByteArray(good).replace(recordingHash, "abc")
                                << QStringLiteral("64 hex digits");
    QTest::newRow("recording in a folder")
        << QByteArray(good).replace("\"r.csv\"", "\"../r.csv\"") << QStringLiteral("no recording");
    QTest::newRow("a field that is a number")
        << QByteArray(good).replace("\"fields\":{}", "\"fields\":{\"a\":1}")
        << QStringLiteral("fields are not");
    // Blanks alone are no JSON either. That the reason speaks of the size shows that the length is
    // checked before the text is parsed.
    QTest::newRow("too large") << QByteArray(ReportRecord::MaxBytes + 1, ' ')
                               << QStringLiteral("larger than");
}

void TestReportIdentity::damagedRecordsAreRefused()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, reason);
    ReportRecord record;
    QString why;
    QVERIFY(!ReportRecord::fromJson(json, &record, &why));
    QVERIFY2(why.contains(reason), qPrintable(why));
}

QTEST_GUILESS_MAIN(TestReportIdentity)
#include "tst_reportidentity.moc"
