#ifndef RECORDINGLOADER_H
#define RECORDINGLOADER_H

#include "recordingreader.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QLabel;
class QShortcut;
class QTimer;
class QWidget;

// Loads a recording in a thread of its own, so the window keeps repainting and answering while a
// large file is read. A load that takes longer than a moment shows its progress in percent in
// the status label; Esc cancels it. Nothing of the window changes until a load has succeeded:
// a cancelled or failed load restores the status text and leaves the rest alone.
//
// Starting a load while one runs abandons the running one. Destroying the loader cancels a
// running load and waits for its thread, which stops within one chunk.
class RecordingLoader : public QObject
{
    Q_OBJECT

public:
    // The window gets the busy cursor and the Esc shortcut; the label shows the progress.
    RecordingLoader(QWidget *window, QLabel *statusLabel);
    ~RecordingLoader() override;

    // Options for every read (chunk size, limits). A progress callback among them is called in
    // the reading thread once per chunk, before the loader's own, and may cancel the read.
    void setReadOptions(const RecordingReader::Options &options);

    void start(const QString &path);
    void cancel();

    // Begins reading a recording before any window exists, at the top of main, so that the
    // read overlaps building the window; the first start() for the same path takes it over as
    // if it had begun it. A read that no loader takes is cancelled by endReadAhead(). Called
    // in the thread that goes on to make the application, which Qt then keeps as its main one.
    // The options are as setReadOptions() takes them, for this read alone.
    static void readAhead(const QString &path,
                          const RecordingReader::Options &options = RecordingReader::Options());
    static void endReadAhead();
    bool isLoading() const { return bool(m_job); }
    // How the last load ended, known before its signal goes out.
    enum Outcome { NoLoad, Loaded, Failed, Cancelled };
    Outcome lastOutcome() const { return m_lastOutcome; }

    // How long a load runs before its progress shows.
    static constexpr int ProgressDelayMs = 300;

signals:
    // The recording belongs to the loader; a receiver may move it away.
    void loaded(const QString &path, Recording *recording);
    void failed(const QString &path, const QString &error);
    void cancelled(const QString &path);

public:
    // One read and its result; public only for the read begun ahead of the window.
    struct Job;

private:
    void finish(const std::shared_ptr<Job> &job);
    void showProgress();
    // Cancels the running read, waits for its thread and forgets it.
    void stopThread();
    static void run(const std::shared_ptr<Job> &job, const RecordingReader::Options &options);

    Outcome m_lastOutcome = NoLoad;
    QPointer<QWidget> m_window;
    QPointer<QLabel> m_statusLabel;
    QShortcut *m_escape; // a child of the window
    QTimer *m_progressDelay;
    RecordingReader::Options m_options;
    std::shared_ptr<Job> m_job;
    QString m_statusBefore;
    bool m_progressShown = false;
};

#endif
