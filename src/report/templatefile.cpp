#include "templatefile.h"

#include "qcpdocumentobject.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPicture>
#include <QSaveFile>
#include <QScopedPointer>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {

const QString templatesFolder = QStringLiteral("templates");
const QString diagramSuffix = QStringLiteral(".pic");

void setError(QString *errorString, const QString &message)
{
    if (errorString)
        *errorString = message;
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

bool isDiagram(const QTextCharFormat &format)
{
    return format.objectType() == QCPDocumentObject::PlotTextFormat;
}

bool writeFile(const QString &fileName, const QByteArray &bytes, QString *errorString)
{
    // QSaveFile only replaces the old file once everything is on disk.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(errorString, TemplateFile::tr("Cannot write %1: %2")
                                  .arg(QDir::toNativeSeparators(fileName), file.errorString()));
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        setError(errorString, TemplateFile::tr("Cannot write %1: %2")
                                  .arg(QDir::toNativeSeparators(fileName), file.errorString()));
        file.cancelWriting();
        return false;
    }
    return true;
}

// The HTML writer drops custom objects, so each diagram is stored as a
// QPicture file and referenced by an image in its place.
bool storeDiagrams(QTextDocument *copy, const QVector<int> &positions, const QString &fileName,
                   const QString &basePath, QString *errorString)
{
    const QDir base(basePath);
    if (!base.mkpath(templatesFolder)) {
        setError(errorString, TemplateFile::tr("Cannot create the folder %1")
                                  .arg(QDir::toNativeSeparators(base.filePath(templatesFolder))));
        return false;
    }
    // Templates of one name in different folders must not share diagram files:
    // only those in the templates folder itself go by their plain name.
    const QFileInfo info(fileName);
    QString stem = info.completeBaseName();
    if (QFileInfo(info.absolutePath()).canonicalFilePath() !=
        QFileInfo(base.filePath(templatesFolder)).canonicalFilePath()) {
        const QByteArray where =
            QCryptographicHash::hash(info.absoluteFilePath().toUtf8(), QCryptographicHash::Sha1);
        stem += QLatin1Char('-') + QString::fromLatin1(where.toHex().left(8));
    }
    int number = 0;
    for (int position : positions) {
        QTextCursor cursor(copy);
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        QPicture picture = qvariant_cast<QPicture>(
            cursor.charFormat().property(QCPDocumentObject::PicturePropertyId));
        if (picture.isNull())
            continue;

        ++number;
        const QString reference = templatesFolder +
                                  QStringLiteral("/%1-diagram-%2").arg(stem).arg(number) +
                                  diagramSuffix;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer)) {
            setError(errorString, TemplateFile::tr("Cannot record diagram %1").arg(number));
            return false;
        }
        buffer.close();
        if (!writeFile(base.filePath(reference), bytes, errorString))
            return false;

        QTextImageFormat image;
        image.setName(reference);
        image.setWidth(picture.boundingRect().width());
        image.setHeight(picture.boundingRect().height());
        cursor.setCharFormat(image);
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

bool isStoredDiagramName(const QString &name)
{
    const QString clean = QDir::cleanPath(name);
    return clean.startsWith(templatesFolder + QLatin1Char('/')) && clean.endsWith(diagramSuffix) &&
           !clean.contains(QLatin1String("../")) && QDir::isRelativePath(clean);
}

void restoreDiagrams(QTextDocument *doc, const QString &basePath)
{
    const QVector<int> positions = objectPositions(doc, [](const QTextCharFormat &format) {
        return format.isImageFormat() && isStoredDiagramName(format.toImageFormat().name());
    });
    if (positions.isEmpty())
        return;

    // Turning images back into diagrams belongs to loading: no undo step and
    // no "modified" mark.
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    const QDir base(basePath);
    for (int position : positions) {
        QTextCursor cursor(doc);
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        QPicture picture;
        const QString name = QDir::cleanPath(cursor.charFormat().toImageFormat().name());
        if (!picture.load(base.filePath(name)) || picture.isNull())
            continue;
        cursor.setCharFormat(QCPDocumentObject::pictureFormat(picture));
    }
    doc->setUndoRedoEnabled(undo);
    doc->setModified(false);
}

} // namespace

bool TemplateFile::save(const QTextDocument *doc, const QString &fileName, const QString &basePath,
                        QString *errorString)
{
    QByteArray html;
    const QVector<int> diagrams = objectPositions(doc, isDiagram);
    if (diagrams.isEmpty()) {
        // Same bytes as QTextDocumentWriter writes for an .html name.
        html = doc->toHtml(QByteArrayLiteral("UTF-8")).toUtf8();
    } else {
        // A clone holds its characters at the same positions.
        QScopedPointer<QTextDocument> copy(doc->clone());
        if (!storeDiagrams(copy.data(), diagrams, fileName, basePath, errorString))
            return false;
        html = copy->toHtml(QByteArrayLiteral("UTF-8")).toUtf8();
    }
    return writeFile(fileName, html, errorString);
}

bool TemplateFile::load(QTextEdit *edit, const QString &fileName, const QString &basePath,
                        QString *errorString)
{
    if (!QFile::exists(fileName)) {
        setError(errorString,
                 tr("The file %1 does not exist").arg(QDir::toNativeSeparators(fileName)));
        return false;
    }
    QFile file(fileName);
    if (!file.open(QFile::ReadOnly)) {
        setError(
            errorString,
            tr("Cannot read %1: %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
        return false;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setError(
            errorString,
            tr("Cannot read %1: %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
        return false;
    }

    const QString text = codecForTemplate(data)->toUnicode(data);
    if (Qt::mightBeRichText(text)) {
        edit->setHtml(text);
        restoreDiagrams(edit->document(), basePath);
    } else {
        // Plain text is in the locale's encoding; bytes that are not valid in it
        // (Latin-1 text on a UTF-8 system) would come in as replacement characters.
        QTextCodec::ConverterState state;
        QString plain =
            QTextCodec::codecForLocale()->toUnicode(data.constData(), data.size(), &state);
        if (state.invalidChars > 0)
            plain = QTextCodec::codecForName("Windows-1252")->toUnicode(data);
        edit->setPlainText(plain);
    }
    return true;
}
