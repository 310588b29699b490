#include "recordingarchive.h"

#include "bytesource.h"
#include "sha256.h"
#include "usablecores.h"
#include "zlibstream.h"

#include <QFile>

#include <QVector>

#include <algorithm>
#include <memory>
#include <new>
#include <system_error>

namespace {

constexpr qint64 ChunkSize = 1 << 20;
// For files that grow while they are read, or give no size at all.
constexpr qint64 MinimumPieceSize = 64 << 10;

bool openFile(const QString &fileName, QFile *file, qint64 *size, QString *error)
{
    if (!RecordingReading::openRegularFile(fileName, file, size, error))
        return false;
    if (*size > RecordingArchive::MaxBytes) {
        *error = RecordingArchive::tr("At %1 MB the file is too large to go into the PDF (at most "
                                      "%2 MB).")
                     .arg(*size >> 20)
                     .arg(RecordingArchive::MaxBytes >> 20);
        return false;
    }
    return true;
}

} // namespace

RecordingArchive::RecordingArchive(const QString &fileName, int threads)
    : m_fileName(fileName), m_threads(threads > 0 ? threads : UsableCores::count())
{
    try {
        m_thread = std::thread(&RecordingArchive::work, this);
    } catch (const std::system_error &) {
        m_error = noThread();
        m_hashed = true;
        m_done = true;
    }
}

QString RecordingArchive::noThread()
{
    // Under a limit on processes or threads (a cluster's job, a container).
    return tr("The system gives no thread to put the recording into the PDF with.");
}

RecordingArchive::~RecordingArchive()
{
    // Not wanted any more: the read stops at the next chunk, the compression does not start.
    m_cancelled = true;
    if (m_thread.joinable())
        m_thread.join();
}

QByteArray RecordingArchive::sha256(QString *errorString)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_hashed || m_done; });
    if (m_sha256.isEmpty() && errorString)
        *errorString = m_error;
    return m_sha256;
}

bool RecordingArchive::deflated(QByteArray *data, qint64 *size, QString *errorString)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_done; });
    if (!m_error.isEmpty()) {
        if (errorString)
            *errorString = m_error;
        return false;
    }
    *data = m_deflated;
    *size = m_size;
    return true;
}

// The first read: the hash, which the report needs early, a chunk at a time while the chunk is
// still in the cache, and each piece's checksum, to find a change in the second read. Reads to
// the end whatever size the file gave: files that grow, or say they are empty.
QString RecordingArchive::hashFile(QFile *file, qint64 pieceSize, QByteArray *hash, qint64 *total,
                                   QVector<quint32> *pieceChecksums) const
{
    std::unique_ptr<char[]> chunk(new char[size_t(ChunkSize)]);
    Sha256 sha;
    quint32 adler = 1;
    qint64 inPiece = 0;
    *total = 0;
    for (;;) {
        if (m_cancelled)
            return tr("Cancelled.");
        const qint64 n = file->read(chunk.get(), qMin(ChunkSize, pieceSize - inPiece));
        if (n < 0)
            return file->errorString();
        if (n == 0)
            break;
        if (*total + n > MaxBytes)
            return tr("The file grew beyond %1 MB while it was read.").arg(MaxBytes >> 20);
        sha.add(chunk.get(), n);
        adler = ZlibStream::adler32(adler, chunk.get(), n);
        *total += n;
        inPiece += n;
        if (inPiece == pieceSize) {
            pieceChecksums->append(adler);
            adler = 1;
            inPiece = 0;
        }
    }
    if (inPiece > 0)
        pieceChecksums->append(adler);
    *hash = sha.hex();
    return QString();
}

// The second read: the same bytes again, compressed piece by piece while the next is read,
// through rooms used again instead of the whole file in memory.
QString RecordingArchive::compressFile(QFile *file, qint64 pieceSize, qint64 total,
                                       const QVector<quint32> &pieceChecksums,
                                       QByteArray *out) const
{
    const QString changed = tr("The file changed while it was read.");
    ZlibStream stream(m_threads, total, pieceSize);
    if (!file->seek(0))
        return file->errorString();
    for (qint64 left = total; left > 0;) {
        if (m_cancelled)
            return tr("Cancelled.");
        char *room = stream.room();
        if (!room)
            throw std::bad_alloc();
        const qint64 want = qMin(pieceSize, left);
        qint64 got = 0;
        while (got < want) {
            const qint64 n = file->read(room + got, want - got);
            if (n < 0)
                return file->errorString();
            if (n == 0)
                return changed;
            got += n;
        }
        stream.add(got);
        left -= got;
    }
    char probe;
    if (file->read(&probe, 1) != 0)
        return changed;
    QVector<quint32> checksums;
    *out = stream.finish(&checksums);
    if (out->isNull())
        throw std::bad_alloc();
    if (checksums != pieceChecksums) {
        out->clear();
        return changed;
    }
    return QString();
}

void RecordingArchive::work()
{
    QString error;
    QByteArray hash;
    QByteArray out;
    qint64 size = 0;
    auto finish = [&](bool hashedOnly) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (hashedOnly) {
            m_sha256 = hash;
            m_hashed = true;
        } else {
            m_error = error;
            m_deflated = std::move(out);
            m_size = size;
            m_done = true;
        }
        m_changed.notify_all();
    };
    try {
        QFile file;
        if (!openFile(m_fileName, &file, &size, &error)) {
            finish(false);
            return;
        }
        // A small file is one piece of its own size: rooms of a full piece would cost fresh
        // memory for nothing.
        const qint64 pieceSize = qBound(MinimumPieceSize, size, ZlibStream::DefaultPieceSize);
        QVector<quint32> pieceChecksums;
        error = hashFile(&file, pieceSize, &hash, &size, &pieceChecksums);
        if (!error.isEmpty()) {
            finish(false);
            return;
        }
        finish(true);
        error = compressFile(&file, pieceSize, size, pieceChecksums, &out);
        if (!error.isEmpty())
            out.clear();
    } catch (const std::bad_alloc &) {
        error = tr("Not enough memory to put the recording into the PDF.");
        out.clear();
    } catch (const std::system_error &) {
        error = noThread();
        out.clear();
    }
    finish(false);
}
