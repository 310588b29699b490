/*
 * Turns the names a report gives its pictures and diagrams into image data, reading from one
 * folder or from data: URLs. A name first passes resolve, which judges its text alone. A file is
 * then checked on disk by open, which follows links and compares the result with the folder's
 * canonical path, and openRegular confirms the file type on the descriptor itself. Only after that
 * do picture and diagram read bytes, under size limits and optional budgets shared between calls.
 * Failures come back as null values with the reason in *why.
 */
#include "resourcefolder.h"

#include "picturelimits.h"
#include "quotedtext.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "data:[<media type>][;base64],<data>"
bool decodeDataUrl(const QUrl &url, QByteArray *payload)
{
    // The encoded form keeps a comma inside the data escaped, so the first comma is the separator.
    // For data:text/plain,a%2Cb it is at index 15, the media type is the 10 characters from 5, and
    // the data decodes to "a,b".
    const QByteArray encoded = url.toEncoded();
    const int comma = encoded.indexOf(',');
    if (comma < 0)
        return false;
    const QByteArray meta = encoded.mid(5, comma - 5).toLower(); // after "data:"
    const QByteArray data = QByteArray::fromPercentEncoding(encoded.mid(comma + 1));
    if (meta.endsWith(";base64"))
        *payload = QByteArray::fromBase64(data);
    else
        *payload = data;
    return true;
}

} // namespace

// m_canonical is built from m_folder, so the members must stay declared in that order. It is empty
// when the folder does not exist, and open then refuses every file.
ResourceFolder::ResourceFolder(const QString &folder)
    : m_folder(QDir::cleanPath(QDir(folder).absolutePath())),
      m_canonical(QFileInfo(m_folder).canonicalFilePath())
{
}

QString ResourceFolder::folderOf(const QTextDocument *doc)
{
    const QString fileName = templateFile(doc);
    return fileName.isEmpty() ? QDir::currentPath() : QFileInfo(fileName).absolutePath();
}

QString ResourceFolder::templateFile(const QTextDocument *doc)
{
    // A null doc gives an empty URL, which is not a local file, so folderOf falls back to the
    // working folder.
    const QUrl url(doc ? doc->metaInformation(QTextDocument::DocumentUrl) : QString());
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

void ResourceFolder::setTemplateFile(QTextDocument *doc, const QString &fileName)
{
    doc->setMetaInformation(QTextDocument::DocumentUrl,
                            QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()).toString());
}

ResourceFolder::Kind ResourceFolder::resolve(const QUrl &name, QString *path, QString *why) const
{
    const QString scheme = name.scheme().toLower();
    if (scheme == QLatin1String("data"))
        return DataUrl;
    if (!scheme.isEmpty()) {
        *why = tr("%1: addresses are not opened").arg(QuotedText::shortened(scheme, 40));
        return Refused;
    }
    // A name such as //host/a.png has no scheme and passes the test above, but it still names a
    // host.
    if (!name.authority().isEmpty()) {
        *why = tr("addresses of other computers are not opened");
        return Refused;
    }
    // Decoded in full before the checks below, so "..%2Fa.png" is judged as "../a.png".
    const QString relative = name.path(QUrl::FullyDecoded);
    if (relative.isEmpty() || relative.contains(QChar::Null)) {
        *why = tr("the name is empty or broken");
        return Refused;
    }
    if (QDir::isAbsolutePath(relative)) {
        *why = tr("absolute paths are not opened; pictures must lie in the template's folder");
        return Refused;
    }
    // Whole components are compared: "a..b.png" passes, while "sub/../a.png" is refused although
    // it would end inside the folder.
    if (relative.split(QLatin1Char('/')).contains(QLatin1String(".."))) {
        *why = tr("it leads out of the template's folder");
        return Refused;
    }
    *path = QDir::cleanPath(m_folder + QLatin1Char('/') + relative);
    return File;
}

bool ResourceFolder::open(const QString &path, QFile *file, QString *why) const
{
    const QFileInfo info(path);
    // exists() follows links, so a dangling link counts as missing; isSymLink() tells the two
    // apart.
    if (!info.exists()) {
        *why = info.isSymLink() ? tr("it is a link to nothing") : tr("the file does not exist");
        return false;
    }
    const QString canonical = info.canonicalFilePath();
    // The closing slash keeps /reports/ab/x.png from passing as part of /reports/a. The root
    // folder already ends with one.
    const QString prefix =
        m_canonical.endsWith(QLatin1Char('/')) ? m_canonical : m_canonical + QLatin1Char('/');
    if (m_canonical.isEmpty() || !canonical.startsWith(prefix)) {
        *why = tr("it is a link leading out of the template's folder");
        return false;
    }
    return openRegular(canonical, file, why);
}

