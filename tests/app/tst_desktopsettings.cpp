// What the program keeps and where it works: the folder each file dialog
// used last, the window's geometry, the working folder when started from the
// desktop entry, and the names it gives itself. All settings live in this
// test's temporary scope (settingsscope.cpp), never in the user's.
#include "mainwindowtestaccess.h"

#include "appidentity.h"
#include "recentfolders.h"
#include "testfiles.h"
#include "windowgeometry.h"
#include "workingfolder.h"

#include <QAction>
#include <QFileDialog>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <iostream>
#include <memory>
#include <sstream>

namespace {

struct QuietCout
{
    std::stringstream sink;
    std::streambuf *old = std::cout.rdbuf(sink.rdbuf());
    ~QuietCout() { std::cout.rdbuf(old); }
};

// Sets an environment variable for one scope and puts the old value back.
struct ScopedEnv
{
    QByteArray name;
    QByteArray old;
    bool had;
    ScopedEnv(const char *n, const QByteArray &value)
        : name(n), old(qgetenv(n)), had(qEnvironmentVariableIsSet(n))
    {
        if (value.isNull())
            qunsetenv(n);
        else
            qputenv(n, value);
    }
    ~ScopedEnv()
    {
        if (had)
            qputenv(name, old);
        else
            qunsetenv(name);
    }
};

} // namespace

class TstDesktopSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void settingsStayInTheTestScope();
    void rememberedFolders_data();
    void rememberedFolders();
    void kindsKeepTheirOwnFolder();
    void windowGeometry();
    void workingFolder_data();
    void workingFolder();
    void identity();

private:
    QTemporaryDir workDir;
    std::unique_ptr<MainWindow> window;
    QString path(const QString &relative) const { return workDir.filePath(relative); }
    // Runs the command `trigger` (a button or an action) and answers its file
    // dialog with `choice`, or cancels it if `choice` is empty. Returns the
    // folder the dialog opened in.
    QString dialogFolder(const QString &trigger, const QString &choice = QString());
};

void TstDesktopSettings::initTestCase()
{
    QVERIFY(workDir.isValid());
    QVERIFY(QDir::setCurrent(workDir.path()));
    for (const char *folder : {"data", "templates", "pdf", "other"})
        QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeBytes(path("other/rec.csv"), smallRecordingBytes()));
    QVERIFY(writeBytes(path("other/templ.html"), "<p>t</p>"));
    QVERIFY(writeBytes(path("other/pic.png"), pictureFileBytes("PNG", Qt::red)));
}

void TstDesktopSettings::init()
{
    QSettings().clear();
    QVERIFY(QDir::setCurrent(workDir.path()));
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TstDesktopSettings::cleanup()
{
    window.reset();
    QDir(path("gone")).removeRecursively();
}

QString TstDesktopSettings::dialogFolder(const QString &trigger, const QString &choice)
{
    QString opened;
    answerNextDialog<QFileDialog>([&opened, choice](QFileDialog *d) {
        opened = d->directory().absolutePath();
        if (choice.isEmpty())
            d->reject();
        else
            typeFileName(d, choice);
    });
    QuietCout quiet;
    if (auto *button = window->findChild<QPushButton *>(trigger))
        button->click();
    else
        window->findChild<QAction *>(trigger)->trigger();
    window->findChild<QTextEdit *>("textEdit")->document()->setModified(false);
    return opened;
}

void TstDesktopSettings::settingsStayInTheTestScope()
{
    const QString file = QSettings().fileName();
    QVERIFY2(file.startsWith(QDir::tempPath() + "/"), qPrintable(file));
    QVERIFY2(!file.startsWith(QDir::homePath() + "/.config"), qPrintable(file));
}

void TstDesktopSettings::rememberedFolders_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("usual");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("recording") << "loadDiag"
                               << "data"
                               << "other/rec.csv";
    QTest::newRow("template saved") << "saveTempl"
                                    << "templates"
                                    << "other/saved.html";
    QTest::newRow("template loaded") << "loadTempl"
                                     << "templates"
                                     << "other/templ.html";
    QTest::newRow("picture") << "actionImportImage"
                             << "templates"
                             << "other/pic.png";
    QTest::newRow("PDF") << "savePDF"
                         << "pdf"
                         << "other/report.pdf";
}

void TstDesktopSettings::rememberedFolders()
{
    QFETCH(QString, trigger);
    QFETCH(QString, usual);
    QFETCH(QString, chosen);

    // Never used: the usual folder below the working folder.
    QCOMPARE(dialogFolder(trigger, path(chosen)), path(usual));
    // Then the folder of the file chosen last, also in a new window.
    QCOMPARE(dialogFolder(trigger), path("other"));
    window = std::make_unique<MainWindow>();
    QCOMPARE(dialogFolder(trigger), path("other"));

    // A remembered folder that is gone falls back to the usual one.
    QVERIFY(QDir().mkpath(path("gone")));
    QString inGone = QFileInfo(path(chosen)).fileName();
    if (trigger == "loadDiag" || trigger == "loadTempl" || trigger == "actionImportImage")
        QVERIFY(QFile::copy(path(chosen), path("gone/" + inGone)));
    dialogFolder(trigger, path("gone/" + inGone));
    QCOMPARE(dialogFolder(trigger), path("gone"));
    QVERIFY(QDir(path("gone")).removeRecursively());
    QCOMPARE(dialogFolder(trigger), path(usual));
}

