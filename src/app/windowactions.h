#ifndef WINDOWACTIONS_H
#define WINDOWACTIONS_H

#include <QKeySequence>
#include <QList>
#include <QObject>

class QAction;
class QMainWindow;
class QPushButton;

namespace Ui {
class MainWindow;
}

// Gives every command of the main window a QAction on the window with a
// keyboard shortcut, so the shortcut works wherever the focus is. The command
// buttons stay the place where each command's code is connected: an action
// clicks its button, so both always run the same code; Save is the one
// action of its own (SaveTempl's dialog is Save As). The buttons can be
// reached with Tab but do not take the focus when clicked, so typing in the
// report goes on after a click (their focus policy in the form).
class WindowActions : public QObject
{
    Q_OBJECT

public:
    WindowActions(QMainWindow *window, Ui::MainWindow *ui);

    static QList<QKeySequence> standardKeys(QKeySequence::StandardKey key, int fallback);

signals:
    // Save (Ctrl+S): into the report's own template, without a dialog, once it has one.
    void saveRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *addButtonAction(QMainWindow *window, const char *objectName, const QString &text,
                             QPushButton *button);

    QList<QKeySequence> windowKeys; // the shortcuts that text fields must not take
};

#endif // WINDOWACTIONS_H
