#ifndef APPIDENTITY_H
#define APPIDENTITY_H

#include <QIcon>
#include <QString>

// Who the program is to the desktop and to QSettings: its names, version,
// application id (the name of its desktop entry, icons and metainfo) and icon.
class AppIdentity
{
public:
    static QString applicationId(); // org.tracebook.Tracebook
    static QIcon applicationIcon();

    // Sets the names, version, desktop file name and window icon on the
    // running application; call it right after the QApplication exists.
    static void apply();

private:
    AppIdentity() = delete;
};

#endif // APPIDENTITY_H
