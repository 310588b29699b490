#ifndef CONTROLHINTS_H
#define CONTROLHINTS_H

class QComboBox;
class QMainWindow;

namespace Ui {
class MainWindow;
}

// Tool tips in words, with the shortcut, for every command button and tool,
// and accessible names for the controls that show only an icon or a short
// code (the view buttons, the channel colour keys, the picture size boxes and
// the font-size box), so they can be told apart by hovering and by screen
// readers. Apply once the window's actions have their shortcuts.
class ControlHints
{
public:
    static void apply(QMainWindow *window, Ui::MainWindow *ui, QComboBox *fontSize);

private:
    static void applyToIcons(Ui::MainWindow *ui, QComboBox *fontSize);
    ControlHints() = delete;
};

#endif // CONTROLHINTS_H