bool ResourceFolder::openRegular(const QString &path, QFile *file, QString *why)
{
    // O_NONBLOCK: a FIFO must not stop the program before it is recognised.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = qt_error_string(errno);
        return false;
    }
    struct stat status
    {
    };
    // The type is asked of the open descriptor, so it belongs to the very file that will be read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        *why = S_ISDIR(status.st_mode) ? tr("it is a folder") : tr("it is not a regular file");
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the QFile owns the descriptor and closes it; on failure it is still ours to
    // close.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *why = file->errorString();
        return false;
    }
    return true;
}

QImage ResourceFolder::picture(const QUrl &name, QString *why, qint64 *pixelBudget) const
{
    QString path;
    switch (resolve(name, &path, why)) {
    case Refused:
        return QImage();
    case DataUrl: {
        QByteArray payload;
        if (!decodeDataUrl(name, &payload)) {
            *why = tr("the data: address is malformed");
            return QImage();
        }
        return PictureLimits::read(payload, PictureLimits::shownFormats(), why, pixelBudget);
    }
    case File:
        break;
    }
    QFile file;
    if (!open(path, &file, why))
        return QImage();
    return PictureLimits::read(&file, PictureLimits::shownFormats(), why, pixelBudget);
}

DiagramPicture ResourceFolder::diagram(const QUrl &name, QString *why, qint64 *byteBudget,
                                       DiagramPicture::Parsing parsing) const
{
    QString path;
    // resolve gives no reason for a data: URL, so an empty *why here means that case. Callers must
    // pass *why in empty.
    if (resolve(name, &path, why) != File) {
        if (why->isEmpty())
            *why = tr("diagrams are kept in files");
        return DiagramPicture();
    }
    QFile file;
    if (!open(path, &file, why))
        return DiagramPicture();
    if (file.size() > PictureLimits::maxDiagramBytes) {
        *why = tr("at %1 bytes it is larger than the %2 MB a diagram may have")
                   .arg(file.size())
                   .arg(PictureLimits::maxDiagramBytes / (1024 * 1024));
        return DiagramPicture();
    }
    if (byteBudget && file.size() > *byteBudget) {
        *why = tr("at %1 bytes it would take the template's diagrams past the %2 MB they may have "
                  "together")
                   .arg(file.size())
                   .arg(PictureLimits::maxTemplateDiagramBytes / (1024 * 1024));
        return DiagramPicture();
    }
    // Charged before reading, so a file that then fails to read or parse still uses up its share.
    if (byteBudget)
        *byteBudget -= file.size();
    // As large as the file, not as the bound: a buffer of the bound's size for every diagram
    // costs more than reading one. A byte more shows a file grown meanwhile, which fromSvg
    // still refuses past the bound.
    const QByteArray bytes = file.read(file.size() + 1);
    if (file.error() != QFileDevice::NoError) {
        *why = file.errorString();
        return DiagramPicture();
    }
    return DiagramPicture::fromSvg(bytes, why, parsing);
}

QString ResourceFolder::canonicalPath(const QUrl &name) const
{
    QString path;
    QString why;
    if (resolve(name, &path, &why) != File)
        return QString();
    return QFileInfo(path).canonicalFilePath();
}

bool ResourceFolder::isDiagramName(const QUrl &name)
{
    // Anchored only at the end, so any template name may precede it, as in
    // report-diagram-0123456789abcdef-2.svg. Upper-case hex does not match.
    static const QRegularExpression pattern(
        QStringLiteral("-diagram-[0-9a-f]{16}(-[0-9]+)?\\.svg$"));
    return name.scheme().isEmpty() &&
           pattern.match(QFileInfo(name.path(QUrl::FullyDecoded)).fileName()).hasMatch();
}

QImage ResourceFolder::placeholder()
{
    // Drawn on the first call and shared afterwards. The 2-wide pen on a frame from 1 to 31
    // reaches 0 and 32, exactly the image's edges.
    static const QImage mark = [] {
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(235, 235, 235));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(170, 40, 40), 2));
        painter.drawRect(QRectF(1, 1, 30, 30));
        painter.drawLine(QPointF(8, 8), QPointF(24, 24));
        painter.drawLine(QPointF(24, 8), QPointF(8, 24));
        return image;
    }();
    return mark;
}
