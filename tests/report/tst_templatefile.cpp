/*
 * Tests how HTML report templates are saved and loaded together with the SVG files of their
 * diagrams: round trips, which pictures a template may reach, limits on size and structure, and
 * saves that fail, are killed or race. Each test works in a new temporary folder that init() makes
 * the working directory. pieces() and objects() take a loaded document apart into characters with
 * their formats, which the tests compare. Some saves run in a child process: the program starts
 * itself with TRACEBOOK_SAVE_CHILD set, main() then calls saveAsChild() instead of the tests, and
 * the parent judges exit code, output and folder.
 */
#include "picturelimits.h"
#include "pictureobject.h"
#include "qcpdocumentobject.h"
#include "reportdocument.h"
#include "savelock.h"
#include "templatefile.h"

#include "testfiles.h"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextEdit>
#include <QTextTable>
#include <QThread>
#include <QtTest>
#include <qcustomplot.h>

#include "filekinds.h"
#include "filesizelimit.h"

#include <cstdio>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// Draws a small plot and returns it as a character format. The size given is the one in the
// document, not the 700 x 400 of the widget. The plot is destroyed on return, so the format has to
// carry the picture itself.
QTextCharFormat plotFormat(int width, int height)
{
    QCustomPlot plot;
    plot.resize(700, 400);
    plot.legend->setVisible(true);
    QCPGraph *graph = plot.addGraph();
    graph->setName(QStringLiteral("P1"));
    // The last argument tells QCustomPlot that the keys are already in ascending order.
    graph->setData({0, 1, 2, 3}, {1, 3, 2, 4}, true);
    plot.rescaleAxes();
    return QCPDocumentObject::generatePlotFormat(&plot, width, height);
}

// Picture sizes are floating-point; rounding to whole pixels lets them be compared with the QSize
// in a data row.
QSize pictureSize(const QTextFormat &format)
{
    return QCPDocumentObject::picture(format).size().toSize();
}

// Covers alignment, weight, size, slant, colour and letters beyond ASCII. Plain parts are given an
// empty format explicitly, because text inserted without one goes on with the format at the
// cursor.
void insertRichText(QTextCursor &cursor)
{
    QTextBlockFormat centered;
    centered.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(centered);
    QTextCharFormat heading;
    heading.setFontWeight(QFont::Bold);
    heading.setFontPointSize(18);
    cursor.insertText(QStringLiteral("Heading"), heading);

    // Without these arguments the new paragraph would take over the centred alignment and the bold
    // heading format.
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    QTextCharFormat italic;
    italic.setFontItalic(true);
    cursor.insertText(QStringLiteral("Italic"), italic);
    cursor.insertText(QStringLiteral(" "), QTextCharFormat());
    QTextCharFormat red;
    red.setForeground(QColor(200, 0, 0));
    cursor.insertText(QStringLiteral("Red"), red);
    cursor.insertText(QStringLiteral(" Gr\u00fc\u00dfe \u20ac"), QTextCharFormat());
}

// Every character with its own format, to find what a loaded document holds.
struct Piece
{
    // One character in the results of pieces() and objects(), the whole word searched for in that
    // of pieceOf().
    QString text;
    QTextCharFormat format;
    QTextBlockFormat block;
};

// A block consists of fragments, each a run of text in one format. Table cells consist of blocks
// too, so walking from block to block also reaches the text in tables.
QVector<Piece> pieces(const QTextDocument *doc)
{
    QVector<Piece> result;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QString text = it.fragment().text();
            for (const QChar c : text)
                result.append({QString(c), it.fragment().charFormat(), block.blockFormat()});
        }
    }
    return result;
}

// Pictures and diagrams both stand in the text as one object replacement character. Only the
// format tells them apart, which is why the tests go on to check isImageFormat() or the object
// type.
QVector<Piece> objects(const QTextDocument *doc)
{
    QVector<Piece> result;
    for (const Piece &piece : pieces(doc)) {
        if (piece.text == QChar(QChar::ObjectReplacementCharacter))
            result.append(piece);
    }
    return result;
}

Piece pieceOf(const QTextDocument *doc, const QString &word)
{
    // Takes the first occurrence. charFormat() describes the character before the cursor, hence at
    // + 1. The word has to be in the text: for a missing one at is -1, and the format at the start
    // of the document would be returned.
    const int at = doc->toPlainText().indexOf(word);
    // QTextCursor takes no const document; nothing is changed through this one.
    QTextCursor cursor(const_cast<QTextDocument *>(doc));
    cursor.setPosition(at + 1);
    return {word, cursor.charFormat(), cursor.blockFormat()};
}

} // namespace

// Qt Test calls init() before each test and again for each data row, so no row sees files that
// another one left.
class TestTemplateFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void roundTrip_data();
    void roundTrip();
    void figures_data();
    void figures();
    void plainTemplateMatchesWriter_data();
    void plainTemplateMatchesWriter();
    void diagramTemplateMatchesWriterWithImage();
    void saveFailure_data();
    void saveFailure();
    void loadFailure_data();
    void loadFailure();
    void loadDetectsEncoding_data();
    void loadDetectsEncoding();
    void sameNameInTwoFoldersKeepsOwnDiagrams();
    void loadRestoresOnlyStoredDiagrams_data();
    void loadRestoresOnlyStoredDiagrams();
    void referencesConfined_data();
    void referencesConfined();
    void backgroundsConfined();
    void filesNamed();
    void sizeLimits_data();
    void sizeLimits();
    void openedFromAnotherFolder_data();
    void openedFromAnotherFolder();
    void savedPicturesLieBesideTemplate_data();
    void savedPicturesLieBesideTemplate();
    void saveFaults_data();
    void saveFaults();
    void killedSaveLeavesOldTemplate();
    void racingSavesDoNotCross();
    void busySaveIsReported();
    void copyKeepsItsDiagrams();
    void structureRefusedBeforeParsing_data();
    void structureRefusedBeforeParsing();
    void manyReferencesShareOneDiagram();
    void longNamesQuotedShort();
    void pictureBombsWithinBudget();
    void saveOnlyIntoRegularFiles_data();
    void saveOnlyIntoRegularFiles();

private:
    QScopedPointer<QTemporaryDir> m_dir;
    QString m_base;
};

void TestTemplateFile::init()
{
    // The old folder is deleted with its contents only once the new one exists. Until setCurrent()
    // below, the working directory still points to the old one.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
    // Asked from the system and not taken from m_dir, as the two can differ where the temporary
    // folder is reached through a link. Tests build absolute names from this path and compare them
    // with those from loading.
    m_base = QDir::currentPath();
}

// pandoc writes a captioned picture as an HTML5 figure; it loads as a picture of its own with
// its caption below, not inside the list item or paragraph before it.
void TestTemplateFile::figures_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("figure");
    const QString pandoc =
        QStringLiteral("<figure>\n<img src=\"pump.png\" alt=\"The pump\" />\n"
                       "<figcaption aria-hidden=\"true\">The pump</figcaption>\n</figure>");
    QTest::newRow("after a list") << "<ul><li>item</li></ul>" << pandoc;
    QTest::newRow("after a paragraph") << "<p>item</p>" << pandoc;
    QTest::newRow("upper case, attributes")
        << "<ul><li>item</li></ul>"
        << "<FIGURE class=\"x\"><img src=\"pump.png\"><FigCaption>The pump</FigCaption></FIGURE>";
}

// Loads a figure after a list item or paragraph and checks the blocks around the picture: the
// picture alone in one, the caption in the next, the earlier text in the one before.
void TestTemplateFile::figures()
{
    QFETCH(QString, before);
    QFETCH(QString, figure);
    QVERIFY(writeBytes("pump.png", pictureFileBytes("PNG", Qt::darkCyan)));
    QVERIFY(writeBytes("figure.html",
                       ("<html><body>" + before + figure + "<p>after</p></body></html>").toUtf8()));
    ReportDocument doc;
    QString error;
    QStringList problems;
    QVERIFY2(TemplateFile::load(&doc, QStringLiteral("figure.html"), &error, &problems),
             qPrintable(error));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    QTextBlock picture;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.text().contains(QChar::ObjectReplacementCharacter))
            picture = b;
    QVERIFY(picture.isValid());
    QCOMPARE(picture.text().trimmed(), QString(QChar::ObjectReplacementCharacter));
    // textList() is null for a block that belongs to no list. Left inside the list, the picture
    // would be shown as part of the last item.
    QVERIFY(!picture.textList());
    QCOMPARE(picture.next().text(), QStringLiteral("The pump"));
    QCOMPARE(picture.previous().text(), QStringLiteral("item"));
}

void TestTemplateFile::roundTrip_data()
{
    // With sameTwice one drawn diagram is inserted twice; otherwise each one is drawn on its own.
    // inTable puts the diagrams into the second cell of a table.
    QTest::addColumn<QVector<QSize>>("diagrams");
    QTest::addColumn<bool>("inTable");
    QTest::addColumn<bool>("sameTwice");

    QTest::newRow("one diagram") << QVector<QSize>{{600, 300}} << false << false;
    QTest::newRow("two diagrams keep their order")
        << QVector<QSize>{{600, 300}, {400, 200}} << false << false;
    QTest::newRow("same diagram twice in a row")
        << QVector<QSize>{{600, 300}, {600, 300}} << false << true;
    QTest::newRow("diagram in a table cell") << QVector<QSize>{{500, 250}} << true << false;
}

