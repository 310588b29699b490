/*
 * Checks how an output name is turned into the file to be written, and when two names mean the
 * same file. The cases are real entries of the file system, made in a temporary folder that init
 * makes current before each data row, so all names can be relative. resolve compares the path or
 * the refusal with the row and then makes sure that the entry was left alone. fileId compares the
 * identities of two names, directly and through a set.
 */
#include "outputtarget.h"

#include "filekinds.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// The type of the entry itself, links not followed; 0 when there is none.
mode_t entryType(const QString &path)
{
    // The empty braces set all members to zero.
    struct stat st
    {
    };
    // S_IFMT cuts off the permission bits, so two results differ only when the kind of entry does.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

} // namespace

class TestOutputTarget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void resolve_data();
    void resolve();
    void fileId_data();
    void fileId();

private:
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestOutputTarget::init()
{
    // The new folder is made first, then the one of the row before is deleted with its contents.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // Both the names in the rows and the entries made by makeSpecialFile count from the current
    // folder.
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TestOutputTarget::resolve_data()
{
    QTest::addColumn<QString>("kind"); // what stands at out.pdf, see makeSpecialFile
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written"); // the file replaced, relative; empty when refused
    QTest::addColumn<QString>("reason");  // the refusal

    QTest::newRow("new name") << ""
                              << "out.pdf"
                              << "out.pdf"
                              << "";
    QTest::newRow("regular file") << "file"
                                  << "out.pdf"
                                  << "out.pdf"
                                  << "";
    // The link itself has to stay, so the file to replace is the one it points to.
    QTest::newRow("link to a file is written through") << "link to file"
                                                       << "out.pdf"
                                                       << "out.pdf.target"
                                                       << "";
    // Two steps, out.pdf to out.pdf.target to out.pdf.target.target; the end of the chain is
    // expected, not the next link.
    QTest::newRow("link to a link to a file") << "link to link to file"
                                              << "out.pdf"
                                              << "out.pdf.target.target"
                                              << "";
    QTest::newRow("folder") << "folder"
                            << "out.pdf"
                            << ""
                            << "it is a folder, not a file";
    QTest::newRow("device") << "device"
                            << "out.pdf"
                            << ""
                            << "it is a device, not a file";
    QTest::newRow("fifo") << "fifo"
                          << "out.pdf"
                          << ""
                          << "it is a FIFO (named pipe), not a file";
    QTest::newRow("socket") << "socket"
                            << "out.pdf"
                            << ""
                            << "it is a socket, not a file";
    QTest::newRow("link to a fifo") << "link to fifo"
                                    << "out.pdf"
                                    << ""
                                    << "it is a link to a FIFO (named pipe), not to a file";
    QTest::newRow("link to a device") << "link to device"
                                      << "out.pdf"
                                      << ""
                                      << "it is a link to a device, not to a file";
    QTest::newRow("link to a folder") << "link to folder"
                                      << "out.pdf"
                                      << ""
                                      << "it is a link to a folder, not to a file";
    // Only the end of the message is given, since the reason is looked for inside the whole text.
    QTest::newRow("dangling link") << "dangling link"
                                   << "out.pdf"
                                   << ""
                                   << "nowhere.pdf, which does not exist";
    // out.pdf is a regular file here, so nothing can lie below it. The reason is the system's text
    // for ENOTDIR.
    QTest::newRow("below a regular file") << "file"
                                          << "out.pdf/report.pdf"
                                          << ""
                                          << "Not a directory";
    QTest::newRow("empty name") << ""
                                << ""
                                << ""
                                << "the name is empty";
}

void TestOutputTarget::resolve()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, written);
    QFETCH(QString, reason);

    // An empty kind means that nothing stands at out.pdf.
    if (!kind.isEmpty()) {
        const QString why = makeSpecialFile(kind, QStringLiteral("out.pdf"));
        // makeSpecialFile answers with what went wrong, so an empty text is success.
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
    // Taken with lstat, so a link counts as a link and its replacement by a plain file would be
    // noticed.
    const mode_t before = entryType(QStringLiteral("out.pdf"));

    QString why;
    const QString path = OutputTarget::resolve(name, &why);
    // A refusal has two sides: no path, and a reason that contains the row's text.
    if (written.isEmpty()) {
        QVERIFY(path.isEmpty());
        QVERIFY2(why.contains(reason), qPrintable(why));
    } else {
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // The temporary folder may itself be reached through a link, so the expected path starts
        // from its canonical form.
        QCOMPARE(path, QDir(QDir::current().canonicalPath()).filePath(written));
    }
    // Only looked at.
    QCOMPARE(entryType(QStringLiteral("out.pdf")), before);
}

void TestOutputTarget::fileId_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");

    QTest::newRow("one name") << "rec.csv"
                              << "rec.csv" << true;
    QTest::newRow("other spelling") << "rec.csv"
                                    << "./sub/../rec.csv" << true;
    // The folder's name is not known yet when the rows are made; fileId puts it in for $PWD.
    QTest::newRow("absolute and relative") << "rec.csv"
                                           << "$PWD/rec.csv" << true;
    QTest::newRow("symbolic link") << "link.pdf"
                                   << "rec.csv" << true;
    // Neither name is a link to the other, so following links would not show that they are one
    // file.
    QTest::newRow("hard link") << "hard.pdf"
                               << "rec.csv" << true;
    // Equal content is not enough: these are two files.
    QTest::newRow("copy with equal bytes") << "copy.csv"
                                           << "rec.csv" << false;
    QTest::newRow("one missing") << "missing.pdf"
                                 << "rec.csv" << false;
    // Even the same name twice is not the same file when there is no file.
    QTest::newRow("both missing") << "missing.pdf"
                                  << "missing.pdf" << false;
    QTest::newRow("dangling link") << "dangling.pdf"
                                   << "rec.csv" << false;
}

void TestOutputTarget::fileId()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    b.replace(QLatin1String("$PWD"), QDir::currentPath());

    QVERIFY(makeSpecialFile(QStringLiteral("file"), QStringLiteral("rec.csv")).isEmpty());
    QVERIFY(makeSpecialFile(QStringLiteral("file"), QStringLiteral("copy.csv")).isEmpty());
    QVERIFY(
        makeSpecialFile(QStringLiteral("dangling link"), QStringLiteral("dangling.pdf")).isEmpty());
    // The spelling "./sub/../rec.csv" can only be looked up if sub exists.
    QVERIFY(QDir().mkdir(QStringLiteral("sub")));
    QVERIFY(QFile::link(QStringLiteral("rec.csv"), QStringLiteral("link.pdf")));
    // QFile::link makes symbolic links, so the hard link needs the system call.
    QCOMPARE(::link("rec.csv", "hard.pdf"), 0);

    const OutputTarget::FileId idA = OutputTarget::fileId(a);
    const OutputTarget::FileId idB = OutputTarget::fileId(b);
    // Without the null check, two missing files could compare equal.
    QCOMPARE(!idA.isNull() && idA == idB, same);
    // A set of inputs finds any spelling of one.
    const QSet<OutputTarget::FileId> inputs{OutputTarget::fileId(QStringLiteral("rec.csv"))};
    // Holds for each row because b is rec.csv in some spelling wherever a exists, and a missing a
    // must not be found.
    QCOMPARE(inputs.contains(idA), same);
}

// No application object is created; files and strings do without one.
QTEST_APPLESS_MAIN(TestOutputTarget)
#include "tst_outputtarget.moc"
