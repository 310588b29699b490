/*
 * Stores one folder per kind of dialog in the settings. folder() falls back to defaultFolder()
 * without overwriting the stored value, so a folder that reappears is used again.
 */
#include "recentfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

QString settingsKey(RecentFolders::Kind kind)
{
    switch (kind) {
    case RecentFolders::Recordings:
        return QStringLiteral("folders/recordings");
    case RecentFolders::Templates:
        return QStringLiteral("folders/templates");
    case RecentFolders::Pictures:
        return QStringLiteral("folders/pictures");
    // Leaves the switch for the return below it, which gives the function a result on every path.
    case RecentFolders::Pdfs:
        break;
    }
    return QStringLiteral("folders/pdf");
}

} // namespace

QString RecentFolders::defaultFolder(Kind kind)
{
    const QDir current = QDir::current();
    switch (kind) {
    case Recordings:
        return current.absoluteFilePath(QStringLiteral("data"));
    case Templates:
    case Pictures:
        return current.absoluteFilePath(QStringLiteral("templates"));
    case Pdfs:
        break;
    }
    return current.absoluteFilePath(QStringLiteral("pdf"));
}

QString RecentFolders::folder(Kind kind)
{
    const QString stored = QSettings().value(settingsKey(kind)).toString();
    if (!stored.isEmpty() && QFileInfo(stored).isDir())
        return stored;
    return defaultFolder(kind);
}

void RecentFolders::remember(Kind kind, const QString &filePath)
{
    // A cancelled file dialog returns an empty path; the folder remembered earlier then stays.
    if (filePath.isEmpty())
        return;
    QSettings().setValue(settingsKey(kind), QFileInfo(filePath).absolutePath());
}
