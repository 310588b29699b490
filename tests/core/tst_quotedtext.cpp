/*
 * Checks how text from outside is made fit to be shown in a message: control and direction
 * characters turned into visible escapes, long text cut with its full length stated, and long
 * lists cut with the rest counted. The expected strings are written out in tables, apart from one
 * test that builds a text of two million characters.
 */
#include "quotedtext.h"

#include <QtTest>

class TestQuotedText : public QObject
{
    Q_OBJECT

private slots:
    void shortened_data();
    void shortened();
    void longTextKeepsItsLength();
    void lines_data();
    void lines();
};

void TestQuotedText::shortened_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QStringLiteral("bar") << 200 << QStringLiteral("bar");
    QTest::newRow("empty") << QString() << 200 << QString();
    QTest::newRow("line ends and tab")
        << QStringLiteral("a\nb\r\tc") << 200 << QStringLiteral("a\\nb\\r\\tc");
    // The length of 7 is given because the text contains a NUL, at which the conversion would
    // otherwise stop and lose the x.
    QTest::newRow("escape and nul")
        << QString::fromLatin1("\x1b[31m\0x", 7) << 200 << QStringLiteral("\\x1b[31m\\x00x");
    QTest::newRow("bidi override")
        << QString::fromUtf8("a\u202Eb") << 200 << QStringLiteral("a\\u202eb");
    QTest::newRow("unicode kept") << QString::fromUtf8("°C µm Ω") << 200
                                  << QString::fromUtf8("°C µm Ω");
    QTest::newRow("cut") << QStringLiteral("abcdefgh") << 3
                         << QString::fromUtf8("abc… (8 characters in all)");
    QTest::newRow("exactly the limit") << QStringLiteral("abc") << 3 << QStringLiteral("abc");
    // The emoji takes two UTF-16 units, so a limit of 2 falls between its halves. The cut moves
    // behind the pair, and the total of 4 counts units, not visible characters.
    QTest::newRow("pair not split")
        << QString::fromUtf8("a😀b") << 2 << QString::fromUtf8("a😀… (4 characters in all)");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << 200 << QStringLiteral("\\ud800");
}

void TestQuotedText::shortened()
{
    QFETCH(QString, text);
    QFETCH(int, maxLength);
    QFETCH(QString, expected);
    QCOMPARE(QuotedText::shortened(text, maxLength), expected);
}

void TestQuotedText::longTextKeepsItsLength()
{
    // A refused 2 MB data: address becomes a line, not a message of its own size.
    const QString address = QStringLiteral("data:image/png;base64,") + QString(2000000, 'A');
    // Uses the default limit. The prefix has 22 characters, which with the two million that follow
    // makes the 2000022 expected at the end.
    const QString shown = QuotedText::shortened(address);
    QVERIFY(shown.size() < 260);
    QVERIFY(shown.startsWith(QStringLiteral("data:image/png;base64,AAA")));
    QVERIFY(shown.endsWith(QStringLiteral("(2000022 characters in all)")));
}

void TestQuotedText::lines_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");

    QTest::newRow("none") << 0 << QString();
    QTest::newRow("within the limit") << 3 << QStringLiteral("l0\nl1\nl2");
    QTest::newRow("past the limit") << 5 << QString::fromUtf8("l0\nl1\nl2\n… and 2 more");
}

void TestQuotedText::lines()
{
    QFETCH(int, count);
    QFETCH(QString, expected);
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("l%1").arg(i);
    // The limit is 3, so five entries give three lines and a last one that counts the other 2.
    QCOMPARE(QuotedText::lines(list, 3), expected);
}

QTEST_APPLESS_MAIN(TestQuotedText)
#include "tst_quotedtext.moc"
