// What XML 1.0 forbids becomes U+FFFD, and the result is read by Qt's XML reader.
#include "xmlchars.h"

#include <QXmlStreamReader>
#include <QtTest>

class TestXmlChars : public QObject
{
    Q_OBJECT

private slots:
    void replaceForbidden_data();
    void replaceForbidden();
};

void TestXmlChars::replaceForbidden_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray fffd = "\xEF\xBF\xBD";
    QTest::newRow("plain text kept") << QByteArray("5.0 bar") << QByteArray("5.0 bar");
    QTest::newRow("tab, line feed, carriage return kept")
        << QByteArray("a\tb\nc\rd") << QByteArray("a\tb\nc\rd");
    QTest::newRow("NUL") << QByteArray("b\0ar", 4) << "b" + fffd + "ar";
    QTest::newRow("escape") << QByteArray("\x1b[31mbar") << fffd + "[31mbar";
    // Codes 01 to 08 are 8, 0B and 0C are 2, and 0E to 1F are 18: 28 in all, each replaced on its
    // own.
    QTest::newRow("every other C0 control")
        << QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x0b\x0c\x0e\x0f\x10\x11\x12\x13\x14\x15"
                      "\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f")
        << fffd.repeated(28);
    // The literals are split because b is a hex digit and would be taken into the escape before
    // it.
    QTest::newRow("U+FFFE and U+FFFF") << QByteArray("a\xEF\xBF\xBE"
                                                     "b\xEF\xBF\xBF")
                                       << "a" + fffd + "b" + fffd;
    QTest::newRow("DEL and C1 controls are allowed")
        << QByteArray("a\x7f\xC2\x85\xC2\x9F") << QByteArray("a\x7f\xC2\x85\xC2\x9F");
    QTest::newRow("characters beyond 16 bits kept")
        << QByteArray("\xF0\x9F\x94\xA7 \xF4\x8F\xBF\xBF")
        << QByteArray("\xF0\x9F\x94\xA7 \xF4\x8F\xBF\xBF");
    // These three bytes would encode U+D800, which UTF-8 does not allow, so each byte is replaced
    // singly. The cut-off sequence further down gives one replacement for its two bytes.
    QTest::newRow("encoded surrogate")
        << QByteArray("a\xED\xA0\x80z") << "a" + fffd.repeated(3) + "z";
    QTest::newRow("stray byte") << QByteArray("a\xFFz") << "a" + fffd + "z";
    QTest::newRow("sequence cut off at the end") << QByteArray("a\xE2\x82") << "a" + fffd;
    QTest::newRow("byte-order mark inside kept") << QByteArray("a\xEF\xBB\xBF"
                                                               "b")
                                                 << QByteArray("a\xEF\xBB\xBF"
                                                               "b");
}

void TestXmlChars::replaceForbidden()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    const QByteArray replaced = XmlChars::replaceForbidden(text);
    QCOMPARE(replaced, expected);

    // The text goes in unescaped, so a row with '<' or '&' would break the XML around it.
    QXmlStreamReader xml("<t>" + replaced + "</t>");
    QString read;
    // The reader may hand over the text in several pieces, so they are joined.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::Characters)
            read += xml.text();
    }
    // atEnd() is also true after an error, so leaving the loop does not yet mean the XML was well
    // formed.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // An XML reader turns a lone carriage return into a line feed. A carriage return followed by a
    // line feed would become a single one, which this replacement does not cover, so rows must not
    // hold that pair.
    QCOMPARE(read.toUtf8(), QByteArray(expected).replace('\r', '\n'));
}

QTEST_APPLESS_MAIN(TestXmlChars)
#include "tst_xmlchars.moc"
