#ifndef REPORTREADAHEAD_H
#define REPORTREADAHEAD_H

#include "recording.h"

#include <QString>

#include <atomic>
#include <memory>
#include <thread>

class RecordingArchive;

// The one recording of a report made on the command line, read while the template loads: its
// samples on a thread of their own, its bytes for the report's hash and attachment by a
// RecordingArchive. The report takes both over when it comes to the same file; whatever it does
// not take is cancelled and waited for when this goes.
class ReportReadAhead
{
public:
    explicit ReportReadAhead(const QString &recording);
    ~ReportReadAhead();
    ReportReadAhead(const ReportReadAhead &) = delete;
    ReportReadAhead &operator=(const ReportReadAhead &) = delete;

    // Whether this reads the file a report names, spelt the same way (the report keeps the
    // spelling).
    bool isFor(const QString &recording) const { return recording == m_path; }
    // Waits for the read; then as RecordingReader::readFile. Once only.
    bool takeRecording(Recording *out, QString *errorString);
    std::unique_ptr<RecordingArchive> takeArchive();

private:
    const QString m_path;
    std::unique_ptr<RecordingArchive> m_archive;
    std::atomic<bool> m_cancelled{false};
    Recording m_recording;
    QString m_error;
    bool m_ok = false;
    std::thread m_thread;
};

#endif // REPORTREADAHEAD_H
