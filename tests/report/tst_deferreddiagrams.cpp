// A template whose diagrams are parsed when drawn: it opens with none of them parsed, laid out
// as a load parsing at once lays it out, draws and prints the same, and a damaged diagram file
// ends as the same mark and the same message, only once the background parse is through.
#include "deferreddiagrams.h"
#include "pdfexport.h"
#include "qcpdocumentobject.h"
#include "reportdocument.h"
#include "templatefile.h"

#include "testfiles.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QtTest>
#include <qcustomplot.h>

#include <cmath>
#include <memory>

namespace {

constexpr int diagramCount = 12;
// Used for the file on disk and in the img tags, and the reported problem has to begin with it.
const QByteArray damagedName = "t-diagram-00000000000000aa.svg";

// Builds the character format that carries one diagram. Curve, amplitude and size depend on the
// variant, from 400 x 200 for variant 0 to 510 x 255 for variant 11, so diagrams that change
// places are noticed by size as well as by picture.
QTextCharFormat plotFormat(int variant)
{
    QCustomPlot plot;
    plot.resize(700, 400);
    plot.legend->setVisible(true);
    QCPGraph *graph = plot.addGraph();
    graph->setName(QStringLiteral("P%1").arg(variant + 1));
    QVector<double> keys, values;
    for (int i = 0; i < 200; ++i) {
        keys << i;
        values << std::sin(i * (0.05 + 0.01 * variant)) * (variant + 1);
    }
    // The keys are appended in ascending order, so QCustomPlot may be told that they are sorted
    // already.
    graph->setData(keys, values, true);
    // Has to follow setData(): the axes are fitted to the data present at this moment.
    plot.rescaleAxes();
    return QCPDocumentObject::generatePlotFormat(&plot, 400 + 10 * variant, 200 + 5 * variant);
}

// A report with its own handler for diagrams, as the editor and the PDF have.
struct Loaded
{
    std::unique_ptr<ReportDocument> doc = std::make_unique<ReportDocument>();
    // The layout does not take ownership of a registered handler, so it is kept here for as long
    // as the document is drawn.
    std::unique_ptr<QCPDocumentObject> handler = std::make_unique<QCPDocumentObject>();
    QStringList problems;
    bool ok = false;

    Loaded(const QString &fileName, DiagramPicture::Parsing parsing)
    {
        // Registered before the load, so the layout can ask for the size of a diagram as soon as
        // it meets one.
        doc->documentLayout()->registerHandler(QCPDocumentObject::PlotTextFormat, handler.get());
        QString error;
        // A failed load is kept in ok and its error text dropped, so a test has to check ok before
        // it looks at the document.
        ok = TemplateFile::load(doc.get(), fileName, &error, &problems, nullptr, parsing);
        // The same fixed width for both ways of loading; without it their sizes and pictures could
        // not be compared.
        doc->setTextWidth(600);
    }
};

// Collects the diagrams in document order, walking blocks and their fragments. The first test
// keeps this list across a drawing and expects the entries to show the parse done meanwhile, so
// they must share their state with the document.
QVector<DiagramPicture> diagramsOf(const QTextDocument *doc)
{
    QVector<DiagramPicture> pictures;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const DiagramPicture picture = QCPDocumentObject::picture(it.fragment().charFormat());
            // Neighbouring characters of equal format form one fragment, so the same diagram
            // placed twice side by side is one fragment of length 2. Counting per character gives
            // two entries.
            for (int i = 0; !picture.isNull() && i < it.fragment().length(); ++i)
                pictures << picture;
        }
    }
    return pictures;
}

