/*
 * Stores a procedure's reference recording beside its template and finds it again for reading.
 * store names the copy after the template and the content's hash, so storing the same content
 * again reuses the file. choose and source share a document property with the path last chosen:
 * source returns that path as it is and looks up other names through ResourceFolder. load reads
 * the file that source finds.
 */
#include "templatereference.h"

#include "quotedtext.h"
#include "recordingreader.h"
#include "resourcefolder.h"
#include "systemwrite.h"
#include "templateprocedure.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>

#include <cerrno>
#include <unistd.h>

namespace {

constexpr qint64 CopyChunk = 1 << 20;
const char *const chosenProperty = "tracebookChosenReference";

QString native(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName);
}

// SHA-256 of an open file from its start, read in chunks: references run to hundreds of MB.
QByteArray hashOf(QFile *file, QString *why)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    file->seek(0);
    if (!hash.addData(file)) {
        *why = file->errorString();
        return QByteArray();
    }
    return hash.result();
}

bool copyAll(QFile *from, QFile *to, QString *why)
{
    // hashOf has left the source at its end, so without this seek the copy would be empty.
    from->seek(0);
    QByteArray chunk;
    while (!(chunk = from->read(CopyChunk)).isEmpty()) {
        if (!systemWriteAll(to, chunk, why))
            return false;
    }
    if (from->error() != QFileDevice::NoError) {
        *why = from->errorString();
        return false;
    }
    if (::fsync(to->handle()) != 0) {
        *why = qt_error_string(errno);
        return false;
    }
    return true;
}

// The cheap checks come first, so only a regular file of the right size is read and hashed. A link
// is refused whatever it points to.
bool sameContent(const QString &path, qint64 size, const QByteArray &hash)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || info.size() != size)
        return false;
    QFile file;
    QString why;
    return ResourceFolder::openRegular(path, &file, &why) && hashOf(&file, &why) == hash;
}

} // namespace

// Has to match the names store builds: the stem motor gives motor-reference-, 16 lower-case hex
// digits, perhaps a number such as -2, and .csv. Escaping makes a dot in the stem match only a
// dot.
QString TemplateReference::namePattern(const QString &templateStem)
{
    return QStringLiteral("^%1-reference-[0-9a-f]{16}(-[0-9]+)?\\.csv$")
        .arg(QRegularExpression::escape(templateStem));
}

QString TemplateReference::store(const QString &source, const QString &templateFile,
                                 QStringList *created, QString *errorString)
{
    QFile in;
    QString why;
    QByteArray hash;
    if (ResourceFolder::openRegular(source, &in, &why))
        hash = hashOf(&in, &why);
    // An empty hash means the source could not be opened or read; an empty file still has a
    // 32-byte hash and passes.
    if (hash.isEmpty()) {
        *errorString = tr("Cannot copy the reference recording %1: %2").arg(native(source), why);
        return QString();
    }
    const QFileInfo info(templateFile);
    const QDir folder(info.absolutePath());
    const QString stem = info.completeBaseName() + QStringLiteral("-reference-") +
                         QString::fromLatin1(hash.toHex().left(16));
    // The first name has no number, later ones end in -2 to -100, for when a name is taken by
    // something else.
    for (int number = 1; number <= 100; ++number) {
        QString name = stem;
        if (number > 1)
            name += QLatin1Char('-') + QString::number(number);
        name += QStringLiteral(".csv");
        const QString path = folder.filePath(name);
        // The reference already stored under its name, or the very file chosen.
        if (sameContent(path, in.size(), hash))
            return name;
        QFile out(path);
        if (out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Listed before copying, so a file left half written by a failed copy is in *created
            // too.
            created->append(path);
            if (!copyAll(&in, &out, &why)) {
                *errorString =
                    tr("Cannot write the reference recording %1: %2").arg(native(path), why);
                return QString();
            }
            return name;
        }
        // A taken name leads to the next number; any other failure ends the search. exists()
        // follows links, so a dangling link counts as taken only through isSymLink().
        const QFileInfo existing(path);
        if (!existing.exists() && !existing.isSymLink()) {
            *errorString = tr("Cannot write the reference recording %1: %2")
                               .arg(native(path), out.errorString());
            return QString();
        }
    }
    *errorString = tr("No free name for the reference recording of %1 in %2")
                       .arg(info.completeBaseName(), native(folder.path()));
    return QString();
}

void TemplateReference::choose(QTextDocument *doc, const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    doc->setProperty(chosenProperty, absolute);
    TestProcedure procedure = TemplateProcedure::of(doc);
    procedure.reference.file = absolute;
    TemplateProcedure::set(doc, procedure);
}

QString TemplateReference::source(const QTextDocument *doc, QString *why)
{
    const QString name = TemplateProcedure::of(doc).reference.file;
    if (name.isEmpty()) {
        *why = tr("there is no reference recording");
        return QString();
    }
    // Only the path set by choose may skip the folder lookup; a name that merely came with the
    // procedure does not equal the property.
    if (name == doc->property(chosenProperty).toString())
        return name;
    const ResourceFolder folder(ResourceFolder::folderOf(doc));
    QString path;
    // Encoding keeps '#', '?' and '%' part of the file name: a#1.csv becomes a%231.csv. '/' stays,
    // so names in subfolders still work.
    if (folder.resolve(QUrl::fromEncoded(QUrl::toPercentEncoding(name, "/")), &path, why) !=
        ResourceFolder::File)
        return QString();
    QFile file;
    if (!folder.open(path, &file, why))
        return QString();
    return QFileInfo(path).canonicalFilePath();
}

bool TemplateReference::load(const QTextDocument *doc, Recording *out, QString *why)
{
    QString reason;
    const QString file = source(doc, &reason);
    if (file.isEmpty() || !RecordingReader::readFile(file, out, &reason)) {
        *why = tr("The reference recording %1 was left out: %2")
                   .arg(QuotedText::shortened(TemplateProcedure::of(doc).reference.file), reason);
        return false;
    }
    return true;
}
