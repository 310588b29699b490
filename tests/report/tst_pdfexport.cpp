#include "pdfexport.h"
#include "qcpdocumentobject.h"
#include "reportsettings.h"
#include "templatefile.h"
#include "tracebookversion.h"

#include "testfiles.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopedPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>
#include <qcustomplot.h>
#include <qpdf/QPDF.hh>

#include "filekinds.h"
#include "filesizelimit.h"

#include <sys/stat.h>

namespace {

constexpr double pointsPerMm = 72.0 / 25.4;
constexpr double marginPt = 20 * pointsPerMm;
constexpr double a4WidthPt = 210 * pointsPerMm;
constexpr double a4HeightPt = 297 * pointsPerMm;
constexpr int diagramWidth = 600;
constexpr int diagramHeight = 300;

// Runs a poppler tool; an empty result with *why set means it failed.
QByteArray runTool(const QString &tool, const QStringList &arguments, QString *why)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        *why = tool + QStringLiteral(" not found (install poppler-utils)");
        return QByteArray();
    }
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *why = tool + QStringLiteral(" failed: ") +
               QString::fromLocal8Bit(process.readAllStandardError());
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

struct Word
{
    QString text;
    QRectF box;
};

QVector<Word> parseWords(const QByteArray &bboxHtml)
{
    static const QRegularExpression pattern(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QVector<Word> words;
    auto it = pattern.globalMatch(QString::fromUtf8(bboxHtml));
    while (it.hasNext()) {
        const auto m = it.next();
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        words.append({m.captured(5), QRectF(topLeft, bottomRight)});
    }
    return words;
}

// Each entry of the folder with its type, links not followed.
QStringList entryTypes(const QStringList &names)
{
    QStringList types;
    for (const QString &name : names) {
        struct stat st
        {
        };
        if (::lstat(QFile::encodeName(name).constData(), &st) != 0)
            st.st_mode = 0;
        types << name + QStringLiteral(" %1").arg(st.st_mode & S_IFMT, 0, 8);
    }
    return types;
}

bool isColoured(QRgb pixel)
{
    return QColor(pixel).hsvSaturation() > 80 && QColor(pixel).value() > 40;
}

} // namespace

class TestPdfExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void report();
    void replacesExistingFile_data();
    void replacesExistingFile();
    void failure_data();
    void failure();
    void targetsThatAreNoFiles_data();
    void targetsThatAreNoFiles();
    void largePicturesFitThePage_data();
    void largePicturesFitThePage();
    void abandonedPartialsRemoved();
    void pictureEncoding_data();
    void pictureEncoding();
    void streamsAtFastestLevel();
    void metadata_data();
    void metadata();

private:
    void buildReport();
    QStringList folderEntries() const;

    QScopedPointer<QTemporaryDir> m_dir;
    QScopedPointer<QTextDocument> m_doc;
    QScopedPointer<QCPDocumentObject> m_handler;
    int m_diagramPosition = -1;
};

void TestPdfExport::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
    buildReport();
}

void TestPdfExport::cleanup()
{
    m_doc.reset();
    m_handler.reset();
}

void TestPdfExport::buildReport()
{
    // Grey photo: every coloured pixel on the page then belongs to the diagram.
    QVERIFY(QDir().mkpath(QStringLiteral("templates")));
    QImage photo(120, 80, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb((x * 2) % 256, (x * 2) % 256, (x * 2) % 256));
    QVERIFY(photo.save(QStringLiteral("templates/photo.png")));

    QCustomPlot plot;
    plot.resize(700, 400);
    plot.legend->setVisible(true);
    for (int channel = 0; channel < 4; ++channel) {
        QCPGraph *graph = plot.addGraph();
        graph->setName(QStringLiteral("P%1").arg(channel + 1));
        graph->setPen(QPen(QColor::fromHsv(channel * 90, 255, 220), 2));
        QVector<double> keys, values;
        for (int i = 0; i < 500; ++i) {
            keys << i;
            values << channel * 20 + 8 * std::sin(i / 20.0 + channel);
        }
        graph->setData(keys, values, true);
    }
    plot.rescaleAxes();

    m_doc.reset(new QTextDocument);
    m_handler.reset(new QCPDocumentObject);
    m_doc->documentLayout()->registerHandler(QCPDocumentObject::PlotTextFormat, m_handler.data());
    QTextCursor cursor(m_doc.data());
    QTextCharFormat heading;
    heading.setFontPointSize(20);
    heading.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("Tracebook Report"), heading);
    for (int i = 1; i <= 3; ++i) {
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        cursor.insertText(QStringLiteral("Paragraph%1 shows the four channels over the whole "
                                         "measuring time in a sentence long enough to wrap "
                                         "at the right margin of the page.")
                              .arg(i));
    }
    cursor.insertBlock();
    QTextImageFormat image;
    image.setName(QStringLiteral("templates/photo.png"));
    cursor.insertImage(image);
    cursor.insertBlock();
    m_diagramPosition = cursor.position();
    cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                      QCPDocumentObject::generatePlotFormat(&plot, diagramWidth, diagramHeight));
}