QImage drawn(QTextDocument *doc)
{
    // The image takes the size of the laid out document, so a difference in layout already makes
    // two images unequal.
    QImage image(doc->size().toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without the fill, comparing two drawings would be down
    // to chance.
    image.fill(Qt::white);
    QPainter painter(&image);
    doc->drawContents(&painter);
    return image;
}

// The problems the background parse gives, once it is through.
QStringList finishedProblems(QTextDocument *doc)
{
    DeferredDiagrams deferred(doc);
    QStringList problems;
    bool finished = false;
    // Connected before qWaitFor() runs the event loop, where the signal is awaited. The flag is
    // needed beside the list, since an empty list is a valid result and does not tell that the
    // parse is through.
    QObject::connect(&deferred, &DeferredDiagrams::finished, [&](const QStringList &found) {
        problems = found;
        finished = true;
    });
    // QVERIFY returns without a value and so cannot be used in a function that returns a list; a
    // parse that hangs ends the program instead.
    if (!QTest::qWaitFor([&] { return finished; }, 60000))
        qFatal("the background parse never finished");
    return problems;
}

// Page images of a PDF at 40 dpi; empty when poppler's pdftoppm fails.
QVector<QImage> pages(const QString &pdf, const QString &prefix, QString *why)
{
    QProcess process;
    // pdftoppm writes one PNG per page, named after the prefix, a dash and the page number.
    process.start(QStringLiteral("pdftoppm"), {"-png", "-r", "40", pdf, prefix});
    // A program that cannot be started also ends up here. It has written nothing to standard
    // error, which is why the message adds errorString().
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *why = QStringLiteral("pdftoppm failed (install poppler-utils): ") +
               QString::fromLocal8Bit(process.readAllStandardError()) + process.errorString();
        return {};
    }
    QVector<QImage> images;
    const QDir dir = QFileInfo(prefix).absoluteDir();
    const QString stem = QFileInfo(prefix).fileName();
    // The page numbers are padded with zeros to equal width, so sorting by name gives page order.
    // The stem keeps the pages of two PDFs in the same folder apart.
    for (const QString &name :
         dir.entryList({stem + QStringLiteral("-*.png")}, QDir::Files, QDir::Name))
        images << QImage(dir.filePath(name));
    return images;
}

} // namespace

class TestDeferredDiagrams : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void opensUnparsedAndDrawsAsParsedAtOnce();
    void damagedDiagramIsReported_data();
    void damagedDiagramIsReported();
    void pdfEqualsParsedAtOnce();

private:
    // Holds the template, the damaged copies, the PDFs and the page images, and removes them with
    // the test object.
    QTemporaryDir m_dir;
    QString m_template;
};

// Qt Test runs this before the other tests and skips them if it fails, so they can take the
// template for granted. It is built in a plain QTextDocument and written by TemplateFile::save(),
// which leaves the diagrams as SVG files beside the HTML.
void TestDeferredDiagrams::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A folder of its own, because a later test picks a good diagram by listing the SVG files next
    // to the template.
    m_template = m_dir.filePath(QStringLiteral("many/t.html"));
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("many"))));
    QTextDocument doc;
    QTextCursor cursor(&doc);
    for (int i = 0; i < diagramCount; ++i) {
        cursor.insertText(QStringLiteral("Run %1 with a line of text above its diagram.\n").arg(i));
        const QTextCharFormat format = plotFormat(i);
        QVERIFY(!QCPDocumentObject::picture(format).isNull());
        // The object replacement character is what makes the layout ask a handler for size and
        // drawing; the diagram itself sits in its format.
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
        cursor.insertText(QStringLiteral("\n"));
    }
    QString error;
    QVERIFY2(TemplateFile::save(&doc, m_template, &error), qPrintable(error));
}

