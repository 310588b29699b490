#ifndef FILEKINDS_H
#define FILEKINDS_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

// Makes a file system entry of a kind at path, for tests of where files may
// be written: "file", "folder", "fifo", "device" (a node like /dev/null; needs
// root), "socket", "dangling link", or "link to KIND", which makes KIND at
// path + ".target" and a relative link to it. Returns an empty string, or why
// the entry could not be made.
inline QString makeSpecialFile(const QString &kind, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const auto failed = [&](const char *what) {
        return QStringLiteral("%1 %2: %3")
            .arg(QString::fromLatin1(what), path, QString::fromLocal8Bit(std::strerror(errno)));
    };
    if (kind == QLatin1String("file")) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("old content\n") != 12)
            return path + QStringLiteral(": ") + file.errorString();
        return QString();
    }
    if (kind == QLatin1String("folder"))
        return QDir().mkdir(path) ? QString() : QStringLiteral("mkdir ") + path;
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(name.constData(), 0644) == 0 ? QString() : failed("mkfifo");
    if (kind == QLatin1String("device"))
        return ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0
                   ? QString()
                   : failed("mknod (tests of devices need root)");
    if (kind == QLatin1String("socket")) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(name.size()) >= sizeof(address.sun_path))
            return path + QStringLiteral(": too long for a socket");
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            return failed("socket");
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        const QString why = bound ? QString() : failed("bind");
        ::close(fd);
        return why;
    }
    if (kind == QLatin1String("dangling link"))
        return ::symlink("nowhere.pdf", name.constData()) == 0 ? QString() : failed("symlink");
    if (kind.startsWith(QLatin1String("link to "))) {
        const QString target = path + QStringLiteral(".target");
        const QString why = makeSpecialFile(kind.mid(8), target);
        if (!why.isEmpty())
            return why;
        const QByteArray relative = QFile::encodeName(QFileInfo(target).fileName());
        return ::symlink(relative.constData(), name.constData()) == 0 ? QString()
                                                                      : failed("symlink");
    }
    return QStringLiteral("unknown kind ") + kind;
}

#endif