QStringList TestPdfExport::folderEntries() const
{
    return QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

void TestPdfExport::report()
{
    const QSizeF editorPageSize(321, 123);
    m_doc->setPageSize(editorPageSize);
    // The pages' footer lies in the margin by design (tst_pagefurniture); here only the report.
    ReportSettings bare;
    bare.pageFurniture = false;
    ReportSettings::set(m_doc.data(), bare);
    QString error;
    QVERIFY2(PdfExport::print(m_doc.data(), QStringLiteral("report.pdf"), &error),
             qPrintable(error));
    QCOMPARE(m_doc->pageSize(), editorPageSize);
    QCOMPARE(folderEntries(), (QStringList{"report.pdf", "templates"}));

    QString why;
    const QString info = QString::fromUtf8(runTool("pdfinfo", {"report.pdf"}, &why));
    QVERIFY2(!info.isEmpty(), qPrintable(why));
    const auto size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    QVERIFY2(size.hasMatch(), qPrintable(info));
    QVERIFY(qAbs(size.captured(1).toDouble() - a4WidthPt) < 1.0);
    QVERIFY(qAbs(size.captured(2).toDouble() - a4HeightPt) < 1.0);
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));

    // Where the layout puts the diagram on the printed page, in points.
    const int dpi = QPrinter(QPrinter::ScreenResolution).resolution();
    const double pxToPt = 72.0 / dpi;
    m_doc->setPageSize(
        QSizeF((a4WidthPt - 2 * marginPt) / pxToPt, (a4HeightPt - 2 * marginPt) / pxToPt));
    const QTextBlock block = m_doc->findBlock(m_diagramPosition);
    const QTextLine line =
        block.layout()->lineForTextPosition(m_diagramPosition - block.position());
    const QRectF blockRect = m_doc->documentLayout()->blockBoundingRect(block);
    const QPointF diagramPx(blockRect.left() + line.cursorToX(m_diagramPosition - block.position()),
                            blockRect.top() + line.y() + line.ascent() - diagramHeight);
    const QRectF diagram(marginPt + diagramPx.x() * pxToPt, marginPt + diagramPx.y() * pxToPt,
                         diagramWidth * pxToPt, diagramHeight * pxToPt);
    const QRectF paintArea(marginPt, marginPt, a4WidthPt - 2 * marginPt, a4HeightPt - 2 * marginPt);
    QVERIFY(paintArea.contains(diagram));

    const QVector<Word> words =
        parseWords(runTool("pdftotext", {"-bbox", "report.pdf", "-"}, &why));
    QVERIFY2(!words.isEmpty(), qPrintable(why));
    QStringList texts;
    for (const Word &word : words) {
        texts << word.text;
        QVERIFY2(paintArea.adjusted(-0.5, -0.5, 0.5, 0.5).contains(word.box),
                 qPrintable(word.text + " lies in the margin"));
    }
    for (const QString expected : {"Tracebook", "Report", "Paragraph1", "Paragraph3", "margin"})
        QVERIFY2(texts.contains(expected), qPrintable(expected));
    for (const QString legend : {"P1", "P2", "P3", "P4"}) {
        const int at = texts.indexOf(legend);
        QVERIFY2(at >= 0, qPrintable(legend));
        QVERIFY2(diagram.contains(words.at(at).box), qPrintable(legend + " outside the diagram"));
    }

    // One raster image, the photo; the diagram stays vector graphics.
    const QString list = QString::fromUtf8(runTool("pdfimages", {"-list", "report.pdf"}, &why));
    QVERIFY2(!list.isEmpty(), qPrintable(why));
    QStringList rows = list.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QCOMPARE(rows.size(), 1);
    const QStringList columns = rows.first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QCOMPARE(columns.at(2), QStringLiteral("image"));
    QCOMPARE(columns.at(3), QStringLiteral("120"));
    QCOMPARE(columns.at(4), QStringLiteral("80"));

    // The rendered page: ink only inside the margins, colour only in the diagram.
    why.clear();
    runTool("pdftoppm", {"-png", "-r", "72", "-singlefile", "report.pdf", "page"}, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const QImage page(QStringLiteral("page.png"));
    QVERIFY(!page.isNull());
    int colouredInside = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QRgb pixel = page.pixel(x, y);
            const QPointF centre(x + 0.5, y + 0.5);
            if (qGray(pixel) < 250 && !paintArea.adjusted(-1, -1, 1, 1).contains(centre))
                QFAIL(qPrintable(QStringLiteral("ink at %1,%2 in the margin").arg(x).arg(y)));
            if (isColoured(pixel)) {
                if (!diagram.adjusted(-1, -1, 1, 1).contains(centre))
                    QFAIL(qPrintable(
                        QStringLiteral("diagram colour at %1,%2 outside its place").arg(x).arg(y)));
                ++colouredInside;
            }
        }
    }
    QVERIFY(colouredInside > 500);
}

