#ifndef FIRSTPAINTPROBE_H
#define FIRSTPAINTPROBE_H

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;
class RecordingLoader;

// For benchmarks of what a user waits for. Made right before the window starts loading a
// recording; once the diagram has been painted with a loaded
// recording, prints the milliseconds since `started` on stdout and ends the process with 0.
// With loads > 1 it starts the next load (reload) after each such paint, so that reloading
// while a recording is shown can be measured too; a failed load ends the process with 1.
//
// It ends the process without tearing the window down: freeing hundreds of megabytes of
// samples is not part of opening a file.
class FirstPaintProbe : public QObject
{
    Q_OBJECT

public:
    FirstPaintProbe(QWidget *window, QElapsedTimer started, int loads,
                    std::function<void()> reload);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void painted();

    QPointer<QWidget> m_plot;
    QPointer<RecordingLoader> m_loader;
    QElapsedTimer m_started;
    std::function<void()> m_reload;
    int m_loadsLeft;
    // A load has been started (by the window's owner first, then by reload) and not yet painted.
    bool m_waiting = true;
};

#endif