// Saves rich text, a photo and diagrams, checks the SVG files against the names in the HTML, then
// loads the template into an editor that already holds text and compares what arrives.
void TestTemplateFile::roundTrip()
{
    QFETCH(QVector<QSize>, diagrams);
    QFETCH(bool, inTable);
    QFETCH(bool, sameTwice);

    QVERIFY(QDir().mkpath(QStringLiteral("templates")));
    QImage png(20, 10, QImage::Format_RGB32);
    png.fill(Qt::blue);
    QVERIFY(png.save(QStringLiteral("templates/photo.png")));

    QTextDocument doc;
    QTextCursor cursor(&doc);
    insertRichText(cursor);
    cursor.insertBlock();
    QTextImageFormat photo;
    photo.setName(QStringLiteral("templates/photo.png"));
    cursor.insertImage(photo);
    cursor.insertBlock();
    if (inTable)
        cursor = cursor.insertTable(1, 2)->cellAt(0, 1).firstCursorPosition();
    // Drawn once and used again for the sameTwice row, so that both insertions have the same
    // content and can share one file.
    const QTextCharFormat first = plotFormat(diagrams.first().width(), diagrams.first().height());
    for (const QSize &size : diagrams) {
        const QTextCharFormat format = sameTwice ? first : plotFormat(size.width(), size.height());
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    }

    QString error;
    QVERIFY2(TemplateFile::save(&doc, QStringLiteral("report.html"), &error), qPrintable(error));
    const QString html = QString::fromUtf8(fileBytes(QStringLiteral("report.html")));
    // Beside the template, named after it and the diagram's content.
    const QRegularExpression stored(
        QStringLiteral("src=\"(report-diagram-([0-9a-f]{16})\\.svg)\""));
    // Its size while the loop runs is the index of the reference being looked at. Each picture is
    // thereby compared with the diagram at the same place in the document, which checks the order
    // too.
    QStringList names;
    for (auto it = stored.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QByteArray svg = fileBytes(m.captured(1));
        // The name has to follow from the content: it carries the first 16 of the 64 hex digits of
        // the SVG's SHA-256. Equal diagrams therefore get equal names.
        QCOMPARE(QCryptographicHash::hash(svg, QCryptographicHash::Sha256).toHex().left(16),
                 m.captured(2).toLatin1());
        QString why;
        const DiagramPicture picture = DiagramPicture::fromSvg(svg, &why);
        QVERIFY2(!picture.isNull(), qPrintable(why));
        QCOMPARE(picture.size().toSize(), diagrams.at(names.size()));
        names << m.captured(1);
    }
    QCOMPARE(names.size(), diagrams.size());
    // One file per distinct diagram, nothing else beside the template.
    names.removeDuplicates();
    QCOMPARE(names.size(), sameTwice ? 1 : diagrams.size());
    QStringList files = QDir().entryList({QStringLiteral("*.svg")}, QDir::Files);
    // entryList() returns its names sorted, so those collected from the HTML need the same order
    // before the two are compared.
    names.sort();
    QCOMPARE(files, names);

    QTextEdit edit;
    // Text that must be gone after loading, to show that a load replaces the document and does not
    // add to it.
    edit.setPlainText(QStringLiteral("old content"));
    QStringList problems;
    QVERIFY2(TemplateFile::load(edit.document(), QStringLiteral("report.html"), &error, &problems),
             qPrintable(error));
    QCOMPARE(problems, QStringList());
    const QTextDocument *loaded = edit.document();
    // A freshly loaded template counts as unchanged, and undo must not bring back the text that
    // stood there before.
    QVERIFY(!loaded->isModified());
    QVERIFY(!loaded->isUndoAvailable());
    QVERIFY(!loaded->toPlainText().contains(QStringLiteral("old content")));

    const Piece heading = pieceOf(loaded, QStringLiteral("Heading"));
    QCOMPARE(heading.format.fontWeight(), int(QFont::Bold));
    QCOMPARE(heading.format.fontPointSize(), 18.0);
    QCOMPARE(heading.block.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QVERIFY(pieceOf(loaded, QStringLiteral("Italic")).format.fontItalic());
    QCOMPARE(pieceOf(loaded, QStringLiteral("Red")).format.foreground().color(), QColor(200, 0, 0));
    QVERIFY(loaded->toPlainText().contains(QStringLiteral("Gr\u00fc\u00dfe \u20ac")));

    const QVector<Piece> found = objects(loaded);
    // One more than the diagrams, for the photo. It was inserted first, so diagram i is object i +
    // 1.
    QCOMPARE(found.size(), diagrams.size() + 1);
    QVERIFY(found.first().format.isImageFormat());
    QCOMPARE(found.first().format.toImageFormat().name(), QStringLiteral("templates/photo.png"));
    for (int i = 0; i < diagrams.size(); ++i) {
        const QTextCharFormat format = found.at(i + 1).format;
        QCOMPARE(format.objectType(), 7998);
        QCOMPARE(pictureSize(format), diagrams.at(i));
    }
    if (inTable) {
        // The last object is a diagram. A cursor set just before it is in the same cell, so
        // currentTable() is null if loading lost the table or moved the diagram out of it.
        QTextCursor probe(const_cast<QTextDocument *>(loaded));
        probe.setPosition(loaded->toPlainText().lastIndexOf(QChar::ObjectReplacementCharacter));
        QVERIFY(probe.currentTable());
    }
}

void TestTemplateFile::plainTemplateMatchesWriter_data()
{
    QTest::addColumn<QString>("content");
    QTest::newRow("empty document") << QString();
    QTest::newRow("rich text") << QStringLiteral("rich");
    QTest::newRow("image reference") << QStringLiteral("image");
    QTest::newRow("table") << QStringLiteral("table");
}

// Without diagrams a saved template must be byte for byte what QTextDocumentWriter makes of the
// same document. The image row names a file that does not exist, so a reference to a missing
// picture must stay as it is.
void TestTemplateFile::plainTemplateMatchesWriter()
{
    QFETCH(QString, content);
    QTextDocument doc;
    QTextCursor cursor(&doc);
    if (content == QLatin1String("rich")) {
        insertRichText(cursor);
    } else if (content == QLatin1String("image")) {
        QTextImageFormat image;
        image.setName(QStringLiteral("templates/photo.png"));
        image.setWidth(40);
        cursor.insertImage(image);
    } else if (content == QLatin1String("table")) {
        cursor.insertTable(2, 2);
        cursor.insertText(QStringLiteral("cell"));
    }

    QString error;
    QVERIFY2(TemplateFile::save(&doc, QStringLiteral("saved.html"), &error), qPrintable(error));
    QVERIFY(QTextDocumentWriter(QStringLiteral("writer.html")).write(&doc));
    const QByteArray expected = fileBytes(QStringLiteral("writer.html"));
    // Makes sure that the writer really wrote something; two empty files would pass as equal.
    QVERIFY(expected.contains("<meta name=\"qrichtext\""));
    QCOMPARE(fileBytes(QStringLiteral("saved.html")), expected);
    QVERIFY(!QFileInfo::exists(QStringLiteral("templates")));
}

// Builds a second document in which an image with the stored file's name and a size of 600 x 300
// takes the diagram's place. The template must equal what QTextDocumentWriter writes for that one.
void TestTemplateFile::diagramTemplateMatchesWriterWithImage()
{
    // Apart from the image standing in for the diagram, nothing else changes.
    QTextDocument withDiagram;
    QTextCursor cursor(&withDiagram);
    insertRichText(cursor);
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), plotFormat(600, 300));
    cursor.insertText(QStringLiteral(" after"));

    QString error;
    QVERIFY(QDir().mkpath(QStringLiteral("templates")));
    QVERIFY2(TemplateFile::save(&withDiagram, QStringLiteral("templates/my.report.html"), &error),
             qPrintable(error));
    const QStringList stored =
        QDir(QStringLiteral("templates")).entryList({QStringLiteral("*.svg")}, QDir::Files);
    QCOMPARE(stored.size(), 1);
    // Only the last suffix is dropped from the template's name: my.report.html gives my.report,
    // and the dot within it stays.
    QVERIFY2(QRegularExpression(QStringLiteral("^my\\.report-diagram-[0-9a-f]{16}\\.svg$"))
                 .match(stored.first())
                 .hasMatch(),
             qPrintable(stored.first()));

    QTextDocument withImage;
    QTextCursor imageCursor(&withImage);
    insertRichText(imageCursor);
    QTextImageFormat image;
    image.setName(stored.first());
    image.setWidth(600);
    image.setHeight(300);
    imageCursor.insertImage(image);
    // An explicit plain format, since text inserted without one would go on from the image's
    // format.
    imageCursor.insertText(QStringLiteral(" after"), QTextCharFormat());
    QVERIFY(QTextDocumentWriter(QStringLiteral("writer.html")).write(&withImage));
    QCOMPARE(fileBytes(QStringLiteral("templates/my.report.html")),
             fileBytes(QStringLiteral("writer.html")));
    // The document being edited keeps its diagram.
    QCOMPARE(objects(&withDiagram).first().format.objectType(), 7998);
}

void TestTemplateFile::saveFailure_data()
{
    // "folder" puts a folder where the file should go, "below" a file where the path needs a
    // folder. "limit" puts an old template there and caps the size of files written. "none"
    // prepares nothing.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("withDiagram");

    QTest::newRow("folder missing") << "none"
                                    << "missing/report.html" << false;
    QTest::newRow("target is a folder") << "folder"
                                        << "report.html" << false;
    QTest::newRow("write fails midway") << "limit"
                                        << "report.html" << false;
    QTest::newRow("write fails midway with diagram") << "limit"
                                                     << "report.html" << true;
    QTest::newRow("folder missing with diagram") << "none"
                                                 << "missing/report.html" << true;
    QTest::newRow("path below a file with diagram") << "below"
                                                    << "plain.txt/report.html" << true;
}

