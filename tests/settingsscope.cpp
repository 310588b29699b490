// Linked into every test: the process keeps its settings (remembered folders,
// window geometry) in a temporary folder of its own, never in the user's.
#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

void useTemporarySettings()
{
    static QTemporaryDir folder;
    if (!folder.isValid())
        qFatal("no temporary folder for the settings");
    QStandardPaths::setTestModeEnabled(true);
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, folder.path());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(useTemporarySettings)
