#include "templatefile.h"

#include "pictureimport.h"
#include "picturelimits.h"
#include "pictureobject.h"
#include "qcpdocumentobject.h"
#include "reportdocument.h"
#include "resourcefolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopedPointer>
#include <QSet>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>

#include <cerrno>
#include <unistd.h>

namespace {

void setError(QString *errorString, const QString &message)
{
    if (errorString)
        *errorString = message;
}

QString native(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName);
}

// Positions of the characters whose format matches, in document order. A
// fragment can hold several equal objects, so every character is checked.
template <typename Predicate>
QVector<int> objectPositions(const QTextDocument *doc, Predicate match)
{
    QVector<int> positions;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !match(fragment.charFormat()))
                continue;
            const QString text = fragment.text();
            for (int i = 0; i < text.size(); ++i) {
                if (text.at(i) == QChar::ObjectReplacementCharacter)
                    positions.append(fragment.position() + i);
            }
        }
    }
    return positions;
}

QTextCursor selectCharacter(QTextDocument *doc, int position)
{
    QTextCursor cursor(doc);
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    return cursor;
}

bool isDiagram(const QTextCharFormat &format)
{
    return format.objectType() == QCPDocumentObject::PlotTextFormat;
}

bool isImage(const QTextCharFormat &format)
{
    return format.isImageFormat();
}

// ---------------------------------------------------------------- saving

// Diagram files of one template: "<template name>-diagram-<content hash>.svg",
// with "-2", "-3", ... when a file of that name is in the way.
QString diagramPattern(const QString &stem)
{
    return QStringLiteral("^%1-diagram-[0-9a-f]{16}(-[0-9]+)?\\.svg$")
        .arg(QRegularExpression::escape(stem));
}

// Past Qt's buffer, so a failure reports the system's reason (a full disk, a
// file size limit) rather than "Unknown error".
bool writeAll(QFileDevice *file, const QByteArray &bytes, QString *why)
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

bool sameContent(const QString &fileName, const QByteArray &bytes)
{
    const QFileInfo info(fileName);
    if (info.isSymLink() || !info.isFile() || info.size() != bytes.size())
        return false;
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) && file.readAll() == bytes;
}

// Files created by one save, removed again if the save fails.
struct CreatedFiles
{
    QStringList paths;
    bool committed = false;
    ~CreatedFiles()
    {
        if (!committed) {
            for (const QString &path : qAsConst(paths))
                QFile::remove(path);
        }
    }
};

// Writes bytes to a diagram file no earlier save used for other content.
// The file is created exclusively, so a link planted under the name is never
// followed, and it is on disk before the HTML refers to it.
QString storeDiagram(const QDir &folder, const QString &stem, const QByteArray &bytes,
                     CreatedFiles *created, QString *errorString)
{
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16));
    for (int number = 1; number <= 100; ++number) {
        QString name = stem + QStringLiteral("-diagram-") + hash;
        if (number > 1)
            name += QLatin1Char('-') + QString::number(number);
        name += QStringLiteral(".svg");
        const QString path = folder.filePath(name);

        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            created->paths.append(path);
            QString why;
            bool written = writeAll(&file, bytes, &why);
            if (written && ::fsync(file.handle()) != 0) {
                why = qt_error_string(errno);
                written = false;
            }
            if (!written) {
                setError(errorString, TemplateFile::tr("Cannot write the diagram file %1: %2")
                                          .arg(native(path), why));
                return QString();
            }
            return name;
        }
        const QFileInfo existing(path);
        if (!existing.exists() && !existing.isSymLink()) {
            setError(errorString, TemplateFile::tr("Cannot write the diagram file %1: %2")
                                      .arg(native(path), file.errorString()));
            return QString();
        }
        // The same diagram, stored by an earlier save: use it as it is.
        if (sameContent(path, bytes))
            return name;
    }
    setError(errorString, TemplateFile::tr("No free name for a diagram file of %1 in %2")
                              .arg(stem, native(folder.path())));
    return QString();
}

