#include "recordingloader.h"

#include <QFileInfo>
#include <QLabel>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <utility>

// What one load shares between its thread and the loader: the thread writes the result before
// it posts its end, the loader reads it after.
struct RecordingLoader::Job
{
    QString path;
    std::atomic_bool cancel{false};
    std::atomic_int percent{0};
    bool ok = false;
    QString error;
    Recording recording;
};

RecordingLoader::RecordingLoader(QWidget *window, QLabel *statusLabel)
    : QObject(window), m_window(window), m_statusLabel(statusLabel),
      m_escape(new QShortcut(QKeySequence(Qt::Key_Escape), window)),
      m_progressDelay(new QTimer(this))
{
    m_escape->setContext(Qt::WindowShortcut);
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, &RecordingLoader::cancel);
    m_progressDelay->setSingleShot(true);
    m_progressDelay->setInterval(ProgressDelayMs);
    connect(m_progressDelay, &QTimer::timeout, this, [this] {
        m_progressShown = true;
        showProgress();
    });
}

RecordingLoader::~RecordingLoader()
{
    // The window and its widgets may be gone already; only the thread is left to end.
    stopThread();
}

void RecordingLoader::setReadOptions(const RecordingReader::Options &options)
{
    m_options = options;
}

void RecordingLoader::start(const QString &path)
{
    if (m_job) {
        // Abandoned: its result and its queued messages are dropped.
        stopThread();
    } else {
        m_statusBefore = m_statusLabel ? m_statusLabel->text() : QString();
        if (m_window)
            m_window->setCursor(Qt::BusyCursor);
    }
    auto job = std::make_shared<Job>();
    job->path = path;
    m_job = job;
    m_progressShown = false;
    m_progressDelay->start();
    m_escape->setEnabled(true);

    RecordingReader::Options options = m_options;
    const RecordingReader::Progress outer = m_options.progress;
    options.progress = [this, job, outer](double fraction) {
        if (outer && !outer(fraction))
            return false;
        const int percent = int(fraction * 100);
        if (job->percent.exchange(percent) != percent) {
            QMetaObject::invokeMethod(
                this,
                [this, job] {
                    if (job == m_job && m_progressShown)
                        showProgress();
                },
                Qt::QueuedConnection);
        }
        return !job->cancel;
    };
    m_thread = QThread::create([this, job, options] {
        job->ok = RecordingReader::readFile(job->path, &job->recording, &job->error, options);
        // The summaries too are a pass over every sample; the window should not wait for it.
        for (int k = 0; job->ok && !job->cancel && k < 4; ++k)
            job->recording.statistics[k] =
                std::make_shared<const MeasurementStatistics>(job->recording.values[k]);
        QMetaObject::invokeMethod(
            this, [this, job] { finish(job); }, Qt::QueuedConnection);
    });
    m_thread->start();
}

void RecordingLoader::cancel()
{
    if (m_job)
        m_job->cancel = true;
}

void RecordingLoader::finish(const std::shared_ptr<Job> &job)
{
    if (job != m_job)
        return;
    // The thread has posted this as its last act; it ends at once.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_job.reset();
    m_progressDelay->stop();
    m_escape->setEnabled(false);
    if (m_window)
        m_window->unsetCursor();
    if (m_statusLabel && m_progressShown)
        m_statusLabel->setText(m_statusBefore);
    // A cancel that came after the last chunk still counts: the user asked for nothing to change.
    if (job->cancel)
        emit cancelled(job->path);
    else if (job->ok)
        emit loaded(job->path, &job->recording);
    else
        emit failed(job->path, job->error);
}

void RecordingLoader::showProgress()
{
    if (!m_statusLabel || !m_job)
        return;
    m_statusLabel->setText(tr("Loading %1: %2 % (Esc cancels)")
                               .arg(QFileInfo(m_job->path).fileName())
                               .arg(m_job->percent.load()));
}

void RecordingLoader::stopThread()
{
    if (m_job)
        m_job->cancel = true;
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    m_job.reset();
}