// Loads the same template both ways and compares in a fixed order: parse state and sizes first,
// then the layout, then the drawing. Anything drawn earlier would parse the lazy diagrams and
// spoil the first checks.
void TestDeferredDiagrams::opensUnparsedAndDrawsAsParsedAtOnce()
{
    Loaded eager(m_template, DiagramPicture::ParseNow);
    Loaded lazy(m_template, DiagramPicture::ParseWhenDrawn);
    QVERIFY(eager.ok && lazy.ok);
    QCOMPARE(lazy.problems, QStringList());

    const QVector<DiagramPicture> eagerDiagrams = diagramsOf(eager.doc.get());
    const QVector<DiagramPicture> lazyDiagrams = diagramsOf(lazy.doc.get());
    QCOMPARE(lazyDiagrams.size(), diagramCount);
    QCOMPARE(eagerDiagrams.size(), diagramCount);
    for (int i = 0; i < diagramCount; ++i) {
        QVERIFY(eagerDiagrams.at(i).isParsed());
        QVERIFY2(!lazyDiagrams.at(i).isParsed(), qPrintable(QString::number(i)));
        // The size has to be known without parsing, or the text would move when the picture
        // arrives.
        QCOMPARE(lazyDiagrams.at(i).size(), eagerDiagrams.at(i).size());
    }
    // Laid out before any diagram is parsed, and nothing moves once they are.
    const QSizeF laidOut = lazy.doc->size();
    QCOMPARE(laidOut, eager.doc->size());

    const QImage expected = drawn(eager.doc.get());
    // Drawing is what parses the lazy diagrams, so this line also sets up the checks below.
    QCOMPARE(drawn(lazy.doc.get()), expected);
    QCOMPARE(lazy.doc->size(), laidOut);
    for (int i = 0; i < diagramCount; ++i) {
        const DiagramPicture &picture = lazyDiagrams.at(i);
        // The list was collected before the drawing, so this also shows that parsing reaches the
        // copies taken earlier.
        QVERIFY(picture.isParsed());
        // Drawn again for another recording from the same state.
        QVERIFY(picture.hasState());
        // Compared as JSON text, which covers the whole stored state at once.
        QCOMPARE(picture.state().toJson(), eagerDiagrams.at(i).state().toJson());
    }
    // Nothing is left for the background, and nothing to report.
    QCOMPARE(finishedProblems(lazy.doc.get()), QStringList());
}

void TestDeferredDiagrams::damagedDiagramIsReported_data()
{
    QTest::addColumn<QByteArray>("svg");
    QTest::addColumn<QString>("problem"); // part of the reason; empty: shown

    // A sound root of 40 x 30 that several rows extend with a single defect, so the reason given
    // can only come from that defect.
    const QByteArray head = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" "
                            "height=\"30\" viewBox=\"0 0 40 30\">";
    // The damage lies behind a complete root element: its size can still be read, and the defect
    // shows up when the rest is parsed.
    QTest::newRow("cut off after the root") << head + "<g><rect width=\"4\""
                                            << "well-formed";
    QTest::newRow("foreign element") << head + "<script>x()</script></svg>"
                                     << "<script>";
    QTest::newRow("reference to another file")
        << head + "<rect href=\"other.svg\" width=\"4\" height=\"4\"/></svg>"
        << "refers";
    // The width is 10000 times that of the view box, while the drawing itself is harmless.
    QTest::newRow("declared size absurd beside its view box")
        << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400000\" "
                      "height=\"30\" viewBox=\"0 0 40 30\"><rect width=\"4\" height=\"4\"/></svg>")
        << "declared size";
    QTest::newRow("document type before the root")
        << "<!DOCTYPE svg [<!ENTITY a \"b\">]>" + head + "</svg>"
        << "document type";
    // This row and the next guard against refusing too much: the problem is empty, so both loads
    // must accept the file without a message.
    QTest::newRow("view box in fractions, still a diagram")
        << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40.5\" "
                      "height=\"30.25\" viewBox=\"0 0 40.5 30.25\"><rect width=\"4\" "
                      "height=\"4\"/></svg>")
        << "";
    QTest::newRow("root without a view box, still a diagram")
        << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\">"
                      "<rect width=\"4\" height=\"4\"/></svg>")
        << "";
}

