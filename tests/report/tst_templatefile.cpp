#include "qcpdocumentobject.h"
#include "templatefile.h"

#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QPicture>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextEdit>
#include <QTextTable>
#include <QtTest>
#include <qcustomplot.h>

#include "filesizelimit.h"

namespace {

QTextCharFormat plotFormat(int width, int height)
{
    QCustomPlot plot;
    plot.resize(700, 400);
    plot.legend->setVisible(true);
    QCPGraph *graph = plot.addGraph();
    graph->setName(QStringLiteral("P1"));
    graph->setData({0, 1, 2, 3}, {1, 3, 2, 4}, true);
    plot.rescaleAxes();
    return QCPDocumentObject::generatePlotFormat(&plot, width, height);
}

QSize pictureSize(const QTextFormat &format)
{
    return qvariant_cast<QPicture>(format.property(QCPDocumentObject::PicturePropertyId))
        .boundingRect()
        .size();
}

void insertRichText(QTextCursor &cursor)
{
    QTextBlockFormat centered;
    centered.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(centered);
    QTextCharFormat heading;
    heading.setFontWeight(QFont::Bold);
    heading.setFontPointSize(18);
    cursor.insertText(QStringLiteral("Heading"), heading);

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
    QString text;
    QTextCharFormat format;
    QTextBlockFormat block;
};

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
    const int at = doc->toPlainText().indexOf(word);
    QTextCursor cursor(const_cast<QTextDocument *>(doc));
    cursor.setPosition(at + 1);
    return {word, cursor.charFormat(), cursor.blockFormat()};
}

} // namespace

class TestTemplateFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void roundTrip_data();
    void roundTrip();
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

private:
    QScopedPointer<QTemporaryDir> m_dir;
    QString m_base;
};

void TestTemplateFile::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_base = QDir::currentPath();
}

void TestTemplateFile::roundTrip_data()
{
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
    const QTextCharFormat first = plotFormat(diagrams.first().width(), diagrams.first().height());
    for (const QSize &size : diagrams) {
        const QTextCharFormat format = sameTwice ? first : plotFormat(size.width(), size.height());
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    }

    QString error;
    QVERIFY2(TemplateFile::save(&doc, QStringLiteral("report.html"), m_base, &error),
             qPrintable(error));
    const QString html = QString::fromUtf8(fileBytes(QStringLiteral("report.html")));
    // Outside the templates folder the names carry a tag of the template's path.
    const QRegularExpression stored(
        QStringLiteral("src=\"(templates/report-[0-9a-f]{8}-diagram-(\\d+)\\.pic)\""));
    int count = 0;
    for (auto it = stored.globalMatch(html); it.hasNext(); ++count) {
        const QRegularExpressionMatch m = it.next();
        QCOMPARE(m.captured(2).toInt(), count + 1);
        QPicture picture;
        QVERIFY(picture.load(m.captured(1)));
        QCOMPARE(picture.boundingRect().size(), diagrams.at(count));
    }
    QCOMPARE(count, diagrams.size());

    QTextEdit edit;
    edit.setPlainText(QStringLiteral("old content"));
    QVERIFY2(TemplateFile::load(&edit, QStringLiteral("report.html"), m_base, &error),
             qPrintable(error));
    const QTextDocument *loaded = edit.document();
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
    QCOMPARE(found.size(), diagrams.size() + 1);
    QVERIFY(found.first().format.isImageFormat());
    QCOMPARE(found.first().format.toImageFormat().name(), QStringLiteral("templates/photo.png"));
    for (int i = 0; i < diagrams.size(); ++i) {
        const QTextCharFormat format = found.at(i + 1).format;
        QCOMPARE(format.objectType(), 7998);
        QCOMPARE(pictureSize(format), diagrams.at(i));
    }
    if (inTable) {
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
    QVERIFY2(TemplateFile::save(&doc, QStringLiteral("saved.html"), m_base, &error),
             qPrintable(error));
    QVERIFY(QTextDocumentWriter(QStringLiteral("writer.html")).write(&doc));
    const QByteArray expected = fileBytes(QStringLiteral("writer.html"));
    QVERIFY(expected.contains("<meta name=\"qrichtext\""));
    QCOMPARE(fileBytes(QStringLiteral("saved.html")), expected);
    QVERIFY(!QFileInfo::exists(QStringLiteral("templates")));
}

void TestTemplateFile::diagramTemplateMatchesWriterWithImage()
{
    // Apart from the image standing in for the diagram, nothing else changes.
    QTextDocument withDiagram;
    QTextCursor cursor(&withDiagram);
    insertRichText(cursor);
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), plotFormat(600, 300));
    cursor.insertText(QStringLiteral(" after"));

    QTextDocument withImage;
    QTextCursor imageCursor(&withImage);
    insertRichText(imageCursor);
    QTextImageFormat image;
    image.setName(QStringLiteral("templates/my.report-diagram-1.pic"));
    QVERIFY(QDir().mkpath(QStringLiteral("templates")));
    image.setWidth(600);
    image.setHeight(300);
    imageCursor.insertImage(image);
    imageCursor.insertText(QStringLiteral(" after"), QTextCharFormat());

    QString error;
    QVERIFY2(TemplateFile::save(&withDiagram, QStringLiteral("templates/my.report.html"), m_base,
                                &error),
             qPrintable(error));
    QVERIFY(QTextDocumentWriter(QStringLiteral("writer.html")).write(&withImage));
    QCOMPARE(fileBytes(QStringLiteral("templates/my.report.html")),
             fileBytes(QStringLiteral("writer.html")));
    // The document being edited keeps its diagram.
    QCOMPARE(objects(&withDiagram).first().format.objectType(), 7998);
}