void TestPdfExport::replacesExistingFile_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("permissions");

    QTest::newRow("new file readable like others") << false << 0;
    QTest::newRow("existing file keeps its permissions")
        << true
        << int(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
               QFileDevice::WriteUser | QFileDevice::ReadGroup);
}

void TestPdfExport::replacesExistingFile()
{
    QFETCH(bool, existing);
    QFETCH(int, permissions);
    if (existing) {
        QVERIFY(writeBytes(QStringLiteral("out.pdf"), "%PDF-1.4 old report"));
        QVERIFY(QFile::setPermissions(QStringLiteral("out.pdf"),
                                      QFileDevice::Permissions(permissions)));
    }
    QString error;
    QVERIFY2(PdfExport::print(m_doc.data(), QStringLiteral("out.pdf"), &error), qPrintable(error));
    const QByteArray bytes = fileBytes(QStringLiteral("out.pdf"));
    QVERIFY(bytes.startsWith("%PDF-"));
    QVERIFY(bytes.size() > 1000);
    QCOMPARE(folderEntries(), (QStringList{"out.pdf", "templates"}));
    const QFileDevice::Permissions now = QFile::permissions(QStringLiteral("out.pdf"));
    if (existing)
        QCOMPARE(int(now), permissions);
    else
        QVERIFY(now.testFlag(QFileDevice::ReadGroup) && now.testFlag(QFileDevice::ReadOther));
}

void TestPdfExport::failure_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("folder missing") << "none"
                                    << "missing/out.pdf";
    QTest::newRow("target is a folder") << "folder"
                                        << "out.pdf";
    QTest::newRow("path below a file") << "file"
                                       << "plain.txt/out.pdf";
    QTest::newRow("disk full midway keeps the old PDF") << "limit"
                                                        << "out.pdf";
}

void TestPdfExport::failure()
{
    QFETCH(QString, fault);
    QFETCH(QString, fileName);

    const QByteArray good = "%PDF-1.4 the good old report %%EOF";
    if (fault == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(fileName));
    if (fault == QLatin1String("file"))
        QVERIFY(writeBytes(QStringLiteral("plain.txt"), "text"));
    if (fault == QLatin1String("limit"))
        QVERIFY(writeBytes(fileName, good));
    const QStringList before = folderEntries();

    QString error;
    bool printed = true;
    if (fault == QLatin1String("limit")) {
        FileSizeLimit limit(4096);
        QVERIFY(limit.isActive());
        printed = PdfExport::print(m_doc.data(), fileName, &error);
    } else {
        printed = PdfExport::print(m_doc.data(), fileName, &error);
    }
    QVERIFY(!printed);
    QVERIFY2(error.contains(fileName), qPrintable(error));
    QCOMPARE(folderEntries(), before);
    if (fault == QLatin1String("limit")) {
        QCOMPARE(fileBytes(fileName), good);
        QVERIFY2(error.endsWith(QLatin1String(": File too large")), qPrintable(error));
    }
    if (fault == QLatin1String("folder"))
        QVERIFY(QFileInfo(fileName).isDir());
}

