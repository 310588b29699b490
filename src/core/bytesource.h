#ifndef BYTESOURCE_H
#define BYTESOURCE_H

#include <QString>
#include <QtGlobal>

class QFile;

// Where the reader's bytes come from: memory or a file, behind one interface so the parsing
// cannot tell them apart. A file is opened only once it is known to be a regular file, since a
// pipe or device would block the read or never end it.
namespace RecordingReading {

class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Reads up to `max` bytes; returns how many, 0 at the end, or -1 after setting *errorString.
    virtual qint64 read(char *buffer, qint64 max, QString *errorString) = 0;
    // How many bytes are still to come, or -1 when that is not known.
    virtual qint64 bytesLeft() const = 0;
};

class MemorySource : public ByteSource
{
public:
    MemorySource(const char *data, qint64 size) : m_data(data), m_end(data + size) {}

    qint64 read(char *buffer, qint64 max, QString *) override;
    qint64 bytesLeft() const override { return m_end - m_data; }

private:
    const char *m_data;
    const char *const m_end;
};

// Plain reads rather than a mapping: another program shortening the file while it is read
// then ends the read early, where a mapping would kill the process.
class FileSource : public ByteSource
{
public:
    // size: what the file held when it was opened; 0 for files like those in /proc that
    // report no size and are read to their end.
    FileSource(QFile *file, qint64 size) : m_file(file), m_size(size) {}

    qint64 read(char *buffer, qint64 max, QString *errorString) override;
    // Unknown for files without a size and for files that grew while they were read.
    qint64 bytesLeft() const override { return m_position < m_size ? m_size - m_position : -1; }

private:
    QFile *m_file;
    const qint64 m_size;
    qint64 m_position = 0;
};

// Opens a regular file for reading and nothing else: a pipe or device would block or never end.
bool openRegularFile(const QString &path, QFile *file, qint64 *size, QString *errorString);

} // namespace RecordingReading

#endif
