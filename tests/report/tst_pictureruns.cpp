/*
 * Checks that PictureRuns::split(), which changes HTML between neighbouring pictures, and
 * PictureRuns::join(), which undoes this in the loaded document, together leave no trace.
 * sameDocument() loads each text twice, once directly and once split, and joins the second
 * document before comparing the two. The join has to follow setHtml(), as it works on the document
 * and not on the text. splitOnlyBetweenPictures() looks at split() alone and tells which texts it
 * may change.
 */
#include "pictureruns.h"

#include <QTextDocument>
#include <QtTest>

class TestPictureRuns : public QObject
{
    Q_OBJECT

private slots:
    void sameDocument_data();
    void sameDocument();
    void splitOnlyBetweenPictures_data();
    void splitOnlyBetweenPictures();
};

void TestPictureRuns::sameDocument_data()
{
    QTest::addColumn<QString>("html");
    // One join is expected for each gap between neighbouring pictures that was split, so 300
    // pictures in a row give 299.
    QTest::addColumn<int>("joins");

    QString many = QStringLiteral("<p>before");
    // i % 7 gives the names p0.png to p6.png in turn, so no two neighbours are the same picture.
    for (int i = 0; i < 300; ++i)
        many += QStringLiteral("<img src=\"p%1.png\">").arg(i % 7);
    many += QStringLiteral("after</p>");

    QTest::newRow("no pictures") << "<p>text</p>" << 0;
    QTest::newRow("one picture") << "<p>a<img src=\"a.png\">b</p>" << 0;
    QTest::newRow("pictures in a row") << "<p>a<img src=\"a.png\"><img src=\"b.png\">b</p>" << 1;
    QTest::newRow("300 in one paragraph") << many << 299;
    QTest::newRow("spaces between")
        << "<p>a <img src=\"a.png\"> <img src=\"b.png\">\n <IMG SRC=\"c.png\"> b</p>" << 2;
    // The ">" inside the quoted title must not be taken for the end of the tag.
    QTest::newRow("formats and sizes")
        << "<p align=\"center\" style=\"margin-left: 20px\"><span style=\"color:#c00000\">"
           "<img src=\"a.png\" width=\"30\" height=\"20\"><b><img src=\"b.png\" "
           "title=\"x > y\"></b></span></p>"
        << 1;
    QTest::newRow("in a list item")
        << "<ol><li>one<img src=\"a.png\"><img src=\"b.png\"></li><li>two</li></ol>" << 1;
    QTest::newRow("in a table cell")
        << "<table><tr><td><img src=\"a.png\"><img src=\"b.png\"></td><td>x</td></tr></table>" << 1;
    QTest::newRow("preformatted") << "<pre>a\n<img src=\"a.png\"><img src=\"b.png\">\nb</pre>" << 0;
    QTest::newRow("inline formats between")
        << "<p><i><img src=\"a.png\"></i> <u><img src=\"b.png\"></u><b><img src=\"c.png\">"
           "</b>x</p>"
        << 2;
    QTest::newRow("floating pictures")
        << "<p><img src=\"a.png\" style=\"float: left\"><img src=\"b.png\" align=\"right\">x</p>"
        << 1;
    QTest::newRow("separate paragraphs stay separate")
        << "<p><img src=\"a.png\"></p><p><img src=\"b.png\"></p>" << 0;
}

void TestPictureRuns::sameDocument()
{
    QFETCH(QString, html);
    QFETCH(int, joins);

    QTextDocument direct;
    direct.setHtml(html);
    QTextDocument viaRuns;
    viaRuns.setHtml(PictureRuns::split(html));
    QCOMPARE(PictureRuns::join(&viaRuns), joins);
    // toHtml() covers the formats too; the block count and the plain text come first, so a
    // difference in structure fails with a shorter message.
    QCOMPARE(viaRuns.blockCount(), direct.blockCount());
    QCOMPARE(viaRuns.toPlainText(), direct.toPlainText());
    QCOMPARE(viaRuns.toHtml(), direct.toHtml());
}

void TestPictureRuns::splitOnlyBetweenPictures_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("changed");

    QTest::newRow("text between") << "<img src=a.png>x<img src=b.png>" << false;
    QTest::newRow("line break between") << "<img src=a.png><br><img src=b.png>" << false;
    QTest::newRow("paragraph between") << "<img src=a.png></p><p><img src=b.png>" << false;
    // Inline tags and white space count as nothing between the pictures, unlike a line break or a
    // paragraph.
    QTest::newRow("inline formats between")
        << "<img src=a.png></b> <span style=\"color:red\"><img src=b.png>" << true;
    QTest::newRow("in a comment") << "<!-- <img src=a.png><img src=b.png> -->" << false;
    QTest::newRow("in the title") << "<title><img src=a.png><img src=b.png></title>" << false;
    QTest::newRow("in preformatted text") << "<pre><img src=a.png><img src=b.png></pre>" << false;
    QTest::newRow("image-like tag") << "<img src=a.png><imgx>" << false;
    QTest::newRow("quoted tag inside") << "<img alt=\"<img>\" src=a.png>x" << false;
    QTest::newRow("adjacent") << "<img src=a.png><img src=b.png>" << true;
}

void TestPictureRuns::splitOnlyBetweenPictures()
{
    QFETCH(QString, html);
    QFETCH(bool, changed);
    QCOMPARE(PictureRuns::split(html) != html, changed);
}

QTEST_MAIN(TestPictureRuns)
#include "tst_pictureruns.moc"