// The HTML writer drops custom objects, so each diagram becomes an image of
// its SVG file. Pictures are named relative to the new template; those
// outside its folder are copied in, as an import would.
bool storeResources(QTextDocument *copy, const QString &fileName, const QString &sourceFolder,
                    CreatedFiles *created, QSet<QString> *diagramNames, QString *errorString)
{
    const QFileInfo info(fileName);
    const QDir folder(info.absolutePath());
    const QString stem = info.completeBaseName();

    const QVector<int> diagrams = objectPositions(copy, isDiagram);
    for (int position : diagrams) {
        QTextCursor cursor = selectCharacter(copy, position);
        const DiagramPicture diagram = QCPDocumentObject::picture(cursor.charFormat());
        if (diagram.isNull())
            continue;
        const QString name = storeDiagram(folder, stem, diagram.svg(), created, errorString);
        if (name.isEmpty())
            return false;
        diagramNames->insert(name);
        QTextImageFormat image;
        image.setName(name);
        image.setWidth(qRound(diagram.size().width()));
        image.setHeight(qRound(diagram.size().height()));
        cursor.setCharFormat(image);
    }

    const ResourceFolder source(sourceFolder);
    if (QFileInfo(source.folder()).canonicalFilePath() ==
        QFileInfo(folder.absolutePath()).canonicalFilePath())
        return true;
    QHash<QString, QString> renamed;
    for (int position : objectPositions(copy, isImage)) {
        QTextCursor cursor = selectCharacter(copy, position);
        QTextImageFormat image = cursor.charFormat().toImageFormat();
        const QString name = image.name();
        if (diagramNames->contains(name))
            continue;
        if (!renamed.contains(name)) {
            QString path;
            QString why;
            QString newName = name;
            if (source.resolve(QUrl(name), &path, &why) == ResourceFolder::File &&
                QFileInfo(path).isFile()) {
                const QString relative = folder.relativeFilePath(path);
                const QString canonicalFolder =
                    QFileInfo(folder.absolutePath()).canonicalFilePath() + QLatin1Char('/');
                if (!relative.startsWith(QLatin1String("../")) && QDir::isRelativePath(relative) &&
                    QFileInfo(path).canonicalFilePath().startsWith(canonicalFolder)) {
                    newName = relative;
                } else {
                    bool copied = false;
                    newName =
                        PictureImport::copyInto(path, folder.absolutePath(), errorString, &copied);
                    if (newName.isEmpty())
                        return false;
                    if (copied)
                        created->paths.append(folder.filePath(newName));
                }
            }
            // Anything that cannot be resolved stays as written: it was not
            // shown before and will be reported again when loaded.
            renamed.insert(name, newName);
        }
        if (renamed.value(name) != name) {
            image.setName(renamed.value(name));
            cursor.setCharFormat(image);
        }
    }
    return true;
}

bool commitFile(const QString &fileName, const QByteArray &bytes, QString *errorString)
{
    // QSaveFile only replaces the old file once everything is on disk.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(errorString,
                 TemplateFile::tr("Cannot write %1: %2").arg(native(fileName), file.errorString()));
        return false;
    }
    QString why;
    if (!writeAll(&file, bytes, &why)) {
        setError(errorString, TemplateFile::tr("Cannot write %1: %2").arg(native(fileName), why));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        setError(errorString,
                 TemplateFile::tr("Cannot write %1: %2").arg(native(fileName), file.errorString()));
        return false;
    }
    return true;
}

// Once the new HTML is in place: the template's diagram files it no longer
// uses (those of the old version, and any left by an interrupted save).
void removeUnusedDiagrams(const QString &fileName, const QSet<QString> &used)
{
    const QFileInfo info(fileName);
    const QRegularExpression pattern(diagramPattern(info.completeBaseName()));
    const QDir folder(info.absolutePath());
    const QStringList candidates =
        folder.entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : candidates) {
        if (pattern.match(name).hasMatch() && !used.contains(name))
            QFile::remove(folder.filePath(name));
    }
}

// ---------------------------------------------------------------- loading

bool readTemplate(const QString &fileName, QByteArray *data, QString *errorString)
{
    if (!QFile::exists(fileName)) {
        setError(errorString, TemplateFile::tr("The file %1 does not exist").arg(native(fileName)));
        return false;
    }
    QFile file;
    QString why;
    if (!ResourceFolder::openRegular(fileName, &file, &why)) {
        setError(errorString, TemplateFile::tr("Cannot read %1: %2").arg(native(fileName), why));
        return false;
    }
    if (file.size() > PictureLimits::maxTemplateBytes) {
        setError(errorString,
                 TemplateFile::tr("Cannot read %1: at %2 bytes it is larger than the %3 MB a "
                                  "template may have")
                     .arg(native(fileName))
                     .arg(file.size())
                     .arg(PictureLimits::maxTemplateBytes / (1024 * 1024)));
        return false;
    }
    *data = file.read(PictureLimits::maxTemplateBytes);
    if (file.error() != QFileDevice::NoError) {
        setError(errorString,
                 TemplateFile::tr("Cannot read %1: %2").arg(native(fileName), file.errorString()));
        return false;
    }
    return true;
}

