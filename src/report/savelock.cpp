#include "savelock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

SaveLock::SaveLock(const QString &fileName)
{
    const QFileInfo info(fileName);
    m_path =
        info.absoluteDir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".lock"));
}

SaveLock::~SaveLock()
{
    unlock();
}

SaveLock::Result SaveLock::tryLock(int timeoutMs)
{
    if (m_fd >= 0)
        return Locked;
    const QByteArray path = QFile::encodeName(m_path);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // O_NOFOLLOW: a link planted under the name is not followed.
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            m_error = qt_error_string(errno);
            return Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The holder before us may have removed the file after we opened
            // it; then our lock is on a file nobody else will look at.
            struct stat opened
            {
            };
            struct stat named
            {
            };
            if (::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 &&
                opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
                m_fd = fd;
                return Locked;
            }
            ::close(fd);
            continue;
        }
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK && error != EINTR) {
            m_error = qt_error_string(error);
            return Failed;
        }
        if (waited.elapsed() >= timeoutMs)
            return Busy;
        QThread::msleep(20);
    }
}

void SaveLock::unlock()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so whoever opens the name next makes a new file.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}
