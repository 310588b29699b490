/*
 * Tests the limits TemplateStructure sets at three points: HTML source through check(), plain text
 * through checkPlainText() and a built QTextDocument through checkParsed(). Small helpers make the
 * inputs by repetition, so a row can sit exactly on a bound or one step past it. Qt Test runs a
 * _data() function first, then calls its partner once per row, which fetches the columns by name.
 * An empty refusal means the input must pass; otherwise the message must contain that text, so a
 * changed limit or wording needs changed rows here.
 */
#include "templatestructure.h"

#include <QTextDocument>
#include <QtTest>

namespace {

// A count of zero gives an empty string. Reserving the full length first saves regrowing the text
// in rows of up to 100,000 pieces.
QString repeated(const QString &piece, int count)
{
    QString text;
    text.reserve(piece.size() * count);
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// Each level is a table, a row and a cell, since an inner table has to sit in a cell of the outer
// one. With html and body, 8 levels make 2 + 3 * 8 = 26 open elements, well below the separate
// bound of 64.
QString nestedTables(int depth)
{
    return QStringLiteral("<html><body>") + repeated(QStringLiteral("<table><tr><td>"), depth) +
           QStringLiteral("x") + repeated(QStringLiteral("</td></tr></table>"), depth) +
           QStringLiteral("</body></html>");
}

QString nested(const QString &tag, int depth)
{
    return repeated(QLatin1Char('<') + tag + QLatin1Char('>'), depth) + QStringLiteral("x") +
           repeated(QStringLiteral("</") + tag + QLatin1Char('>'), depth);
}

QString listItems(int count)
{
    return QStringLiteral("<ul>") + repeated(QStringLiteral("<li>x</li>"), count) +
           QStringLiteral("</ul>");
}

// The grid is rows * columns cells, and the element count is 1 + rows * (1 + columns).
QString table(int rows, int columns)
{
    const QString row = QStringLiteral("<tr>") + repeated(QStringLiteral("<td>x</td>"), columns) +
                        QStringLiteral("</tr>");
    return QStringLiteral("<table>") + repeated(row, rows) + QStringLiteral("</table>");
}

} // namespace

class TestTemplateStructure : public QObject
{
    Q_OBJECT

private slots:
    void check_data();
    void check();
    void plainText_data();
    void plainText();
    void parsed_data();
    void parsed();
};

void TestTemplateStructure::check_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("refusal"); // empty when the template passes

