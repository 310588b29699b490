#include "pictureimport.h"
#include "templatefile.h"

#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

#include "filesizelimit.h"

namespace {

// "BIG" stands for content well past the file size limit used below.
QByteArray contentFor(const QString &tag)
{
    if (tag == QLatin1String("BIG")) {
        QByteArray big;
        for (int i = 0; i < 50000; ++i)
            big += QByteArray::number(i);
        return big;
    }
    return tag.toUtf8();
}

// Creates "path:content" entries below the current folder.
bool createFiles(const QStringList &files)
{
    for (const QString &entry : files) {
        const int colon = entry.lastIndexOf(QLatin1Char(':'));
        const QString path = entry.left(colon);
        const QString content = entry.mid(colon + 1);
        if (!QDir().mkpath(QFileInfo(path).path()))
            return false;
        if (content == QLatin1String("DIR")) {
            if (!QDir().mkpath(path))
                return false;
            continue;
        }
        QFile file(path);
        const QByteArray bytes = contentFor(content);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

QStringList templatesEntries()
{
    return QDir(QStringLiteral("templates"))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

struct ImageChar
{
    int position;
    QTextImageFormat format;
};

QVector<ImageChar> images(const QTextDocument *doc)
{
    QVector<ImageChar> result;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                result.append(
                    {it.fragment().position(), it.fragment().charFormat().toImageFormat()});
        }
    }
    return result;
}

bool hasBoldText(const QTextDocument *doc)
{
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().fontWeight() > QFont::Normal)
                return true;
        }
    }
    return false;
}

} // namespace

class TestPictureImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void import_data();
    void import();
    void hostileNames_data();
    void hostileNames();

private:
    QScopedPointer<QTemporaryDir> m_dir;
    QString m_base;
};

void TestPictureImport::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_base = QDir::currentPath();
}

void TestPictureImport::import_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("templatesAfter");
    QTest::addColumn<bool>("limitFileSize");

    QTest::newRow("inside templates: no copy")
        << QStringList{"templates/a.png:A"} << "templates/a.png"
        << "templates/a.png" << QStringList{"a.png"} << false;
    QTest::newRow("inside templates, reached through ..")
        << QStringList{"templates/a.png:A", "pics/x:DIR"} << "pics/../templates/a.png"
        << "templates/a.png" << QStringList{"a.png"} << false;
    QTest::newRow("inside a templates subfolder")
        << QStringList{"templates/sub/a.png:A"} << "templates/sub/a.png"
        << "templates/sub/a.png" << QStringList{"sub"} << false;
    QTest::newRow("outside: copied")
        << QStringList{"pics/a.png:A", "templates/other.png:O"} << "pics/a.png"
        << "templates/a.png" << QStringList{"a.png", "other.png"} << false;
    QTest::newRow("templates folder missing: created")
        << QStringList{"pics/a.png:A"} << "pics/a.png"
        << "templates/a.png" << QStringList{"a.png"} << false;
    QTest::newRow("folder named like templates elsewhere")
        << QStringList{"pics/templates/a.png:A"} << "pics/templates/a.png"
        << "templates/a.png" << QStringList{"a.png"} << false;
    QTest::newRow("name taken by other content: next free name")
        << QStringList{"pics/a.png:A", "templates/a.png:B"} << "pics/a.png"
        << "templates/a-2.png" << QStringList{"a-2.png", "a.png"} << false;
    QTest::newRow("two names taken")
        << QStringList{"pics/a.png:A", "templates/a.png:B", "templates/a-2.png:C"} << "pics/a.png"
        << "templates/a-3.png" << QStringList{"a-2.png", "a-3.png", "a.png"} << false;
    QTest::newRow("name taken by a folder")
        << QStringList{"pics/a.png:A", "templates/a.png:DIR"} << "pics/a.png"
        << "templates/a-2.png" << QStringList{"a-2.png", "a.png"} << false;
    QTest::newRow("identical content: reused")
        << QStringList{"pics/a.png:A", "templates/a.png:A"} << "pics/a.png"
        << "templates/a.png" << QStringList{"a.png"} << false;
    QTest::newRow("identical copy under the second name: reused")
        << QStringList{"pics/a.png:A", "templates/a.png:B", "templates/a-2.png:A"} << "pics/a.png"
        << "templates/a-2.png" << QStringList{"a-2.png", "a.png"} << false;
    QTest::newRow("same size, other content")
        << QStringList{"pics/a.png:AAAA", "templates/a.png:AAAB"} << "pics/a.png"
        << "templates/a-2.png" << QStringList{"a-2.png", "a.png"} << false;
    QTest::newRow("no suffix") << QStringList{"pics/pic:A", "templates/pic:B"} << "pics/pic"
                               << "templates/pic-2" << QStringList{"pic", "pic-2"} << false;
    QTest::newRow("source missing") << QStringList{} << "pics/none.png"
                                    << "" << QStringList{} << false;
    QTest::newRow("source is a folder") << QStringList{"pics/a.png:DIR"} << "pics/a.png"
                                        << "" << QStringList{} << false;
    QTest::newRow("templates is a file")
        << QStringList{"pics/a.png:A", "templates:T"} << "pics/a.png"
        << "" << QStringList{} << false;
    QTest::newRow("copy fails midway: nothing left")
        << QStringList{"pics/a.png:BIG", "templates/x:DIR"} << "pics/a.png"
        << "" << QStringList{"x"} << true;
}

