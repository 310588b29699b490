#ifndef CONTROLHINTS_H
#define CONTROLHINTS_H

class QComboBox;

namespace Ui {
class MainWindow;
}

// Tool tips and accessible names for the controls that show only an icon or
// a short code (the view buttons, the channel colour keys, the picture size
// boxes and the font-size box), so they can be told apart by hovering and by
// screen readers.
class ControlHints
{
public:
    static void apply(Ui::MainWindow *ui, QComboBox *fontSize);

private:
    ControlHints() = delete;
};

#endif // CONTROLHINTS_H