void TestTemplateFile::saveFailure_data()
{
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
    QTest::newRow("templates folder blocked by a file") << "templates"
                                                        << "report.html" << true;
    QTest::newRow("diagram file blocked by a folder") << "picture"
                                                      << "templates/report.html" << true;
}

void TestTemplateFile::saveFailure()
{
    QFETCH(QString, fault);
    QFETCH(QString, fileName);
    QFETCH(bool, withDiagram);

    const QByteArray good = "<html><body><p>good old template</p></body></html>";
    if (fault == QLatin1String("picture"))
        QVERIFY(QDir().mkpath(QStringLiteral("templates/report-diagram-1.pic")));
    if (fault == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(fileName));
    else if (fault != QLatin1String("none"))
        QVERIFY(writeBytes(fileName, good));
    if (fault == QLatin1String("templates"))
        QVERIFY(writeBytes(QStringLiteral("templates"), "not a folder"));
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
    if (fault == QLatin1String("limit")) {
        FileSizeLimit limit(4096);
        QVERIFY(limit.isActive());
        saved = TemplateFile::save(&doc, fileName, m_base, &error);
    } else {
        saved = TemplateFile::save(&doc, fileName, m_base, &error);
    }
    QVERIFY(!saved);
    QVERIFY(!error.isEmpty());
    if (fault == QLatin1String("folder"))
        QVERIFY(QFileInfo(fileName).isDir());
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
}

void TestTemplateFile::loadFailure()
{
    QFETCH(QString, fileName);
    QVERIFY(QDir().mkdir(QStringLiteral("folder.html")));
    QTextEdit edit;
    edit.setHtml(QStringLiteral("<p><b>keep</b> me</p>"));
    const QString html = edit.toHtml();

    QString error;
    QVERIFY(!TemplateFile::load(&edit, fileName, m_base, &error));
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
    QTest::newRow("Latin-1 without charset")
        << QByteArray("<html><body><p>" + word.toLatin1() + "</p></body></html>") << word;
    QTest::newRow("UTF-8 byte order mark")
        << QByteArray("\xef\xbb\xbf<html><body><p>" + word.toUtf8() + "</p></body></html>") << word;
    QString utf16Text =
        QStringLiteral("\ufeff<html><body><p>") + word + QStringLiteral("</p></body></html>");
    QTest::newRow("UTF-16 byte order mark")
        << QByteArray(reinterpret_cast<const char *>(utf16Text.utf16()), utf16Text.size() * 2)
        << word;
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
    QVERIFY2(TemplateFile::load(&edit, QStringLiteral("in.html"), m_base, &error),
             qPrintable(error));
    QCOMPARE(edit.toPlainText(), expected);
    // Plain text keeps its runs of spaces, which HTML would have collapsed.
    QCOMPARE(edit.document()->blockCount(), expected.count(QLatin1Char('\n')) + 1);
}

