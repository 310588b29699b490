/*
 * Takes files dropped on the window or the report's editor and announces them by signals, opening
 * nothing itself. The event filter accepts drags that carry URLs and leaves the rest to the widget
 * below. On the drop, drop() sorts the files by suffix and sends exactly one signal: a recording,
 * a template, a list of pictures with their insertion point, or a refusal with its reason.
 */
#include "filedrophandler.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTextEdit>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace {

// Files and addresses are this window's to take or refuse; text is the
// editor's.
bool carriesUrls(const QMimeData *data)
{
    return data && data->hasUrls() && !data->urls().isEmpty();
}

} // namespace

// Judges by the name alone, without opening the file. Only the part after the last dot counts, in
// any case, so "run.2.CSV" is a Recording.
FileDropHandler::Kind FileDropHandler::kindOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        return Recording;
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm") ||
        suffix == QLatin1String("txt"))
        return Template;
    if (suffix == QLatin1String("png") || suffix == QLatin1String("jpg") ||
        suffix == QLatin1String("jpeg"))
        return Picture;
    return Unsupported;
}

FileDropHandler::FileDropHandler(QWidget *window, QTextEdit *editor)
    : QObject(window), editor(editor)
{
    // Drops on any child that takes none reach the window; the report's
    // viewport takes drops itself, so it is watched too.
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    editor->viewport()->installEventFilter(this);
}

bool FileDropHandler::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        break;
    default:
        return false;
    }
    // The cast holds for all three types, since Qt's drag enter and drag move events derive from
    // QDropEvent.
    auto *dropEvent = static_cast<QDropEvent *>(event);
    if (!carriesUrls(dropEvent->mimeData()))
        return false; // text for the editor, or nothing this window can use
    // Accepted before the kind of file is known, so an unsuitable file still arrives as a drop and
    // the user is told why it is refused.
    dropEvent->acceptProposedAction();
    if (event->type() == QEvent::Drop)
        drop(dropEvent, watched == editor->viewport());
    return true;
}

void FileDropHandler::drop(const QDropEvent *event, bool onEditor)
{
    QStringList files;
    for (const QUrl &url : event->mimeData()->urls()) {
        // A single address that is not a local file refuses the whole drop, even if files came
        // before it.
        if (!url.isLocalFile()) {
            const QString message = tr("%1 is not a file on this computer and cannot be opened.")
                                        .arg(url.toDisplayString());
            // Queued, so the signal goes out from the event loop after the drop event has
            // returned; a receiver that opens a dialog then does not hold up the drag's source.
            QMetaObject::invokeMethod(
                this, [this, message]() { emit dropRefused(message); }, Qt::QueuedConnection);
            return;
        }
        files << url.toLocalFile();
    }

    // The list cannot be empty here, as the filter passes on only drops with URLs; constFirst()
    // below relies on that too.
    const bool allPictures = std::all_of(
        files.cbegin(), files.cend(), [](const QString &file) { return kindOf(file) == Picture; });
    QString refusal;
    // Three PNG files pass, while two recordings, or a recording with a picture, are refused by
    // number before any suffix is reported.
    if (files.size() > 1 && !allPictures)
        refusal = tr("%1 files were dropped. Drop one recording or template at a time; "
                     "several pictures can be dropped together.")
                      .arg(files.size());
    else if (kindOf(files.constFirst()) == Unsupported)
        refusal = tr("%1 cannot be opened here. Drop a recording (.csv), a template "
                     "(.html, .htm, .txt) or a PNG or JPEG picture.")
                      .arg(QFileInfo(files.constFirst()).fileName());
    if (!refusal.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this, refusal]() { emit dropRefused(refusal); }, Qt::QueuedConnection);
        return;
    }

    if (allPictures) {
        // The place is worked out now, while the event still exists. Its position is in the
        // viewport's coordinates only when the drop was on the editor; elsewhere the text cursor
        // decides.
        const QTextCursor cursor =
            onEditor ? editor->cursorForPosition(event->pos()) : editor->textCursor();
        QMetaObject::invokeMethod(
            this, [this, files, cursor]() { emit picturesDropped(files, cursor); },
            Qt::QueuedConnection);
        return;
    }
    const QString file = files.constFirst();
    // One file is left, and neither a picture nor unsupported, so whatever is not a Recording is a
    // Template.
    if (kindOf(file) == Recording)
        QMetaObject::invokeMethod(
            this, [this, file]() { emit recordingDropped(file); }, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(
            this, [this, file]() { emit templateDropped(file); }, Qt::QueuedConnection);
}
