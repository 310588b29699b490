/*
 * Tests how files of NAME=VALUE lines become template fields and how such fields end up in a
 * document. The file tests write a row's bytes to a temporary folder, read them through
 * UserFields::readFile() and compare the values or the error. Rows hold bytes rather than strings
 * because encoding, line ends and NULs are part of what is tested. The other tests need no file:
 * they compare names with the reserved ones and fill a QTextDocument through TemplateFields.
 */
#include "templatefields.h"
#include "userfields.h"

#include "testfiles.h"

#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

class TestUserFields : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void readFile_data();
    void readFile();
    void badFiles_data();
    void badFiles();
    void clashes();
    void valuesAreText();

private:
    QScopedPointer<QTemporaryDir> m_dir;
};

// Qt Test calls this before each data row, not just once per function, so every row starts with an
// empty folder; reset() deletes the previous one with its files.
void TestUserFields::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void TestUserFields::readFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QVariantMap>("expected");
    QTest::newRow("two fields") << QByteArray("customer=ACME\noperator=Jane Doe\n")
                                << QVariantMap{{"customer", "ACME"}, {"operator", "Jane Doe"}};
    // Two of the six lines hold fields. The carriage return must not stay in the value ACME, and
    // the last line counts although it has no line end.
    QTest::newRow("comments, blank lines, CRLF, BOM")
        << QByteArray("\xEF\xBB\xBF# who\r\n\r\ncustomer=ACME\r\n   \n  # indented\nitem=X-1")
        << QVariantMap{{"customer", "ACME"}, {"item", "X-1"}};
    // The name ends at the first '='; the second one belongs to the value, as do the blanks on
    // both sides.
    QTest::newRow("'=' and blanks kept in the value")
        << QByteArray("formula= a=b \n") << QVariantMap{{"formula", " a=b "}};
    QTest::newRow("UTF-8 value") << QByteArray("operator=J\xC3\xBCrgen M\xC3\xBCller")
                                 << QVariantMap{{"operator", QString::fromUtf8("Jürgen Müller")}};
    QTest::newRow("later line wins") << QByteArray("a=1\na=2\n") << QVariantMap{{"a", "2"}};
    QTest::newRow("empty value") << QByteArray("note=\n") << QVariantMap{{"note", ""}};
    QTest::newRow("empty file") << QByteArray() << QVariantMap{};
}

void TestUserFields::readFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QVariantMap, expected);
    const QString file = m_dir->filePath(QStringLiteral("fields.txt"));
    QVERIFY(writeBytes(file, bytes));
    TemplateFields::Values values;
    QString error;
    QVERIFY2(UserFields::readFile(file, &values, &error), qPrintable(error));
    // The loop looks up the expected names alone, so without this an extra field would go
    // unnoticed.
    QCOMPARE(values.size(), expected.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(values.value(it.key()), it.value().toString());
}

void TestUserFields::badFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no '='") << QByteArray("customer=ACME\njust text\n")
                            << "line 2: \"just text\" is no NAME=VALUE";
    QTest::newRow("bad name") << QByteArray("\n\ncus tomer=ACME\n")
                              << "line 3: \"cus tomer\" is no field name";
    QTest::newRow("braces in the name")
        << QByteArray("{{customer}}=ACME\n") << "line 1: \"{{customer}}\" is no field name";
    QTest::newRow("Latin-1") << QByteArray("operator=J\xFCrgen\n") << "not UTF-8 text";
    // The length is given because the constructor would otherwise stop at the first NUL: 4 bytes
    // of text and 3 NULs make 7.
    QTest::newRow("binary") << QByteArray("a=1\n\0\0\0", 7) << "not a text file";
    // The run of letters has no '=' either, so this also checks that the size is what gets
    // reported.
    QTest::newRow("too large") << QByteArray(int(UserFields::MaxFileSize) + 10, 'a')
                               << "larger than 256 KiB";
    QTest::newRow("value too long")
        << QByteArray("a=") + QByteArray(UserFields::MaxValueLength + 1, 'x')
        << "line 1: the value of a is longer than";
}

void TestUserFields::badFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString file = m_dir->filePath(QStringLiteral("my fields.txt"));
    QVERIFY(writeBytes(file, bytes));
    TemplateFields::Values values;
    QString error;
    QVERIFY(!UserFields::readFile(file, &values, &error));
    // The file first, then the line and why.
    QVERIFY2(error.startsWith(file + QStringLiteral(": ")), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void TestUserFields::clashes()
{
    const QSet<QString> reserved = UserFields::reservedNames();
    for (const char *name :
         {"start", "start_utc", "timezone", "samples", "min1", "verdict", "report_id", "recording"})
        QVERIFY2(reserved.contains(QLatin1String(name)), name);
    const TemplateFields::Values user{
        {"customer", "ACME"}, {"start", "yesterday"}, {"samples", "9"}};
    const QStringList found = UserFields::clashes(user, reserved);
    // Names are expected in sorted order, not as given above, and the message lists them in that
    // same order.
    QCOMPARE(found, (QStringList{"samples", "start"}));
    const QString message = UserFields::clashMessage(found);
    QVERIFY2(message.contains(QLatin1String("{{samples}}, {{start}} cannot be set")),
             qPrintable(message));
    QVERIFY(UserFields::clashes({{"customer", "ACME"}}, reserved).isEmpty());
}

// A value goes in as text: what looks like markup is printed as written, with the field's look.
void TestUserFields::valuesAreText()
{
    QTextDocument doc;
    doc.setHtml(QStringLiteral("<p>For <i>{{customer}}</i>.</p>"));
    TemplateFields::fill(&doc, {{"customer", "<b>ACME</b> & <img src=x> Co"}});
    QCOMPARE(doc.toPlainText(), QStringLiteral("For <b>ACME</b> & <img src=x> Co."));
    // Guards against a loop that passes because no fragment held the value.
    bool sawValue = false;
    // Walks the fragments of the first block, the runs of text that share one format. Had the
    // value been read as HTML, its tags would show up here as a bold fragment and an image.
    for (auto it = doc.begin().begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        QVERIFY(!fragment.charFormat().isImageFormat());
        QVERIFY(fragment.charFormat().fontWeight() != QFont::Bold);
        if (fragment.text().contains(QLatin1String("ACME"))) {
            sawValue = true;
            QVERIFY(fragment.charFormat().fontItalic());
        }
    }
    QVERIFY(sawValue);
}

QTEST_MAIN(TestUserFields)
#include "tst_userfields.moc"
