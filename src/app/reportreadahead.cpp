#include "reportreadahead.h"

#include "recordingarchive.h"
#include "recordingreader.h"

#include <QThread>

ReportReadAhead::ReportReadAhead(const QString &recording) : m_path(recording)
{
    // Qt takes the first thread that asks for its main one; that must stay the caller's.
    QThread::currentThread();
    m_archive = std::make_unique<RecordingArchive>(recording);
    m_thread = std::thread([this, recording] {
        RecordingReader::Options options;
        options.progress = [this](double) { return !m_cancelled; };
        m_ok = RecordingReader::readFile(recording, &m_recording, &m_error, options);
    });
}

ReportReadAhead::~ReportReadAhead()
{
    m_cancelled = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool ReportReadAhead::takeRecording(Recording *out, QString *errorString)
{
    if (m_thread.joinable())
        m_thread.join();
    if (!m_ok) {
        *errorString = m_error;
        return false;
    }
    *out = std::move(m_recording);
    m_ok = false;
    m_error.clear();
    return true;
}

std::unique_ptr<RecordingArchive> ReportReadAhead::takeArchive()
{
    return std::move(m_archive);
}