    const QString ok;
    QTest::newRow("ordinary report")
        << QStringLiteral("<html><head><title>R</title><style>p { margin: 0 }</style></head>"
                          "<body><h1>Report</h1><p>Text <b>bold</b></p><table border=1><tr>"
                          "<td>a</td><td>b</td></tr></table><ul><li>one<li>two</ul>"
                          "<img src=\"p.png\"></body></html>")
        << ok;
    QTest::newRow("tables nested 8 deep") << nestedTables(8) << ok;
    QTest::newRow("tables nested 9 deep") << nestedTables(9) << "tables more than 8 deep";
    // This breaks the element bound too, but the ninth table opens as element 27, long before the
    // 65th, so the table refusal is the one expected.
    QTest::newRow("tables nested 5000 deep") << nestedTables(5000) << "tables more than 8 deep";
    QTest::newRow("unclosed tables")
        << repeated(QStringLiteral("<table><tr><td>"), 9) << "tables more than 8 deep";
    QTest::newRow("divs 60 deep") << nested(QStringLiteral("div"), 60) << ok;
    QTest::newRow("divs 20000 deep")
        << nested(QStringLiteral("div"), 20000) << "elements more than 64 deep";
    QTest::newRow("spans 20000 deep")
        << nested(QStringLiteral("span"), 20000) << "elements more than 64 deep";
    QTest::newRow("lists 100 deep")
        << nested(QStringLiteral("ul"), 100) << "elements more than 64 deep";
    // Ends HTML leaves out are no nesting.
    QTest::newRow("10000 unclosed paragraphs") << repeated(QStringLiteral("<p>text"), 10000) << ok;
    // If each item counted as nested in the one before, the list and 64 items would already be 65
    // deep.
    QTest::newRow("1000 unclosed list items")
        << QStringLiteral("<ol>") + repeated(QStringLiteral("<li>item"), 1000) << ok;
    // A row start has to end the cell and row before it; otherwise 500 rows would nest 1 + 500 * 3
    // elements deep.
    QTest::newRow("unclosed cells and rows")
        << QStringLiteral("<table>") + repeated(QStringLiteral("<tr><td>a<td>b"), 500) << ok;
    QTest::newRow("2000 list items") << listItems(2000) << ok;
    QTest::newRow("2001 list items") << listItems(2001) << "more than 2,000 list items";
    QTest::newRow("100000 list items") << listItems(100000) << "more than 2,000 list items";
    QTest::newRow("50000 elements") << repeated(QStringLiteral("<br>"), 50000) << ok;
    QTest::newRow("50001 elements")
        << repeated(QStringLiteral("<br>"), 50001) << "more than 50,000 elements";
    QTest::newRow("colspan 256") << QStringLiteral("<table><tr><td colspan=\"256\">x</table>")
                                 << ok;
    QTest::newRow("colspan 100000")
        << QStringLiteral("<table><tr><td colspan=\"100000\">x</table>") << "spans 100,000";
    // Upper case, no quotes and no end tags must not hide the attribute; 257 is one past the span
    // that passes above.
    QTest::newRow("rowspan past the bound")
        << QStringLiteral("<table><tr><td ROWSPAN=257>x") << "spans 257";
    QTest::newRow("table grid within bounds") << table(200, 200) << ok;
    // The grid counts, not the cells written: 31 rows by 10,000 columns make 310,000, although the
    // source has just 10,030 cells and 10,062 elements, within the element bound.
    QTest::newRow("table grid past the bound")
        << QStringLiteral("<table><tr>") + repeated(QStringLiteral("<td>"), 10000) +
               repeated(QStringLiteral("<tr><td>"), 30)
        << "more than 200,000 cells";
    QTest::newRow("word of 10000") << QStringLiteral("<p>") + QString(10000, 'w') << ok;
    QTest::newRow("word of 10001")
        << QStringLiteral("<p>") + QString(10001, 'w') << "word of more than 10,000 characters";
    QTest::newRow("paragraph of 50000")
        << QStringLiteral("<p>") + repeated(QStringLiteral("word "), 10000) << ok;
    QTest::newRow("paragraph of 50001")
        << QStringLiteral("<p>") + repeated(QStringLiteral("word "), 10000) + QStringLiteral("x")
        << "paragraph of more than 50,000 characters";
    // Each paragraph holds 45,000 characters and all ten 450,000, so this passes only if a new
    // paragraph start ends the one before it.
    QTest::newRow("unclosed paragraphs count apart")
        << repeated(QStringLiteral("<p>") + repeated(QStringLiteral("word "), 9000), 10) << ok;
    // Nine characters before each break, 6000 times, give 54,000 in one paragraph even if the
    // breaks themselves count for nothing.
    QTest::newRow("line breaks do not end a paragraph")
        << QStringLiteral("<p>") + repeated(QStringLiteral("word word<br>"), 6000)
        << "paragraph of more than 50,000";
    // Ten paragraphs of exactly 50,000 sit on the paragraph bound and the total bound at once; the
    // x in the next row is character 500,001.
    QTest::newRow("half a million characters")
        << repeated(QStringLiteral("<p>") + repeated(QStringLiteral("word "), 10000), 10) << ok;
    QTest::newRow("past half a million characters")
        << repeated(QStringLiteral("<p>") + repeated(QStringLiteral("word "), 10000), 10) +
               QStringLiteral("<p>x")
        << "more than 500,000 characters";
    // What is never laid out does not count.
    QTest::newRow("long data: address in an attribute")
        << QStringLiteral("<img src=\"data:image/png;base64,") + QString(2000000, 'A') +
               QStringLiteral("\">")
        << ok;
    // The comment holds a word of 20,000 characters and 100 open divs, either of which would be
    // refused outside it.
    QTest::newRow("comment") << QStringLiteral("<!-- ") + QString(20000, 'x') +
                                    repeated(QStringLiteral("<div>"), 100) +
                                    QStringLiteral(" --><p>x</p>")
                             << ok;
    QTest::newRow("style sheet") << QStringLiteral("<style>") +
                                        repeated(QStringLiteral("p { margin: 0 }\n"), 1000) +
                                        QStringLiteral("</style><p>x</p>")
                                 << ok;
    // Qt reads tags wherever a '<' stands, so the check must as well.
    QTest::newRow("tables in a title")
        << QStringLiteral("<title>") + nestedTables(9) << "tables more than 8 deep";
    QTest::newRow("spaces before the name")
        << repeated(QStringLiteral("< table><tr><td>"), 9) << "tables more than 8 deep";
    // The quote must not open a quoted value here: that would run on past the '>' and hide the
    // nine tables.
    QTest::newRow("end tag with a quote")
        << QStringLiteral("<p></x=\"y>") + repeated(QStringLiteral("<table><tr><td>"), 9)
        << "tables more than 8 deep";
    // The stray cell stands for a table of its own, which makes nine with the eight that follow.
    // They count only if the odd tag ends at its first '>' despite the open quote.
    QTest::newRow("a tag runs to its '>'")
        << QStringLiteral("<td><tr<b n=\">") + nestedTables(8) << "tables more than 8 deep";
    QTest::newRow("quote as a tag name")
        << QStringLiteral("<td><\">") + nestedTables(8) << "tables more than 8 deep";
    QTest::newRow("quote in a tag name")
        << QStringLiteral("<x\" a=\"b\">") + repeated(QStringLiteral("<table><tr><td>"), 9)
        << "tables more than 8 deep";
    QTest::newRow("a cell outside a table makes one")
        << QStringLiteral("<td>x") + nestedTables(8) << "tables more than 8 deep";
    // Neither end tag has the exact name of an open element, so nine tables stay open. Taken as
    // real ends, they would keep the depth at 1.
    QTest::newRow("end tag spelt otherwise closes nothing")
        << repeated(QStringLiteral("<table><tr><td></table\"></td_>"), 9)
        << "tables more than 8 deep";
    QTest::newRow("quoted '>' in an attribute")
        << QStringLiteral("<p title=\"a > b\">") + nested(QStringLiteral("div"), 60) << ok;
    QTest::newRow("tags hidden in a quoted attribute are no elements")
        << QStringLiteral("<p title='") + repeated(QStringLiteral("<table>"), 20) +
               QStringLiteral("'>x</p>")
        << ok;
    QTest::newRow("stray angle brackets") << QStringLiteral("<p>a < b and 3<4 >") << ok;
}