// Qt::codecForHtml() takes Latin-1 whenever nothing is declared, which garbles
// UTF-8 files written by other tools; valid UTF-8 is taken as UTF-8 then.
QTextCodec *codecForTemplate(const QByteArray &data)
{
    if (QTextCodec *declared = QTextCodec::codecForHtml(data, nullptr))
        return declared;
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state;
    utf8->toUnicode(data.constData(), data.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return utf8;
    return Qt::codecForHtml(data);
}

// Parses the HTML in a document of its own whose pictures can only come
// from the template's folder, turns stored diagrams back into diagrams and
// decodes every picture once. Only then does doc get the content, with each
// picture already in place, so no name of the template is ever looked up
// anywhere else.
void loadHtml(QTextDocument *doc, const QString &html, const QString &fileName,
              QStringList *problems, QStringList *files)
{
    ReportDocument staging;
    ResourceFolder::setTemplateFile(&staging, fileName);
    staging.setHtml(html);
    const ResourceFolder folder(ResourceFolder::folderOf(&staging));

    QHash<QString, QImage> pictures;
    QSet<QString> reported;
    const auto report = [&](const QString &name, const QString &why) {
        if (!reported.contains(name))
            problems->append(TemplateFile::tr("%1: %2").arg(name, why));
        reported.insert(name);
    };
    const auto named = [&](const QUrl &url) {
        QString path;
        QString why;
        if (folder.resolve(url, &path, &why) == ResourceFolder::File)
            files->append(path);
    };
    for (int position : objectPositions(&staging, isImage)) {
        QTextCursor cursor = selectCharacter(&staging, position);
        const QString name = cursor.charFormat().toImageFormat().name();
        const QUrl url(name);
        named(url);
        if (ResourceFolder::isDiagramName(url)) {
            QString why;
            const DiagramPicture diagram = folder.diagram(url, &why);
            if (!diagram.isNull()) {
                cursor.setCharFormat(QCPDocumentObject::pictureFormat(diagram));
                continue;
            }
            report(name, why);
            pictures.insert(name, ResourceFolder::placeholder());
            continue;
        }
        if (pictures.contains(name))
            continue;
        const QImage image = staging.resource(QTextDocument::ImageResource, url).value<QImage>();
        const QString why = staging.problem(url);
        if (!why.isEmpty())
            report(name, why);
        pictures.insert(name, image.isNull() ? ResourceFolder::placeholder() : image);
    }

    // Background pictures of the page, tables and paragraphs, the same way.
    for (const QTextFormat &format : staging.allFormats()) {
        const QString name = format.stringProperty(QTextFormat::BackgroundImageUrl);
        if (name.isEmpty() || pictures.contains(name))
            continue;
        const QUrl url(name);
        named(url);
        const QImage image = staging.resource(QTextDocument::ImageResource, url).value<QImage>();
        const QString why = staging.problem(url);
        if (!why.isEmpty())
            report(name, why);
        pictures.insert(name, image.isNull() ? ResourceFolder::placeholder() : image);
    }

    doc->clear();
    // Pictures kept to the page from the first layout on.
    PictureObject::ensureInstalled(doc);
    ResourceFolder::setTemplateFile(doc, fileName);
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
        doc->addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
    doc->setMetaInformation(QTextDocument::DocumentTitle,
                            staging.metaInformation(QTextDocument::DocumentTitle));
    QTextCursor(doc).insertFragment(QTextDocumentFragment(&staging));
    doc->rootFrame()->setFrameFormat(staging.rootFrame()->frameFormat());
}

} // namespace

bool TemplateFile::save(const QTextDocument *doc, const QString &fileName, QString *errorString)
{
    const QFileInfo info(fileName);
    if (info.isDir()) {
        setError(errorString, tr("Cannot write %1: it is a folder").arg(native(fileName)));
        return false;
    }
    if (!QFileInfo(info.absolutePath()).isDir()) {
        setError(errorString, tr("Cannot write %1: the folder %2 does not exist")
                                  .arg(native(fileName), native(info.absolutePath())));
        return false;
    }

    CreatedFiles created;
    QSet<QString> diagramNames;
    // A clone holds its characters at the same positions.
    QScopedPointer<QTextDocument> copy(doc->clone());
    if (!storeResources(copy.data(), fileName, ResourceFolder::folderOf(doc), &created,
                        &diagramNames, errorString))
        return false;
    // Same bytes as QTextDocumentWriter writes for an .html name.
    const QByteArray html = copy->toHtml(QByteArrayLiteral("UTF-8")).toUtf8();
    if (!commitFile(fileName, html, errorString))
        return false;
    created.committed = true;
    removeUnusedDiagrams(fileName, diagramNames);
    return true;
}

bool TemplateFile::load(QTextDocument *doc, const QString &fileName, QString *errorString,
                        QStringList *problems, QStringList *files)
{
    QByteArray data;
    if (!readTemplate(fileName, &data, errorString))
        return false;

    QStringList found;
    QStringList named;
    const QString text = codecForTemplate(data)->toUnicode(data);
    // Loading is no edit: no undo step and no "modified" mark.
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    if (Qt::mightBeRichText(text)) {
        loadHtml(doc, text, fileName, &found, &named);
    } else {
        // Plain text is in the locale's encoding; bytes that are not valid in it
        // (Latin-1 text on a UTF-8 system) would come in as replacement characters.
        QTextCodec::ConverterState state;
        QString plain =
            QTextCodec::codecForLocale()->toUnicode(data.constData(), data.size(), &state);
        if (state.invalidChars > 0)
            plain = QTextCodec::codecForName("Windows-1252")->toUnicode(data);
        doc->clear();
        ResourceFolder::setTemplateFile(doc, fileName);
        doc->setPlainText(plain);
    }
    doc->setUndoRedoEnabled(undo);
    doc->setModified(false);
    if (problems)
        *problems = found;
    if (files) {
        named.removeDuplicates();
        *files = named;
    }
    return true;
}
