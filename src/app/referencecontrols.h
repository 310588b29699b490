#ifndef REFERENCECONTROLS_H
#define REFERENCECONTROLS_H

#include <QObject>
#include <QString>

class QAction;
class QMainWindow;
class QTextEdit;
class QToolBar;
class RecordingPlot;

// The window's reference run: the "Reference..." action (on the given tool bar) that chooses or
// clears it and sets its alignment and bands, and keeping the diagram's reference the one the
// report's procedure names, read once however often the recording changes. The settings belong
// to the report's procedure and are saved with the template, the file copied beside it.
class ReferenceControls : public QObject
{
    Q_OBJECT

public:
    ReferenceControls(QMainWindow *window, QToolBar *bar, RecordingPlot *diagram,
                      QTextEdit *editor);

    // Gives the diagram the reference the report's procedure names, reading it when it is
    // another file than the last one read.
    void sync();

public slots:
    void editReference();

signals:
    // The procedure's reference changed: judge again.
    void changed();

private:
    QMainWindow *m_window;
    RecordingPlot *m_diagram;
    QTextEdit *m_editor;
    QAction *m_action;
    QString m_loadedSource; // the file the diagram's reference was read from
};

#endif // REFERENCECONTROLS_H