// A failed save must name the file, leave what stood at the target as it was and add nothing
// beside it. The same checks run with and without a diagram, because a diagram means further files
// to write.
void TestTemplateFile::saveFailure()
{
    QFETCH(QString, fault);
    QFETCH(QString, fileName);
    QFETCH(bool, withDiagram);

    const QByteArray good = "<html><body><p>good old template</p></body></html>";
    if (fault == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(fileName));
    else if (fault == QLatin1String("below"))
        QVERIFY(writeBytes(QStringLiteral("plain.txt"), good));
    else if (fault != QLatin1String("none"))
        QVERIFY(writeBytes(fileName, good));
    // Hidden entries are listed as well, so a temporary file with a leading dot would be noticed.
    const QStringList before =
        QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    QTextDocument doc;
    QTextCursor cursor(&doc);
    // Large enough that writing stops well before the end under the limit.
    cursor.insertText(QString(200000, QLatin1Char('x')));
    if (withDiagram)
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), plotFormat(600, 300));

    QString error;
    bool saved = false;
    // The scope keeps the limit to this one save. The text of 200000 characters is far above 4096
    // bytes, so writing breaks off in the middle.
    if (fault == QLatin1String("limit")) {
        FileSizeLimit limit(4096);
        QVERIFY(limit.isActive());
        saved = TemplateFile::save(&doc, fileName, &error);
    } else {
        saved = TemplateFile::save(&doc, fileName, &error);
    }
    QVERIFY(!saved);
    // The file and the system's reason.
    QVERIFY2(error.contains(QFileInfo(fileName).completeBaseName()) &&
                 !error.contains("Unknown error"),
             qPrintable(error));
    // Checks the target by fault: the folder is still a folder, the file in the way and the old
    // template still have their bytes, and where there was nothing, nothing has appeared.
    if (fault == QLatin1String("folder"))
        QVERIFY(QFileInfo(fileName).isDir());
    else if (fault == QLatin1String("below"))
        QCOMPARE(fileBytes(QStringLiteral("plain.txt")), good);
    else if (fault != QLatin1String("none"))
        QCOMPARE(fileBytes(fileName), good);
    else
        QVERIFY(!QFileInfo::exists(fileName));
    // No temporary files are left behind next to the template.
    QStringList after = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    after.removeAll(QStringLiteral("templates"));
    QStringList expected = before;
    expected.removeAll(QStringLiteral("templates"));
    QCOMPARE(after, expected);
}

void TestTemplateFile::loadFailure_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("missing file") << "nothing.html";
    QTest::newRow("folder") << "folder.html";
    QTest::newRow("FIFO") << "fifo.html";
    QTest::newRow("device") << "zero.html";
    QTest::newRow("larger than a template may be") << "huge.html";
}

// Makes all the unsuitable files each time; the row picks one by name, and nothing.html is the one
// that does not exist. The document in the editor must come through the refusal without a change.
void TestTemplateFile::loadFailure()
{
    QFETCH(QString, fileName);
    QVERIFY(QDir().mkdir(QStringLiteral("folder.html")));
    // Opening a FIFO for reading waits until someone writes to it. A load that opens the file
    // before it looks at its kind would hang here.
    QCOMPARE(::mkfifo("fifo.html", 0600), 0);
    // Reading /dev/zero to its end never finishes, so its kind has to be found out without
    // reading.
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), QStringLiteral("zero.html")));
    QFile huge(QStringLiteral("huge.html"));
    // resize() sets the length without writing that many bytes. One byte above the limit is the
    // smallest file that must be refused.
    QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(PictureLimits::maxTemplateBytes + 1));
    huge.close();
    QTextEdit edit;
    edit.setHtml(QStringLiteral("<p><b>keep</b> me</p>"));
    const QString html = edit.toHtml();

    QString error;
    QVERIFY(!TemplateFile::load(edit.document(), fileName, &error));
    QVERIFY2(error.contains(QFileInfo(fileName).fileName()), qPrintable(error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(edit.toHtml(), html);
}

void TestTemplateFile::loadDetectsEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    const QString word = QStringLiteral("Gr\u00fc\u00dfe");
    QTest::newRow("UTF-8 without charset")
        << QByteArray("<html><body><p>" + word.toUtf8() + "</p></body></html>") << word;
    QTest::newRow("UTF-8 declared")
        << QByteArray("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                      "charset=utf-8\" /></head><body><p>" +
                      word.toUtf8() + "</p></body></html>")
        << word;
    QTest::newRow("Latin-1 declared")
        << QByteArray("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                      "charset=iso-8859-1\" /></head><body><p>" +
                      word.toLatin1() + "</p></body></html>")
        << word;
    // Here the umlaut is the single byte FC, which cannot occur in UTF-8. Without a declared
    // charset the loader has to notice that and fall back to Latin-1.
    QTest::newRow("Latin-1 without charset")
        << QByteArray("<html><body><p>" + word.toLatin1() + "</p></body></html>") << word;
    QTest::newRow("UTF-8 byte order mark")
        << QByteArray("\xef\xbb\xbf<html><body><p>" + word.toUtf8() + "</p></body></html>") << word;
    QString utf16Text =
        QStringLiteral("\ufeff<html><body><p>") + word + QStringLiteral("</p></body></html>");
    // Takes the text as it lies in memory, two bytes for each QChar. The mark U+FEFF at its start
    // tells the reader in which order the bytes of each pair come.
    QTest::newRow("UTF-16 byte order mark")
        << QByteArray(reinterpret_cast<const char *>(utf16Text.utf16()), utf16Text.size() * 2)
        << word;
    // The "<" followed by a blank opens no tag. Treated as HTML, the text would lose its line
    // break and its runs of blanks.
    QTest::newRow("plain text keeps spaces and tags")
        << QByteArray("Report 1  <  2\n    indented") << "Report 1  <  2\n    indented";
}

void TestTemplateFile::loadDetectsEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);

    QVERIFY(writeBytes(QStringLiteral("in.html"), bytes));
    QTextEdit edit;
    QString error;
    QVERIFY2(TemplateFile::load(edit.document(), QStringLiteral("in.html"), &error),
             qPrintable(error));
    QCOMPARE(edit.toPlainText(), expected);
    // Plain text keeps its runs of spaces, which HTML would have collapsed.
    QCOMPARE(edit.document()->blockCount(), expected.count(QLatin1Char('\n')) + 1);
}

// All three templates share the name report.html, so their diagram files follow the same name
// pattern in each folder. They are all saved before the first is loaded, as a clash would show
// only after a later save.
void TestTemplateFile::sameNameInTwoFoldersKeepsOwnDiagrams()
{
    const QStringList paths = {QStringLiteral("templates/report.html"),
                               QStringLiteral("archive/report.html"),
                               QStringLiteral("other/report.html")};
    // Three different sizes, so that a diagram taken from the wrong folder is recognised by its
    // size.
    const QVector<QSize> sizes = {{600, 300}, {400, 200}, {500, 460}};
    QVERIFY(QDir().mkpath(QStringLiteral("templates")));
    QVERIFY(QDir().mkpath(QStringLiteral("archive")));
    QVERIFY(QDir().mkpath(QStringLiteral("other")));
    QString error;
    for (int i = 0; i < paths.size(); ++i) {
        QTextDocument doc;
        QTextCursor cursor(&doc);
        cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                          plotFormat(sizes.at(i).width(), sizes.at(i).height()));
        QVERIFY2(TemplateFile::save(&doc, paths.at(i), &error), qPrintable(error));
    }
    // A later save of another report.html must not replace an earlier one's diagram.
    for (int i = 0; i < paths.size(); ++i) {
        QTextEdit edit;
        QVERIFY2(TemplateFile::load(edit.document(), paths.at(i), &error), qPrintable(error));
        const QVector<Piece> found = objects(edit.document());
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().format.objectType(), 7998);
        QCOMPARE(pictureSize(found.first().format), sizes.at(i));
    }
}

void TestTemplateFile::loadRestoresOnlyStoredDiagrams_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("diagram");
    QTest::addColumn<QString>("problem"); // part of the reason given; empty: none

    // The form in which saving names diagrams: base name, "-diagram-", 16 hex digits and ".svg".
    // The digits are made up and not the hash of the content, so loading must not insist that they
    // match.
    const QString stored = QStringLiteral("t-diagram-0123456789abcdef.svg");
    QTest::newRow("stored diagram") << stored << true << "";
    QTest::newRow("diagram path not clean") << "./" + stored << true << "";
    QTest::newRow("diagram in a subfolder") << "sub/" + stored << true << "";
    QTest::newRow("photo") << "photo.png" << false << "";
    QTest::newRow("diagram file missing")
        << "none-diagram-0123456789abcdef.svg" << false << "does not exist";
    QTest::newRow("corrupt diagram file")
        << "bad-diagram-0123456789abcdef.svg" << false << "well-formed";
    // The path climbs out of tpl to a file that exists and holds a valid diagram. The refusal must
    // come from the path, not from a missing or broken file.
    QTest::newRow("diagram escaping the folder") << "sub/../../" + stored << false << "leads out";
    QTest::newRow("absolute diagram path") << "ABS/" + stored << false << "absolute";
    QTest::newRow("old picture file") << "t-diagram-1.pic" << false << "not a PNG";
}

