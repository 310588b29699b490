/*
 * Checks the function that adds a suffix to a file name unless the name already ends in it. The
 * table gives a name, a suffix without its dot and the expected result, and a single test compares
 * them. The rows show a plain comparison of the name's end that respects case and leaves any other
 * suffix in place.
 */
#include "filesuffix.h"

#include <QtTest>

// Holds one table and the test that runs once for each of its rows.
class TestFileSuffix : public QObject
{
    Q_OBJECT

private slots:
    void ensureSuffix_data();
    void ensureSuffix();
};

void TestFileSuffix::ensureSuffix_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("expected");

    QTest::newRow("html: none") << "a"
                                << "html"
                                << "a.html";
    QTest::newRow("html: already") << "a.html"
                                   << "html"
                                   << "a.html";
    // Nothing is exchanged: a similar suffix counts as part of the name, so "a.htm" becomes
    // "a.htm.html".
    QTest::newRow("html: htm is another suffix") << "a.htm"
                                                 << "html"
                                                 << "a.htm.html";
    QTest::newRow("html: upper case differs") << "a.HTML"
                                              << "html"
                                              << "a.HTML.html";
    // The dot in the folder name must not be taken for the start of a suffix.
    QTest::newRow("html: dotted folder") << "/tmp/x.d/report"
                                         << "html"
                                         << "/tmp/x.d/report.html";
    QTest::newRow("html: path already") << "/tmp/x.d/report.html"
                                        << "html"
                                        << "/tmp/x.d/report.html";
    QTest::newRow("pdf: none") << "out"
                               << "pdf"
                               << "out.pdf";
    QTest::newRow("pdf: already") << "out.pdf"
                                  << "pdf"
                                  << "out.pdf";
    QTest::newRow("pdf: dotted base name") << "my.report"
                                           << "pdf"
                                           << "my.report.pdf";
    QTest::newRow("pdf: upper case differs") << "x.PDF"
                                             << "pdf"
                                             << "x.PDF.pdf";
    // A dot at the end is kept and the suffix brings its own, which gives two.
    QTest::newRow("pdf: trailing dot") << "x."
                                       << "pdf"
                                       << "x..pdf";
}

void TestFileSuffix::ensureSuffix()
{
    QFETCH(QString, fileName);
    QFETCH(QString, suffix);
    QFETCH(QString, expected);
    // The leading :: is needed, since inside the class the plain name means the test slot, which
    // takes no arguments.
    QCOMPARE(::ensureSuffix(fileName, suffix), expected);
}

// Plain string work needs no application object, so none is created.
QTEST_APPLESS_MAIN(TestFileSuffix)
#include "tst_filesuffix.moc"