void TstDesktopSettings::kindsKeepTheirOwnFolder()
{
    dialogFolder("loadDiag", path("other/rec.csv"));
    QCOMPARE(dialogFolder("loadDiag"), path("other"));
    QCOMPARE(dialogFolder("actionImportImage"), path("templates"));
    QCOMPARE(dialogFolder("savePDF"), path("pdf"));
    // Saving and loading templates share one folder.
    dialogFolder("saveTempl", path("other/shared.html"));
    QCOMPARE(dialogFolder("loadTempl"), path("other"));
    QCOMPARE(RecentFolders::folder(RecentFolders::Pictures), path("templates"));
}

void TstDesktopSettings::windowGeometry()
{
    // Nothing stored: the form's size stays.
    const QSize formSize = window->size();
    QVERIFY(!WindowGeometry::restore(window.get()));
    QCOMPARE(window->size(), formSize);

    window->resize(formSize + QSize(120, 60));
    QTRY_COMPARE(window->size(), formSize + QSize(120, 60));
    WindowGeometry::save(window.get());

    auto second = std::make_unique<MainWindow>();
    QVERIFY(WindowGeometry::restore(second.get()));
    QCOMPARE(second->size(), formSize + QSize(120, 60));

    // Unusable data is ignored.
    QSettings().setValue("window/geometry", QByteArray("not a geometry"));
    auto third = std::make_unique<MainWindow>();
    QVERIFY(!WindowGeometry::restore(third.get()));
    QCOMPARE(third->size(), MainWindow().size());
}

void TstDesktopSettings::workingFolder_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<bool>("documentsBlocked");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("folder"); // relative to the fake home; empty: unchanged

    QTest::newRow("from a shell") << QByteArray() << false << true << QString();
    QTest::newRow("from the desktop entry")
        << QByteArray("1") << false << true << "Documents/Tracebook";
    QTest::newRow("other value: as from a shell") << QByteArray("0") << false << true << QString();
    QTest::newRow("documents folder cannot be made")
        << QByteArray("1") << true << false << QString();
}

void TstDesktopSettings::workingFolder()
{
    QFETCH(QByteArray, variable);
    QFETCH(bool, documentsBlocked);
    QFETCH(bool, succeeds);
    QFETCH(QString, folder);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    if (documentsBlocked)
        QVERIFY(writeBytes(home.filePath("Documents"), "a file where the folder would go"));
    const QString before = QDir::currentPath();
    bool ok = false;
    QString error;
    QString after;
    {
        ScopedEnv fakeHome("HOME", QFile::encodeName(home.path()));
        ScopedEnv noUserDirs("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        ScopedEnv start(WorkingFolder::desktopStartVariable(), variable);
        ok = WorkingFolder::applyStartRule(&error);
        after = QDir::currentPath();
        QDir::setCurrent(before);
    }
    QCOMPARE(ok, succeeds);
    QCOMPARE(error.isEmpty(), succeeds);
    if (!succeeds)
        QVERIFY2(error.contains(home.filePath("Documents")), qPrintable(error));
    if (folder.isEmpty()) {
        QCOMPARE(after, before);
    } else {
        QCOMPARE(after, home.filePath(folder));
        QVERIFY(QFileInfo(home.filePath(folder)).isDir());
    }
}

void TstDesktopSettings::identity()
{
    const QString name = QCoreApplication::applicationName();
    const QString organisation = QCoreApplication::organizationName();
    const QString domain = QCoreApplication::organizationDomain();
    // The command line names itself the same way but reads no icon.
    QVERIFY(QApplication::windowIcon().availableSizes().isEmpty());
    AppIdentity::apply(AppIdentity::NoWindow);
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Tracebook"));
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.tracebook.Tracebook"));
    QVERIFY(QApplication::windowIcon().availableSizes().isEmpty());
    AppIdentity::apply();
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Tracebook"));
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Tracebook"));
    QCOMPARE(QCoreApplication::organizationDomain(), QStringLiteral("tracebook.org"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0"));
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.tracebook.Tracebook"));
    // The settings go to Tracebook/Tracebook.conf (here inside the test scope).
    QVERIFY(QSettings().fileName().endsWith("/Tracebook/Tracebook.conf"));

    const QIcon icon = QApplication::windowIcon();
    for (int size : {16, 32, 48, 256})
        QVERIFY2(icon.availableSizes().contains(QSize(size, size)),
                 qPrintable(QString::number(size)));
    QCOMPARE(MainWindow().windowIcon().availableSizes(), icon.availableSizes());

    // The desktop entry, metainfo and icons carry the same id.
    const QString id = AppIdentity::applicationId();
    const QString packaging = QStringLiteral(TRACEBOOK_SOURCE_DIR "/packaging/");
    QVERIFY(QFileInfo::exists(packaging + id + ".desktop"));
    // The metainfo gets its release version from the build.
    QVERIFY(QFileInfo::exists(packaging + id + ".metainfo.xml.in"));
    QVERIFY(QFileInfo::exists(packaging + "icons/hicolor/scalable/apps/" + id + ".svg"));
    QVERIFY(fileBytes(packaging + id + ".desktop").contains("Icon=" + id.toUtf8() + "\n"));
    QVERIFY(fileBytes(packaging + id + ".desktop")
                .contains(QByteArray("Exec=env ") + WorkingFolder::desktopStartVariable() +
                          "=1 tracebook %f\n"));

    QCoreApplication::setApplicationName(name);
    QCoreApplication::setOrganizationName(organisation);
    QCoreApplication::setOrganizationDomain(domain);
}

QTEST_MAIN(TstDesktopSettings)
#include "tst_desktopsettings.moc"
