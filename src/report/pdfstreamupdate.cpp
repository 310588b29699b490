#include "pdfstreamupdate.h"

#include "systemwrite.h"

#include <QFile>

#include <qpdf/QPDF.hh>

#include <algorithm>
#include <exception>

namespace {

constexpr qint64 TailSize = 1024;

// The offset after the file's last "startxref", or -1.
qint64 lastStartXref(QFile *file)
{
    const qint64 size = file->size();
    if (!file->seek(std::max<qint64>(0, size - TailSize)))
        return -1;
    const QByteArray tail = file->read(TailSize);
    const int at = tail.lastIndexOf("startxref");
    if (at < 0)
        return -1;
    bool ok = false;
    const qint64 offset = tail.mid(at + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    return ok && offset > 0 && offset < size ? offset : -1;
}

} // namespace

bool PdfStreamUpdate::append(const QString &pdfFile, QList<Stream> streams, QString *errorString)
{
    if (streams.isEmpty())
        return true;
    // Cross-reference subsections in the order of their objects.
    std::sort(streams.begin(), streams.end(),
              [](const Stream &a, const Stream &b) { return a.object < b.object; });
    QFile file(pdfFile);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        *errorString = file.errorString();
        return false;
    }
    // A section of the classic form continues only a file whose last section has that form.
    const qint64 previous = lastStartXref(&file);
    if (previous < 0 || !file.seek(previous) || file.read(4) != "xref") {
        *errorString = tr("the PDF has no cross-reference table to update");
        return false;
    }

    QList<QByteArray> heads;
    QByteArray trailer;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(pdfFile).constData());
        for (const Stream &stream : streams) {
            QPDFObjectHandle object = pdf.getObjectByID(stream.object, stream.generation);
            if (!object.isStream()) {
                *errorString = tr("object %1 of the PDF is no stream").arg(stream.object);
                return false;
            }
            QPDFObjectHandle dict = object.getDict().shallowCopy();
            dict.replaceKey("/Length", QPDFObjectHandle::newInteger(stream.data.size()));
            heads.append(QByteArray::number(stream.object) + ' ' +
                         QByteArray::number(stream.generation) + " obj\n" +
                         QByteArray::fromStdString(dict.unparse()) + "\nstream\n");
        }
        QPDFObjectHandle last = pdf.getTrailer().shallowCopy();
        last.removeKey("/XRefStm");
        last.replaceKey("/Prev", QPDFObjectHandle::newInteger(previous));
        trailer = QByteArray::fromStdString(last.unparse());
    } catch (const std::exception &e) {
        *errorString = QString::fromLocal8Bit(e.what());
        return false;
    }

    qint64 at = file.size();
    if (!file.seek(at)) {
        *errorString = file.errorString();
        return false;
    }
    QByteArray table = "xref\n";
    for (int i = 0; i < streams.size(); ++i) {
        const Stream &stream = streams.at(i);
        // A cross-reference entry is 20 bytes: offset, generation, "n", two bytes of line end.
        table += QByteArray::number(stream.object) + " 1\n" +
                 QByteArray::number(at).rightJustified(10, '0') + ' ' +
                 QByteArray::number(stream.generation).rightJustified(5, '0') + " n \n";
        const QByteArray tail = "\nendstream\nendobj\n";
        if (!systemWriteAll(&file, heads.at(i), errorString) ||
            !systemWriteAll(&file, stream.data, errorString) ||
            !systemWriteAll(&file, tail, errorString))
            return false;
        at += heads.at(i).size() + stream.data.size() + tail.size();
    }
    table += "trailer\n" + trailer + "\nstartxref\n" + QByteArray::number(at) + "\n%%EOF\n";
    return systemWriteAll(&file, table, errorString);
}
