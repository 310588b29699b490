/*
 * Moves the process into a folder below the user's documents when an environment variable asks for
 * it, and otherwise leaves the current folder alone.
 */
#include "workingfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

const char *WorkingFolder::desktopStartVariable()
{
    return "TRACEBOOK_DESKTOP_START";
}

QString WorkingFolder::documentsFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return QDir(documents).filePath(QStringLiteral("Tracebook"));
}

bool WorkingFolder::applyStartRule(QString *errorString)
{
    // Unset, empty or non-numeric values read as 0, so only the number 1 switches folders.
    if (qEnvironmentVariableIntValue(desktopStartVariable()) != 1)
        return true;
    const QString folder = documentsFolder();
    QString reason;
    // mkpath also succeeds when the folder already exists, so later starts pass here too.
    if (!QDir().mkpath(folder))
        reason = QCoreApplication::translate("WorkingFolder", "The folder %1 could not be created.")
                     .arg(QDir::toNativeSeparators(folder));
    else if (!QDir::setCurrent(folder))
        reason = QCoreApplication::translate("WorkingFolder", "The folder %1 could not be entered.")
                     .arg(QDir::toNativeSeparators(folder));
    if (reason.isEmpty())
        return true;
    if (errorString)
        *errorString = reason;
    return false;
}
