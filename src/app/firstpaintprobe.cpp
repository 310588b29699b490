#include "firstpaintprobe.h"

#include "recordingloader.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <qcustomplot.h>

#include <cstdio>
#include <unistd.h>

FirstPaintProbe::FirstPaintProbe(QWidget *window, QElapsedTimer started, int loads,
                                 std::function<void()> reload)
    : QObject(window), m_plot(window->findChild<QCustomPlot *>(QStringLiteral("plot"))),
      m_started(started), m_reload(std::move(reload)), m_loadsLeft(loads)
{
    m_loader = window->findChild<RecordingLoader *>(QStringLiteral("recordingLoader"));
    if (!m_loader || !m_plot) {
        std::fputs("no diagram to watch\n", stderr);
        ::_exit(1);
    }
    connect(m_loader, &RecordingLoader::failed, this, [](const QString &, const QString &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        ::_exit(1);
    });
    m_plot->installEventFilter(this);
}

bool FirstPaintProbe::eventFilter(QObject *watched, QEvent *event)
{
    // The window paints the diagram right inside its handler of the loaded recording, so the
    // probe cannot wait for that signal; the load it started has ended instead. The paint event
    // is seen before it is handled; the timer fires once it has been.
    if (watched == m_plot && event->type() == QEvent::Paint && m_waiting &&
        !m_loader->isLoading()) {
        // The window tells of a failed load in a message box, and the diagram paints behind
        // it before the failure reaches this probe: that paint is no figure.
        if (m_loader->lastOutcome() != RecordingLoader::Loaded) {
            std::fputs("the recording was not loaded\n", stderr);
            ::_exit(1);
        }
        m_waiting = false;
        QTimer::singleShot(0, this, &FirstPaintProbe::painted);
    }
    return false;
}

void FirstPaintProbe::painted()
{
    if (--m_loadsLeft > 0) {
        m_waiting = true;
        m_reload();
        return;
    }
    std::printf("%lld\n", static_cast<long long>(m_started.elapsed()));
    std::fflush(stdout);
    ::_exit(0);
}
