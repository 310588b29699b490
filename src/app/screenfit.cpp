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
    // The title bar and borders; before the window manager has framed the window, a typical
    // title bar's worth.
    QSize frame = window->frameGeometry().size() - window->geometry().size();
    if (frame.height() <= 0)
        frame = QSize(0, 40);
    const QSize wanted = window->size().expandedTo(window->minimumSizeHint()) + frame;
    if (wanted.width() <= available.width() && wanted.height() <= available.height())
        return false;

    QWidget *content = window->takeCentralWidget();
    auto *scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("centralScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    window->setCentralWidget(scroll);
    // The layout still holds the old content's minimum, which would refuse the smaller size.
    window->layout()->activate();
    window->resize((available.size() - frame).boundedTo(window->size()));
    window->move(available.topLeft());
    return true;
}
