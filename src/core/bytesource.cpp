/*
 * Hands out bytes in order, from a memory block or an open file, with each read moving a position
 * forward. openRegularFile() supplies the two things a FileSource is built from, an open QFile and
 * the size it had at that moment. FileSource holds that size against what it has read, which tells
 * a real end from a file cut short. Failures come back as false or -1, with the reason in
 * *errorString.
 */
#include "bytesource.h"

#include "readingerrors.h"

#include <QFile>

#include <algorithm>
#include <cstring>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QFileInfo>
#endif

namespace RecordingReading {

// m_data is itself the read position, so bytesLeft() shrinks with each copy. The source only
// points into the caller's memory, which must outlive it.
qint64 MemorySource::read(char *buffer, qint64 max, QString *)
{
    const qint64 count = std::min(max, qint64(m_end - m_data));
    if (count > 0) {
        std::memcpy(buffer, m_data, size_t(count));
        m_data += count;
    }
    return count;
}

qint64 FileSource::read(char *buffer, qint64 max, QString *errorString)
{
    const qint64 count = m_file->read(buffer, max);
    if (count < 0) {
        setError(errorString,
                 QStringLiteral("The file could not be read: %1").arg(m_file->errorString()));
        return -1;
    }
    m_position += count;
    // A file of 1000 bytes that gives 0 after 600 was cut short, so this is an error and not the
    // end. With m_size 0 the test cannot hold, and 0 is a plain end.
    if (count == 0 && m_position < m_size) {
        setError(errorString,
                 QStringLiteral("The file became shorter while it was read, from %1 to %2 "
                                "bytes. Load it again once nothing writes to it.")
                     .arg(m_size)
                     .arg(m_file->size()));
        return -1;
    }
    return count;
}

namespace {

#ifdef Q_OS_UNIX
QString notRegularReason(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder, not a file.");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a pipe (FIFO), not a file.");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a file.");
    return QStringLiteral("it is not a regular file.");
}
#endif

} // namespace

bool openRegularFile(const QString &path, QFile *file, qint64 *size, QString *errorString)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::stat(name.constData(), &info) != 0) {
        setError(errorString,
                 QStringLiteral("The file could not be opened: %1").arg(qt_error_string(errno)));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        setError(
            errorString,
            QStringLiteral("The file could not be read: %1").arg(notRegularReason(info.st_mode)));
        return false;
    }
    // Non-blocking, in case the path was swapped for a pipe since.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        setError(errorString,
                 QStringLiteral("The file could not be opened: %1").arg(qt_error_string(errno)));
        return false;
    }
    // The path may name something else by now, so the open descriptor itself is asked. The size
    // handed out below comes from this answer.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // Taken before close(), which may set errno itself.
        const QString reason = qt_error_string(errno);
        ::close(fd);
        setError(errorString,
                 QStringLiteral("The file could not be read: %1")
                     .arg(S_ISREG(info.st_mode) ? reason : notRegularReason(info.st_mode)));
        return false;
    }
    // With AutoCloseHandle the QFile owns the descriptor once this succeeds, and closing the QFile
    // closes it.
    if (!file->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        setError(errorString,
                 QStringLiteral("The file could not be opened: %1").arg(file->errorString()));
        return false;
    }
    *size = qint64(info.st_size);
#else
    const QFileInfo info(path);
    // A path that does not exist goes on to open(), whose error text then gives the reason.
    if (info.exists() && !info.isFile()) {
        setError(errorString, info.isDir()
                                  ? QStringLiteral("The file could not be read: it is a folder, "
                                                   "not a file.")
                                  : QStringLiteral("The file could not be read: it is not a "
                                                   "regular file."));
        return false;
    }
    file->setFileName(path);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        setError(errorString,
                 QStringLiteral("The file could not be opened: %1").arg(file->errorString()));
        return false;
    }
    *size = file->size();
#endif
    return true;
}

} // namespace RecordingReading
