#include "screenfit.h"

#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>

bool ScreenFit::apply(QMainWindow *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return false;
    const QRect available = screen->availableGeometry();
    // The title bar and borders, where the window manager has framed the window already.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    const QSize wanted = window->size().expandedTo(window->minimumSizeHint()) + frame;
    if (wanted.width() <= available.width() && wanted.height() <= available.height())
        return false;
    // Not framed yet: leave room for a typical title bar, so the bottom row stays on the screen.
    const QSize room = frame.height() > 0 ? frame : QSize(0, 32);

    QWidget *content = window->takeCentralWidget();
    auto *scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("centralScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    window->setCentralWidget(scroll);
    // The layout still holds the old content's minimum, which would refuse the smaller size.
    window->layout()->activate();
    window->resize((available.size() - room).boundedTo(window->size()));
    window->move(available.topLeft());
    return true;
}
