/*
 * Compares the double, int and long conversions of NumberParse with those of QString on the same
 * bytes, in both value and success flag. One comparison helper serves three tests, which feed it a
 * table of named cases, every short string over a small alphabet, and seeded random fields; it
 * returns a text that is empty on agreement and otherwise becomes the failure message. The scanner
 * for plain decimals is tested apart, against a table that says how many bytes it takes or that it
 * refuses the text.
 */
#include "numberparse.h"

#include <QRandomGenerator>
#include <QString>
#include <QtTest>

#include <cmath>
#include <cstring>

// Every conversion is checked against Qt itself, which is what the byte-level functions must
// reproduce.
class TestNumberParse : public QObject
{
    Q_OBJECT

private slots:
    void matchesQt_data();
    void matchesQt();
    void shortStringsMatchQt();
    void randomNumbersMatchQt();
    void plainScan_data();
    void plainScan();
};

namespace {

// Stricter than ==, which holds 0.0 and -0.0 equal: the sign bit is compared too, so reading "-0"
// as plain zero counts as a difference. Any two NaN values match, whatever their sign.
bool sameDouble(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

// Returns an empty string when all three conversions agree with Qt, else what differs.
QByteArray differenceFromQt(const QByteArray &field)
{
    // The functions under test get a begin and an end pointer, so a NUL inside the field is an
    // ordinary byte of it and does not mark its end.
    const char *begin = field.constData();
    const char *end = begin + field.size();
    // Not QString::fromLatin1(QByteArray): that one stops at a NUL.
    const QString text = QLatin1String(field.constData(), field.size());
    QByteArray difference;
    bool qtOk;
    bool ownOk;
    const double qtDouble = text.toDouble(&qtOk);
    const double ownDouble = NumberParse::toDouble(begin, end, &ownOk);
    // The values are compared even where both sides report failure, so the result left by a
    // refused field or an overflow such as "1e400" has to match as well. The message prints 17
    // significant digits, enough to tell any two doubles apart.
    if (!sameDouble(qtDouble, ownDouble) || qtOk != ownOk)
        difference += "toDouble: Qt " + QByteArray::number(qtDouble, 'g', 17) + " (sign " +
                      QByteArray::number(std::signbit(qtDouble)) + ", ok " +
                      QByteArray::number(qtOk) + "), got " +
                      QByteArray::number(ownDouble, 'g', 17) + " (sign " +
                      QByteArray::number(std::signbit(ownDouble)) + ", ok " +
                      QByteArray::number(ownOk) + "); ";
    const int qtInt = text.toInt(&qtOk);
    const int ownInt = NumberParse::toInt(begin, end, &ownOk);
    if (qtInt != ownInt || qtOk != ownOk)
        difference += "toInt: Qt " + QByteArray::number(qtInt) + " (ok " +
                      QByteArray::number(qtOk) + "), got " + QByteArray::number(ownInt) + " (ok " +
                      QByteArray::number(ownOk) + "); ";
    // The width of long depends on the platform: 64 bits on 64-bit Linux, 32 on Windows. Taking
    // the expected value from Qt at run time keeps the rows about the limits valid on both.
    const long qtLong = text.toLong(&qtOk);
    const long ownLong = NumberParse::toLong(begin, end, &ownOk);
    if (qtLong != ownLong || qtOk != ownOk)
        difference += "toLong: Qt " + QByteArray::number(qlonglong(qtLong)) + " (ok " +
                      QByteArray::number(qtOk) + "), got " +
                      QByteArray::number(qlonglong(ownLong)) + " (ok " + QByteArray::number(ownOk) +
                      "); ";
    // Percent encoding makes control characters and NUL visible in the message, where a NUL shows
    // as %00. Spaces and plus signs are left readable.
    if (!difference.isEmpty())
        difference.prepend("field \"" + field.toPercentEncoding(" +-.") + "\": ");
    return difference;
}

QByteArray repeated(char c, int count)
{
    return QByteArray(count, c);
}

} // namespace

// The rows hold no expected results, only the field. Qt supplies the answer when the row runs, so
// a new case needs nothing but its bytes.
void TestNumberParse::matchesQt_data()
{
    QTest::addColumn<QByteArray>("field");

    QTest::newRow("integer") << QByteArray("42");
    QTest::newRow("decimal") << QByteArray("12.345");
    QTest::newRow("negative decimal") << QByteArray("-3.5");
    QTest::newRow("plus sign") << QByteArray("+1.5");
    QTest::newRow("exponent") << QByteArray("1e3");
    QTest::newRow("capital exponent") << QByteArray("1E3");
    QTest::newRow("negative exponent") << QByteArray("2.5e-3");
    QTest::newRow("plus exponent") << QByteArray("2.5e+3");
    QTest::newRow("leading point") << QByteArray(".5");
    QTest::newRow("signed leading point") << QByteArray("-.5");
    QTest::newRow("trailing point") << QByteArray("5.");
    QTest::newRow("leading zeros") << QByteArray("000123");
    QTest::newRow("lone point") << QByteArray(".");
    QTest::newRow("lone sign") << QByteArray("-");
    QTest::newRow("double sign") << QByteArray("+-1");
    QTest::newRow("hex") << QByteArray("0x10");
    QTest::newRow("letters") << QByteArray("abc");
    QTest::newRow("two points") << QByteArray("1.2.3");
    QTest::newRow("trailing letter") << QByteArray("1.5f");
    QTest::newRow("exponent without digits") << QByteArray("1e");
    QTest::newRow("exponent with sign only") << QByteArray("1e+");
    QTest::newRow("exponent point") << QByteArray("1e2.5");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("blank") << QByteArray(" ");
    QTest::newRow("inner space") << QByteArray("1 2");
    QTest::newRow("space after sign") << QByteArray("- 5");
    QTest::newRow("spaces around") << QByteArray("  7.25  ");
    QTest::newRow("tabs around") << QByteArray("\t7\t");
    QTest::newRow("vertical tab and form feed") << QByteArray("\v7\f");
    QTest::newRow("carriage returns") << QByteArray("\r7\r");
    // The digit is added as a separate character because a hex escape takes every hex digit that
    // follows: "\xA07" would be read as one escape, not as a space and a 7.
    QTest::newRow("latin-1 no-break space") << QByteArray("\xA0") + '7' + '\xA0';
    QTest::newRow("latin-1 next line") << QByteArray("\x85") + '7' + '\x85';
    QTest::newRow("utf-8 no-break space") << QByteArray("\xC2\xA0") + '7';
    QTest::newRow("file separator is no space") << QByteArray("\x1C") + '7';
    QTest::newRow("degree sign") << QByteArray("7\xB0");
    // The NUL is appended as a character because building a QByteArray from a C string stops at
    // the first NUL and would drop it and all that follows.
    QTest::newRow("nul after the number") << QByteArray("12") + '\0';
    QTest::newRow("nul before junk") << QByteArray("12") + '\0' + 'x';
    QTest::newRow("space before nul") << QByteArray("12 ") + '\0';
    QTest::newRow("nul first") << QByteArray(1, '\0') + "12";
    QTest::newRow("nul after sign") << QByteArray("-") + '\0' + "12";
    QTest::newRow("nul inside exponent") << QByteArray("1e") + '\0' + '5';
    QTest::newRow("inf") << QByteArray("inf");
    QTest::newRow("INF") << QByteArray("INF");
    QTest::newRow("Inf") << QByteArray("Inf");
    QTest::newRow("plus inf") << QByteArray("+inf");
    QTest::newRow("minus INF") << QByteArray("-INF");
    QTest::newRow("infinity") << QByteArray("infinity");
    QTest::newRow("nan") << QByteArray("nan");
    QTest::newRow("NaN") << QByteArray("NaN");
    QTest::newRow("minus nan") << QByteArray("-nan");
    QTest::newRow("plus NaN") << QByteArray("+NaN");
    QTest::newRow("overflow") << QByteArray("1e400");
    QTest::newRow("negative overflow") << QByteArray("-1e400");
    // The largest double is about 1.7976931348623157e308. This text lies more than half a step
    // above it and overflows, while the next row, ending in 8, lies less than half a step above
    // and rounds down to it.
    QTest::newRow("just above max") << QByteArray("1.7976931348623159e308");
    QTest::newRow("max rounded down") << QByteArray("1.7976931348623158e308");
    QTest::newRow("underflow") << QByteArray("1e-400");
    QTest::newRow("negative underflow") << QByteArray("-1e-400");
    // The smallest subnormal is about 4.94e-324 and half of it about 2.47e-324, so 2e-324 rounds
    // to zero and 3e-324 in the next row rounds up to the smallest value.
    QTest::newRow("rounds to zero") << QByteArray("2e-324");
    QTest::newRow("rounds to smallest subnormal") << QByteArray("3e-324");
    QTest::newRow("subnormal") << QByteArray("1e-310");
    QTest::newRow("zero with huge exponent") << QByteArray("0e999999");
    QTest::newRow("negative zero") << QByteArray("-0");
    QTest::newRow("negative zero decimal") << QByteArray("-0.0");
    // A double holds 10^22 exactly because 5^22 is below 2^53. 5^23 is above it, so 1e23 in the
    // next row already has to be rounded.
    QTest::newRow("largest exact power") << QByteArray("1e22");
    QTest::newRow("first inexact power") << QByteArray("1e23");
    // Doubles are 2 apart from 2^53 on, so this integer lies exactly between ...992 and ...994 and
    // the tie goes to the even mantissa, giving ...992.
    QTest::newRow("2^53 + 1") << QByteArray("9007199254740993");
    QTest::newRow("19 digits") << QByteArray("1234567890123456789");
    QTest::newRow("20 digits") << QByteArray("12345678901234567890");
    QTest::newRow("halfway beyond 19 digits") << QByteArray("9007199254740992.5000000000000000001");
    QTest::newRow("400 digits") << QByteArray("7" + repeated('3', 399));
    QTest::newRow("400 digits with point")
        << QByteArray("1" + repeated('0', 200) + "." + repeated('9', 199));
    QTest::newRow("long fraction") << QByteArray("0." + repeated('1', 800));
    // The digits alone mean 5e-331, which is too small for a double, but the exponent lifts the
    // value to 5e-321, a subnormal. Rounding before the exponent is applied would give zero.
    QTest::newRow("long zeros then digit") << QByteArray("0." + repeated('0', 330) + "5e10");
    // Thirty zeros before the 5 still make the exponent 5, so its length says nothing about its
    // size.
    QTest::newRow("long exponent") << QByteArray("1e" + repeated('0', 30) + "5");
    // The exponent itself does not fit into 64 bits, so an accumulator that wrapped round could
    // turn an overflow into an ordinary number.
    QTest::newRow("huge exponent") << QByteArray("1e99999999999999999999");
    QTest::newRow("huge negative exponent") << QByteArray("-1e-99999999999999999999");
    // The rows from here on lie on and just past the limits of 32- and 64-bit integers. The
    // negative limit is one further from zero than the positive one, so both signs are needed.
    QTest::newRow("int max") << QByteArray("2147483647");
    QTest::newRow("int max plus one") << QByteArray("2147483648");
    QTest::newRow("int min") << QByteArray("-2147483648");
    QTest::newRow("int min minus one") << QByteArray("-2147483649");
    QTest::newRow("eleven nines") << QByteArray("99999999999");
    QTest::newRow("long max") << QByteArray("9223372036854775807");
    QTest::newRow("long max plus one") << QByteArray("9223372036854775808");
    QTest::newRow("long min") << QByteArray("-9223372036854775808");
    QTest::newRow("long min minus one") << QByteArray("-9223372036854775809");
    QTest::newRow("unsigned 64-bit max") << QByteArray("18446744073709551615");
    // The field has 42 digits but its value is 17, so overflow cannot be judged by the number of
    // digits.
    QTest::newRow("integer with many leading zeros") << QByteArray(repeated('0', 40) + "17");
    QTest::newRow("plus integer") << QByteArray("+17");
    QTest::newRow("minus zero integer") << QByteArray("-0");
}

void TestNumberParse::matchesQt()
{
    QFETCH(QByteArray, field);
    const QByteArray difference = differenceFromQt(field);
    QVERIFY2(difference.isEmpty(), difference.constData());
}

// Every string of up to three characters over an alphabet of the awkward ones.
void TestNumberParse::shortStringsMatchQt()
{
    // An array of characters, not a string literal, so its size counts just the 21 characters
    // listed, and the NUL among them is there on purpose.
    static const char alphabet[] = {'0',  '1',  '9',  '.',    '-',    '+',    'e',
                                    'E',  'x',  'i',  'n',    'f',    'a',    ' ',
                                    '\t', '\r', '\0', '\x85', '\xA0', '\xB0', ','};
    constexpr int size = int(sizeof(alphabet));
    int checked = 0;
    for (int length = 0; length <= 3; ++length) {
        // For length 0 this stays 1, so the empty field is checked once.
        int combinations = 1;
        for (int i = 0; i < length; ++i)
            combinations *= size;
        for (int index = 0; index < combinations; ++index) {
            QByteArray field;
            // The index is read as a number in base 21, lowest digit first, so each index gives a
            // different string. For length 2, index 24 gives 24 % 21 = 3, the point, then 24 / 21
            // = 1, the digit 1: ".1".
            for (int rest = index, i = 0; i < length; ++i, rest /= size)
                field += alphabet[rest % size];
            const QByteArray difference = differenceFromQt(field);
            QVERIFY2(difference.isEmpty(), difference.constData());
            ++checked;
        }
    }
    // Guards the loops themselves: 1 + 21 + 441 + 9261 makes 9724 fields, and fewer would mean
    // that some combinations were left out.
    QCOMPARE(checked, 1 + size + size * size + size * size * size);
}

void TestNumberParse::randomNumbersMatchQt()
{
    // A fixed seed makes each run try the same fields, so a failure can be repeated.
    QRandomGenerator random(20240513);
    auto digits = [&random](int count) {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += char('0' + random.bounded(10));
        return text;
    };
    // The six kinds of field take turns, which gives each about 33333 of the 200000 rounds.
    for (int round = 0; round < 200000; ++round) {
        QByteArray field;
        switch (round % 6) {
        case 0: { // any double, at any precision
            const quint64 bits = random.generate64();
            double value;
            // Copying the bytes reinterprets the bits, where an assignment would convert the
            // integer's value. Any pattern can come up, so infinities, NaN and subnormals occur
            // too.
            std::memcpy(&value, &bits, sizeof value);
            field = QByteArray::number(value, 'g', 1 + random.bounded(17));
            break;
        }
        case 1: // what the device writes
            // Gives -1000.000 to 999.999 in steps of a thousandth, printed with 0 to 5 decimals.
            field = QByteArray::number((random.bounded(2000000) - 1000000) / 1000.0, 'f',
                                       random.bounded(6));
            break;
        case 2: // long digit strings, beyond the fast path
            field = digits(1 + random.bounded(420));
            // One is added to the size so that the point can also land after the last digit;
            // position 0 puts it before the first.
            if (random.bounded(2))
                field.insert(random.bounded(field.size() + 1), '.');
            if (random.bounded(2))
                field += "e" + QByteArray::number(random.bounded(-400, 400));
            break;
        case 3: // near the edges of the exponent range
            field = digits(1 + random.bounded(25)) + "e" +
                    QByteArray::number(random.bounded(-360, 330));
            break;
        case 4: // integers near the 32- and 64-bit limits
            // The shift is made on the signed value and keeps its sign. Shifting by 0 leaves
            // numbers of up to 64 bits, by 32 numbers that just fit an int, and by 31 numbers that
            // can just miss it.
            field = QByteArray::number(qint64(random.generate64()) >> random.bounded(64));
            if (random.bounded(4) == 0)
                field.prepend(random.bounded(2) ? '+' : ' ');
            break;
        default: { // random junk from the characters that matter, NUL included
            // The size of the literal includes its closing NUL, and that is how a NUL gets into
            // the junk. Subtracting one below would lose this case.
            static const char junk[] = "0123456789.-+eEinfaN \t\r\xA0";
            // Up to 11 characters are added; a draw of 0 leaves the field empty.
            for (int i = random.bounded(12); i > 0; --i)
                field += junk[random.bounded(int(sizeof junk))];
            break;
        }
        }
        const QByteArray difference = differenceFromQt(field);
        QVERIFY2(difference.isEmpty(), difference.constData());
    }
}

void TestNumberParse::plainScan_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("consumed"); // -1: not taken by the fast path
    QTest::addColumn<char>("point");

