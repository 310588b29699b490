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

    enum Use { Window, NoWindow };
    // Sets the names, version, desktop file name and, for a program that opens windows, the
    // window icon on the running application; call it right after the QApplication exists.
    // Without windows the icon is left out: reading it loads the image plugins, some 8 ms of
    // every report made on the command line.
    static void apply(Use use = Window);

private:
    AppIdentity() = delete;
};

#endif // APPIDENTITY_H
