/*
 * Prints reports with PdfExport and reads the PDF back with the poppler tools, to check what
 * stands on each page, where it stands, that a diagram is not turned into an image and what the
 * document information says. A second group sends ReportSettings through TemplateFile, whole and
 * broken, and compares what comes back. fillReport and setSettings build the documents; runTool,
 * pageText and pageCount read the results. Each data row runs in a folder of its own, made current
 * by init, so file names are relative for the test and the tools alike.
 */
#include "pagefurniture.h"
#include "pdfexport.h"
#include "qcpdocumentobject.h"
#include "reportpages.h"
#include "reportsettings.h"
#include "templatefile.h"
#include "timezonechoice.h"

#include "testfiles.h"

#include <QAbstractTextDocumentLayout>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>
#include <qcustomplot.h>

// The pages of a printed report: each names the report, its page of how many and the zone of its
// times; the last ends with the end mark; the template decides. Read back from the real PDF.
class TestPageFurniture : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyPage_data();
    void everyPage();
    void textStaysWhereItWas();
    void diagramStaysVector();
    void endMarkOnAFullPage();
    void storedWithTheTemplate_data();
    void storedWithTheTemplate();
    void brokenSettingsLoadWithDefaults();
    void documentInformation();

private:
    QScopedPointer<QTemporaryDir> m_dir;
};

namespace {

// Runs a poppler tool and returns its standard output. QVERIFY cannot be used in a function that
// returns a value, so a missing or failing tool ends the whole run with qFatal.
QByteArray runTool(const QString &tool, const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        qFatal("%s not found: install poppler-utils (tools/install-deps.sh)", qPrintable(tool));
    QProcess process;
    process.start(program, arguments);
    // waitForFinished is also false when the program did not start, so this covers a failed start,
    // a run of over 60 seconds and an error code.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(tool), process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}

// The same number as first and last page picks out one page, and "-" sends the text to standard
// output. With -layout the lines keep their order on the page, which everyPage needs to find the
// header first and the footer last.
QString pageText(const QString &pdf, int page)
{
    return QString::fromUtf8(
        runTool(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                 QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")}));
}

// Gives 0 when the line is not found, which no caller takes for a valid count.
int pageCount(const QString &pdf)
{
    const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {pdf}));
    return QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
}

// Paragraphs enough for three pages.
void fillReport(QTextDocument *doc, int paragraphs = 120)
{
    // One heading and then the numbered paragraphs. "Paragraph7" is written without a space so
    // that pdftotext reports it as one word, which textStaysWhereItWas looks up by name.
    QTextCursor cursor(doc);
    cursor.insertText(QStringLiteral("Report of the pressure test"));
    for (int i = 1; i <= paragraphs; ++i) {
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("Paragraph%1 of the report.").arg(i));
    }
}

// Replaces the settings as a whole: fields set before are gone afterwards.
void setSettings(QTextDocument *doc, bool furniture, const QString &header = QString())
{
    ReportSettings settings;
    settings.pageFurniture = furniture;
    settings.header = header;
    ReportSettings::set(doc, settings);
}

} // namespace

void TestPageFurniture::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // The tools started by runTool inherit this folder and so find "r.pdf" too.
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

// The chosen zone belongs to the process, not to a document. It is put back after each row, even a
// failed one, so the zone of documentInformation does not reach other tests.
void TestPageFurniture::cleanup()
{
    TimeZoneChoice::choose(QString(), nullptr);
}

void TestPageFurniture::everyPage_data()
{
    // An empty idText or headerText means that there is nothing to look for, not that the page
    // must be without it.
    QTest::addColumn<bool>("furniture");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QVariantMap>("fields");
    QTest::addColumn<QString>("idText");
    QTest::addColumn<QString>("headerText");
    const QVariantMap withId{{"report_id", "3f9a0c41b2de"},
                             {"timezone", "Europe/Berlin, UTC+02:00"},
                             {"customer", "ACME & Co"}};
    // A known field is filled in as plain text, with its "&" kept, while the unknown one stays as
    // written: "For {{customer}}, {{unknown}}" becomes "For ACME & Co, {{unknown}}".
    QTest::newRow("ID, zone and a header with a field")
        << true << "For {{customer}}, {{unknown}}" << withId << "Report 3f9a0c41b2de"
        << "For ACME & Co, {{unknown}}";
    QTest::newRow("no ID yet: the rest")
        << true << "" << QVariantMap{{"timezone", "UTC, UTC+00:00"}} << ""
        << "";
    // A header and an ID are given all the same, to show that the switch wins over both.
    QTest::newRow("switched off") << false << "Header" << withId << ""
                                  << "";
}

