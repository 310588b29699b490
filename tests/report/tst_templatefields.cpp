/*
 * Checks how {{name}} fields in a rich-text document are replaced by values, which names are
 * reported as unknown, and which format a value takes. The documents are loaded from HTML, where
 * formatting can split one field over several text fragments. The fill tests share one constant
 * table of values and compare the plain text afterwards.
 */
#include "templatefields.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

class TestTemplateFields : public QObject
{
    Q_OBJECT

private slots:
    void fill_data();
    void fill();
    void valueKeepsFieldFormat();
    void names();
};

namespace {

// "empty" is a known name without text, unlike a name that is not listed. "braces" holds text that
// looks like a field itself.
const TemplateFields::Values values = {{QStringLiteral("recording"), QStringLiteral("run42")},
                                       {QStringLiteral("samples"), QStringLiteral("120000")},
                                       {QStringLiteral("unit1"), QStringLiteral("bar")},
                                       {QStringLiteral("empty"), QString()},
                                       {QStringLiteral("braces"), QStringLiteral("{{samples}}")}};

} // namespace

void TestTemplateFields::fill_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("unknown");

    QTest::newRow("plain") << "Run {{recording}}."
                           << "Run run42." << QStringList();
    QTest::newRow("repeated") << "{{samples}}/{{samples}}"
                              << "120000/120000" << QStringList();
    QTest::newRow("adjacent") << "{{recording}}{{unit1}}"
                              << "run42bar" << QStringList();
    QTest::newRow("spaces inside braces") << "{{ unit1 }}"
                                          << "bar" << QStringList();
    QTest::newRow("split by formatting") << "a <b>{{rec</b><i>ord</i>ing}} z"
                                         << "a run42 z" << QStringList();
    // The name stands twice in the text but once in the list: unknown names are reported without
    // repeats.
    QTest::newRow("unknown stays") << "{{nope}} {{recording}} {{nope}}"
                                   << "{{nope}} run42 {{nope}}" << QStringList{"nope"};
    QTest::newRow("empty name stays") << "x {{}} y"
                                      << "x {{}} y" << QStringList{""};
    QTest::newRow("empty value") << "[{{empty}}]"
                                 << "[]" << QStringList();
    QTest::newRow("value is not expanded again") << "{{braces}}"
                                                 << "{{samples}}" << QStringList();
    QTest::newRow("single braces are text") << "{recording} {{recording}"
                                            << "{recording} {{recording}" << QStringList();
    // toPlainText() puts a line break between paragraphs. A field has to begin and end in the same
    // one, so both halves stay.
    QTest::newRow("not across paragraphs") << "<p>{{rec</p><p>ording}}</p>"
                                           << "{{rec\nording}}" << QStringList();
    // The line breaks come from the empty paragraphs before and after the table.
    QTest::newRow("in a table cell") << "<table><tr><td>{{unit1}}</td></tr></table>"
                                     << "\nbar\n"
                                     << QStringList();
    QTest::newRow("other case is unknown") << "{{Recording}}"
                                           << "{{Recording}}" << QStringList{"Recording"};
}

void TestTemplateFields::fill()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QFETCH(QStringList, unknown);

    QTextDocument doc;
    doc.setHtml(html);
    QCOMPARE(TemplateFields::fill(&doc, values), unknown);
    QCOMPARE(doc.toPlainText(), expected);
}

// Only "{{rec" is bold. The whole value must take the format of the field's beginning, and the
// text after it must keep its own.
void TestTemplateFields::valueKeepsFieldFormat()
{
    QTextDocument doc;
    doc.setHtml(QStringLiteral("a <b>{{rec</b>ording}} z"));
    TemplateFields::fill(&doc, values);
    const QString text = doc.toPlainText();
    const int at = text.indexOf(QLatin1String("run42"));
    QVERIFY(at > 0);
    for (int i = at; i < at + 5; ++i) {
        QTextCursor cursor(&doc);
        // charFormat() describes the character before the cursor, so character i is read from
        // position i + 1.
        cursor.setPosition(i + 1);
        QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
    }
    QTextCursor after(&doc);
    after.setPosition(at + 5 + 1);
    QCOMPARE(after.charFormat().fontWeight(), int(QFont::Normal));
}

// Expects the names in order of first appearance, without repeats and without the blank in "{{c
// }}". The second b is found although italics split it.
void TestTemplateFields::names()
{
    QTextDocument doc;
    doc.setHtml(QStringLiteral("<p>{{b}} {{a}}</p><p><i>{{b</i>}} {{c }}</p>"));
    QCOMPARE(TemplateFields::names(&doc), (QStringList{"b", "a", "c"}));
    // names() only reads: the fields are still in the text.
    QCOMPARE(doc.toPlainText(), QStringLiteral("{{b}} {{a}}\n{{b}} {{c }}"));
}

QTEST_MAIN(TestTemplateFields)
#include "tst_templatefields.moc"
