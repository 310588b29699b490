// The recent templates and recordings: newest first, ten of each, no repeats, and a menu that
// offers the ones still there.
#include "recentfiles.h"

#include "testfiles.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

// Checks the stored lists of recent files through the static functions of RecentFiles, then the
// menu that an instance builds from them. The lists persist in QSettings, so init() empties these
// before each test.
class TstRecentFiles : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }
    void newestFirst();
    void menuOffersWhatIsThere();
};

void TstRecentFiles::newestFirst()
{
    QTemporaryDir dir;
    for (int i = 0; i < 12; ++i)
        RecentFiles::add(RecentFiles::Recordings, dir.filePath(QStringLiteral("r%1.csv").arg(i)));
    RecentFiles::add(RecentFiles::Recordings, dir.filePath("r5.csv"));
    // The twelve adds leave r11 down to r2. Adding r5 again moves it to the front without pushing
    // out r2, giving r5, r11 to r6, r4, r3, r2. None of these files exists: files() lists them all
    // the same.
    const QStringList files = RecentFiles::files(RecentFiles::Recordings);
    QCOMPARE(files.size(), RecentFiles::MaxFiles);
    QCOMPARE(files.first(), dir.filePath("r5.csv"));
    QCOMPARE(files.at(1), dir.filePath("r11.csv"));
    QCOMPARE(files.count(dir.filePath("r5.csv")), 1);
    QVERIFY(!files.contains(dir.filePath("r1.csv")));
    QVERIFY(RecentFiles::files(RecentFiles::Templates).isEmpty());
}

void TstRecentFiles::menuOffersWhatIsThere()
{
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath("kept.html"), "<p>x</p>"));
    RecentFiles::add(RecentFiles::Templates, dir.filePath("gone.html"));
    RecentFiles::add(RecentFiles::Templates, dir.filePath("kept.html"));
    QWidget parent;
    RecentFiles recent(&parent);
    // The menu is never opened here, so the signal that makes it fill itself is sent by hand. Only
    // kept.html was written to disk.
    emit recent.menu()->aboutToShow();
    QStringList texts;
    QAction *kept = nullptr;
    for (QAction *action : recent.menu()->actions()) {
        texts << action->text();
        if (action->text().startsWith(QLatin1String("kept.html")))
            kept = action;
    }
    QVERIFY2(kept, qPrintable(texts.join('|')));
    QVERIFY(!texts.join('|').contains("gone.html"));
    QVERIFY(texts.contains("none yet")); // no recordings
    QSignalSpy chosen(&recent, &RecentFiles::templateChosen);
    kept->trigger();
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().toString(), dir.filePath("kept.html"));
}

QTEST_MAIN(TstRecentFiles)
#include "tst_recentfiles.moc"
