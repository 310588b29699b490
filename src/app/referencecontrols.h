#ifndef REFERENCECONTROLS_H
#define REFERENCECONTROLS_H

#include <QObject>
#include <QString>

#include <future>
#include <memory>

class QAction;
class QMainWindow;
class QTextEdit;
class QToolBar;
class RecordingPlot;
class ReferenceRecording;

// The window's reference run: the "Reference..." action (on the given tool bar) that chooses or
// clears it and sets its alignment and bands, and keeping the diagram's reference the one the
// report's procedure names, read once however often the recording changes. A template's
// reference is read in the background, so that a large one does not hold the window; until it
// is in place the verdict waits for it. The settings belong to the report's procedure and are
// saved with the template, the file copied beside it.
class ReferenceControls : public QObject
{
    Q_OBJECT

public:
    ReferenceControls(QMainWindow *window, QToolBar *bar, RecordingPlot *diagram,
                      QTextEdit *editor);

    ~ReferenceControls() override;

    // Gives the diagram the reference the report's procedure names, starting to read it when it
    // is another file than the last one read.
    void sync();
    // Whether the reference is still being read.
    bool isReading() const { return m_read.valid(); }
    // Waits for a reference still being read and puts it in place, for a report that is made
    // now.
    void settle();

public slots:
    void editReference();

signals:
    // The procedure's reference changed: judge again.
    void changed();

private:
    struct Read
    {
        std::shared_ptr<const ReferenceRecording> reference;
        QString why;
    };

    void finishRead();
    // Forgets a read under way, once it has ended.
    void dropRead();

    QMainWindow *m_window;
    RecordingPlot *m_diagram;
    QTextEdit *m_editor;
    QAction *m_action;
    QString m_loadedSource;  // the file the diagram's reference was read from
    QString m_readingSource; // the file being read, while m_read is valid
    QString m_failedSource;  // the file whose read just failed, until the verdict took it
    std::future<Read> m_read;
};

#endif // REFERENCECONTROLS_H
