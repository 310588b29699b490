#ifndef FILEDROPHANDLER_H
#define FILEDROPHANDLER_H

#include <QObject>
#include <QStringList>
#include <QTextCursor>

class QDropEvent;
class QTextEdit;
class QWidget;

// Accepts files dropped on the main window and says what to do with them: a
// recording (.csv) is loaded, a template (.html, .htm, .txt) is opened, PNG
// and JPEG pictures go into the report where they were dropped (at the text
// cursor when dropped outside the report). Anything else is refused with a
// message. Text dragged into the report is left to the editor.
//
// The signals are emitted after the drop has returned, so a question they
// lead to does not keep the dragging program waiting.
class FileDropHandler : public QObject
{
    Q_OBJECT

public:
    enum Kind { Recording, Template, Picture, Unsupported };
    static Kind kindOf(const QString &path);

    FileDropHandler(QWidget *window, QTextEdit *editor);

signals:
    void recordingDropped(const QString &path);
    void templateDropped(const QString &path);
    void picturesDropped(const QStringList &paths, const QTextCursor &cursor);
    void dropRefused(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void drop(const QDropEvent *event, bool onEditor);

    QTextEdit *editor;
};

#endif // FILEDROPHANDLER_H