void TestPdfExport::targetsThatAreNoFiles_data()
{
    QTest::addColumn<QString>("kind"); // what stands at out.pdf, see makeSpecialFile
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("writtenTo"); // the file that gets the PDF, when one does

    QTest::newRow("fifo") << "fifo"
                          << "it is a FIFO (named pipe), not a file"
                          << "";
    QTest::newRow("device") << "device"
                            << "it is a device, not a file"
                            << "";
    QTest::newRow("socket") << "socket"
                            << "it is a socket, not a file"
                            << "";
    QTest::newRow("folder") << "folder"
                            << "it is a folder, not a file"
                            << "";
    QTest::newRow("link to a fifo") << "link to fifo"
                                    << "it is a link to a FIFO (named pipe), not to a file"
                                    << "";
    QTest::newRow("link to a device") << "link to device"
                                      << "it is a link to a device, not to a file"
                                      << "";
    QTest::newRow("dangling link") << "dangling link"
                                   << "nowhere.pdf, which does not exist"
                                   << "";
    QTest::newRow("link to a file is written through") << "link to file"
                                                       << ""
                                                       << "out.pdf.target";
    QTest::newRow("link to a link to a file") << "link to link to file"
                                              << ""
                                              << "out.pdf.target.target";
}

void TestPdfExport::targetsThatAreNoFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QFETCH(QString, writtenTo);

    const QString made = makeSpecialFile(kind, QStringLiteral("out.pdf"));
    QVERIFY2(made.isEmpty(), qPrintable(made));
    const QStringList before = entryTypes(folderEntries());

    QString error;
    const bool printed = PdfExport::print(m_doc.data(), QStringLiteral("out.pdf"), &error);
    // Nothing replaced, nothing left behind: every entry keeps its name and type.
    QCOMPARE(entryTypes(folderEntries()), before);
    if (writtenTo.isEmpty()) {
        QVERIFY(!printed);
        QVERIFY2(error.startsWith(QLatin1String("Cannot write out.pdf: ")), qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        return;
    }
    QVERIFY2(printed, qPrintable(error));
    QVERIFY(QFileInfo(QStringLiteral("out.pdf")).isSymLink());
    const QByteArray bytes = fileBytes(writtenTo);
    QVERIFY(bytes.startsWith("%PDF-"));
    QVERIFY(bytes.size() > 1000);
}

void TestPdfExport::largePicturesFitThePage_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QSize>("pixels");  // of the picture file
    QTest::addColumn<double>("aspect"); // width / height as shown

    QTest::newRow("height attribute of ten million")
        << "<img src=\"pic.png\" height=\"10000000\" />" << QSize(40, 30) << 40.0 / 30;
    QTest::newRow("width and height at the int limit")
        << "<img src=\"pic.png\" width=\"2147483647\" height=\"2147483647\" />" << QSize(40, 30)
        << 1.0;
    QTest::newRow("8000 x 6000 photo")
        << "<img src=\"pic.png\" />" << QSize(8000, 6000) << 8000.0 / 6000;
    QTest::newRow("very tall picture")
        << "<img src=\"pic.png\" />" << QSize(200, 9000) << 200.0 / 9000;
}