void TestPictureImport::import()
{
    QFETCH(QStringList, files);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    QFETCH(QStringList, templatesAfter);
    QFETCH(bool, limitFileSize);

    QVERIFY(createFiles(files));
    const QByteArray sourceBytes = fileBytes(source);
    QString error;
    QString reference;
    if (limitFileSize) {
        FileSizeLimit limit(4096);
        QVERIFY(limit.isActive());
        reference = PictureImport::import(source, m_base, &error);
    } else {
        reference = PictureImport::import(source, m_base, &error);
    }

    QCOMPARE(reference, expected);
    if (expected.isEmpty()) {
        QVERIFY(!error.isEmpty());
    } else {
        QCOMPARE(fileBytes(QDir(m_base).filePath(reference)), sourceBytes);
    }
    QCOMPARE(templatesEntries(), templatesAfter);
    // The source itself is never touched.
    QCOMPARE(fileBytes(source), sourceBytes);
}

void TestPictureImport::hostileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("quote and tag") << "a'><b>x.png";
    QTest::newRow("double quote") << "q\" onerror=\"x.png";
    QTest::newRow("image tag") << "<img src=y>.png";
    QTest::newRow("entity") << "a&amp;b.png";
}

void TestPictureImport::hostileNames()
{
    QFETCH(QString, name);
    QVERIFY(QDir().mkpath(QStringLiteral("pics")));
    QImage png(8, 8, QImage::Format_RGB32);
    png.fill(Qt::green);
    QVERIFY(png.save(QStringLiteral("pics/") + name, "PNG"));

    QString error;
    const QString reference = PictureImport::import(QStringLiteral("pics/") + name, m_base, &error);
    QCOMPARE(reference, QStringLiteral("templates/") + name);

    QTextDocument doc;
    doc.setPlainText(QStringLiteral("before after"));
    QTextCursor cursor(&doc);
    cursor.setPosition(7);
    PictureImport::insertPicture(cursor, reference);
    const QString expectedText = QStringLiteral("before ") +
                                 QChar(QChar::ObjectReplacementCharacter) + QStringLiteral("after");
    QCOMPARE(doc.toPlainText(), expectedText);
    QVector<ImageChar> found = images(&doc);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().position, 7);
    QCOMPARE(found.first().format.name(), reference);
    QVERIFY(!hasBoldText(&doc));

    QVERIFY2(TemplateFile::save(&doc, QStringLiteral("t.html"), m_base, &error), qPrintable(error));
    QTextEdit edit;
    QVERIFY2(TemplateFile::load(&edit, QStringLiteral("t.html"), m_base, &error),
             qPrintable(error));
    QCOMPARE(edit.toPlainText(), expectedText);
    found = images(edit.document());
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().format.name(), reference);
    QVERIFY(!hasBoldText(edit.document()));
}

QTEST_MAIN(TestPictureImport)
#include "tst_pictureimport.moc"
