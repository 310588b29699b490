#ifndef RECORDINGARCHIVE_H
#define RECORDINGARCHIVE_H

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class QFile;

// A recording file as a report carries it: its SHA-256 and its bytes deflated for embedding in
// the PDF. Made in a thread of its own while the report is being made, so on a second core it
// costs the report little: the hash first (needed for the report's fields, ready long before
// the samples are parsed), then the compression (needed only when the PDF is finished). The
// file is read twice, never held whole: for the hash, then piece by piece for the compression,
// each piece checked against its checksum from the first read, so what is compressed is what
// was hashed.
class RecordingArchive
{
    Q_DECLARE_TR_FUNCTIONS(RecordingArchive)

public:
    // Bounded by what one QByteArray holds; beyond any recording the reader accepts in practice
    // (20 million samples take some 700 MB).
    static constexpr qint64 MaxBytes = qint64(1) << 30;

    // threads: how many may compress it (0: all usable cores).
    explicit RecordingArchive(const QString &fileName, int threads = 0);
    // Stops the work if it is still reading; a compression under way is waited for.
    ~RecordingArchive();
    RecordingArchive(const RecordingArchive &) = delete;
    RecordingArchive &operator=(const RecordingArchive &) = delete;

    QString fileName() const { return m_fileName; }

    // Wait for the hash: lower-case hex, or empty with *errorString set.
    QByteArray sha256(QString *errorString);
    // Wait for all: the zlib stream (what /FlateDecode holds) and the file's size.
    bool deflated(QByteArray *data, qint64 *size, QString *errorString);

private:
    static QString noThread();
    void work();
    QString hashFile(QFile *file, qint64 pieceSize, QByteArray *hash, qint64 *total,
                     QVector<quint32> *pieceChecksums) const;
    QString compressFile(QFile *file, qint64 pieceSize, qint64 total,
                         const QVector<quint32> &pieceChecksums, QByteArray *out) const;

    const QString m_fileName;
    const int m_threads;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::atomic<bool> m_cancelled{false};
    bool m_hashed = false;
    bool m_done = false;
    QByteArray m_sha256;
    QByteArray m_deflated;
    qint64 m_size = 0;
    QString m_error;
    std::thread m_thread;
};

#endif // RECORDINGARCHIVE_H