void TestPdfExport::largePicturesFitThePage()
{
    QFETCH(QString, html);
    QFETCH(QSize, pixels);
    QFETCH(double, aspect);

    QImage picture(pixels, QImage::Format_RGB32);
    picture.fill(QColor(0, 160, 0));
    QVERIFY(picture.save(QStringLiteral("pic.png")));
    // A plain document, loaded as a template.
    QVERIFY(writeBytes(QStringLiteral("big.html"), "<html><body><p>Before</p><p>" + html.toUtf8() +
                                                       "</p><p>After</p></body></html>"));
    QTextDocument doc;
    QString error;
    QVERIFY2(TemplateFile::load(&doc, QStringLiteral("big.html"), &error), qPrintable(error));
    ReportSettings bare;
    bare.pageFurniture = false;
    ReportSettings::set(&doc, bare);
    QVERIFY2(PdfExport::print(&doc, QStringLiteral("big.pdf"), &error), qPrintable(error));

    QString why;
    const QString info = QString::fromUtf8(runTool("pdfinfo", {"big.pdf"}, &why));
    QVERIFY2(!info.isEmpty(), qPrintable(why));
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    QVERIFY(pages.hasMatch());
    // Text before, the picture, text after: a page each at most.
    QVERIFY2(pages.captured(1).toInt() <= 3, qPrintable(info));

    // The picture whole on one page, inside the margins.
    why.clear();
    runTool("pdftoppm", {"-png", "-r", "72", "big.pdf", "page"}, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const QRectF paintArea(marginPt, marginPt, a4WidthPt - 2 * marginPt, a4HeightPt - 2 * marginPt);
    int pagesWithPicture = 0;
    for (int n = 1; n <= pages.captured(1).toInt(); ++n) {
        const QImage page(QStringLiteral("page-%1.png").arg(n));
        QVERIFY(!page.isNull());
        QRect green;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                const QColor pixel = page.pixelColor(x, y);
                if (qGray(pixel.rgb()) < 250 &&
                    !paintArea.adjusted(-1, -1, 1, 1).contains(QPointF(x + 0.5, y + 0.5)))
                    QFAIL(qPrintable(QStringLiteral("ink at %1,%2 in the margin").arg(x).arg(y)));
                if (pixel.green() > 120 && pixel.red() < 60 && pixel.blue() < 60)
                    green |= QRect(x, y, 1, 1);
            }
        }
        if (green.isEmpty())
            continue;
        ++pagesWithPicture;
        // Shown with its aspect ratio.
        QVERIFY2(qAbs(double(green.width()) / green.height() - aspect) < 0.05,
                 qPrintable(QStringLiteral("%1 x %2").arg(green.width()).arg(green.height())));
    }
    QCOMPARE(pagesWithPicture, 1);
}

// A PNG (a screenshot, a logo with thin text) reaches the PDF losslessly; a JPEG may stay JPEG.
void TestPdfExport::pictureEncoding_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("jpegInPdf");
    QTest::newRow("PNG kept lossless") << QByteArray("png") << false;
    QTest::newRow("JPEG stays JPEG") << QByteArray("jpg") << true;
}

void TestPdfExport::pictureEncoding()
{
    QFETCH(QByteArray, format);
    QFETCH(bool, jpegInPdf);
    // Thin black lines on white: what JPEG blurs.
    QImage picture(90, 60, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int x = 0; x < picture.width(); x += 3)
        for (int y = 0; y < picture.height(); ++y)
            picture.setPixel(x, y, qRgb(0, 0, 0));
    const QString file = QStringLiteral("lines.") + QString::fromLatin1(format);
    QVERIFY(picture.save(file));
    QTextDocument doc;
    QTextImageFormat image;
    image.setName(file);
    QTextCursor(&doc).insertImage(image);
    QString error;
    QVERIFY2(PdfExport::print(&doc, QStringLiteral("pictures.pdf"), &error), qPrintable(error));

    QString why;
    const QString list = QString::fromUtf8(runTool("pdfimages", {"-list", "pictures.pdf"}, &why));
    const QStringList rows = list.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QCOMPARE(rows.size(), 1);
    // page num type width height color comp bpc enc ...
    const QStringList columns = rows.first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QCOMPARE(columns.at(3), QStringLiteral("90"));
    QCOMPARE(columns.at(8) == QLatin1String("jpeg"), jpegInPdf);
    if (!jpegInPdf) {
        // And the pixels come back exactly.
        runTool("pdfimages", {"-png", "pictures.pdf", "extracted"}, &why);
        QImage back(QStringLiteral("extracted-000.png"));
        QVERIFY2(!back.isNull(), qPrintable(why));
        back = back.convertToFormat(QImage::Format_RGB32);
        QCOMPARE(back, picture);
    }
}

