/*
 * Checks that PictureImport brings a picture into the templates folder by copying it, reusing an
 * equal copy or refusing it, and that odd file names survive insertion, saving and loading. init()
 * makes a fresh temporary folder the current one for each test row; the relative paths in the
 * rows, helpers and imports all start there, and m_base hands the same folder to
 * PictureImport::import(). The rows for import() describe files as short entries, which
 * createFiles() turns into real ones; the test then compares the returned reference and what is
 * left in templates. Refused, turned and oddly named pictures have tests of their own.
 */
#include "pictureimport.h"
#include "picturelimits.h"
#include "templatefile.h"

#include "testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

#include "filesizelimit.h"

#include <sys/stat.h>

namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A PNG picture of its own for each tag; "BIG" stands for one well past the
// file size limit used below, a tag ending in "~" for the picture of the tag
// before it with its last byte changed (same size, other content), "TEXT" for
// a file that is no picture at all.
QByteArray contentFor(const QString &tag)
{
    if (tag == QLatin1String("TEXT"))
        return "just some text";
    if (tag.endsWith(QLatin1Char('~'))) {
        // Flipping the lowest bit of the last byte keeps the length, so a comparison by size alone
        // would take the two files for the same one.
        QByteArray bytes = contentFor(tag.chopped(1));
        bytes[bytes.size() - 1] = char(bytes.at(bytes.size() - 1) ^ 1);
        return bytes;
    }
    if (tag == QLatin1String("BIG")) {
        QImage noise(120, 120, QImage::Format_RGB32);
        // A fixed seed and arithmetic that wraps at 32 bits give the same noise in each run. Noise
        // hardly compresses: 120 x 120 pixels of 3 bytes are 43200 bytes, so the PNG stays far
        // above the 4096 bytes set as the limit in import().
        quint32 x = 12345;
        for (int i = 0; i < noise.width() * noise.height(); ++i) {
            x = x * 1103515245 + 12345;
            noise.setPixel(i % noise.width(), i / noise.width(), x >> 8);
        }
        return encoded(noise, "PNG");
    }
    // One pixel for each character, with the character code as its red value: "A" gives a single
    // pixel with red 65, "B" one with red 66. The tags used here thus give different pictures, and
    // the same tag gives the same bytes.
    QImage image(tag.size(), 1, QImage::Format_RGB32);
    for (int i = 0; i < tag.size(); ++i)
        image.setPixel(i, 0, qRgb(tag.at(i).unicode() % 256, 7, 99));
    return encoded(image, "PNG");
}