// Places the row's SVG in a template next to a good diagram and loads it both ways. The load that
// parses at once sets the standard, and the deferred one has to reach the same messages, HTML and
// picture after its background parse.
void TestDeferredDiagrams::damagedDiagramIsReported()
{
    QFETCH(QByteArray, svg);
    QFETCH(QString, problem);

    // A folder per row, named after its tag, since the rows reuse the same file names.
    const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    QDir dir(folder);
    QVERIFY(writeBytes(dir.filePath(QString::fromLatin1(damagedName)), svg));
    const QDir many = QFileInfo(m_template).dir();
    // value(0) gives an empty name instead of asserting when no SVG is there; the check that
    // follows then ends the test.
    const QByteArray good = fileBytes(many.filePath(many.entryList({"*.svg"}).value(0)));
    QVERIFY(!good.isEmpty());
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("t-diagram-00000000000000bb.svg")), good));
    const QString fileName = dir.filePath(QStringLiteral("t.html"));
    // The tested diagram stands in the text twice, with and without a given size, around a good
    // one. One bad file must give one message, not two, and must leave its neighbour alone.
    QVERIFY(writeBytes(fileName, "<html><body><p>before <img src=\"" + damagedName +
                                     "\" width=\"40\" height=\"30\" /> between "
                                     "<img src=\"t-diagram-00000000000000bb.svg\" /> and <img "
                                     "src=\"" +
                                     damagedName + "\" /></p></body></html>"));

    Loaded eager(fileName, DiagramPicture::ParseNow);
    Loaded lazy(fileName, DiagramPicture::ParseWhenDrawn);
    QVERIFY(eager.ok && lazy.ok);
    if (problem.isEmpty()) {
        QCOMPARE(eager.problems, QStringList());
    } else {
        // One message for two uses of the file; it starts with the file name and contains the
        // row's reason.
        QCOMPARE(eager.problems.size(), 1);
        QVERIFY2(eager.problems.first().startsWith(QString::fromLatin1(damagedName)) &&
                     eager.problems.first().contains(problem),
                 qPrintable(eager.problems.first()));
    }
    // Painted before the background parse is through, as the window may be.
    drawn(lazy.doc.get());
    const QStringList later = finishedProblems(lazy.doc.get());
    // Whether a problem is found while loading or in the background is left open. Joined in this
    // order, the two lists must equal what the load parsing at once reports.
    QCOMPARE(lazy.problems + later, eager.problems);
    // The damaged diagram ends as the same mark, in the same place, as with a load parsing at once.
    QCOMPARE(lazy.doc->toHtml(), eager.doc->toHtml());
    QCOMPARE(diagramsOf(lazy.doc.get()).size(), diagramsOf(eager.doc.get()).size());
    QCOMPARE(drawn(lazy.doc.get()), drawn(eager.doc.get()));
    // Putting the mark in place is not an edit by the user, so it must not leave the document
    // asking to be saved.
    QVERIFY(!lazy.doc->isModified());
}

void TestDeferredDiagrams::pdfEqualsParsedAtOnce()
{
    Loaded eager(m_template, DiagramPicture::ParseNow);
    Loaded lazy(m_template, DiagramPicture::ParseWhenDrawn);
    QVERIFY(eager.ok && lazy.ok);
    QString error;
    const QString eagerPdf = m_dir.filePath(QStringLiteral("eager.pdf"));
    const QString lazyPdf = m_dir.filePath(QStringLiteral("lazy.pdf"));
    // The two exports use separate documents, so printing the first cannot parse diagrams for the
    // second.
    QVERIFY2(PdfExport::print(eager.doc.get(), eagerPdf, &error), qPrintable(error));
    // Printed with none of its diagrams parsed: the PDF draws each in full.
    for (const DiagramPicture &picture : diagramsOf(lazy.doc.get()))
        QVERIFY(!picture.isParsed());
    QVERIFY2(PdfExport::print(lazy.doc.get(), lazyPdf, &error), qPrintable(error));

    QString why;
    // pages() writes to why on failure and leaves it alone otherwise, so one variable serves both
    // calls as long as it is checked after each.
    const QVector<QImage> expected = pages(eagerPdf, m_dir.filePath(QStringLiteral("eager")), &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const QVector<QImage> actual = pages(lazyPdf, m_dir.filePath(QStringLiteral("lazy")), &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // Rules out two empty lists passing as equal, and makes sure that the comparison spans a page
    // break.
    QVERIFY(expected.size() >= 2);
    QCOMPARE(actual.size(), expected.size());
    // QImage compares size and pixels, so a diagram missing, shifted or drawn coarser in one PDF
    // is found if it shows at this resolution.
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(actual.at(i) == expected.at(i), qPrintable(QStringLiteral("page %1").arg(i + 1)));
}

QTEST_MAIN(TestDeferredDiagrams)
#include "tst_deferreddiagrams.moc"
