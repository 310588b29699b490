/*
 * Prints the report into a temporary folder, then copies the file to standard output in chunks.
 * Any step that fails fills the error string and returns false, and the copy starts only after
 * PdfExport has succeeded. The folder and the PDF in it go away when the function returns, on
 * every path.
 */
#include "standardoutput.h"

#include "pdfexport.h"

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <unistd.h>

namespace {

// Written past Qt's buffers, so a failure keeps the system's reason.
bool writeAll(int fd, const char *data, qint64 size, QString *why)
{
    // One write may take only part of the data, so the loop moves on by what was accepted: of 1000
    // bytes with 400 written, 600 remain.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            // A signal interrupted the call before any byte was written, so the same piece is
            // tried again.
            if (errno == EINTR)
                continue;
            *why = qt_error_string(errno);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

bool StandardOutput::printPdf(QTextDocument *doc, QString *errorString,
                              const TemplateFields::Values &fields,
                              const QList<PdfAttachment> &attachments)
{
    QTemporaryDir folder;
    if (!folder.isValid()) {
        *errorString =
            tr("Cannot make a temporary folder for the report: %1").arg(folder.errorString());
        return false;
    }
    const QString fileName = folder.filePath(QStringLiteral("report.pdf"));
    if (!PdfExport::print(doc, fileName, errorString, fields, attachments))
        return false;

    // Declared after the folder and so destroyed before it, which closes the file before its
    // folder is removed.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *errorString =
            tr("Cannot read the printed report %1: %2").arg(fileName, file.errorString());
        return false;
    }
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 size = file.read(chunk.data(), chunk.size());
        if (size < 0) {
            *errorString =
                tr("Cannot read the printed report %1: %2").arg(fileName, file.errorString());
            return false;
        }
        // Zero is the end of the file; read errors are negative and were handled above.
        if (size == 0)
            return true;
        QString why;
        if (!writeAll(STDOUT_FILENO, chunk.constData(), size, &why)) {
            *errorString = tr("Cannot write the report to standard output: %1").arg(why);
            return false;
        }
    }
}