// Writes a template with one image reference and checks what it becomes: a diagram again if the
// name has the stored form and the file can be read, and otherwise a picture under the name as
// written.
void TestTemplateFile::loadRestoresOnlyStoredDiagrams()
{
    QFETCH(QString, name);
    QFETCH(bool, diagram);
    QFETCH(QString, problem);
    // The data rows are built before init() makes the folder for a row, so they write ABS and the
    // path is put in here.
    name.replace(QLatin1String("ABS"), m_base);

    const QByteArray svg = QCPDocumentObject::picture(plotFormat(300, 200)).svg();
    QVERIFY(QDir().mkpath(QStringLiteral("tpl/sub")));
    // The same SVG goes into the template's folder, a subfolder and the folder above, so that the
    // rows differ only in how they name it.
    for (const char *folder : {"tpl", "tpl/sub", "."})
        QVERIFY(writeBytes(QString::fromLatin1(folder) + "/t-diagram-0123456789abcdef.svg", svg));
    QImage png(4, 4, QImage::Format_RGB32);
    png.fill(Qt::red);
    QVERIFY(png.save(QStringLiteral("tpl/photo.png")));
    QVERIFY(writeBytes(QStringLiteral("tpl/bad-diagram-0123456789abcdef.svg"), "<svg"));
    QVERIFY(writeBytes(QStringLiteral("tpl/t-diagram-1.pic"), "QPIC\x0b\x00"));

    QTextImageFormat image;
    image.setName(name);
    QTextDocument source;
    QTextCursor(&source).insertImage(image);
    QVERIFY(writeBytes(QStringLiteral("tpl/t.html"), source.toHtml().toUtf8()));

    QTextDocument loaded;
    QString error;
    QStringList problems;
    QVERIFY2(TemplateFile::load(&loaded, QStringLiteral("tpl/t.html"), &error, &problems),
             qPrintable(error));
    const QVector<Piece> found = objects(&loaded);
    QCOMPARE(found.size(), 1);
    if (diagram) {
        QCOMPARE(found.first().format.objectType(), int(QCPDocumentObject::PlotTextFormat));
        QCOMPARE(pictureSize(found.first().format), QSize(300, 200));
        QVERIFY(QCPDocumentObject::picture(found.first().format).hasState());
    } else {
        // What is not restored remains an image with the name from the HTML, so the reference is
        // not lost even if nothing can be shown for it.
        QVERIFY(found.first().format.isImageFormat());
        QCOMPARE(found.first().format.toImageFormat().name(), name);
    }
    if (problem.isEmpty()) {
        QCOMPARE(problems, QStringList());
    } else {
        // One reference gives one problem, and the message begins with the name as the template
        // spells it, so that a user can find it there.
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().startsWith(name) && problems.first().contains(problem),
                 qPrintable(problems.first()));
    }
}

void TestTemplateFile::referencesConfined_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("problem"); // empty: the picture is shown

    QTest::newRow("beside the template") << "in.png"
                                         << "";
    QTest::newRow("in a subfolder") << "sub/in.png"
                                    << "";
    // Names are read as URLs: %20 stands for the blank in the file "my picture.png".
    QTest::newRow("percent-encoded name") << "my%20picture.png"
                                          << "";
    QTest::newRow("link staying inside") << "inside-link.png"
                                         << "";
    QTest::newRow("data URL") << "DATA"
                              << "";
    QTest::newRow("dot dot") << "../outside.png"
                             << "leads out";
    QTest::newRow("dot dot inside a path") << "sub/../../outside.png"
                                           << "leads out";
    QTest::newRow("absolute path") << "ABS/outside.png"
                                   << "absolute";
    QTest::newRow("file URL") << "file://ABS/outside.png"
                              << "file:";
    QTest::newRow("other computer") << "//localhost/outside.png"
                                    << "other computers";
    QTest::newRow("web address") << "http://127.0.0.1/in.png"
                                 << "http:";
    QTest::newRow("link leading out") << "outside-link.png"
                                      << "link leading out";
    QTest::newRow("link to nothing") << "dangling.png"
                                     << "link to nothing";
    QTest::newRow("FIFO") << "fifo.png"
                          << "not a regular file";
    QTest::newRow("link to a device") << "zero.png"
                                      << "link leading out";
    // This one is a device node in the folder itself. zero.png above is a link to a device outside
    // and is already refused for leading out, so only this row tests the check of the kind.
    QTest::newRow("device") << "null.png"
                            << "not a regular file";
    QTest::newRow("device by absolute path") << "/dev/zero"
                                             << "absolute";
    QTest::newRow("folder") << "sub"
                            << "folder";
    // %00 becomes a NUL character, at which C functions end a string. Passed on to them, the name
    // would mean in.png, which exists.
    QTest::newRow("NUL in the name") << "in.png%00.txt"
                                     << "broken";
    QTest::newRow("missing") << "none.png"
                             << "does not exist";
    QTest::newRow("not a picture") << "text.png"
                                   << "not a PNG";
    // The file has a PNG's name but holds an SVG drawing: the content decides, not the suffix.
    QTest::newRow("SVG picture") << "drawing.png"
                                 << "not a PNG";
}

// Pictures inside tpl are green, the one outside is red, so the colour shown tells which file was
// read. An allowed reference shows green; a refused one shows a picture that is neither, and gives
// one problem.
void TestTemplateFile::referencesConfined()
{
    QFETCH(QString, name);
    QFETCH(QString, problem);

    QImage inside(6, 4, QImage::Format_RGB32);
    inside.fill(Qt::green);
    QImage outside(6, 4, QImage::Format_RGB32);
    outside.fill(Qt::red);
    QVERIFY(QDir().mkpath(QStringLiteral("tpl/sub")));
    QVERIFY(inside.save(QStringLiteral("tpl/in.png")));
    QVERIFY(inside.save(QStringLiteral("tpl/sub/in.png")));
    QVERIFY(inside.save(QStringLiteral("tpl/my picture.png")));
    QVERIFY(outside.save(QStringLiteral("outside.png")));
    // The link targets are absolute because the system resolves a relative one from the folder of
    // the link, tpl, and not from the working directory.
    QVERIFY(
        QFile::link(m_base + QStringLiteral("/tpl/in.png"), QStringLiteral("tpl/inside-link.png")));
    QVERIFY(QFile::link(m_base + QStringLiteral("/outside.png"),
                        QStringLiteral("tpl/outside-link.png")));
    QVERIFY(
        QFile::link(m_base + QStringLiteral("/nothing.png"), QStringLiteral("tpl/dangling.png")));
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), QStringLiteral("tpl/zero.png")));
    QCOMPARE(::mkfifo("tpl/fifo.png", 0600), 0);
    // The tests run as root; a device node that cannot be made is a failure, not a pass.
    if (name == QLatin1String("null.png"))
        QCOMPARE(::mknod("tpl/null.png", S_IFCHR | 0666, makedev(1, 3)), 0);
    QVERIFY(writeBytes(QStringLiteral("tpl/text.png"), "just some text"));
    QVERIFY(writeBytes(QStringLiteral("tpl/drawing.png"),
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"5\" height=\"5\">"
                       "<rect width=\"5\" height=\"5\"/></svg>"));
    // DATA becomes the green picture itself as a base64 data URL, which needs no file at all.
    if (name == QLatin1String("DATA")) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        inside.save(&buffer, "PNG");
        name = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    }
    name.replace(QLatin1String("ABS"), m_base);

    QTextImageFormat image;
    image.setName(name);
    QTextDocument source;
    QTextCursor(&source).insertImage(image);
    QVERIFY(writeBytes(QStringLiteral("tpl/t.html"), source.toHtml().toUtf8()));

    // A plain QTextDocument, and a ReportDocument as the window has.
    QTextDocument plain;
    ReportDocument report;
    for (QTextDocument *doc : {&plain, static_cast<QTextDocument *>(&report)}) {
        QString error;
        QStringList problems;
        QVERIFY2(TemplateFile::load(doc, QStringLiteral("tpl/t.html"), &error, &problems),
                 qPrintable(error));
        // Asks under the name from the HTML, as the layout does when it needs a picture, and so
        // gets what loading put there.
        const QImage shown =
            doc->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
        // A refused picture must have something set in its place too. With nothing stored under
        // the name, the document would go looking for the picture itself.
        QVERIFY(!shown.isNull());
        if (problem.isEmpty()) {
            QCOMPARE(problems, QStringList());
            QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::green));
        } else {
            QCOMPARE(problems.size(), 1);
            QVERIFY2(problems.first().contains(problem), qPrintable(problems.first()));
            QVERIFY(shown.pixelColor(0, 0) != QColor(Qt::red));
            QVERIFY(shown.pixelColor(0, 0) != QColor(Qt::green));
        }
        // Laying out and painting reads nothing else.
        doc->setTextWidth(400);
        QImage page(400, 300, QImage::Format_RGB32);
        QPainter painter(&page);
        doc->drawContents(&painter);
    }
}

// Backgrounds of page, table and cells are references like any picture and follow the same rules.
// Of the four named here only paper.png lies in the template's folder as a regular file.
void TestTemplateFile::backgroundsConfined()
{
    QVERIFY(QDir().mkpath(QStringLiteral("tpl")));
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QVERIFY(picture.save(QStringLiteral("tpl/paper.png")));
    QVERIFY(picture.save(QStringLiteral("outside.png")));
    QCOMPARE(::mkfifo("tpl/fifo.png", 0600), 0);
    QVERIFY(writeBytes(QStringLiteral("tpl/t.html"),
                       "<html><body background=\"/dev/zero\"><table background=\"paper.png\">"
                       "<tr><td background=\"../outside.png\">cell</td>"
                       "<td background=\"fifo.png\">other</td></tr></table></body></html>"));

    // A plain document reads nothing on its own either.
    QTextDocument doc;
    QString error;
    QStringList problems;
    QVERIFY2(TemplateFile::load(&doc, QStringLiteral("tpl/t.html"), &error, &problems),
             qPrintable(error));
    // Sorting makes the check independent of the order in which the backgrounds are met: "." comes
    // before "/", and "/" before "f".
    problems.sort();
    QCOMPARE(problems.size(), 3);
    QVERIFY2(problems.at(0).startsWith("../outside.png: ") &&
                 problems.at(1).startsWith("/dev/zero: ") &&
                 problems.at(2).startsWith("fifo.png: it is not a regular file"),
             qPrintable(problems.join('\n')));
    QCOMPARE(doc.resource(QTextDocument::ImageResource, QUrl("paper.png"))
                 .value<QImage>()
                 .pixelColor(0, 0),
             QColor(Qt::green));
    doc.setTextWidth(400);
    QImage page(400, 300, QImage::Format_RGB32);
    QPainter painter(&page);
    doc.drawContents(&painter);
}

