#include "runtimefolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

void RuntimeFolder::provide()
{
#ifdef Q_OS_UNIX
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QByteArray path = QFile::encodeName(QDir::tempPath()) + "/tracebook-runtime-" +
                            QByteArray::number(qulonglong(getuid()));
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return;
    // Someone else's folder, or a link planted under that name, is not ours to use.
    struct stat info;
    if (lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 0777) != 0700)
        return;
    qputenv("XDG_RUNTIME_DIR", path);
#endif
}
