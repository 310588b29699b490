#ifndef SYSTEMWRITE_H
#define SYSTEMWRITE_H

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <cerrno>
#include <unistd.h>

// Writes all of bytes past Qt's buffer, so a failure reports the system's reason (a full disk,
// a file size limit) rather than "Unknown error".
inline bool systemWriteAll(QFileDevice *file, const QByteArray &bytes, QString *why)
{
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(file->handle(), data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            *why = qt_error_string(errno);
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

#endif // SYSTEMWRITE_H
