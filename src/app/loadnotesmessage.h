#ifndef LOADNOTESMESSAGE_H
#define LOADNOTESMESSAGE_H

#include <QString>
#include <QStringList>

class QWidget;

// Tells the window's user what a loaded recording lacks or holds that cannot be right (see
// LoadNotes): the recording is shown all the same, so the message only warns.
namespace LoadNotesMessage {

QString text(const QString &path, const QStringList &notes);
// A box beside the window; nothing when there are no notes.
void show(QWidget *window, const QString &path, const QStringList &notes);

} // namespace LoadNotesMessage

#endif
