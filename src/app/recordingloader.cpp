#include "recordingloader.h"

#include <QFileInfo>
#include <QLabel>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

// What one load shares between its thread and the loader: the thread writes the result before
// it calls whenDone, the loader reads it after. A read begun ahead of the window has no loader
// yet; the loader that takes it over sets the two callbacks, under the lock, and gets the end
// posted at once if the read is already done.
struct RecordingLoader::Job
{
    QString path;
    std::atomic_bool cancel{false};
    std::atomic_int percent{0};
    bool ok = false;
    QString error;
    Recording recording;
    std::thread thread;
    std::mutex mutex;
    bool done = false;
    std::function<void()> whenProgressed;
    std::function<void()> whenDone;
};

namespace {

// The read begun by readAhead() until a loader takes it over.
std::shared_ptr<RecordingLoader::Job> &aheadJob()
{
    static std::shared_ptr<RecordingLoader::Job> job;
    return job;
}

std::mutex &aheadMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

void RecordingLoader::run(const std::shared_ptr<Job> &job, const RecordingReader::Options &options)
{
    RecordingReader::Options readOptions = options;
    const RecordingReader::Progress outer = options.progress;
    readOptions.progress = [job, outer](double fraction) {
        if (outer && !outer(fraction))
            return false;
        const int percent = int(fraction * 100);
        if (job->percent.exchange(percent) != percent) {
            std::lock_guard<std::mutex> lock(job->mutex);
            if (job->whenProgressed)
                job->whenProgressed();
        }
        return !job->cancel;
    };
    job->ok = RecordingReader::readFile(job->path, &job->recording, &job->error, readOptions);
    // The reader builds the summaries; a recording made otherwise gets them here, off the
    // window's thread.
    for (int k = 0; job->ok && !job->cancel && k < 4; ++k) {
        if (!job->recording.statistics[k])
            job->recording.statistics[k] =
                std::make_shared<const MeasurementStatistics>(job->recording.values[k]);
    }
    std::lock_guard<std::mutex> lock(job->mutex);
    job->done = true;
    if (job->whenDone)
        job->whenDone();
}

void RecordingLoader::readAhead(const QString &path, const RecordingReader::Options &options)
{
    endReadAhead();
    // Qt takes the first thread it meets for the main thread. The reader makes a QFile at once,
    // which without this would often be before the application is made here: the application
    // would then belong to a thread that soon ends.
    QThread::currentThread();
    auto job = std::make_shared<Job>();
    job->path = path;
    try {
        job->thread = std::thread(&RecordingLoader::run, job, options);
    } catch (const std::system_error &) {
        return; // the window's own load says why it cannot read the file
    }
    std::lock_guard<std::mutex> lock(aheadMutex());
    aheadJob() = job;
}

void RecordingLoader::endReadAhead()
{
    std::shared_ptr<Job> job;
    {
        std::lock_guard<std::mutex> lock(aheadMutex());
        job = std::move(aheadJob());
    }
    if (!job)
        return;
    job->cancel = true;
    if (job->thread.joinable())
        job->thread.join();
}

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
    std::shared_ptr<Job> job;
    {
        std::lock_guard<std::mutex> lock(aheadMutex());
        if (aheadJob() && aheadJob()->path == path)
            job = std::move(aheadJob());
    }
    // A read ahead of another file is not wanted any more.
    endReadAhead();
    if (!job) {
        job = std::make_shared<Job>();
        job->path = path;
    }
    m_job = job;
    m_progressShown = false;
    m_progressDelay->start();
    m_escape->setEnabled(true);

    {
        std::lock_guard<std::mutex> lock(job->mutex);
        // The job's own callbacks hold no reference to it, or it would never be freed.
        Job *const raw = job.get();
        job->whenProgressed = [this, raw] {
            QMetaObject::invokeMethod(
                this,
                [this, raw] {
                    if (raw == m_job.get() && m_progressShown)
                        showProgress();
                },
                Qt::QueuedConnection);
        };
        job->whenDone = [this, raw] {
            QMetaObject::invokeMethod(
                this,
                [this, raw] {
                    if (raw != m_job.get())
                        return;
                    const std::shared_ptr<Job> done = m_job;
                    finish(done);
                },
                Qt::QueuedConnection);
        };
        if (job->done)
            job->whenDone();
    }
    if (!job->thread.joinable()) {
        try {
            job->thread = std::thread(&RecordingLoader::run, job, m_options);
        } catch (const std::system_error &) {
            // Under a limit on processes or threads: a failed load, told as any other.
            job->error = tr("The system gives no thread to read the file with.");
            finish(job);
        }
    }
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
    if (job->thread.joinable())
        job->thread.join();
    m_job.reset();
    m_progressDelay->stop();
    m_escape->setEnabled(false);
    if (m_window)
        m_window->unsetCursor();
    if (m_statusLabel && m_progressShown)
        m_statusLabel->setText(m_statusBefore);
    // A cancel that came after the last chunk still counts: the user asked for nothing to change.
    m_lastOutcome = job->cancel ? Cancelled : job->ok ? Loaded : Failed;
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
    if (!m_job)
        return;
    m_job->cancel = true;
    if (m_job->thread.joinable())
        m_job->thread.join();
    m_job.reset();
}
