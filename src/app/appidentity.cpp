#include "appidentity.h"

#include "tracebookversion.h"

#include <QApplication>

QString AppIdentity::applicationId()
{
    return QStringLiteral("org.tracebook.Tracebook");
}

QIcon AppIdentity::applicationIcon()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/tracebook-%1.png").arg(size), QSize(size, size));
    return icon;
}

void AppIdentity::apply(Use use)
{
    QCoreApplication::setApplicationName(QStringLiteral("Tracebook"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tracebook"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("tracebook.org"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TRACEBOOK_VERSION));
    // Lets Wayland compositors and task bars find the desktop entry and icon.
    QGuiApplication::setDesktopFileName(applicationId());
    if (use == Window)
        QApplication::setWindowIcon(applicationIcon());
}