// Asks load() for the list of files a template names. in.png occurs twice in the HTML and once in
// the list; none.png is listed although it is missing, as is the diagram that cannot be read.
void TestTemplateFile::filesNamed()
{
    QVERIFY(QDir().mkpath(QStringLiteral("tpl/sub")));
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QVERIFY(picture.save(QStringLiteral("tpl/in.png")));
    QVERIFY(picture.save(QStringLiteral("tpl/sub/in.png")));
    QVERIFY(picture.save(QStringLiteral("tpl/paper.png")));
    QVERIFY(picture.save(QStringLiteral("outside.png")));
    QVERIFY(writeBytes(QStringLiteral("tpl/t-diagram-0123456789abcdef.svg"), "not a diagram"));
    QVERIFY(writeBytes(QStringLiteral("tpl/t.html"),
                       "<html><body><table background=\"paper.png\"><tr><td>"
                       "<img src=\"in.png\"/><img src=\"in.png\"/><img src=\"sub/in.png\"/>"
                       "<img src=\"t-diagram-0123456789abcdef.svg\"/><img src=\"none.png\"/>"
                       "<img src=\"../outside.png\"/><img src=\"" +
                           QFile::encodeName(m_base) +
                           "/outside.png\"/><img src=\"data:image/png;base64,AAAA\"/>"
                           "</td></tr></table></body></html>"));

    // Shown or not, each file the template names in its folder, once; nothing outside.
    QTextDocument doc;
    QString error;
    QStringList problems;
    QStringList files;
    QVERIFY2(TemplateFile::load(&doc, QStringLiteral("tpl/t.html"), &error, &problems, &files),
             qPrintable(error));
    files.sort();
    QStringList expected;
    for (const char *name :
         {"in.png", "none.png", "paper.png", "sub/in.png", "t-diagram-0123456789abcdef.svg"})
        expected << m_base + QStringLiteral("/tpl/") + QLatin1String(name);
    QCOMPARE(files, expected);
    // The broken diagram, the missing none.png, the two ways to outside.png and the data URL that
    // holds no picture.
    QCOMPARE(problems.size(), 5);
}

void TestTemplateFile::sizeLimits_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("problem"); // empty: shown
    QTest::addColumn<QSize>("shownAtMost");

    QTest::newRow("picture bomb") << "<img src=\"bomb.png\" />"
                                  << "megapixels" << QSize(32, 32);
    QTest::newRow("picture bomb as data URL") << "<img src=\"DATABOMB\" />"
                                              << "megapixels" << QSize(32, 32);
    // The picture is only 40 x 40, so nothing is reported. The height asked for is ten million,
    // and the layout has to cut it down to at most 1000.
    QTest::newRow("huge height attribute") << "<img src=\"small.png\" height=\"10000000\" />"
                                           << "" << QSize(600, 1000);
    QTest::newRow("huge width and height attributes")
        << "<img src=\"small.png\" width=\"2147483647\" height=\"2147483647\" />"
        << "" << QSize(600, 600);
    // 48 megapixels are still allowed. Fitted to a width of 600, the height is 600 * 6000 / 8000 =
    // 450.
    QTest::newRow("8000 x 6000 photo") << "<img src=\"photo.png\" />"
                                       << "" << QSize(600, 450);
    QTest::newRow("oversized diagram file") << "<img src=\"big-diagram-0123456789abcdef.svg\" />"
                                            << "larger than the 8 MB" << QSize(32, 32);
}

// Two kinds of limit are checked: files or pictures that are too large are refused with a reason,
// while pictures that are allowed are scaled down when laid out.
void TestTemplateFile::sizeLimits()
{
    QFETCH(QString, html);
    QFETCH(QString, problem);
    QFETCH(QSize, shownAtMost);

    // A valid PNG of 138 bytes declaring 30000 x 30000 pixels.
    const QByteArray bomb = QByteArray::fromHex(
        "89504e470d0a1a0a0000000d4948445200007530000075300800000000434ca7660000005149"
        "444154789cedc13101000000c2a0f54f6d0d0fa0000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000de0cea620001b651c1150000000049454e44ae426082");
    // 30000 x 30000 makes 900 megapixels, so the small size of the file says nothing about the
    // memory it would take.
    QVERIFY(writeBytes(QStringLiteral("bomb.png"), bomb));
    html.replace(QLatin1String("DATABOMB"),
                 QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bomb.toBase64()));
    QImage small(40, 40, QImage::Format_RGB32);
    small.fill(Qt::blue);
    QVERIFY(small.save(QStringLiteral("small.png")));
    // One byte for each pixel keeps this at 48 MB, where the usual four would take 192 MB.
    QImage photo(8000, 6000, QImage::Format_Grayscale8);
    photo.fill(128);
    QVERIFY(photo.save(QStringLiteral("photo.png")));
    QFile big(QStringLiteral("big-diagram-0123456789abcdef.svg"));
    // One byte above the limit and all zeros, so no SVG. That the reason speaks of the size shows
    // that it is checked before the content.
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(PictureLimits::maxDiagramBytes + 1));
    big.close();
    QVERIFY(writeBytes(QStringLiteral("t.html"),
                       "<html><body><p>" + html.toUtf8() + "</p></body></html>"));

    QTextDocument doc;
    QString error;
    QStringList problems;
    QVERIFY2(TemplateFile::load(&doc, QStringLiteral("t.html"), &error, &problems),
             qPrintable(error));
    if (problem.isEmpty()) {
        QCOMPARE(problems, QStringList());
    } else {
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().contains(problem), qPrintable(problems.first()));
    }
    // Laid out 608 px wide: inside the text width, at most one page tall.
    PictureObject pictures;
    // Makes pictures the handler for image objects in the document, so that the layout takes its
    // sizes and not those of Qt's own handler. intrinsicSize() is also asked directly below.
    PictureObject::install(&doc, &pictures);
    doc.setTextWidth(608);
    const QVector<Piece> found = objects(&doc);
    QCOMPARE(found.size(), 1);
    const QSizeF size = pictures.intrinsicSize(&doc, 0, found.first().format);
    QVERIFY2(size.width() <= shownAtMost.width() && size.height() <= shownAtMost.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    // Cutting down must not go as far as nothing: whatever the attributes ask for, something
    // visible has to remain.
    QVERIFY(size.width() > 0 && size.height() > 0);
}

void TestTemplateFile::openedFromAnotherFolder_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("saved here, opened by full path elsewhere") << "saved";
    QTest::newRow("pandoc-style HTML with a picture beside it") << "pandoc";
}

// Puts a template with a picture beside it into shared/tpl and opens it by full path from another
// folder. The picture beside the template is green and those near the working directory are red,
// so the colour shows where it was looked up.
void TestTemplateFile::openedFromAnotherFolder()
{
    QFETCH(QString, how);

    QVERIFY(QDir().mkpath(QStringLiteral("shared/tpl")));
    QVERIFY(QDir().mkpath(QStringLiteral("elsewhere/templates")));
    QImage picture(12, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QVERIFY(picture.save(QStringLiteral("shared/tpl/bench.png")));
    // A picture of the same name where the old code looked: it must not be taken.
    QImage decoy(12, 8, QImage::Format_RGB32);
    decoy.fill(Qt::red);
    QVERIFY(decoy.save(QStringLiteral("elsewhere/bench.png")));
    QVERIFY(decoy.save(QStringLiteral("elsewhere/templates/bench.png")));

    const QString file = m_base + QStringLiteral("/shared/tpl/report.html");
    if (how == QLatin1String("pandoc")) {
        QVERIFY(writeBytes(file, fileBytes(QStringLiteral(TRACEBOOK_SOURCE_DIR
                                                          "/tests/fixtures/pandoc/report.html"))));
    } else {
        QTextDocument doc;
        QTextCursor cursor(&doc);
        cursor.insertText(QStringLiteral("Pump test "));
        QTextImageFormat image;
        image.setName(QStringLiteral("bench.png"));
        cursor.insertImage(image);
        // A diagram besides the picture: its file too must be found from the template's folder and
        // not from the working directory.
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), plotFormat(400, 300));
        QString error;
        QVERIFY2(TemplateFile::save(&doc, file, &error), qPrintable(error));
    }

    // Relative names mean something else from here on, which is why the template's path was built
    // from m_base.
    QVERIFY(QDir::setCurrent(QStringLiteral("elsewhere")));
    QTextDocument loaded;
    QString error;
    QStringList problems;
    QVERIFY2(TemplateFile::load(&loaded, file, &error, &problems), qPrintable(error));
    QCOMPARE(problems, QStringList());
    QVERIFY(loaded.toPlainText().contains(QStringLiteral("Pump test")));
    const QVector<Piece> found = objects(&loaded);
    QVERIFY(!found.isEmpty());
    const QString name = found.first().format.toImageFormat().name();
    QVERIFY2(name.endsWith(QLatin1String("bench.png")), qPrintable(name));
    QCOMPARE(
        loaded.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>().pixelColor(0, 0),
        QColor(Qt::green));
    if (how == QLatin1String("saved")) {
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.at(1).format.objectType(), int(QCPDocumentObject::PlotTextFormat));
    }
}

