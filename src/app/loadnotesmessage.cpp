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
    if (notes.isEmpty())
        return;
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                    text(path, notes), QMessageBox::Ok, window);
    box.setObjectName(QStringLiteral("loadNotesMessage"));
    box.exec();
}
