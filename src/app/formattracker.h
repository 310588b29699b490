#ifndef FORMATTRACKER_H
#define FORMATTRACKER_H

#include <QObject>

class QAction;
class QActionGroup;
class QComboBox;
class QTextCharFormat;
class QTextEdit;

// Keeps the format controls showing the format at the report's text cursor:
// the bold, italic and underline buttons, the alignment buttons (one checked
// at a time, none for justified text) and the font-size box. It only shows
// state; applying a format stays with the window's slots.
class FormatTracker : public QObject
{
    Q_OBJECT

public:
    struct Controls
    {
        QAction *bold;
        QAction *italic;
        QAction *underline;
        QAction *alignLeft;
        QAction *alignCenter;
        QAction *alignRight;
        QComboBox *size;
    };

    FormatTracker(QTextEdit *editor, const Controls &controls, QObject *parent);

    // Shows the format of the text at the cursor and its paragraph's alignment.
    void update();

private:
    void showCharFormat(const QTextCharFormat &format);
    void showAlignment();

    QTextEdit *editor;
    Controls controls;
    QActionGroup *alignment;
};

#endif // FORMATTRACKER_H
