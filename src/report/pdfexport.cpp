#include "pdfexport.h"

#include "outputtarget.h"
#include "pagefurniture.h"
#include "pdfarchival.h"
#include "pdfinfo.h"
#include "pictureobject.h"
#include "quotedtext.h"
#include "reportpages.h"
#include "tracebookversion.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTextDocument>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

void setError(QString *errorString, const QString &message)
{
    if (errorString)
        *errorString = message;
}

// A PDF whose writing stopped early (disk full, quota) lacks its trailer.
bool looksComplete(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16)
        return false;
    if (!file.read(5).startsWith("%PDF-"))
        return false;
    if (!file.seek(qMax<qint64>(0, file.size() - 64)))
        return false;
    return file.readAll().contains("%%EOF");
}

// The PDF writer keeps the system's reason for a failed write to itself. One more
// byte at the end of the partial file meets the same file size limit, full
// disk or quota and tells which.
QString whyIncomplete(const QString &partialName)
{
    const int fd =
        ::open(QFile::encodeName(partialName).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return qt_error_string(errno);
    QString why;
    if (::write(fd, "\n", 1) < 0)
        why = qt_error_string(errno);
    ::close(fd);
    return why.isEmpty() ? PdfExport::tr("the PDF could not be completed (disk full?)") : why;
}

// Partial PDFs are named ".<name>.<process id>.XXXXXX.pdf"; those of a
// process that no longer runs were left by an export that was killed.
QString partialPattern(const QString &fileName)
{
    return QStringLiteral(".") + fileName + QStringLiteral(".%1.XXXXXX.pdf").arg(::getpid());
}

void removeAbandonedPartials(const QDir &folder)
{
    // With the scratch files of the rewrites that follow the print (PdfInfo, PdfArchival).
    static const QRegularExpression partial(
        QStringLiteral("^\\..+\\.([0-9]+)\\.[A-Za-z0-9]{6}\\.pdf(\\.info|\\.archival)?$"));
    const QStringList names =
        folder.entryList({QStringLiteral(".*.pdf"), QStringLiteral(".*.pdf.info"),
                          QStringLiteral(".*.pdf.archival")},
                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = partial.match(name);
        if (!match.hasMatch())
            continue;
        const pid_t pid = pid_t(match.captured(1).toLongLong());
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
            QFile::remove(folder.filePath(name));
    }
}

} // namespace

bool PdfExport::print(QTextDocument *doc, const QString &fileName, QString *errorString,
                      const TemplateFields::Values &fields, const QList<PdfAttachment> &attachments)
{
    const QString nativeName = QuotedText::shortened(QDir::toNativeSeparators(fileName));
    // A device, FIFO or socket must not become a regular file; a link to a
    // file is written through, so the link stays.
    QString why;
    const QFileInfo target(OutputTarget::resolve(fileName, &why));
    if (!why.isEmpty()) {
        setError(errorString, tr("Cannot write %1: %2").arg(nativeName, why));
        return false;
    }

    // Printed beside the target and moved over it only when complete, so a
    // failed export never leaves a truncated PDF where a good one was.
    removeAbandonedPartials(target.absoluteDir());
    QTemporaryFile partial(target.absoluteDir().filePath(partialPattern(target.fileName())));
    if (!partial.open()) {
        setError(errorString, tr("Cannot write %1: %2").arg(nativeName, partial.errorString()));
        return false;
    }
    partial.close();

    // A PDF writer, not a QPrinter: that would load the system's print support and ask it for
    // the default printer first, some 10 ms of every report and a wait on a slow print server.
    QPdfWriter writer(partial.fileName());
    // The screen's resolution, which QPrinter::ScreenResolution prints at.
    writer.setResolution(ReportPages::layoutDpi());
    // What a viewer and an archive list: the field {{title}}, else the template's title, else
    // the report's own name.
    QString title = fields.value(QStringLiteral("title")).simplified();
    if (title.isEmpty())
        title = doc->metaInformation(QTextDocument::DocumentTitle).simplified();
    writer.setTitle(title.isEmpty() ? target.completeBaseName() : title);
    writer.setCreator(QStringLiteral("Tracebook ") + QStringLiteral(TRACEBOOK_VERSION));
    if (!ReportPages::setUp(&writer)) {
        setError(errorString, tr("Cannot set up the A4 page for %1").arg(nativeName));
        return false;
    }

    // Pictures are kept inside the page by PictureObject; a document that has Qt's own image
    // handler gets one for the print.
    PictureObject pictures;
    QObject *imageHandler = PictureObject::install(doc, &pictures);
    const bool painted = ReportPages::print(doc, &writer, PageFurniture::forReport(doc, fields));
    if (imageHandler)
        doc->documentLayout()->registerHandler(QTextFormat::ImageObject, imageHandler);

    if (!painted || !looksComplete(partial.fileName())) {
        setError(errorString,
                 tr("Cannot write %1: %2").arg(nativeName, whyIncomplete(partial.fileName())));
        return false;
    }
    // One rewrite: Author, Subject and a creation date in the report's zone, which Qt does not
    // write, then the archive's metadata mirroring them, and the attachments.
    if (!PdfArchival::finish(partial.fileName(), PdfInfo::forReport(fields), attachments, &why)) {
        setError(errorString, tr("Cannot write %1: %2").arg(nativeName, why));
        return false;
    }

    // QTemporaryFile creates its file for the owner only.
    const QFileDevice::Permissions permissions =
        target.exists()
            ? QFile::permissions(target.absoluteFilePath())
            : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // By name: the archival rewrite replaced the file QTemporaryFile may still hold open.
    QFile::setPermissions(partial.fileName(), permissions);

    // rename() replaces the target in one step; QFile::rename refuses to.
    if (std::rename(QFile::encodeName(partial.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        setError(errorString, tr("Cannot write %1: %2").arg(nativeName, qt_error_string(errno)));
        return false;
    }
    partial.setAutoRemove(false);
    return true;
}