// Creates "path:content" entries below the current folder.
bool createFiles(const QStringList &files)
{
    for (const QString &entry : files) {
        const int colon = entry.indexOf(QLatin1Char(':'));
        const QString path = entry.left(colon);
        const QString content = entry.mid(colon + 1);
        // The parent folder comes first for each kind of entry, since no file, FIFO or link can be
        // created in a missing folder. For a bare name such as "secret" the parent is ".", which
        // exists already.
        if (!QDir().mkpath(QFileInfo(path).path()))
            return false;
        if (content == QLatin1String("DIR")) {
            if (!QDir().mkpath(path))
                return false;
            continue;
        }
        if (content == QLatin1String("FIFO")) {
            if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
                return false;
            continue;
        }
        if (entry.contains(QLatin1String(":LINK:"))) {
            // QFile::link() takes the target first and the link second. A relative target counts
            // from the folder of the link: "pics/a.png:LINK:../secret" makes pics/a.png point to
            // secret in the current folder.
            const QStringList parts = entry.split(QLatin1String(":LINK:"));
            if (!QFile::link(parts.at(1), parts.at(0)))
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

// Lists the names directly in templates, not those in its subfolders. A missing folder and a plain
// file named templates both give an empty list. The order is by character, and "-" comes before
// ".", so a-2.png stands before a.png in the expected lists, while pic stands before pic-2.
QStringList templatesEntries()
{
    return QDir(QStringLiteral("templates"))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

// A picture takes one character of the document; position is the index of that character from the
// start of the document.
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

// The name in the "quote and tag" row would, if taken as markup, turn the text after it bold. This
// finds such text by its weight.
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
    // Qt Test runs init() before each row of each test and pairs a test with its rows by the
    // "_data" ending. The _data functions themselves run before init(), so they only build values
    // and touch no files.
    void init();
    void import_data();
    void import();
    void hostileNames_data();
    void hostileNames();
    void refusedPictures_data();
    void refusedPictures();
    void exifOrientation();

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
    // Empty means that the import must be refused with an error. The list in the next column is
    // what templates holds afterwards, in the order of templatesEntries().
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
    // Names are tried in turn, a.png, a-2.png, a-3.png, and a file with equal content ends the
    // search: here a.png differs and a-2.png is equal, so nothing is added.
    QTest::newRow("identical copy under the second name: reused")
        << QStringList{"pics/a.png:A", "templates/a.png:B", "templates/a-2.png:A"} << "pics/a.png"
        << "templates/a-2.png" << QStringList{"a-2.png", "a.png"} << false;
    QTest::newRow("same size, other content")
        << QStringList{"pics/a.png:AAAA", "templates/a.png:AAAA~"} << "pics/a.png"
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
    // The folder x shows that templates itself is still there; a cut-off copy left behind would
    // stand beside it as a.png.
    QTest::newRow("copy fails midway: nothing left")
        << QStringList{"pics/a.png:BIG", "templates/x:DIR"} << "pics/a.png"
        << "" << QStringList{"x"} << true;
    QTest::newRow("text file named like a picture")
        << QStringList{"pics/a.png:TEXT"} << "pics/a.png"
        << "" << QStringList{} << false;
    QTest::newRow("link to a file that is no picture")
        << QStringList{"secret:TEXT", "pics/a.png:LINK:../secret"} << "pics/a.png"
        << "" << QStringList{} << false;
    QTest::newRow("link to a picture is copied as the picture")
        << QStringList{"photos/p.png:P", "pics/a.png:LINK:../photos/p.png"} << "pics/a.png"
        << "templates/a.png" << QStringList{"a.png"} << false;
    QTest::newRow("FIFO") << QStringList{"pics/a.png:FIFO"} << "pics/a.png"
                          << "" << QStringList{} << false;
}

void TestPictureImport::import()
{
    QFETCH(QStringList, files);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    QFETCH(QStringList, templatesAfter);
    QFETCH(bool, limitFileSize);

    QVERIFY(createFiles(files));
    // Reading a FIFO here would wait for a writer forever.
    const bool readable = QFileInfo(source).isFile();
    const QByteArray sourceBytes = readable ? fileBytes(source) : QByteArray();
    QString error;
    QString reference;
    if (limitFileSize) {
        // Set only now, since createFiles() had to write the larger source first. The block ends
        // the life of this object before the comparisons below.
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
    if (readable)
        QCOMPARE(fileBytes(source), sourceBytes);
}

void TestPictureImport::refusedPictures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");

    QImage small(8, 6, QImage::Format_RGB32);
    small.fill(Qt::green);
    QTest::newRow("GIF") << encoded(small, "GIF") << "not a PNG or JPEG";
    QTest::newRow("BMP") << encoded(small, "BMP") << "not a PNG or JPEG";
    QTest::newRow("SVG") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"5\" "
                                       "height=\"5\"><rect width=\"5\" height=\"5\"/></svg>")
                         << "not a PNG or JPEG";
    QTest::newRow("empty") << QByteArray() << "not a PNG or JPEG";
    // A valid PNG of 138 bytes declaring 30000 x 30000 pixels.
    QTest::newRow("picture bomb")
        << QByteArray::fromHex(
               "89504e470d0a1a0a0000000d4948445200007530000075300800000000434ca7660000005149"
               "444154789cedc13101000000c2a0f54f6d0d0fa0000000000000000000000000000000000000"
               "0000000000000000000000000000000000000000000000000000000000000000000000000000"
               "0000de0cea620001b651c1150000000049454e44ae426082")
        << "megapixels";
    // The first half still holds the PNG signature, so the format is recognised and the refusal
    // has to come from reading the picture, unlike the rows that are turned away for their format.
    const QByteArray png = encoded(small, "PNG");
    QTest::newRow("broken PNG") << png.left(png.size() / 2) << "damaged or incomplete";
}

void TestPictureImport::refusedPictures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    QVERIFY(writeBytes(QStringLiteral("pic.png"), bytes));
    QString error;
    QCOMPARE(PictureImport::import(QStringLiteral("pic.png"), m_base, &error), QString());
    QVERIFY2(error.contains(QStringLiteral("pic.png")) && error.contains(why), qPrintable(error));
    QVERIFY(!QFileInfo::exists(QStringLiteral("templates/pic.png")));
}

void TestPictureImport::exifOrientation()
{
    // A JPEG 40 wide and 20 high whose EXIF data says "rotate by 90 degrees".
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 20; ++y)
        image.setPixel(0, y, qRgb(0, 0, 0));
    QByteArray jpeg = encoded(image, "JPEG");
    // The length counts its own 2 bytes but not the marker: 2 + 6 for the name + 8 for the header
    // + 2 for the count + 12 for the entry + 4 at the end = 34. Another entry would need a new
    // length.
    const QByteArray exif = QByteArray::fromHex("ffe10022"                 // APP1, 34 bytes
                                                "457869660000"             // "Exif\0\0"
                                                "4d4d002a00000008"         // big-endian TIFF
                                                "0001"                     // one entry
                                                "011200030000000100060000" // orientation 6
                                                "00000000");               // no next IFD
    // Offset 2 is just behind the two-byte start marker of the JPEG, so the EXIF data becomes its
    // first segment.
    jpeg.insert(2, exif);
    QVERIFY(writeBytes(QStringLiteral("turned.jpg"), jpeg));

    QString error;
    const QString reference = PictureImport::import(QStringLiteral("turned.jpg"), m_base, &error);
    QCOMPARE(reference, QStringLiteral("templates/turned.jpg"));
    // The file stays as it was; it is shown turned upright.
    QCOMPARE(fileBytes(reference), jpeg);
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::ReadOnly);
    // The orientation is applied while reading, so 40 x 20 comes out as 20 x 40 although the bytes
    // have not changed.
    const QImage shown = PictureLimits::read(&buffer, PictureLimits::importFormats(), &error);
    QCOMPARE(shown.size(), QSize(20, 40));
}

void TestPictureImport::hostileNames_data()
{
    QTest::addColumn<QString>("name");
    // Put into HTML unescaped, the names in these rows would end an attribute, add another one,
    // open a tag, or have their entity decoded and so come back as a different name.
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
    // Position 7 is behind the 7 characters of "before ", so the picture must become the character
    // at index 7, which plain text shows as the object replacement character.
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

    // From here the document goes through a file: the name has to survive being written as HTML
    // and read again, with the picture, the text and its weight as before.
    QVERIFY2(TemplateFile::save(&doc, QStringLiteral("t.html"), &error), qPrintable(error));
    QTextEdit edit;
    QStringList problems;
    QVERIFY2(TemplateFile::load(edit.document(), QStringLiteral("t.html"), &error, &problems),
             qPrintable(error));
    QCOMPARE(problems, QStringList());
    QCOMPARE(edit.toPlainText(), expectedText);
    found = images(edit.document());
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().format.name(), reference);
    QVERIFY(!hasBoldText(edit.document()));
}

QTEST_MAIN(TestPictureImport)
#include "tst_pictureimport.moc"
