#include "recordingarchive.h"

#include "bytesource.h"
#include "sha256.h"

#include <QFile>

#include <zlib.h>

#include <new>

namespace {

constexpr qint64 ChunkSize = 1 << 20;
// zlib's fastest level: a tenth the time of its default for a quarter more bytes on recordings,
// and the compression is the one part of a large report that grows with the file.
constexpr int Level = Z_BEST_SPEED;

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

RecordingArchive::RecordingArchive(const QString &fileName)
    : m_fileName(fileName), m_thread(&RecordingArchive::work, this)
{
}

RecordingArchive::~RecordingArchive()
{
    // A report that failed before its PDF needs no compressed recording.
    m_cancelled = true;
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
        QByteArray chunk(int(ChunkSize), Qt::Uninitialized);
        {
            QFile file;
            if (!openFile(m_fileName, &file, &size, &error)) {
                finish(false);
                return;
            }
            Sha256 sha;
            qint64 total = 0;
            for (;;) {
                const qint64 n = file.read(chunk.data(), chunk.size());
                if (n < 0) {
                    error = file.errorString();
                    finish(false);
                    return;
                }
                if (n == 0)
                    break;
                total += n;
                if (total > MaxBytes) {
                    error = tr("The file grew beyond %1 MB while it was read.").arg(MaxBytes >> 20);
                    finish(false);
                    return;
                }
                sha.add(chunk.constData(), n);
            }
            size = total;
            hash = sha.hex();
        }
        finish(true);

        // Read a second time, from the cache; a file that changed in between is refused, so the
        // PDF never carries other bytes than its hash says.
        QFile file;
        qint64 sizeNow = 0;
        if (!openFile(m_fileName, &file, &sizeNow, &error)) {
            finish(false);
            return;
        }
        z_stream z{};
        if (deflateInit(&z, Level) != Z_OK) {
            error = tr("The compressor could not start.");
            finish(false);
            return;
        }
        out.reserve(int(qMin<qint64>(size / 3 + 4096, MaxBytes)));
        Sha256 check;
        QByteArray buffer(int(ChunkSize), Qt::Uninitialized);
        qint64 total = 0;
        int flush = Z_NO_FLUSH;
        while (flush != Z_FINISH) {
            if (m_cancelled) {
                error = tr("Cancelled.");
                break;
            }
            qint64 n = file.read(chunk.data(), chunk.size());
            if (n < 0) {
                error = file.errorString();
                break;
            }
            total += n;
            if (total > size) {
                n -= total - size;
                total = size;
            }
            check.add(chunk.constData(), n);
            flush = (n == 0 || total == size) ? Z_FINISH : Z_NO_FLUSH;
            z.next_in = reinterpret_cast<Bytef *>(chunk.data());
            z.avail_in = uInt(n);
            do {
                z.next_out = reinterpret_cast<Bytef *>(buffer.data());
                z.avail_out = uInt(buffer.size());
                deflate(&z, flush);
                out.append(buffer.constData(), buffer.size() - int(z.avail_out));
            } while (z.avail_out == 0);
        }
        deflateEnd(&z);
        if (error.isEmpty() && check.hex() != hash)
            error = tr("The file changed while it was read; make the report again once nothing "
                       "writes to it.");
    } catch (const std::bad_alloc &) {
        error = tr("Not enough memory to put the recording into the PDF.");
    }
    finish(false);
}