void TestPdfExport::streamsAtFastestLevel()
{
    // Text, a picture and a diagram: pages, fonts and images each compressed by Qt, the
    // metadata by qpdf.
    QString error;
    QVERIFY2(PdfExport::print(m_doc.data(), QStringLiteral("report.pdf"), &error),
             qPrintable(error));
    QPDF pdf;
    pdf.processFile("report.pdf");
    int flate = 0;
    for (QPDFObjectHandle object : pdf.getAllObjects()) {
        if (!object.isStream() ||
            !object.getDict().getKey("/Filter").isNameAndEquals("/FlateDecode"))
            continue;
        const std::shared_ptr<Buffer> raw = object.getRawStreamData();
        QVERIFY(raw->getSize() >= 2);
        const unsigned char *header = raw->getBuffer();
        // The zlib header's level bits: 0 is the fastest; zlib's default writes 2.
        QCOMPARE(int(header[0]), 0x78);
        QVERIFY2((header[1] & 0xC0) == 0, qPrintable(QStringLiteral("object %1: level bits %2")
                                                         .arg(object.getObjectID())
                                                         .arg(header[1] >> 6)));
        QVERIFY(object.getStreamData(qpdf_dl_generalized)->getSize() > 0);
        ++flate;
    }
    // Page, two fonts at least, the photo, the metadata.
    QVERIFY2(flate >= 5, qPrintable(QString::number(flate)));
}

void TestPdfExport::metadata_data()
{
    QTest::addColumn<QString>("documentTitle");
    QTest::addColumn<QString>("title");
    QTest::newRow("the template's title") << "Pump test  12"
                                          << "Pump test 12";
    QTest::newRow("no title: the report's name") << ""
                                                 << "run 7";
}

void TestPdfExport::metadata()
{
    QFETCH(QString, documentTitle);
    QFETCH(QString, title);
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("Body"));
    doc.setMetaInformation(QTextDocument::DocumentTitle, documentTitle);
    QString error;
    QVERIFY2(PdfExport::print(&doc, QStringLiteral("run 7.pdf"), &error), qPrintable(error));
    QString why;
    const QString info = QString::fromUtf8(runTool("pdfinfo", {"run 7.pdf"}, &why));
    QVERIFY2(
        info.contains(QRegularExpression("Title:\\s+" + QRegularExpression::escape(title) + "\\n")),
        qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression("Creator:\\s+Tracebook " TRACEBOOK_VERSION "\\n")),
             qPrintable(info));
}

void TestPdfExport::abandonedPartialsRemoved()
{
    // The id of a process that has ended, and this one's, which still runs.
    QProcess ended;
    ended.start(QStringLiteral("true"), QStringList());
    QVERIFY(ended.waitForFinished());
    const qint64 deadPid = ended.processId() > 0 ? ended.processId() : 999999;
    const QString abandoned = QStringLiteral(".out.pdf.%1.AbC123.pdf").arg(deadPid);
    // The scratch files of the rewrites after the print, left by a process that was killed.
    const QString abandonedInfo = abandoned + QStringLiteral(".info");
    const QString abandonedArchival = abandoned + QStringLiteral(".archival");
    const QString running =
        QStringLiteral(".other.pdf.%1.XyZ789.pdf").arg(QCoreApplication::applicationPid());
    const QString unrelated = QStringLiteral(".notes.pdf");
    for (const QString &name : {abandoned, abandonedInfo, abandonedArchival, running, unrelated})
        QVERIFY(writeBytes(name, "%PDF-1.4 partial"));

    QString error;
    QVERIFY2(PdfExport::print(m_doc.data(), QStringLiteral("out.pdf"), &error), qPrintable(error));
    QVERIFY(!QFileInfo::exists(abandoned));
    QVERIFY(!QFileInfo::exists(abandonedInfo));
    QVERIFY(!QFileInfo::exists(abandonedArchival));
    QVERIFY(QFileInfo::exists(running));
    QVERIFY(QFileInfo::exists(unrelated));
    QCOMPARE(folderEntries(), (QStringList{unrelated, running, "out.pdf", "templates"}));
}

QTEST_MAIN(TestPdfExport)
#include "tst_pdfexport.moc"