void TestTemplateFile::sameNameInTwoFoldersKeepsOwnDiagrams()
{
    const QStringList paths = {QStringLiteral("templates/report.html"),
                               QStringLiteral("archive/report.html"),
                               QStringLiteral("other/report.html")};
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
        QVERIFY2(TemplateFile::save(&doc, paths.at(i), m_base, &error), qPrintable(error));
    }
    // A later save of another report.html must not replace an earlier one's diagram.
    for (int i = 0; i < paths.size(); ++i) {
        QTextEdit edit;
        QVERIFY2(TemplateFile::load(&edit, paths.at(i), m_base, &error), qPrintable(error));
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

    QTest::newRow("stored diagram") << "templates/t-diagram-1.pic" << true;
    QTest::newRow("diagram path not clean") << "templates/./t-diagram-1.pic" << true;
    QTest::newRow("photo") << "templates/photo.png" << false;
    QTest::newRow("picture file missing") << "templates/none.pic" << false;
    QTest::newRow("corrupt picture file") << "templates/bad.pic" << false;
    QTest::newRow("picture outside templates") << "other/t-diagram-1.pic" << false;
    QTest::newRow("picture escaping templates") << "templates/../t-diagram-1.pic" << false;
    QTest::newRow("absolute picture path") << "ABS/templates/t-diagram-1.pic" << false;
}

void TestTemplateFile::loadRestoresOnlyStoredDiagrams()
{
    QFETCH(QString, name);
    QFETCH(bool, diagram);
    name.replace(QLatin1String("ABS"), m_base);

    QPicture picture = qvariant_cast<QPicture>(
        plotFormat(300, 200).property(QCPDocumentObject::PicturePropertyId));
    for (const QString &folder : QStringList{"templates", "other", "."}) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(picture.save(folder + QStringLiteral("/t-diagram-1.pic")));
    }
    QImage png(4, 4, QImage::Format_RGB32);
    png.fill(Qt::red);
    QVERIFY(png.save(QStringLiteral("templates/photo.png")));
    QVERIFY(writeBytes(QStringLiteral("templates/bad.pic"), "not a picture at all"));

    QTextDocument source;
    QTextImageFormat image;
    image.setName(name);
    QTextCursor(&source).insertImage(image);
    QString error;
    QVERIFY(TemplateFile::save(&source, QStringLiteral("t.html"), m_base, &error));

    QTextEdit edit;
    if (name.endsWith(QLatin1String("bad.pic")))
        QTest::ignoreMessage(QtWarningMsg, "QPicturePaintEngine::checkFormat: Incorrect header");
    QVERIFY2(TemplateFile::load(&edit, QStringLiteral("t.html"), m_base, &error),
             qPrintable(error));
    const QVector<Piece> found = objects(edit.document());
    QCOMPARE(found.size(), 1);
    if (diagram) {
        QCOMPARE(found.first().format.objectType(), int(QCPDocumentObject::PlotTextFormat));
        QCOMPARE(pictureSize(found.first().format), QSize(300, 200));
    } else {
        QVERIFY(found.first().format.isImageFormat());
        QCOMPARE(found.first().format.toImageFormat().name(), name);
    }
}

QTEST_MAIN(TestTemplateFile)
#include "tst_templatefile.moc"
