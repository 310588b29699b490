/*
 * Checks that pictures and diagrams named by a template are read once per file and kept within a
 * shared budget. Each test builds a fresh folder, opens a resource object on it with one limit for
 * picture pixels and one for diagram bytes, and then asks for files by relative name. The limits
 * are set so tight that a repeated read would exceed them, which turns a successful second request
 * into proof of reuse. Refusals are checked through the reason text handed back.
 */
#include "templateresources.h"

#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Tags of equal length give files of equal size but different content, which diagramBudget relies
// on when it measures one file to set the limit for another.
QByteArray svg(const QByteArray &tag)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\" "
           "viewBox=\"0 0 200 100\"><rect x=\"1\" y=\"1\" width=\"50\" height=\"20\" "
           "fill=\"#c00000\"/><text x=\"5\" y=\"50\" font-size=\"12\" fill=\"#000000\">" +
           tag + "</text></svg>";
}

} // namespace

class TestTemplateResources : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void oneReadPerFile_data();
    void oneReadPerFile();
    void pictureBudget();
    void diagramBudget();

private:
    // Replaced before each test; dropping the old object also deletes its folder.
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestTemplateResources::init()
{
    // Qt Test calls init before every test function and every data row, so files added by one test
    // cannot reach the next.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    const QDir dir(m_dir->path());
    QVERIFY(dir.mkpath(QStringLiteral("sub")));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("a.png")), pictureFileBytes("PNG", Qt::red)));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("b.png")), pictureFileBytes("PNG", Qt::blue)));
    // The link gives a.png a second path, so comparing cleaned-up names alone would not recognise
    // it as the same file.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("a.png")),
                        dir.filePath(QStringLiteral("sub/link.png"))));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("t-diagram-0123456789abcdef.svg")), svg("A")));
}

void TestTemplateResources::oneReadPerFile_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("shared");

    QTest::newRow("same name") << QStringList{"a.png", "a.png", "a.png"} << true;
    QTest::newRow("other spellings")
        << QStringList{"a.png", "./a.png", "sub/./link.png", "sub/link.png"} << true;
    QTest::newRow("other files") << QStringList{"a.png", "b.png"} << false;
}

void TestTemplateResources::oneReadPerFile()
{
    QFETCH(QStringList, names);
    QFETCH(bool, shared);

    // A budget for the pixels of one picture: a second read would not fit.
    TemplateResources resources(m_dir->path(), 8 * 6, 0);
    // Copies of a QImage share their cache key, while a separately decoded image gets a new one.
    // One key for several requests therefore means one decoded picture.
    QSet<qint64> keys;
    for (const QString &name : qAsConst(names)) {
        QString why;
        const QImage image = resources.picture(name, &why);
        // In the row with different files, a.png uses up all 48 pixels, so b.png must be refused
        // and adds no key.
        if (!shared && name != names.first()) {
            QVERIFY(image.isNull());
            QVERIFY2(why.contains(QStringLiteral("past the")), qPrintable(why));
            continue;
        }
        QVERIFY2(!image.isNull(), qPrintable(name + QStringLiteral(": ") + why));
        keys.insert(image.cacheKey());
    }
    QCOMPARE(keys.size(), 1);
}

void TestTemplateResources::pictureBudget()
{
    // Two 8 x 6 pictures fit into 100 pixels, a third does not; what was
    // refused stays refused, and what was read stays read.
    TemplateResources resources(m_dir->path(), 100, 0);
    const QDir dir(m_dir->path());
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("c.png")), pictureFileBytes("PNG", Qt::green)));
    QString why;
    QVERIFY(!resources.picture(QStringLiteral("a.png"), &why).isNull());
    QVERIFY(!resources.picture(QStringLiteral("b.png"), &why).isNull());
    QVERIFY(resources.picture(QStringLiteral("c.png"), &why).isNull());
    QVERIFY2(why.contains(QStringLiteral("8 x 6 pixels")) &&
                 why.contains(QStringLiteral("megapixels they may have together")),
             qPrintable(why));
    // The two pictures used 96 of the 100 pixels. Reading a.png again would need 48 more, so
    // success here means the kept picture was returned.
    QVERIFY(!resources.picture(QStringLiteral("a.png"), &why).isNull());
    // The variable still held the refusal of c.png, so a successful request has to clear it.
    QVERIFY(why.isEmpty());
    // A missing picture costs nothing and says why.
    QVERIFY(resources.picture(QStringLiteral("missing.png"), &why).isNull());
    QVERIFY2(why.contains(QStringLiteral("does not exist")), qPrintable(why));
}

void TestTemplateResources::diagramBudget()
{
    const QDir dir(m_dir->path());
    const QString second = QStringLiteral("t-diagram-1111111111111111.svg");
    QVERIFY(writeBytes(dir.filePath(second), svg("B")));
    // The limit is in bytes of the file, so it is taken from the size on disk.
    const qint64 size = QFileInfo(dir.filePath(second)).size();

    // Room for one diagram file: referring to it again is free, another is refused unread.
    TemplateResources resources(m_dir->path(), 0, size + 5);
    QString why;
    const DiagramPicture first =
        resources.diagram(QStringLiteral("t-diagram-0123456789abcdef.svg"), &why);
    QVERIFY2(!first.isNull(), qPrintable(why));
    // Only 5 bytes of the budget are left, so this spelling must resolve to the file already held.
    const DiagramPicture again =
        resources.diagram(QStringLiteral("./t-diagram-0123456789abcdef.svg"), &why);
    QVERIFY(again == first); // the same parsed picture, not a second copy
    QVERIFY(resources.diagram(second, &why).isNull());
    QVERIFY2(why.contains(QStringLiteral("MB they may have together")), qPrintable(why));
}

QTEST_MAIN(TestTemplateResources)
#include "tst_templateresources.moc"
