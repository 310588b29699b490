#ifndef WORKINGFOLDER_H
#define WORKINGFOLDER_H

#include <QString>

// The program keeps its data, templates and pdf folders below its working
// folder. Started from a shell that is the shell's folder. The desktop entry
// starts it with TRACEBOOK_DESKTOP_START=1 instead, and then it works in
// "Tracebook" inside the user's documents folder, so that the home folder
// does not fill up with the program's folders.
class WorkingFolder
{
public:
    static const char *desktopStartVariable(); // "TRACEBOOK_DESKTOP_START"

    // The folder used when started from the desktop entry.
    static QString documentsFolder();

    // Enters documentsFolder() (creating it on first start) if the desktop
    // entry started the program; otherwise keeps the current folder. False
    // with a reason if the folder could not be made or entered; the current
    // folder is kept then.
    static bool applyStartRule(QString *errorString = nullptr);

private:
    WorkingFolder() = delete;
};

#endif // WORKINGFOLDER_H