void TestTemplateFile::savedPicturesLieBesideTemplate_data()
{
    QTest::addColumn<QString>("name");      // in a new report, from the working folder
    QTest::addColumn<QString>("saved");     // in the template in out/
    QTest::addColumn<QStringList>("files"); // new in out/ besides t.html

    QTest::newRow("outside: copied beside it") << "pics/a.png"
                                               << "a.png" << QStringList{"a.png"};
    // The picture already lies below the template's folder, so nothing is copied. Only the name
    // changes, from one seen from the working directory to one seen from out/.
    QTest::newRow("below it: named from there") << "out/sub/b.png"
                                                << "sub/b.png" << QStringList{};
    // out/c.png already exists with another picture, so the copy has to take a free name, and the
    // template must refer to that one.
    QTest::newRow("name taken by another picture") << "pics/c.png"
                                                   << "c-2.png" << QStringList{"c-2.png"};
    QTest::newRow("data URL stays") << "data:image/png;base64,AAAA"
                                    << "data:image/png;base64,AAAA" << QStringList{};
    QTest::newRow("missing picture stays as written") << "pics/none.png"
                                                      << "pics/none.png" << QStringList{};
}

// Saving rewrites picture names so that they hold from the template's folder, and copies pictures
// from elsewhere into it. The content of out/ is then compared entry by entry, so a copy too many
// fails as well as one missing.
void TestTemplateFile::savedPicturesLieBesideTemplate()
{
    QFETCH(QString, name);
    QFETCH(QString, saved);
    QFETCH(QStringList, files);

    QVERIFY(QDir().mkpath(QStringLiteral("pics")));
    QVERIFY(QDir().mkpath(QStringLiteral("out/sub")));
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    for (const char *file : {"pics/a.png", "out/sub/b.png", "pics/c.png"})
        QVERIFY(picture.save(QString::fromLatin1(file)));
    QImage other(6, 4, QImage::Format_RGB32);
    other.fill(Qt::red);
    QVERIFY(other.save(QStringLiteral("out/c.png")));

    QTextDocument doc;
    QTextImageFormat image;
    image.setName(name);
    QTextCursor(&doc).insertImage(image);
    QString error;
    QVERIFY2(TemplateFile::save(&doc, QStringLiteral("out/t.html"), &error), qPrintable(error));
    // Besides the files new in this row, out/ holds what was put there above and the template
    // itself.
    QStringList expected = files;
    expected << QStringLiteral("c.png") << QStringLiteral("sub") << QStringLiteral("t.html");
    expected.removeDuplicates();
    expected.sort();
    QCOMPARE(QDir(QStringLiteral("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             expected);

    QTextDocument loaded;
    QStringList problems;
    QVERIFY2(TemplateFile::load(&loaded, QStringLiteral("out/t.html"), &error, &problems),
             qPrintable(error));
    const QVector<Piece> found = objects(&loaded);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().format.toImageFormat().name(), saved);
    // The data URL and the missing picture are no files in out/ and have no colour that could be
    // compared.
    if (QFileInfo(QStringLiteral("out/") + saved).isFile()) {
        QCOMPARE(problems, QStringList());
        QCOMPARE(loaded.resource(QTextDocument::ImageResource, QUrl(saved))
                     .value<QImage>()
                     .pixelColor(0, 0),
                 QColor(Qt::green));
    }
}

// ---------------------------------------------------------------- saves in a child process

namespace {

// A small diagram of its own for each tag.
QTextCharFormat smallDiagram(const QString &tag)
{
    // Only the tag differs between two of these. That is enough for another hash and so for a file
    // of its own, while the same tag gives the same file again.
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\" "
                           "viewBox=\"0 0 200 100\"><rect x=\"1\" y=\"1\" width=\"50\" "
                           "height=\"20\" fill=\"#c00000\"/><text x=\"5\" y=\"50\" "
                           "font-size=\"12\" fill=\"#000000\">" +
                           tag.toUtf8() + "</text></svg>";
    QString why;
    return QCPDocumentObject::pictureFormat(DiagramPicture::fromSvg(svg, &why));
}

// The text starts with the tag and a blank, by which the tests tell whose save a template came
// from. Diagrams are tagged "new0", "new1" and so on, and textBytes sets how long the HTML gets.
void fillDocument(QTextDocument *doc, const QString &tag, int diagrams, int textBytes)
{
    QTextCursor cursor(doc);
    cursor.insertText(tag + QStringLiteral(" ") + QString(textBytes, QLatin1Char('x')));
    for (int i = 0; i < diagrams; ++i)
        cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                          smallDiagram(tag + QString::number(i)));
}

// Every file of the folder with its content.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    // Hidden and special entries are included. A link is recorded by its target and not by the
    // content behind it, so a link that was replaced by a file shows as a change.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        files.insert(name, QFileInfo(dir.filePath(name)).isSymLink()
                               ? "-> " + QFile::symLinkTarget(dir.filePath(name)).toUtf8()
                               : fileBytes(dir.filePath(name)));
    return files;
}

// Saves "tag diagrams textBytes limit" into the template given, as the child.
int saveAsChild(const QString &fileName, const QStringList &arguments)
{
    // value() gives an empty text for an argument that is missing, and toInt() then gives 0: no
    // diagrams, no text, no limit.
    QTextDocument doc;
    fillDocument(&doc, arguments.value(0), arguments.value(1).toInt(), arguments.value(2).toInt());
    // A pointer because only some calls want a limit. It is set after the document is built and
    // lasts until the function returns, so the save below runs under it.
    QScopedPointer<FileSizeLimit> limit;
    if (arguments.value(3).toInt() > 0)
        limit.reset(new FileSizeLimit(rlim_t(arguments.value(3).toInt())));
    // Tells the parent that the document is ready and the save comes next. Output to a pipe is
    // buffered, so without the flush below the parent would wait in vain.
    std::printf("saving\n");
    std::fflush(stdout);
    // Racing saves start together once the file named here appears.
    const QString barrier = qEnvironmentVariable("TRACEBOOK_SAVE_BARRIER");
    while (!barrier.isEmpty() && !QFile::exists(barrier))
        QThread::usleep(200);
    QString error;
    // The parent reads the reason from the output and expects exit code 3 for a refused save,
    // which keeps that apart from a crash.
    if (!TemplateFile::save(&doc, fileName, &error)) {
        std::printf("%s\n", qPrintable(error));
        return 3;
    }
    std::printf("saved\n");
    return 0;
}

} // namespace

void TestTemplateFile::saveFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("diagrams");
    QTest::addColumn<int>("textBytes");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("why");

    // 200 bytes are too few even for a diagram file. In the next row 4000 are enough for the
    // diagrams but not for the HTML with its 40000 characters, so each row stops at a different
    // stage.
    QTest::newRow("disk full while writing diagrams")
        << "limit" << 3 << 10 << 200 << "report-diagram-";
    QTest::newRow("disk full while writing the HTML")
        << "limit" << 3 << 40000 << 4000 << "report.html";
    // A limit of 0 sets none. The save is expected to succeed without writing through the link.
    QTest::newRow("link planted at the next diagram name") << "link" << 3 << 10 << 0 << "";
}

// Saves an old template, sets up the fault, lets a child save a new one over it and then looks at
// the folder. The result must be the complete old or the complete new template.
void TestTemplateFile::saveFaults()
{
    QFETCH(QString, fault);
    QFETCH(int, diagrams);
    QFETCH(int, textBytes);
    QFETCH(int, limit);
    QFETCH(QString, why);

    QVERIFY(QDir().mkpath(QStringLiteral("tpl")));
    const QString file = m_base + QStringLiteral("/tpl/report.html");
    QTextDocument old;
    fillDocument(&old, QStringLiteral("old"), 2, 10);
    QString error;
    QVERIFY2(TemplateFile::save(&old, file, &error), qPrintable(error));
    // Lies outside the template's folder. A save that followed the planted link would write a
    // diagram into it.
    QVERIFY(writeBytes(QStringLiteral("victim.txt"), "not to be touched"));
    if (fault == QLatin1String("link")) {
        // The name the save will take for the first new diagram.
        const QByteArray svg = QCPDocumentObject::picture(smallDiagram("new0")).svg();
        // Works out the name as saving does, from the first 16 hex digits of the SVG's SHA-256.
        // new0 is the tag that fillDocument() gives the child's first diagram.
        const QString name =
            QStringLiteral("tpl/report-diagram-%1.svg")
                .arg(QString::fromLatin1(
                    QCryptographicHash::hash(svg, QCryptographicHash::Sha256).toHex().left(16)));
        QVERIFY(QFile::link(m_base + QStringLiteral("/victim.txt"), name));
    }
    const QMap<QString, QByteArray> before = snapshot(QStringLiteral("tpl"));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TRACEBOOK_SAVE_CHILD"), file);
    child.setProcessEnvironment(environment);
    // Starts this same program; the arguments are tag, number of diagrams, length of the text and
    // limit, in the order saveAsChild() reads them.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("new"), QString::number(diagrams), QString::number(textBytes),
                 QString::number(limit)});
    QVERIFY(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    QCOMPARE(fileBytes(QStringLiteral("victim.txt")), QByteArray("not to be touched"));

    QTextDocument loaded;
    QStringList problems;
    // Must work in every case, because a save that fails may not leave a template without its
    // diagrams.
    QVERIFY2(TemplateFile::load(&loaded, file, &error, &problems), qPrintable(error));
    QCOMPARE(problems, QStringList());
    if (fault == QLatin1String("limit")) {
        QCOMPARE(child.exitCode(), 3);
        // The reason names the file and what the system said.
        QVERIFY2(output.contains(why) && output.contains(QStringLiteral("File too large")),
                 qPrintable(output));
        // The old template exactly as it was, nothing added.
        QCOMPARE(snapshot(QStringLiteral("tpl")), before);
        QVERIFY(loaded.toPlainText().startsWith(QStringLiteral("old ")));
    } else {
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(loaded.toPlainText().startsWith(QStringLiteral("new ")));
        // All the diagrams are there, including the one whose name was already taken by the link.
        QCOMPARE(objects(&loaded).size(), diagrams);
        for (const Piece &piece : objects(&loaded))
            QCOMPARE(piece.format.objectType(), int(QCPDocumentObject::PlotTextFormat));
    }
}

