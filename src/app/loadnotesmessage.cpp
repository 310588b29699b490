#include "loadnotesmessage.h"

#include "quotedtext.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>

QString LoadNotesMessage::text(const QString &path, const QStringList &notes)
{
    return QCoreApplication::translate("LoadNotesMessage", "%1 was loaded, but:\n%2")
        .arg(QuotedText::shortened(QFileInfo(path).fileName()),
             QStringLiteral("- ") + notes.join(QStringLiteral("\n- ")));
}

void LoadNotesMessage::show(QWidget *window, const QString &path, const QStringList &notes)
{
    // The message of a recording loaded before is out of date.
    for (QMessageBox *earlier :
         window->findChildren<QMessageBox *>(QStringLiteral("loadNotesMessage")))
        earlier->close();
    if (notes.isEmpty())
        return;
    // Not modal and not taking the focus: the recording is there to be looked at while the
    // message stands beside it.
    auto *box = new QMessageBox(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                                text(path, notes), QMessageBox::Ok, window);
    box->setObjectName(QStringLiteral("loadNotesMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowModality(Qt::NonModal);
    box->show();
}
