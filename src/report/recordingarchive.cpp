#include "recordingarchive.h"

#include "bytesource.h"
#include "largearrays.h"
#include "sha256.h"
#include "usablecores.h"
#include "zlibstream.h"

#include <QFile>

#include <algorithm>
#include <new>

namespace {

constexpr qint64 ChunkSize = 1 << 20;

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
    // Not wanted any more: the read stops at the next chunk, the compression does not start.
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
        // Read once, hashed on the way: the PDF carries exactly the bytes its hash stands for.
        QByteArray bytes;
        {
            QFile file;
            if (!openFile(m_fileName, &file, &size, &error)) {
                finish(false);
                return;
            }
            bytes.resize(int(size));
            LargeArrays::adviseHugePages(bytes.constData(), bytes.size());
            Sha256 sha;
            qint64 total = 0;
            for (;;) {
                if (total == bytes.size()) {
                    // Asks for one byte before making room: growing a buffer of hundreds of
                    // megabytes to find the end it almost always is would move all of it.
                    char probe;
                    const qint64 more = file.read(&probe, 1);
                    if (more == 0)
                        break;
                    if (more < 0) {
                        error = file.errorString();
                        finish(false);
                        return;
                    }
                    // Grown since it was opened: as far as the bound allows.
                    if (total + ChunkSize > MaxBytes) {
                        error =
                            tr("The file grew beyond %1 MB while it was read.").arg(MaxBytes >> 20);
                        finish(false);
                        return;
                    }
                    bytes.resize(int(total + ChunkSize));
                    bytes[int(total)] = probe;
                    sha.add(&probe, 1);
                    ++total;
                }
                if (m_cancelled) {
                    error = tr("Cancelled.");
                    finish(false);
                    return;
                }
                // A chunk at a time, hashed while it is still in the cache: the hash is ready
                // when the last chunk is read, not a pass over the whole file later.
                const qint64 n =
                    file.read(bytes.data() + total, qMin<qint64>(ChunkSize, bytes.size() - total));
                if (n < 0) {
                    error = file.errorString();
                    finish(false);
                    return;
                }
                if (n == 0)
                    break;
                sha.add(bytes.constData() + total, n);
                total += n;
            }
            bytes.resize(int(total));
            size = total;
            hash = sha.hex();
        }
        finish(true);
        if (m_cancelled) {
            error = tr("Cancelled.");
        } else {
            out = ZlibStream::compress(bytes.constData(), size, UsableCores::count());
            if (out.isNull())
                throw std::bad_alloc();
        }
    } catch (const std::bad_alloc &) {
        error = tr("Not enough memory to put the recording into the PDF.");
        out.clear();
    }
    finish(false);
}
