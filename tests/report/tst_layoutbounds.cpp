/*
 * Checks that absurd lengths in HTML are cut down to fixed bounds before the document is laid out.
 * Each row names a piece of HTML, the place in the document where its property ends up, and the
 * value expected after clamping. The test loads the HTML, makes sure that the property arrived,
 * clamps and reads it again. The page count comes last, because it forces the layout that would
 * take far too long with the lengths as written.
 */
#include "layoutbounds.h"
#include "picturelimits.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QtTest>

namespace {

// The format where a row's property lives: the first table's, its first
// cell's, the first block's or the first character's.
QTextFormat formatOf(QTextDocument *doc, const QString &where)
{
    QTextTable *table = nullptr;
    // Looks at the direct children of the root frame and stops at the first table; the rows with a
    // table have just one.
    for (QTextFrame *frame : doc->rootFrame()->childFrames()) {
        if ((table = qobject_cast<QTextTable *>(frame)))
            break;
    }
    // Without a table the format is invalid and holds no property, so clamp() ends at its
    // hasProperty() check instead of on a null pointer.
    if (where == QLatin1String("table"))
        return table ? table->format() : QTextFormat();
    if (where == QLatin1String("cell"))
        return table ? table->cellAt(0, 0).format() : QTextFormat();
    QTextBlock block = doc->begin();
    // Skips blocks without text, such as an empty paragraph at the start of the document, to reach
    // the one that carries the row's "x".
    while (block.isValid() && block.text().isEmpty())
        block = block.next();
    if (where == QLatin1String("block"))
        return block.blockFormat();
    // The remaining case, "char": the format of the first fragment in that block.
    return block.begin().fragment().charFormat();
}

} // namespace

class TestLayoutBounds : public QObject
{
    Q_OBJECT

private slots:
    void clamp_data();
    void clamp();
};

void TestLayoutBounds::clamp_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("property");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("changed");

    // Two bounds are in play: tables and their cells are held to the frame length, vertical
    // paragraph margins and pixel font sizes to the page length. Indents have a narrower one of
    // their own.
    const double page = LayoutBounds::MaxLength;
    const double frame = LayoutBounds::MaxFrameLength;
    QTest::newRow("cellpadding 1e8")
        << "<table cellpadding=\"1e8\"><tr><td>x</td></tr></table>"
        << "table" << int(QTextFormat::TableCellPadding) << frame << true;
    QTest::newRow("cellspacing 1e8")
        << "<table cellspacing=\"1e8\"><tr><td>x</td></tr></table>"
        << "table" << int(QTextFormat::TableCellSpacing) << frame << true;
    QTest::newRow("table border 1e8") << "<table border=\"1e8\"><tr><td>x</td></tr></table>"
                                      << "table" << int(QTextFormat::FrameBorder) << frame << true;
    QTest::newRow("cell padding in CSS")
        << "<table><tr><td style=\"padding-top: 100000000px\">x</td></tr></table>"
        << "cell" << int(QTextFormat::TableCellTopPadding) << frame << true;
    QTest::newRow("paragraph margin")
        << "<p style=\"margin-left: 1e9px\">x</p>"
        << "block" << int(QTextFormat::BlockLeftMargin) << LayoutBounds::MaxIndent << true;
    QTest::newRow("paragraph top margin")
        << "<p style=\"margin-top: 1e9px\">x</p>"
        << "block" << int(QTextFormat::BlockTopMargin) << page << true;
    // The bound works in both directions: a negative indent ends at minus the limit, not at zero.
    QTest::newRow("negative indent")
        << "<p style=\"text-indent: -1e9px\">x</p>"
        << "block" << int(QTextFormat::TextIndent) << -LayoutBounds::MaxIndent << true;
    QTest::newRow("text indent") << "<p style=\"text-indent: 1e9px\">x</p>"
                                 << "block" << int(QTextFormat::TextIndent)
                                 << LayoutBounds::MaxIndent << true;
    // Counts levels, not pixels, so it has a limit of its own; the cast fits the column's type.
    QTest::newRow("indent levels") << "<p style=\"-qt-block-indent: 100000\">x</p>"
                                   << "block" << int(QTextFormat::BlockIndent)
                                   << double(LayoutBounds::MaxIndentLevels) << true;
    QTest::newRow("font size") << "<p><span style=\"font-size: 1000000pt\">x</span></p>"
                               << "char" << int(QTextFormat::FontPointSize)
                               << LayoutBounds::MaxFontPointSize << true;
    QTest::newRow("font pixel size") << "<p><span style=\"font-size: 1000000px\">x</span></p>"
                                     << "char" << int(QTextFormat::FontPixelSize) << page << true;
    // From here on the values lie within bounds: they must come through as written, and clamp()
    // must report no change.
    QTest::newRow("ordinary values stay")
        << "<p style=\"margin-left: 30px\">x</p>"
        << "block" << int(QTextFormat::BlockLeftMargin) << 30.0 << false;
    QTest::newRow("ordinary padding stays")
        << "<table cellpadding=\"4\"><tr><td>x</td></tr></table>"
        << "table" << int(QTextFormat::TableCellPadding) << 4.0 << false;
}

void TestLayoutBounds::clamp()
{
    QFETCH(QString, html);
    QFETCH(QString, where);
    QFETCH(int, property);
    QFETCH(double, expected);
    QFETCH(bool, changed);

    QTextDocument doc;
    doc.setHtml(html);
    // Makes sure that the HTML import really set the property. A missing one would read as 0
    // further down and hide the reason for the failure.
    QVERIFY(formatOf(&doc, where).hasProperty(property));
    // clamp() returns a number that is above zero when it changed something; the row states just
    // whether it should.
    QCOMPARE(LayoutBounds::clamp(&doc) > 0, changed);
    // Sizes in whole pixels and indent levels are integers.
    QCOMPARE(formatOf(&doc, where).property(property).toDouble(), expected);

    // Laid out on A4 it takes a few pages, not the hundred thousands (and
    // hours) of the lengths as written.
    doc.setPageSize(PictureLimits::pageTextArea(96));
    QVERIFY2(doc.pageCount() <= 20, qPrintable(QString::number(doc.pageCount())));
}

QTEST_MAIN(TestLayoutBounds)
#include "tst_layoutbounds.moc"
