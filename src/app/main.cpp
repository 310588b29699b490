#include "appidentity.h"
#include "commandline.h"
#include "firstpaintprobe.h"
#include "logging.h"
#include "mainwindow.h"
#include "recordingloader.h"
#include "reportrunner.h"
#include "runtimefolder.h"
#include "sampleexportrunner.h"
#include "screenfit.h"
#include "timezonechoice.h"
#include "verifyrunner.h"
#include "windowgeometry.h"
#include "workingfolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    QElapsedTimer started;
    started.start();
    // Under a file size limit a write past it would end the program on the spot, losing the
    // report in the window; ignored, the write fails with EFBIG and the save reports it.
    std::signal(SIGXFSZ, SIG_IGN);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine commandLine = CommandLine::parse(arguments);
    RuntimeFolder::provide();
    // Checked by the parser already; the window's own setting yields to it.
    TimeZoneChoice::choose(commandLine.timeZone, nullptr);

    if (commandLine.action == CommandLine::Help) {
        QCoreApplication app(argc, argv);
        QTextStream(stdout) << CommandLine::helpText();
        return 0;
    }
    if (commandLine.action == CommandLine::Exit) {
        QTextStream out(commandLine.exitCode == 0 ? stdout : stderr);
        out << commandLine.message;
        return commandLine.exitCode;
    }
    if (commandLine.action == CommandLine::ExportSamples) {
        QCoreApplication app(argc, argv);
        QTextStream err(stderr);
        return SampleExportRunner::run(commandLine, err);
    }
    if (commandLine.action == CommandLine::Verify) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        AppIdentity::apply(AppIdentity::NoWindow);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return VerifyRunner::run(commandLine, out, err);
    }
    if (commandLine.action == CommandLine::WriteReports) {
        // Reports need fonts and painting but no screen, also where none exists.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        AppIdentity::apply(AppIdentity::NoWindow);
        QTextStream err(stderr);
        return ReportRunner::run(commandLine, err);
    }

    // The recording is read while the window is built; the window's load takes the read over.
    // A desktop start changes the working folder first, against which a relative path counts.
    const QString recording = commandLine.recordings.value(0);
    if (!recording.isEmpty() &&
        (QFileInfo(recording).isAbsolute() ||
         qEnvironmentVariableIntValue(WorkingFolder::desktopStartVariable()) != 1))
        RecordingLoader::readAhead(recording);

    // Nothing here draws with OpenGL; without this the X11 platform loads the GL driver at start
    // (with Mesa's software renderer some 50 MB of libraries and a tenth of a second).
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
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
        ScreenFit::apply(&window);
        if (commandLine.exitAfterFirstPaint > 0)
            new FirstPaintProbe(&window, started, commandLine.exitAfterFirstPaint, [&] {
                window.openFiles(commandLine.recordings.value(0), QString());
            });
        window.openFiles(commandLine.recordings.value(0), commandLine.templatePath);
        result = app.exec();
        WindowGeometry::save(&window);
    }
    RecordingLoader::endReadAhead();
    return result;
}
