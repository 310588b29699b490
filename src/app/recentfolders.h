#ifndef RECENTFOLDERS_H
#define RECENTFOLDERS_H

#include <QString>

// The folder each kind of file dialog used last, kept in QSettings. A kind
// that was never used, or whose folder is gone, starts in its usual folder
// below the working folder.
class RecentFolders
{
public:
    enum Kind { Recordings, Templates, Pictures, Pdfs };

    // Absolute path of the folder a dialog for `kind` should open in.
    static QString folder(Kind kind);
    // Remembers the folder of `filePath` (a file chosen or dropped) for `kind`.
    static void remember(Kind kind, const QString &filePath);
    // The usual folder, absolute: data, templates, templates and pdf below
    // the current working folder.
    static QString defaultFolder(Kind kind);

private:
    RecentFolders() = delete;
};

#endif // RECENTFOLDERS_H