    // The expected count covers the number only, without the separator: "12.345,7" stops at the
    // comma after 6 bytes.
    QTest::newRow("field then comma") << QByteArray("12.345,7") << 6 << '.';
    QTest::newRow("negative then newline") << QByteArray("-3.5\n") << 4 << '.';
    QTest::newRow("exponent") << QByteArray("1.5e-3,") << 6 << '.';
    QTest::newRow("stops at space") << QByteArray("100.25 ") << 6 << '.';
    // Junk after a number ends the scan but is no failure, unlike in the full conversion. It is
    // left to the caller to look at the character where the scan stopped.
    QTest::newRow("stops at junk") << QByteArray("1.5x") << 3 << '.';
    QTest::newRow("trailing point") << QByteArray("5.,") << 2 << '.';
    QTest::newRow("negative zero") << QByteArray("-0") << 2 << '.';
    QTest::newRow("empty") << QByteArray("") << -1 << '.';
    QTest::newRow("comma first") << QByteArray(",1") << -1 << '.';
    QTest::newRow("sign only") << QByteArray("-,") << -1 << '.';
    // An exponent without digits makes the scanner refuse the whole text; it does not fall back to
    // taking the 1 before it.
    QTest::newRow("exponent without digits") << QByteArray("1e,") << -1 << '.';
    // This row and the next two are valid numbers that the scanner still has to turn down, because
    // their digits or their power of ten are beyond what it handles exactly.
    QTest::newRow("20 digits") << QByteArray("12345678901234567890") << -1 << '.';
    QTest::newRow("beyond exact powers") << QByteArray("1e23") << -1 << '.';
    QTest::newRow("mantissa above 2^53") << QByteArray("9007199254740993") << -1 << '.';
    QTest::newRow("inf") << QByteArray("inf") << -1 << '.';
    QTest::newRow("decimal comma") << QByteArray("12,345;7") << 6 << ',';
    QTest::newRow("decimal comma, exponent") << QByteArray("-1,5e-3;") << 7 << ',';
    // The point character replaces the full stop and is not accepted beside it: with a decimal
    // comma, "1.5;" yields just the 1. The next row is the mirror case.
    QTest::newRow("decimal comma stops at a point") << QByteArray("1.5;") << 1 << ',';
    QTest::newRow("decimal point stops at a comma") << QByteArray("1,5") << 1 << '.';
}

// The reader's fast path must agree with the full conversion wherever it takes a field.
void TestNumberParse::plainScan()
{
    QFETCH(QByteArray, text);
    QFETCH(int, consumed);
    QFETCH(char, point);
    const char *begin = text.constData();
    // A value that no row produces, so the check after a refusal can tell that the output was left
    // untouched.
    double value = -12345.0;
    const char *stop = NumberParse::scanPlainDouble(begin, begin + text.size(), &value, point);
    if (consumed < 0) {
        QVERIFY(!stop);
        QCOMPARE(value, -12345.0);
        return;
    }
    QVERIFY(stop);
    QCOMPARE(int(stop - begin), consumed);
    const double expected = QString(QLatin1String(text.constData(), consumed))
                                .replace(QLatin1Char(point), QLatin1Char('.'))
                                .toDouble();
    // The sign of zero counts here as well, so "-0" has to come out as negative zero.
    QVERIFY2(sameDouble(value, expected), QByteArray::number(value, 'g', 17).constData());
}

QTEST_APPLESS_MAIN(TestNumberParse)
#include "tst_numberparse.moc"