void TestPageFurniture::everyPage()
{
    QFETCH(bool, furniture);
    QFETCH(QString, header);
    QFETCH(QVariantMap, fields);
    QFETCH(QString, idText);
    QFETCH(QString, headerText);
    TemplateFields::Values values;
    // The row holds a QVariantMap; printing takes the values as text.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        values.insert(it.key(), it.value().toString());

    QTextDocument doc;
    fillReport(&doc);
    setSettings(&doc, furniture, header);
    QString error;
    QVERIFY2(PdfExport::print(&doc, QStringLiteral("r.pdf"), &error, values), qPrintable(error));
    const int pages = pageCount(QStringLiteral("r.pdf"));
    // Three pages give a first, a middle and a last one, so the end mark can be missed or
    // misplaced in each position.
    QCOMPARE(pages, 3);
    const QString zone = QStringLiteral("Times in ") + values.value(QStringLiteral("timezone"));
    for (int page = 1; page <= pages; ++page) {
        const QString text = pageText(QStringLiteral("r.pdf"), page);
        const QString number = QStringLiteral("Page %1 of %2").arg(page).arg(pages);
        // Compared with the switch itself, so one line checks both that the text is there when on
        // and that it is absent when off.
        QCOMPARE(text.contains(number), furniture);
        QCOMPARE(text.contains(zone), furniture);
        // With three pages, true on page 3 only, and on none when switched off.
        QCOMPARE(text.contains(QLatin1String("End of report")), furniture && page == pages);
        if (!idText.isEmpty())
            QVERIFY2(text.contains(idText), qPrintable(text));
        QVERIFY(!text.contains(QLatin1String("Report 3f9a")) || furniture);
        if (!headerText.isEmpty())
            QVERIFY2(text.contains(headerText), qPrintable(text));
        if (!furniture)
            QVERIFY(!text.contains(QLatin1String("Header")));
        // The footer below the page's text, the header above it.
        QStringList lines;
        // Blank lines are dropped, as is the form feed that pdftotext puts after a page, so first
        // and last are lines with text.
        for (const QString &line : text.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                lines.append(line);
        if (furniture) {
            QVERIFY2(lines.last().contains(number), qPrintable(lines.last()));
            if (!headerText.isEmpty())
                QVERIFY2(lines.first().contains(headerText), qPrintable(lines.first()));
        }
    }
}

// The furniture lies in the margins: every word of the text stands where it stands without it.
void TestPageFurniture::textStaysWhereItWas()
{
    // Indexed by the switch: 0 holds the boxes without furniture, 1 those with it. Each maps a
    // word such as "Paragraph7" to its coordinates.
    QHash<QString, QString> boxes[2];
    for (const bool furniture : {false, true}) {
        QTextDocument doc;
        fillReport(&doc);
        setSettings(&doc, furniture, QStringLiteral("Header line"));
        QString error;
        QVERIFY2(PdfExport::print(&doc, QStringLiteral("r.pdf"), &error), qPrintable(error));
        const QString html = QString::fromUtf8(
            runTool(QStringLiteral("pdftotext"),
                    {QStringLiteral("-bbox"), QStringLiteral("r.pdf"), QStringLiteral("-")}));
        // With -bbox each word has its edges as attributes. The first group takes them as one
        // piece of text, the second the word, so equal text means equal position to the last digit
        // printed.
        static const QRegularExpression word(
            QStringLiteral("<word (xMin=\"[^>]*)>(Paragraph\\d+)</word>"));
        auto it = word.globalMatch(html);
        while (it.hasNext()) {
            const auto m = it.next();
            boxes[furniture].insert(m.captured(2), m.captured(1));
        }
    }
    // Makes sure that all 120 paragraphs were found; two empty maps would be equal as well.
    QCOMPARE(boxes[0].size(), 120);
    QCOMPARE(boxes[1], boxes[0]);
}

void TestPageFurniture::diagramStaysVector()
{
    QCustomPlot plot;
    plot.resize(600, 300);
    plot.addGraph()->setData({0, 1, 2}, {1, 3, 2});
    plot.rescaleAxes();
    QTextDocument doc;
    QCPDocumentObject handler;
    // The layout asks this handler for the size and the drawing of characters with the plot's
    // format.
    doc.documentLayout()->registerHandler(QCPDocumentObject::PlotTextFormat, &handler);
    fillReport(&doc, 60);
    QTextCursor cursor(&doc);
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    // The diagram is a single replacement character in the text; its format carries the plot.
    cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                      QCPDocumentObject::generatePlotFormat(&plot, 600, 300));
    QString error;
    QVERIFY2(PdfExport::print(&doc, QStringLiteral("d.pdf"), &error), qPrintable(error));
    // The text before it must run over a page, so that the diagram is printed as part of a longer
    // report.
    QVERIFY(pageCount(QStringLiteral("d.pdf")) >= 2);
    // pdfimages lists one row for each raster image below its heading.
    const QStringList rows =
        QString::fromUtf8(runTool(QStringLiteral("pdfimages"),
                                  {QStringLiteral("-list"), QStringLiteral("d.pdf")}))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The two header lines only: no raster image.
    QCOMPARE(rows.size(), 2);
}

