#include "pictureimport.h"

#include "picturelimits.h"
#include "resourcefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextImageFormat>

namespace {

const QString templatesFolder = QStringLiteral("templates");

void setError(QString *errorString, const QString &message)
{
    if (errorString)
        *errorString = message;
}

// Path of file below folder, or an empty string when it lies elsewhere.
QString pathBelow(const QString &folder, const QString &file)
{
    if (folder.isEmpty() || file.isEmpty())
        return QString();
    const QString relative = QDir(folder).relativeFilePath(file);
    if (relative.isEmpty() || relative == QLatin1String("..") ||
        relative.startsWith(QLatin1String("../")) || !QDir::isRelativePath(relative))
        return QString();
    return relative;
}

bool sameContent(const QString &a, const QString &b)
{
    QFile first(a);
    QFile second(b);
    if (first.size() != second.size() || !first.open(QIODevice::ReadOnly) ||
        !second.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 chunk = 1 << 16;
    while (!first.atEnd()) {
        const QByteArray left = first.read(chunk);
        if (left.isEmpty() || left != second.read(chunk))
            return false;
    }
    return second.atEnd();
}

QString candidateName(const QFileInfo &source, int number)
{
    if (number == 1)
        return source.fileName();
    QString name = source.completeBaseName() + QLatin1Char('-') + QString::number(number);
    if (!source.suffix().isEmpty())
        name += QLatin1Char('.') + source.suffix();
    return name;
}

} // namespace

QString PictureImport::import(const QString &sourcePath, const QString &basePath,
                              QString *errorString)
{
    const QString folder = QDir(basePath).absoluteFilePath(templatesFolder);
    const QString name = importInto(sourcePath, folder, errorString);
    return name.isEmpty() ? QString() : templatesFolder + QLatin1Char('/') + name;
}

QString PictureImport::importInto(const QString &sourcePath, const QString &folder,
                                  QString *errorString)
{
    QFile source;
    QString why;
    const bool picture =
        ResourceFolder::openRegular(sourcePath, &source, &why) &&
        !PictureLimits::read(&source, PictureLimits::importFormats(), &why).isNull();
    if (!picture) {
        setError(
            errorString,
            tr("Cannot import the picture %1: %2").arg(QDir::toNativeSeparators(sourcePath), why));
        return QString();
    }
    source.close();
    return copyInto(sourcePath, folder, errorString);
}

QString PictureImport::copyInto(const QString &sourcePath, const QString &folder,
                                QString *errorString, bool *copied)
{
    if (copied)
        *copied = false;
    const QFileInfo source(sourcePath);
    QFile sourceFile(sourcePath);
    if (!source.isFile() || !sourceFile.open(QIODevice::ReadOnly)) {
        setError(errorString,
                 tr("Cannot read the picture %1: %2")
                     .arg(QDir::toNativeSeparators(sourcePath), source.exists() && !source.isFile()
                                                                    ? tr("not a file")
                                                                    : sourceFile.errorString()));
        return QString();
    }
    sourceFile.close();

    const QString targetPath = QDir::cleanPath(QDir(folder).absolutePath());
    // Already there (also through a symbolic link): refer to it as it is.
    QString inside = pathBelow(targetPath, QDir::cleanPath(source.absoluteFilePath()));
    if (inside.isEmpty())
        inside = pathBelow(QFileInfo(targetPath).canonicalFilePath(), source.canonicalFilePath());
    if (!inside.isEmpty())
        return inside;

    if (!QDir().mkpath(targetPath)) {
        setError(errorString,
                 tr("Cannot create the folder %1").arg(QDir::toNativeSeparators(targetPath)));
        return QString();
    }
    const QDir target(targetPath);
    // Never overwrite a different picture that a template may already show.
    for (int number = 1; number < 10000; ++number) {
        const QString name = candidateName(source, number);
        const QString path = target.filePath(name);
        const QFileInfo existing(path);
        if (existing.exists() || existing.isSymLink()) {
            if (existing.isFile() && !existing.isSymLink() && sameContent(sourcePath, path))
                return name;
            continue;
        }
        if (!sourceFile.copy(path)) {
            if (QFileInfo::exists(path))
                continue; // taken meanwhile
            setError(errorString,
                     tr("Cannot copy %1 to %2: %3")
                         .arg(QDir::toNativeSeparators(sourcePath), QDir::toNativeSeparators(path),
                              sourceFile.errorString()));
            return QString();
        }
        if (copied)
            *copied = true;
        return name;
    }
    setError(errorString, tr("No free file name for %1 in %2")
                              .arg(source.fileName(), QDir::toNativeSeparators(targetPath)));
    return QString();
}

void PictureImport::insertPicture(QTextCursor cursor, const QString &reference)
{
    // An image format, never HTML text, so no file name can add markup.
    QTextImageFormat format;
    format.setName(reference);
    cursor.insertImage(format);
}
