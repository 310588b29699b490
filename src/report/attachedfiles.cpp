/*
 * Loads a PDF through qpdf from a file or from memory, lists its embedded files and streams one of
 * them, decoded, to a callback. Both ways of opening go through process(), which stores the parsed
 * document in m_pdf only once loading has succeeded. names() and read() work on that document;
 * without one, the first returns an empty list and the second an error. read() puts a counting
 * pipeline behind qpdf's decoder, and readAll() is read() with a callback that gathers the pieces.
 */
#include "attachedfiles.h"

#include "bytesource.h"

#include <QFile>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>

#include <exception>
#include <stdexcept>

namespace {

// A type of its own lets read() tell this stop from qpdf's errors. Its handler, like the one for
// SinkFailed, must stand before the handler for std::exception, which would match both.
struct TooLarge : std::runtime_error
{
    TooLarge() : std::runtime_error("too large") {}
};
struct SinkFailed : std::runtime_error
{
    SinkFailed() : std::runtime_error("not written") {}
};

// The end of the decoding chain: it has no next pipeline and hands each piece to the callback.
// write() returns nothing, so throwing is its way to stop the decoding early.
class Sink : public Pipeline
{
public:
    Sink(qint64 maxBytes, const std::function<bool(const char *, qint64)> &sink)
        : Pipeline("attachment", nullptr), m_maxBytes(maxBytes), m_sink(sink)
    {
    }
    void write(unsigned char const *data, size_t len) override
    {
        // Counted before the piece is passed on, so the piece that crosses the limit is not
        // delivered. With a limit of 10, pieces of 6 and 4 bytes both pass; pieces of 6 and 5 make
        // 11, and only the first 6 bytes were handed over.
        m_total += qint64(len);
        if (m_total > m_maxBytes)
            throw TooLarge();
        if (!m_sink(reinterpret_cast<const char *>(data), qint64(len)))
            throw SinkFailed();
    }
    void finish() override {}

private:
    const qint64 m_maxBytes;
    // A reference, not a copy: the function must outlive this object, which holds because read()
    // keeps the pipeline on its own stack.
    const std::function<bool(const char *, qint64)> &m_sink;
    qint64 m_total = 0;
};

QString reason(const std::exception &e)
{
    return QString::fromLocal8Bit(e.what()).simplified().left(300);
}

} // namespace

AttachedFiles::AttachedFiles() = default;
AttachedFiles::~AttachedFiles() = default;

bool AttachedFiles::process(const std::function<void(QPDF &)> &load, QString *errorString)
{
    try {
        auto pdf = std::make_unique<QPDF>();
        pdf->setSuppressWarnings(true);
        load(*pdf);
        m_pdf = std::move(pdf);
        return true;
    } catch (const std::exception &e) {
        *errorString = tr("it is not a PDF that can be read: %1").arg(reason(e));
        return false;
    }
}

bool AttachedFiles::open(const QString &pdfFile, QString *errorString)
{
    QFile file;
    qint64 size = 0;
    if (!RecordingReading::openRegularFile(pdfFile, &file, &size, errorString))
        return false;
    if (size > MaxPdfBytes) {
        *errorString = tr("at %1 MB it is larger than any report (at most %2 MB)")
                           .arg(size >> 20)
                           .arg(MaxPdfBytes >> 20);
        return false;
    }
    file.close();
    const QByteArray name = QFile::encodeName(pdfFile);
    return process([&](QPDF &pdf) { pdf.processFile(name.constData()); }, errorString);
}

bool AttachedFiles::openMemory(const QByteArray &data, QString *errorString)
{
    m_memory = data;
    return process(
        [&](QPDF &pdf) {
            pdf.processMemoryFile("report", m_memory.constData(), size_t(m_memory.size()));
        },
        errorString);
}

QStringList AttachedFiles::names() const
{
    QStringList list;
    if (!m_pdf)
        return list;
    try {
        QPDFEmbeddedFileDocumentHelper files(*m_pdf);
        // The keys are UTF-8, and read() turns a name back into UTF-8 to look it up, so a name
        // from this list can be passed to it.
        for (const auto &entry : files.getEmbeddedFiles())
            list.append(QString::fromStdString(entry.first));
    } catch (const std::exception &) {
        // A damaged name tree lists what could be read before it.
    }
    return list;
}

bool AttachedFiles::read(const QString &name, qint64 maxBytes,
                         const std::function<bool(const char *, qint64)> &sink,
                         QString *errorString) const
{
    if (!m_pdf) {
        *errorString = tr("no PDF is open");
        return false;
    }
    try {
        QPDFEmbeddedFileDocumentHelper files(*m_pdf);
        const auto fileEntry = files.getEmbeddedFile(name.toStdString());
        if (!fileEntry) {
            *errorString = tr("it holds no attachment %1").arg(name);
            return false;
        }
        QPDFObjectHandle stream = fileEntry->getEmbeddedFileStream();
        // An entry in the name tree need not lead to a stream, so this is checked apart from the
        // missing name above.
        if (!stream.isStream()) {
            *errorString = tr("its attachment %1 holds no file").arg(name);
            return false;
        }
        // Pieces reach the callback while decoding still runs. When this method returns false,
        // some may already have been delivered, and the caller has to discard them.
        Sink pipeline(maxBytes, sink);
        if (!stream.pipeStreamData(&pipeline, 0, qpdf_dl_specialized, true, false)) {
            *errorString = tr("its attachment %1 cannot be decoded").arg(name);
            return false;
        }
        return true;
    } catch (const TooLarge &) {
        *errorString = tr("its attachment %1 is larger than %2 bytes").arg(name).arg(maxBytes);
    } catch (const SinkFailed &) {
        *errorString = tr("its attachment %1 could not be written out").arg(name);
    } catch (const std::exception &e) {
        *errorString = tr("its attachment %1 cannot be read: %2").arg(name, reason(e));
    }
    return false;
}

bool AttachedFiles::readAll(const QString &name, qint64 maxBytes, QByteArray *data,
                            QString *errorString) const
{
    // Collected apart, so *data is left as it was when the read fails halfway.
    QByteArray bytes;
    const bool ok = read(
        name, maxBytes,
        [&](const char *p, qint64 n) {
            bytes.append(p, int(n));
            return true;
        },
        errorString);
    if (ok)
        *data = bytes;
    return ok;
}
