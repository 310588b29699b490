/*
 * Checks that a decimal text can be kept as a 16-bit integer, its digits scaled to a fixed number
 * of decimals, without changing the value read back. encode() covers the way in: a text is scanned
 * to a decimal and either gets an exact code or is refused. tableScalesAsTheReader() covers the
 * way out, comparing table entries with the result of parsing the same text as a double.
 */
#include "samplecodes.h"

#include <QtTest>

#include <cmath>

class TestSampleCodes : public QObject
{
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void tableScalesAsTheReader_data();
    void tableScalesAsTheReader();
};

void TestSampleCodes::encode_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("hasCode");
    QTest::addColumn<int>("code");

    QTest::newRow("as many decimals") << QByteArray("123.45") << 2 << true << 12345;
    QTest::newRow("negative") << QByteArray("-123.45") << 2 << true << -12345;
    QTest::newRow("largest") << QByteArray("327.67") << 2 << true << 32767;
    // The range is symmetric: -327.68 would need -32768, which qint16 can hold but which is
    // refused as a code.
    QTest::newRow("most negative") << QByteArray("-327.67") << 2 << true << -32767;
    QTest::newRow("one beyond") << QByteArray("327.68") << 2 << false << 0;
    QTest::newRow("one below") << QByteArray("-327.68") << 2 << false << 0;
    QTest::newRow("fewer decimals") << QByteArray("12.5") << 3 << true << 12500;
    QTest::newRow("fewer decimals, too large") << QByteArray("33") << 3 << false << 0;
    QTest::newRow("four decimals more") << QByteArray("3") << 4 << true << 30000;
    // Five added zeros multiply any nonzero digit beyond 32767; here the code would be 300000.
    QTest::newRow("five decimals more") << QByteArray("0.3") << 6 << false << 0;
    QTest::newRow("more decimals, zeros") << QByteArray("2.500") << 1 << true << 25;
    // Dropping the last 5 would change the value, so the text is refused, not rounded. The zeros
    // in the row before can go without loss.
    QTest::newRow("more decimals, not zeros") << QByteArray("2.55") << 1 << false << 0;
    QTest::newRow("exponent") << QByteArray("1.5e1") << 1 << true << 150;
    QTest::newRow("19 digits") << QByteArray("1.000000000000000000") << 2 << true << 100;
    QTest::newRow("zero") << QByteArray("0.00") << 2 << true << 0;
    QTest::newRow("zero, other decimals") << QByteArray("0e-30") << 2 << true << 0;
    // An integer has no negative zero, so the sign would be lost on reading back.
    QTest::newRow("minus zero") << QByteArray("-0.00") << 2 << false << 0;
}

void TestSampleCodes::encode()
{
    QFETCH(QByteArray, text);
    QFETCH(int, decimals);
    QFETCH(bool, hasCode);
    QFETCH(int, code);

    NumberParse::Decimal decimal;
    const char *end = text.constData() + text.size();
    // The scan has to consume the whole text, or the code would stand for only part of it.
    QCOMPARE(NumberParse::scanPlainDecimal(text.constData(), end, &decimal), end);
    qint16 encoded = 12;
    QCOMPARE(SampleCodes::encode(decimal, decimals, &encoded), hasCode);
    // In rows without a code the 0 in the code column is only a filler and is not compared.
    if (hasCode)
        QCOMPARE(int(encoded), code);
}

// A code's value is the value the reader gives its text: the decimal rounded to a double, times
// 100, divided by the full scale, with every rounding where the reader has it.
void TestSampleCodes::tableScalesAsTheReader_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("fullScale");

    QTest::newRow("2 decimals of 250") << 2 << 250.0;
    QTest::newRow("3 decimals of 20") << 3 << 20.0;
    QTest::newRow("1 decimal of a negative scale") << 1 << -150.0;
    QTest::newRow("no decimals of 0.3") << 0 << 0.3;
    QTest::newRow("full scale 0") << 2 << 0.0;
    // 10 to the power 22 is the largest power of ten that a double holds exactly.
    QTest::newRow("22 decimals of 7") << 22 << 7.0;
}

void TestSampleCodes::tableScalesAsTheReader()
{
    QFETCH(int, decimals);
    QFETCH(double, fullScale);

    QVector<double> table(SampleColumn::Codes::TableSize);
    SampleCodes::fillTable(decimals, fullScale, table.data());
    for (const int code : {-32767, -12345, -1, 0, 1, 7, 999, 12345, 32767}) {
        // Pads to at least one digit before the point: code 7 with 2 decimals becomes 007 and then
        // 0.07.
        const QByteArray digits =
            QByteArray::number(std::abs(code)).rightJustified(decimals + 1, '0');
        const QByteArray text = (code < 0 ? "-" : "") + digits.left(digits.size() - decimals) +
                                (decimals > 0 ? "." + digits.right(decimals) : QByteArray());
        // Multiplies before dividing, since the other order can round differently and the
        // comparison below is exact.
        const double expected = QString::fromLatin1(text).toDouble() * 100.0 / fullScale;
        const double value = table.at(code - SampleCodes::Wide);
        // A full scale of 0 turns code 0 into NaN, which never equals itself. The sign is compared
        // separately because 0 and -0 are equal, and code 0 on a scale of -150 gives -0.
        QVERIFY2((std::isnan(value) && std::isnan(expected)) ||
                     (value == expected && std::signbit(value) == std::signbit(expected)),
                 text.constData());
    }
}

QTEST_APPLESS_MAIN(TestSampleCodes)
#include "tst_samplecodes.moc"