// A last page filled to its bottom has no room below the text: the mark goes into the margin,
// never onto a page of its own.
void TestPageFurniture::endMarkOnAFullPage()
{
    // How many paragraphs fill the first page, as the PDF lays them out.
    int full = 1;
    // Each probe holds one paragraph more than full. If 45 fit and 46 do not, the loop ends with
    // full at 45, the last number that fits on one page.
    for (;; ++full) {
        QTextDocument probe;
        fillReport(&probe, full + 1);
        // The probe needs the same page size as the printed text, or it would break at another
        // paragraph.
        probe.setPageSize(ReportPages::bodySize(ReportPages::layoutDpi()));
        if (probe.pageCount() > 1)
            break;
    }
    // From just short of full to one too many: with full at 45 these are 43, 44, 45 and 46
    // paragraphs, the last of which spills onto a second page.
    for (int paragraphs = full - 2; paragraphs <= full + 1; ++paragraphs) {
        QTextDocument doc;
        fillReport(&doc, paragraphs);
        QString error;
        QVERIFY2(PdfExport::print(&doc, QStringLiteral("e.pdf"), &error), qPrintable(error));
        const int pages = pageCount(QStringLiteral("e.pdf"));
        const QString last = pageText(QStringLiteral("e.pdf"), pages);
        QVERIFY2(last.contains(QLatin1String("End of report")), qPrintable(last));
        // The last paragraph stands on the same page as the mark, which shows that the mark did
        // not get a page to itself.
        QVERIFY2(last.contains(QStringLiteral("Paragraph%1").arg(paragraphs)), qPrintable(last));
        // With a single page there is no earlier one, and the loop does nothing.
        for (int page = 1; page < pages; ++page)
            QVERIFY(!pageText(QStringLiteral("e.pdf"), page).contains(QLatin1String("End of")));
    }
}

void TestPageFurniture::storedWithTheTemplate_data()
{
    QTest::addColumn<bool>("furniture");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("fields"); // name, value, name, value...
    QTest::newRow("defaults") << true << "" << QStringList{};
    QTest::newRow("off") << false << "" << QStringList{};
    // "</script>" in the header and in a value would end the settings block early if written as it
    // is. The field with an empty value must come back too, not be dropped.
    QTest::newRow("header and fields, markup in values")
        << true << "{{customer}} </script> <b>"
        << QStringList{"customer", "ACME <b>&</b> </script>", "serial", "SN-42", "empty", ""};
}

void TestPageFurniture::storedWithTheTemplate()
{
    QFETCH(bool, furniture);
    QFETCH(QString, header);
    QFETCH(QStringList, fields);
    ReportSettings settings;
    settings.pageFurniture = furniture;
    settings.header = header;
    // Takes the list in pairs: 0 and 1, 2 and 3, 4 and 5 give three fields. A name without a value
    // at the end would be left out.
    for (int i = 0; i + 1 < fields.size(); i += 2)
        settings.fields.append({fields.at(i), fields.at(i + 1)});

    QTextDocument doc;
    doc.setHtml(QStringLiteral("<p>Text {{customer}}</p>"));
    ReportSettings::set(&doc, settings);
    QString error;
    QVERIFY2(TemplateFile::save(&doc, QStringLiteral("t.html"), &error), qPrintable(error));
    const QByteArray bytes = fileBytes(QStringLiteral("t.html"));
    // The defaults need no block; anything else is in the head.
    QCOMPARE(bytes.contains("tracebook-report"), settings != ReportSettings());

    QTextDocument loaded;
    QStringList problems;
    QVERIFY2(TemplateFile::load(&loaded, QStringLiteral("t.html"), &error, &problems),
             qPrintable(error));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    // Compares the whole settings, so the order and the exact text of the fields count as well.
    QVERIFY(ReportSettings::of(&loaded) == settings);
    // The block is no part of the report's text.
    QCOMPARE(loaded.toPlainText(), QStringLiteral("Text {{customer}}"));
}