// Kills the child after longer and longer delays until one save gets through. After each kill the
// template must load without problems, either as the old one with 50 diagrams or as the new one
// with 400.
void TestTemplateFile::killedSaveLeavesOldTemplate()
{
    QVERIFY(QDir().mkpath(QStringLiteral("tpl")));
    const QString file = m_base + QStringLiteral("/tpl/report.html");
    QTextDocument old;
    fillDocument(&old, QStringLiteral("old"), 50, 10);
    QString error;
    QVERIFY2(TemplateFile::save(&old, file, &error), qPrintable(error));
    const QMap<QString, QByteArray> before = snapshot(QStringLiteral("tpl"));

    bool killedMidway = false;
    bool finished = false;
    // Each delay adds 1 ms and a quarter of the last: 0, 1, 2, 3, 4, 6, 8, 11, 14. The early kills
    // lie close together, and longer times are still reached after few rounds.
    for (int delayMs = 0; delayMs < 5000 && !finished; delayMs += 1 + delayMs / 4) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TRACEBOOK_SAVE_CHILD"), file);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("new"), QStringLiteral("400"), QStringLiteral("10"),
                     QStringLiteral("0")});
        // Waits for the child's first line, so that the delay counts from just before the save and
        // not from the start of the program.
        QVERIFY(child.waitForReadyRead(60000));
        QThread::msleep(ulong(delayMs));
        // On Unix this is SIGKILL: the child can neither catch it nor tidy up behind itself.
        child.kill();
        QVERIFY(child.waitForFinished(60000));

        const QMap<QString, QByteArray> after = snapshot(QStringLiteral("tpl"));
        QTextDocument loaded;
        QStringList problems;
        QVERIFY2(TemplateFile::load(&loaded, file, &error, &problems), qPrintable(error));
        QCOMPARE(problems, QStringList());
        // Once the new HTML is in place all its diagrams must be there too. That holds only if the
        // HTML replaces the old one after the last diagram file is written.
        if (loaded.toPlainText().startsWith(QStringLiteral("new "))) {
            finished = true;
            QCOMPARE(objects(&loaded).size(), 400);
            continue;
        }
        // Old HTML: every file of the old template as it was.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(after.value(it.key()), it.value());
        QCOMPARE(objects(&loaded).size(), 50);
        // More files than before mean that this kill came between the first new diagram and the
        // new HTML.
        killedMidway = killedMidway || after.size() > before.size();
    }
    // Without one such round the test would say nothing about the moment it is meant for, so it
    // fails instead of passing by luck.
    QVERIFY2(killedMidway, "no kill landed while diagram files were being written");
    QVERIFY(finished);
    // A kill may also land after the new HTML is in place, while unused files
    // are removed; the next save finishes that.
    QTextDocument again;
    fillDocument(&again, QStringLiteral("new"), 400, 10);
    QVERIFY2(TemplateFile::save(&again, file, &error), qPrintable(error));
    // That save removed the old diagrams and the diagram files killed saves
    // left. A save killed while QSaveFile wrote the HTML leaves its
    // temporary file ("report.html.XXXXXX"), which no template refers to.
    QStringList left = snapshot(QStringLiteral("tpl")).keys();
    left.erase(std::remove_if(left.begin(), left.end(),
                              [](const QString &name) {
                                  return QRegularExpression(
                                             QStringLiteral("^report\\.html\\.[A-Za-z0-9]{6}$"))
                                      .match(name)
                                      .hasMatch();
                              }),
               left.end());
    QRegularExpression diagram(QStringLiteral("^report-diagram-[0-9a-f]{16}(-[0-9]+)?\\.svg$"));
    QStringList unexpected;
    for (const QString &name : qAsConst(left)) {
        if (name != QLatin1String("report.html") && !diagram.match(name).hasMatch())
            unexpected << name;
    }
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(' ')));
    // The HTML and the 400 diagrams of the last save. The 50 old ones must be gone.
    QCOMPARE(left.size(), 1 + 400);
}

void TestTemplateFile::racingSavesDoNotCross()
{
    // Two programs save the same template at the same moment, each with
    // diagrams of its own. Whichever wins, the template on disk names only
    // diagram files that exist; the other waited or said it could not save.
    QVERIFY(QDir().mkpath(QStringLiteral("race")));
    const QString file = m_base + QStringLiteral("/race/report.html");
    for (int round = 0; round < 8; ++round) {
        // A new name for each round, since the file of the round before still exists and would let
        // the children start at once.
        const QString barrier = m_base + QStringLiteral("/race/go-%1").arg(round);
        QProcess children[2];
        for (int k = 0; k < 2; ++k) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("TRACEBOOK_SAVE_CHILD"), file);
            environment.insert(QStringLiteral("TRACEBOOK_SAVE_BARRIER"), barrier);
            children[k].setProcessEnvironment(environment);
            children[k].start(QCoreApplication::applicationFilePath(),
                              {QStringLiteral("r%1c%2").arg(round).arg(k), QStringLiteral("60"),
                               QStringLiteral("10"), QStringLiteral("0")});
        }
        // Both children have built their documents by the time they say so. Only then does the
        // file written below let them go, which brings the two saves close together.
        for (QProcess &child : children)
            QVERIFY(child.waitForReadyRead(60000));
        QVERIFY(writeBytes(barrier, "go"));
        int saved = 0;
        for (QProcess &child : children) {
            QVERIFY(child.waitForFinished(60000));
            const QByteArray out = child.readAllStandardOutput();
            // The child that lost may give up, but only with the reason that another program is
            // saving, not with some half-done state.
            if (child.exitCode() == 0)
                ++saved;
            else
                QVERIFY2(out.contains("another program is saving"), out.constData());
        }
        // The two must not block each other so that neither gets through.
        QVERIFY(saved >= 1);

        QTextDocument loaded;
        QString error;
        QStringList problems;
        QVERIFY2(TemplateFile::load(&loaded, file, &error, &problems), qPrintable(error));
        QCOMPARE(problems, QStringList());
        // Both children save 60 diagrams, so the count holds whoever came last. A mixture of the
        // two would show above as a reference to a missing file.
        QCOMPARE(objects(&loaded).size(), 60);
        // The lock file is named after the template, with a dot before and .lock behind. It must
        // not be left once both saves are over.
        QVERIFY(!QFile::exists(m_base + QStringLiteral("/race/.report.html.lock")));
    }
}

// Holds the template's lock as another program would. The save has to be refused with a reason and
// without a change in the folder, and must succeed once the lock is released.
void TestTemplateFile::busySaveIsReported()
{
    QVERIFY(QDir().mkpath(QStringLiteral("busy")));
    const QString file = m_base + QStringLiteral("/busy/report.html");
    QTextDocument old;
    fillDocument(&old, QStringLiteral("old"), 2, 10);
    QString error;
    QVERIFY2(TemplateFile::save(&old, file, &error), qPrintable(error));
    const QMap<QString, QByteArray> before = snapshot(QStringLiteral("busy"));

    SaveLock other(file);
    QCOMPARE(other.tryLock(0), SaveLock::Locked);
    QTextDocument changed;
    fillDocument(&changed, QStringLiteral("new"), 3, 10);
    QVERIFY(!TemplateFile::save(&changed, file, &error));
    QVERIFY2(error.contains(QStringLiteral("report.html")) &&
                 error.contains(QStringLiteral("another program is saving it")),
             qPrintable(error));
    QMap<QString, QByteArray> after = snapshot(QStringLiteral("busy"));
    // The lock is still held here, so its file may be in the folder; it is no part of the
    // template.
    after.remove(QStringLiteral(".report.html.lock"));
    QCOMPARE(after, before);

    other.unlock();
    // The same call as before, so the lock was the only thing in its way.
    QVERIFY2(TemplateFile::save(&changed, file, &error), qPrintable(error));
}

void TestTemplateFile::copyKeepsItsDiagrams()
{
    // b.html is a copy of a.html and names a's diagram files; saving a.html
    // with other diagrams must not take them from b.
    QVERIFY(QDir().mkpath(QStringLiteral("copy")));
    const QString a = m_base + QStringLiteral("/copy/a.html");
    const QString b = m_base + QStringLiteral("/copy/b.html");
    QTextDocument first;
    fillDocument(&first, QStringLiteral("first"), 3, 10);
    QString error;
    QVERIFY2(TemplateFile::save(&first, a, &error), qPrintable(error));
    QVERIFY(QFile::copy(a, b));

    QTextDocument second;
    fillDocument(&second, QStringLiteral("second"), 2, 10);
    QVERIFY2(TemplateFile::save(&second, a, &error), qPrintable(error));

    // A diagram deleted although one of the two templates still names it would be reported here as
    // a problem.
    for (const QString &file : {a, b}) {
        QTextDocument loaded;
        QStringList problems;
        QVERIFY2(TemplateFile::load(&loaded, file, &error, &problems), qPrintable(error));
        QCOMPARE(problems, QStringList());
    }
    // Once b no longer names them, the next save of a removes them.
    QVERIFY(QFile::remove(b));
    QVERIFY2(TemplateFile::save(&second, a, &error), qPrintable(error));
    // Two diagrams belong to the second document. The three of the first are unused now that
    // b.html is gone.
    QCOMPARE(QDir(QStringLiteral("copy"))
                 .entryList({QStringLiteral("a-diagram-*.svg")}, QDir::Files)
                 .size(),
             2);
}

