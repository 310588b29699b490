#ifndef SCREENFIT_H
#define SCREENFIT_H

class QMainWindow;

// Keeps the main window on ordinary screens. Where the screen's available area holds the
// window as its form lays it out, nothing changes. Where it does not (a 1366 x 768 laptop, or a
// 1920 x 1080 screen at 150 %), the window takes the available area and its content goes into
// a scroll area, so every control stays reachable instead of lying off the screen.
class ScreenFit
{
public:
    // Returns whether the window had to be fitted. Call once it is shown, so its frame is known.
    static bool apply(QMainWindow *window);

private:
    ScreenFit() = delete;
};

#endif // SCREENFIT_H
