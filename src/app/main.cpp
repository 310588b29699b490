#include "appidentity.h"
#include "logging.h"
#include "mainwindow.h"
#include "windowgeometry.h"
#include "workingfolder.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    int result = 0;
    {
        QApplication app(argc, argv);
        AppIdentity::apply();
        QString error;
        if (!WorkingFolder::applyStartRule(&error))
            qCWarning(lcTracebook).noquote() << error;
        MainWindow window;
        WindowGeometry::restore(&window);
        window.show();
        result = app.exec();
        WindowGeometry::save(&window);
    }
    return result;
}