// A template of an older version has no settings: its pages get their furniture. A broken block
// loses nothing else.
void TestPageFurniture::brokenSettingsLoadWithDefaults()
{
    QVERIFY(writeBytes(QStringLiteral("old.html"),
                       "<html><head><title>Old</title></head><body><p>Old report</p></body>"
                       "</html>"));
    QTextDocument doc;
    QString error;
    QVERIFY(TemplateFile::load(&doc, QStringLiteral("old.html"), &error));
    QVERIFY(ReportSettings::of(&doc).pageFurniture);
    // The furniture itself must follow the default, not just the setting.
    QVERIFY(PageFurniture::forReport(&doc, {}).isEnabled());

    // The name "a b" is refused for itself alone: the switch beside it and the field "ok" are
    // still read.
    QVERIFY(writeBytes(QStringLiteral("broken.html"),
                       "<html><head><script type=\"application/json\" id=\"tracebook-report\">"
                       "{\"pageFurniture\": false, \"fields\": [{\"name\": \"a b\", \"value\": "
                       "\"1\"}, {\"name\": \"ok\", \"value\": \"2\"}]}</script></head><body>"
                       "<p>Text</p></body></html>"));
    QStringList problems;
    // Loads into the document used before, so what it held must be replaced.
    QVERIFY(TemplateFile::load(&doc, QStringLiteral("broken.html"), &error, &problems));
    QCOMPARE(doc.toPlainText(), QStringLiteral("Text"));
    QVERIFY(!ReportSettings::of(&doc).pageFurniture);
    QCOMPARE(ReportSettings::of(&doc).fieldValues(), (TemplateFields::Values{{"ok", "2"}}));
    QCOMPARE(problems.size(), 1);
    // The message has to name the field, or the writer of the template could not find it.
    QVERIFY2(problems.first().contains(QLatin1String("a b")), qPrintable(problems.first()));

    // This text is no JSON at all, so there is nothing to keep from the block and the defaults
    // apply.
    QVERIFY(writeBytes(QStringLiteral("garbled.html"),
                       "<html><head><script type=\"application/json\" id=\"tracebook-report\">"
                       "{not json</script></head><body><p>Text</p></body></html>"));
    QVERIFY(TemplateFile::load(&doc, QStringLiteral("garbled.html"), &error, &problems));
    QCOMPARE(doc.toPlainText(), QStringLiteral("Text"));
    // The load before had switched the furniture off in this same document; that must not linger.
    QVERIFY(ReportSettings::of(&doc).pageFurniture);
    // The list still held the problem of the load before, so a count of one expects it to be
    // started afresh.
    QCOMPARE(problems.size(), 1);
}

// Title, Author and Subject from the fields, as text; the creation date in the chosen zone.
void TestPageFurniture::documentInformation()
{
    QString error;
    // This zone has no summer time, so the offset checked below is +05:30 on whatever day the test
    // runs.
    QVERIFY(TimeZoneChoice::choose(QStringLiteral("Asia/Kolkata"), &error));
    QTextDocument doc;
    fillReport(&doc, 3);
    // The values hold tags and "&", which must come out as written and not be read as markup.
    QVERIFY2(PdfExport::print(&doc, QStringLiteral("m.pdf"), &error,
                              {{"author", QString::fromUtf8("Jürgen <b>Müller</b> & Co")},
                               {"subject", "Leak test of SN-42"},
                               {"title", "Leak test SN-42 for ACME"}}),
             qPrintable(error));
    // With -rawdates the date is shown as stored, offset included, and not converted to the zone
    // of the machine.
    const QString info = QString::fromUtf8(
        runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-rawdates"), QStringLiteral("m.pdf")}));
    // pdfinfo pads its labels to a fixed column, hence the run of spaces in each expected text.
    QVERIFY2(info.contains(QString::fromUtf8("Author:          Jürgen <b>Müller</b> & Co")),
             qPrintable(info));
    QVERIFY2(info.contains(QLatin1String("Subject:         Leak test of SN-42")), qPrintable(info));
    // Not among the fields passed in: the export sets it by itself.
    QVERIFY2(info.contains(QLatin1String("Creator:         Tracebook")), qPrintable(info));
    QVERIFY2(info.contains(QLatin1String("Title:           Leak test SN-42 for ACME")),
             qPrintable(info));
    // Fourteen digits from year to second, then the offset in PDF notation, +05'30'.
    QVERIFY2(
        info.contains(QRegularExpression(QStringLiteral("CreationDate:\\s+D:\\d{14}\\+05'30'"))),
        qPrintable(info));
    // The page still reads whole after the information was added.
    QVERIFY(pageText(QStringLiteral("m.pdf"), 1).contains(QLatin1String("Paragraph3")));
}

// A full application object is needed, since QCustomPlot is a widget and the documents need fonts.
QTEST_MAIN(TestPageFurniture)
#include "tst_pagefurniture.moc"