void TestTemplateStructure::check()
{
    QFETCH(QString, html);
    QFETCH(QString, refusal);
    QString why;
    const bool passed = TemplateStructure::check(html, &why);
    // A passing template must also leave the message empty. For a refusal, a part of the message
    // is enough to tell which bound was hit.
    if (refusal.isEmpty()) {
        QVERIFY2(passed, qPrintable(why));
        QVERIFY(why.isEmpty());
    } else {
        QVERIFY(!passed);
        QVERIFY2(why.contains(refusal), qPrintable(why));
    }
}

void TestTemplateStructure::plainText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("lines") << repeated(QStringLiteral("a line of text\n"), 1000) << QString();
    QTest::newRow("word of 10001") << QString(10001, 'x') << "word of more than 10,000";
    // Line feeds count towards the total: 125,001 lines of 4 characters make 500,004, while the
    // letters alone would be 375,003.
    QTest::newRow("past half a million characters")
        << repeated(QStringLiteral("abc\n"), 125001) << "more than 500,000 characters";
    QTest::newRow("line of 50001") << repeated(QStringLiteral("word "), 10000) + QStringLiteral("x")
                                   << "paragraph of more than 50,000";
}

// Both outcomes share one path. Every string contains the empty one, so a passing row is decided
// by the QCOMPARE and its message is not looked at.
void TestTemplateStructure::plainText()
{
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    QString why;
    const bool passed = TemplateStructure::checkPlainText(text, &why);
    QCOMPARE(passed, refusal.isEmpty());
    QVERIFY2(why.contains(refusal), qPrintable(why));
}

void TestTemplateStructure::parsed_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("tables nested 8 deep") << nestedTables(8) << QString();
    // Each stray cell after the end of a table gets a table of its own, inside the last.
    QTest::newRow("stray cells after a table")
        << QStringLiteral("<table>d<td>") + repeated(QStringLiteral("</table><td>"), 7)
        << QString();
    // The first table and eight stray cells make nine levels, although the source ends each table
    // before the next cell.
    QTest::newRow("stray cells after a table, one more")
        << QStringLiteral("<table>d<td>") + repeated(QStringLiteral("</table><td>"), 8)
        << "tables more than 8 deep";
    QTest::newRow("list items") << listItems(2000) << QString();
}

// Qt's own parser builds the document first, so the depth measured is the nesting it really made,
// with the tables it added for stray cells.
void TestTemplateStructure::parsed()
{
    QFETCH(QString, html);
    QFETCH(QString, refusal);
    QTextDocument doc;
    doc.setHtml(html);
    QString why;
    QCOMPARE(TemplateStructure::checkParsed(&doc, &why), refusal.isEmpty());
    QVERIFY2(why.contains(refusal), qPrintable(why));
}

QTEST_MAIN(TestTemplateStructure)
#include "tst_templatestructure.moc"
