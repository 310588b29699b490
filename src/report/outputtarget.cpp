#include "outputtarget.h"

#include "quotedtext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace {

bool status(const QString &fileName, struct stat *st, bool followLinks)
{
    const QByteArray name = QFile::encodeName(fileName);
    return (followLinks ? ::stat(name.constData(), st) : ::lstat(name.constData(), st)) == 0;
}

// Why an entry of this type is no place for a report; empty for a regular file.
QString refusal(mode_t mode, bool throughLink)
{
    if (S_ISREG(mode))
        return QString();
    if (S_ISDIR(mode))
        return throughLink ? OutputTarget::tr("it is a link to a folder, not to a file")
                           : OutputTarget::tr("it is a folder, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return throughLink ? OutputTarget::tr("it is a link to a device, not to a file")
                           : OutputTarget::tr("it is a device, not a file");
    if (S_ISFIFO(mode))
        return throughLink ? OutputTarget::tr("it is a link to a FIFO (named pipe), not to a file")
                           : OutputTarget::tr("it is a FIFO (named pipe), not a file");
    if (S_ISSOCK(mode))
        return throughLink ? OutputTarget::tr("it is a link to a socket, not to a file")
                           : OutputTarget::tr("it is a socket, not a file");
    return throughLink ? OutputTarget::tr("it is a link to something that is not a file")
                       : OutputTarget::tr("it is not a regular file");
}

} // namespace

QString OutputTarget::resolve(const QString &fileName, QString *why)
{
    if (fileName.isEmpty()) {
        *why = tr("the name is empty");
        return QString();
    }
    const QFileInfo info(fileName);
    struct stat entry
    {
    };
    if (!status(fileName, &entry, false)) {
        // A new file; a missing folder on the way is for the writer to report.
        if (errno == ENOENT)
            return info.absoluteFilePath();
        *why = qt_error_string(errno);
        return QString();
    }
    if (!S_ISLNK(entry.st_mode)) {
        *why = refusal(entry.st_mode, false);
        return why->isEmpty() ? info.absoluteFilePath() : QString();
    }

    struct stat target
    {
    };
    if (!status(fileName, &target, true)) {
        if (errno == ENOENT) {
            *why = tr("it is a link to %1, which does not exist")
                       .arg(QuotedText::shortened(QDir::toNativeSeparators(info.symLinkTarget())));
        } else {
            *why = tr("it is a link that cannot be followed: %1").arg(qt_error_string(errno));
        }
        return QString();
    }
    *why = refusal(target.st_mode, true);
    if (!why->isEmpty())
        return QString();
    // Replacing the file beside itself keeps the link, and the rename on one file system.
    return info.canonicalFilePath();
}

OutputTarget::FileId OutputTarget::fileId(const QString &fileName)
{
    struct stat st
    {
    };
    if (!status(fileName, &st, true))
        return FileId();
    return {quint64(st.st_dev), quint64(st.st_ino)};
}