void TestTemplateFile::structureRefusedBeforeParsing_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("why");

    // Tables that are opened and not closed: each round adds one level of nesting with only 15
    // bytes.
    QByteArray tables;
    for (int i = 0; i < 5000; ++i)
        tables += "<table><tr><td>";
    QTest::newRow("tables nested 5000 deep") << tables << "tables more than 8 deep";
    QTest::newRow("100000 list items")
        << "<ul>" + QByteArray("<li>x</li>").repeated(100000) + "</ul>"
        << "list items";
    QTest::newRow("20000 nested spans")
        << QByteArray("<span>").repeated(20000) << "elements more than 64 deep";
    // No tags at all: one word of 20000 letters without a place to break the line.
    QTest::newRow("plain text word") << QByteArray(20000, 'x') << "word of more than";
    // Passes the reading of the text; Qt nests a table for each stray cell.
    QTest::newRow("stray cells after a table")
        << "<table>d<td>" + QByteArray("</table><td>").repeated(12) << "tables more than 8 deep";
}

// The refusal must come before the document is touched: its HTML is compared before and after. The
// reason has to name the file and the limit that was passed.
void TestTemplateFile::structureRefusedBeforeParsing()
{
    QFETCH(QByteArray, html);
    QFETCH(QString, why);
    QVERIFY(writeBytes(QStringLiteral("hostile.html"), html));

    QTextDocument doc;
    doc.setHtml(QStringLiteral("<p>The report so far</p>"));
    const QString before = doc.toHtml();
    QString error;
    QVERIFY(!TemplateFile::load(&doc, QStringLiteral("hostile.html"), &error));
    QVERIFY2(error.contains(QStringLiteral("hostile.html")) && error.contains(why),
             qPrintable(error));
    QCOMPARE(doc.toHtml(), before);
}

void TestTemplateFile::manyReferencesShareOneDiagram()
{
    QTextDocument doc;
    fillDocument(&doc, QStringLiteral("one"), 1, 10);
    QString error;
    QVERIFY2(TemplateFile::save(&doc, QStringLiteral("one.html"), &error), qPrintable(error));
    const QStringList stored = QDir().entryList({QStringLiteral("one-diagram-*.svg")}, QDir::Files);
    QCOMPARE(stored.size(), 1);

    QByteArray html = "<html><body>";
    // Every second reference has "./" before the name. Both spellings mean the same file and must
    // lead to the same diagram.
    for (int i = 0; i < 20; ++i)
        html +=
            "<p><img src=\"" + QByteArray(i % 2 ? "./" : "") + stored.first().toUtf8() + "\"></p>";
    QVERIFY(writeBytes(QStringLiteral("many.html"), html + "</body></html>"));
    QTextDocument loaded;
    QStringList problems;
    QVERIFY2(TemplateFile::load(&loaded, QStringLiteral("many.html"), &error, &problems),
             qPrintable(error));
    QCOMPARE(problems, QStringList());
    const QVector<Piece> found = objects(&loaded);
    QCOMPARE(found.size(), 20);
    const DiagramPicture first = QCPDocumentObject::picture(found.first().format);
    QVERIFY(!first.isNull());
    for (const Piece &piece : found)
        QVERIFY(QCPDocumentObject::picture(piece.format) == first); // one parse, shared
}

// Two million characters in a data URL that holds no picture. The problem has to be reported
// without quoting all of them: a message under 400 characters that gives the full length instead.
void TestTemplateFile::longNamesQuotedShort()
{
    const QByteArray address = "data:text/plain;base64," + QByteArray(2000000, 'A');
    QVERIFY(writeBytes(QStringLiteral("long.html"),
                       "<html><body><p><img src=\"" + address + "\"></p></body></html>"));
    QTextDocument loaded;
    QString error;
    QStringList problems;
    QVERIFY2(TemplateFile::load(&loaded, QStringLiteral("long.html"), &error, &problems),
             qPrintable(error));
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.first().size() < 400, qPrintable(problems.first().left(400)));
    QVERIFY2(problems.first().contains(QStringLiteral("characters in all")),
             qPrintable(problems.first()));
}

void TestTemplateFile::pictureBombsWithinBudget()
{
    // A 1 KB run-length-encoded BMP that decodes to 10 000 x 9 999 pixels, just under what one
    // picture may have; six of them take a template past what all its pictures may have.
    QByteArray bomb;
    // Writes the header field by field. QDataStream is big-endian unless told otherwise, while BMP
    // needs little-endian.
    QDataStream out(&bomb, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // Where the pixel data starts: 14 bytes of file header, 40 of picture header and 256 colours
    // of 4 bytes, 1078 in all.
    const quint32 offset = 14 + 40 + 256 * 4;
    // writeRawData() because << with a string would put its length in front of the two letters.
    out.writeRawData("BM", 2);
    out << quint32(offset + 2) << quint16(0) << quint16(0) << offset;
    // Size of this header, width, height, one plane, 8 bits for each pixel, run-length encoding,
    // and 2 bytes of pixel data. The resolution and the number of colours follow.
    out << quint32(40) << qint32(10000) << qint32(9999) << quint16(1) << quint16(8) << quint32(1)
        << quint32(2) << qint32(2835) << qint32(2835) << quint32(256) << quint32(0);
    for (int i = 0; i < 256; ++i)
        out << quint8(i) << quint8(i) << quint8(i) << quint8(0);
    out << quint8(0) << quint8(1); // end of the picture at once
    // 1078 bytes and the two of pixel data make 1080.
    QVERIFY(bomb.size() < 1200);

    QByteArray html = "<html><body><p>";
    for (int i = 0; i < 6; ++i) {
        QVERIFY(writeBytes(QStringLiteral("bomb%1.bmp").arg(i), bomb));
        html += "<img src=\"bomb" + QByteArray::number(i) + ".bmp\">";
    }
    QVERIFY(writeBytes(QStringLiteral("bombs.html"), html + "</p></body></html>"));
    QTextDocument loaded;
    QString error;
    QStringList problems;
    QVERIFY2(TemplateFile::load(&loaded, QStringLiteral("bombs.html"), &error, &problems),
             qPrintable(error));
    // Four fit into the 400 megapixels, the last two are left out and named.
    QCOMPARE(problems.size(), 2);
    // Each picture counts 99.99 megapixels: four come to 399.96 and a fifth would pass 400. So the
    // problems name bomb4 and bomb5, in the order of the template.
    for (int i = 0; i < 2; ++i) {
        QVERIFY2(problems.at(i).startsWith(QStringLiteral("bomb%1.bmp: ").arg(4 + i)) &&
                     problems.at(i).contains(QStringLiteral("400 megapixels")),
                 qPrintable(problems.at(i)));
    }
    const QImage shown =
        loaded.resource(QTextDocument::ImageResource, QUrl(QStringLiteral("bomb0.bmp")))
            .value<QImage>();
    // The pictures that are let in are not kept at 10000 x 9999: the longer side is brought to
    // maxDecodedSide.
    QCOMPARE(qMax(shown.width(), shown.height()), PictureLimits::maxDecodedSide);
}

void TestTemplateFile::saveOnlyIntoRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why"); // empty: saved

    QTest::newRow("fifo") << "fifo"
                          << "FIFO";
    QTest::newRow("device") << "device"
                            << "device";
    QTest::newRow("socket") << "socket"
                            << "socket";
    QTest::newRow("link to a fifo") << "link to fifo"
                                    << "FIFO";
    QTest::newRow("dangling link") << "dangling link"
                                   << "link";
    QTest::newRow("link to a file is written through") << "link to file" << QString();
}

// Puts an entry of the given kind at target.html and saves over it. Only a regular file or a link
// to one may be written; the other kinds are refused with a reason that names the kind.
void TestTemplateFile::saveOnlyIntoRegularFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    const QString target = m_base + QStringLiteral("/target.html");
    const QString made = makeSpecialFile(kind, target);
    QVERIFY2(made.isEmpty(), qPrintable(made));
    const QFileInfo before(target);

    QTextDocument doc;
    fillDocument(&doc, QStringLiteral("saved"), 1, 10);
    QString error;
    const bool saved = TemplateFile::save(&doc, target, &error);
    if (!why.isEmpty()) {
        QVERIFY(!saved);
        QVERIFY2(error.contains(QStringLiteral("target.html")) && error.contains(why),
                 qPrintable(error));
        // The entry is as it was, and no diagram was written for it.
        QCOMPARE(QFileInfo(target).isSymLink(), before.isSymLink());
        QCOMPARE(QFileInfo(target).isFile(), before.isFile());
        QVERIFY(QDir().entryList({QStringLiteral("target-diagram-*")}, QDir::Files).isEmpty());
        // Rows with a reason end here; the link to a regular file goes on below.
        return;
    }
    QVERIFY2(saved, qPrintable(error));
    // The link itself must survive: a save that replaced the name would leave a plain file here
    // and the link's target with its old content.
    QVERIFY(QFileInfo(target).isSymLink());
    QTextDocument loaded;
    QStringList problems;
    QVERIFY2(TemplateFile::load(&loaded, target, &error, &problems), qPrintable(error));
    QCOMPARE(problems, QStringList());
    QVERIFY(loaded.toPlainText().startsWith(QStringLiteral("saved ")));
}

// Written out instead of using QTEST_MAIN because the program has two roles: it runs the tests, or
// it does one save as the child of a test.
int main(int argc, char *argv[])
{
    // Comes before the choice of role, since the child works with documents and fonts as well.
    QApplication app(argc, argv);
    // Names the template to save. The arguments after the program's name then describe the
    // document and are not options for Qt Test.
    const QString child = qEnvironmentVariable("TRACEBOOK_SAVE_CHILD");
    if (!child.isEmpty())
        return saveAsChild(child, app.arguments().mid(1));
    TestTemplateFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_templatefile.moc"
