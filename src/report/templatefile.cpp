#include "templatefile.h"

#include "figuremarkup.h"
#include "layoutbounds.h"
#include "outputtarget.h"
#include "pictureimport.h"
#include "picturelimits.h"
#include "pictureobject.h"
#include "pictureruns.h"
#include "procedurefile.h"
#include "qcpdocumentobject.h"
#include "quotedtext.h"
#include "reportdocument.h"
#include "reportsettings.h"
#include "resourcefolder.h"
#include "savelock.h"
#include "systemwrite.h"
#include "templateprocedure.h"
#include "templatereference.h"
#include "templateresources.h"
#include "templatestructure.h"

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
            bool written = systemWriteAll(&file, bytes, &why);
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
    if (!systemWriteAll(&file, bytes, &why)) {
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
// uses (those of the old version, and any left by an interrupted save),
// unless another template of the folder (a copy, say) still refers to one.
void removeUnusedDiagrams(const QString &fileName, const QSet<QString> &used)
{
    const QFileInfo info(fileName);
    // Reference recordings are kept beside the template the same way.
    const QRegularExpression pattern(diagramPattern(info.completeBaseName()) + QLatin1Char('|') +
                                     TemplateReference::namePattern(info.completeBaseName()));
    const QDir folder(info.absolutePath());
    const QStringList names =
        folder.entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    QStringList unused;
    for (const QString &name : names) {
        if (pattern.match(name).hasMatch() && !used.contains(name))
            unused.append(name);
    }
    if (unused.isEmpty())
        return;

    const QString self = info.fileName();
    for (const QString &name : names) {
        const QString suffix = QFileInfo(name).suffix().toLower();
        if (name == self || (suffix != QLatin1String("html") && suffix != QLatin1String("htm")))
            continue;
        QFile other;
        QString why;
        if (!ResourceFolder::openRegular(folder.filePath(name), &other, &why))
            continue;
        const QByteArray html = other.read(PictureLimits::maxTemplateBytes);
        for (auto it = unused.begin(); it != unused.end();) {
            // As Qt's writer puts a name into an attribute, and as written by hand.
            if (html.contains(it->toHtmlEscaped().toUtf8()) || html.contains(it->toUtf8()))
                it = unused.erase(it);
            else
                ++it;
        }
        if (unused.isEmpty())
            return;
    }
    for (const QString &name : qAsConst(unused))
        QFile::remove(folder.filePath(name));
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

// A parsed template before it is shown: no layout, so changing its formats
// costs nothing, and nothing is read on its behalf (style sheets included).
class ParsedTemplate : public QTextDocument
{
public:
    ParsedTemplate() { setUndoRedoEnabled(false); }

protected:
    QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

// Parses the HTML in a document of its own, keeps its lengths to the page,
// turns stored diagrams back into diagrams and decodes every picture once,
// all in one pass over its fragments. Only then does doc get the content,
// with each picture already in place, so no name of the template is ever
// looked up anywhere else and the whole is laid out once.
bool loadHtml(QTextDocument *doc, const QString &html, const QString &fileName,
              QStringList *problems, QStringList *files, QString *refusal,
              DiagramPicture::Parsing parsing)
{
    ParsedTemplate staging;
    ResourceFolder::setTemplateFile(&staging, fileName);
    staging.setHtml(PictureRuns::split(FigureMarkup::asBlocks(html)));
    // Qt supplies tables and ends that HTML leaves out in ways no reading of
    // the text foresees; what it made is checked before anything is laid out.
    if (!TemplateStructure::checkParsed(&staging, refusal))
        return false;
    PictureRuns::join(&staging);
    LayoutBounds::clamp(&staging);
    const ResourceFolder folder(ResourceFolder::folderOf(&staging));
    TemplateResources resources(folder.folder(), PictureLimits::maxTemplatePixels,
                                PictureLimits::maxTemplateDiagramBytes, parsing);
    // Every file a name stands for, shown or not, so a run can keep its
    // output off them.
    const auto named = [&](const QString &name) {
        QString path;
        QString why;
        if (folder.resolve(QUrl(name), &path, &why) == ResourceFolder::File)
            files->append(path);
    };

    QHash<QString, QImage> pictures;
    QSet<QString> reported;
    const auto report = [&](const QString &name, const QString &why) {
        if (!reported.contains(name))
            problems->append(TemplateFile::leftOut(name, why));
        reported.insert(name);
    };
    const auto addPicture = [&](const QString &name) {
        if (pictures.contains(name))
            return;
        named(name);
        QString why;
        const QImage image = resources.picture(name, &why);
        if (image.isNull())
            report(name, why);
        pictures.insert(name, image.isNull() ? ResourceFolder::placeholder() : image);
    };

    struct Replacement
    {
        int position;
        QTextCharFormat format;
    };
    QVector<Replacement> diagrams;
    for (QTextBlock block = staging.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!isImage(format))
                continue;
            const QString name = format.toImageFormat().name();
            if (!ResourceFolder::isDiagramName(QUrl(name))) {
                addPicture(name);
                continue;
            }
            named(name);
            QString why;
            const DiagramPicture diagram = resources.diagram(name, &why);
            if (diagram.isNull()) {
                report(name, why);
                pictures.insert(name, ResourceFolder::placeholder());
                continue;
            }
            // Equal neighbours share a fragment: one diagram per object character.
            const QTextCharFormat diagramFormat = QCPDocumentObject::pictureFormat(
                diagram, diagram.isParsed() ? QTextImageFormat() : format.toImageFormat());
            const QString text = fragment.text();
            for (int i = 0; i < text.size(); ++i) {
                if (text.at(i) == QChar::ObjectReplacementCharacter)
                    diagrams.append({fragment.position() + i, diagramFormat});
            }
        }
    }
    QTextCursor cursor(&staging);
    for (const Replacement &replacement : qAsConst(diagrams)) {
        cursor.setPosition(replacement.position);
        cursor.setPosition(replacement.position + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(replacement.format);
    }

    // Background pictures of the page, tables and paragraphs, the same way.
    for (const QTextFormat &format : staging.allFormats()) {
        const QString name = format.stringProperty(QTextFormat::BackgroundImageUrl);
        if (!name.isEmpty())
            addPicture(name);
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
    return true;
}

} // namespace

bool TemplateFile::save(const QTextDocument *doc, const QString &name, QString *errorString)
{
    // Like a PDF, a template replaces only a regular file (a link to one
    // stands for it): saving over a device or FIFO would put a file in its place.
    QString why;
    const QString resolved = OutputTarget::resolve(name, &why);
    if (resolved.isEmpty() && !QFileInfo(name).isDir()) {
        setError(errorString, tr("Cannot write %1: %2").arg(native(name), why));
        return false;
    }
    const QString fileName = resolved.isEmpty() ? name : resolved;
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

    // One save of a template at a time, from this program or another: the
    // diagrams one save writes must not be removed as unused by the other.
    SaveLock lock(fileName);
    switch (lock.tryLock(SaveLockWaitMs)) {
    case SaveLock::Locked:
        break;
    case SaveLock::Busy:
        setError(errorString, tr("Cannot save %1: another program is saving it right now; try "
                                 "again in a moment")
                                  .arg(native(fileName)));
        return false;
    case SaveLock::Failed:
        setError(errorString,
                 tr("Cannot save %1: its lock file %2 cannot be made: %3")
                     .arg(native(fileName), native(lock.lockFileName()), lock.errorString()));
        return false;
    }

    CreatedFiles created;
    QSet<QString> diagramNames;
    // A clone holds its characters at the same positions.
    QScopedPointer<QTextDocument> copy(doc->clone());
    if (!storeResources(copy.data(), fileName, ResourceFolder::folderOf(doc), &created,
                        &diagramNames, errorString))
        return false;
    TestProcedure procedure = TemplateProcedure::of(doc);
    if (!procedure.reference.isEmpty()) {
        // A reference that cannot be found now keeps its name, and is reported when loaded.
        QString why;
        const QString source = TemplateReference::source(doc, &why);
        if (!source.isEmpty()) {
            procedure.reference.file =
                TemplateReference::store(source, fileName, &created.paths, errorString);
            if (procedure.reference.file.isEmpty())
                return false;
            diagramNames.insert(procedure.reference.file);
        }
    }
    // Same bytes as QTextDocumentWriter writes for an .html name, with the procedure.
    const QByteArray html =
        ReportSettings::embed(
            TemplateProcedure::embed(copy->toHtml(QByteArrayLiteral("UTF-8")), procedure),
            ReportSettings::of(doc))
            .toUtf8();
    if (!commitFile(fileName, html, errorString))
        return false;
    created.committed = true;
    removeUnusedDiagrams(fileName, diagramNames);
    return true;
}

QString TemplateFile::leftOut(const QString &name, const QString &why)
{
    return tr("%1: %2").arg(QuotedText::shortened(name), why);
}

bool TemplateFile::load(QTextDocument *doc, const QString &fileName, QString *errorString,
                        QStringList *problems, QStringList *files, DiagramPicture::Parsing parsing)
{
    QByteArray data;
    if (!readTemplate(fileName, &data, errorString))
        return false;

    QStringList found;
    QStringList named;
    QString text = codecForTemplate(data)->toUnicode(data);
    // The procedure is no part of the document's text; a broken one is left out like a broken
    // picture, and the report loads.
    TestProcedure procedure;
    QByteArray procedureJson;
    if (TemplateProcedure::extract(&text, &procedureJson)) {
        QString why;
        if (!ProcedureFile::fromJson(procedureJson, &procedure, &why))
            found << tr("The test procedure was left out: %1").arg(why);
    }
    QString settingsProblem;
    const ReportSettings settings = ReportSettings::extract(&text, &settingsProblem);
    if (!settingsProblem.isEmpty())
        found << settingsProblem;
    const bool rich = Qt::mightBeRichText(text);
    QString plain;
    if (!rich) {
        // Plain text is in the locale's encoding; bytes that are not valid in it
        // (Latin-1 text on a UTF-8 system) would come in as replacement characters.
        QTextCodec::ConverterState state;
        plain = QTextCodec::codecForLocale()->toUnicode(data.constData(), data.size(), &state);
        if (state.invalidChars > 0)
            plain = QTextCodec::codecForName("Windows-1252")->toUnicode(data);
    }
    // Refused before Qt parses anything, so doc stays as it was.
    QString why;
    if (rich ? !TemplateStructure::check(text, &why)
             : !TemplateStructure::checkPlainText(plain, &why)) {
        setError(errorString, tr("Cannot load %1: %2").arg(native(fileName), why));
        return false;
    }

    // Loading is no edit: no undo step and no "modified" mark.
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    if (rich) {
        // A refusal here comes before doc is touched.
        if (!loadHtml(doc, text, fileName, &found, &named, &why, parsing)) {
            doc->setUndoRedoEnabled(undo);
            setError(errorString, tr("Cannot load %1: %2").arg(native(fileName), why));
            return false;
        }
    } else {
        doc->clear();
        ResourceFolder::setTemplateFile(doc, fileName);
        doc->setPlainText(plain);
    }
    doc->setUndoRedoEnabled(undo);
    TemplateProcedure::set(doc, procedure);
    ReportSettings::set(doc, settings);
    if (!procedure.reference.isEmpty()) {
        // Read in full by whoever judges with it; here only whether it is there, and allowed.
        QString why;
        const QString reference = TemplateReference::source(doc, &why);
        if (reference.isEmpty())
            found << tr("The reference recording %1 was left out: %2")
                         .arg(QuotedText::shortened(procedure.reference.file), why);
        else
            named << reference;
    }
    doc->setModified(false);
    if (problems)
        *problems = found;
    if (files) {
        named.removeDuplicates();
        *files = named;
    }
    return true;
}
