// A recording read ahead at the top of main, before the application exists, as the program starts
// with a file: the thread that goes on to make the application must stay Qt's main thread, and
// the window's first load takes the read over.
//
// This test has its own main(): the read has to begin before QApplication, and nothing of Qt may
// see the main thread before it does, so the fixture is written with the standard library.
#include "mainwindowtestaccess.h"

#include <QMessageBox>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

constexpr int Thousands = 20;

std::string fixturePath;
QStringList startWarnings;
QtMessageHandler previousHandler = nullptr;

void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg)
        startWarnings << message;
    previousHandler(type, context, message);
}

// 15 header lines, then thousands * 1000 samples whose first channel counts up to 999 (of 1000).
bool writeFixture(const std::string &path, int thousands)
{
    std::ofstream out(path, std::ios::binary);
    out << "Start time,1589366400\nRecorder,1111\nTrigger,0\nThreshold,0\nEdge,0\nDuration,"
        << thousands << "\nTime base,1\nFS1,1000\nFS2,200\nFS3,20\nFS4,5\nU1,bar\nU2,C\nU3,mA\n"
        << "U4,V\n";
    for (int i = 0; i < thousands * 1000; ++i)
        out << i << ',' << i % 1000 << ",20,-2,1\n";
    return bool(out);
}

} // namespace

class TstReadAhead : public QObject
{
    Q_OBJECT

private slots:
    void applicationOwnsTheMainThread();
    void windowTakesTheReadOver();
};

void TstReadAhead::applicationOwnsTheMainThread()
{
    for (const QString &warning : qAsConst(startWarnings))
        QVERIFY2(!warning.contains(QLatin1String("thread")), qPrintable(warning));
}

void TstReadAhead::windowTakesTheReadOver()
{
    MainWindow window;
    RecordingLoader *loader = MainWindowTestAccess::recordingLoader(window);
    QSignalSpy failed(loader, &RecordingLoader::failed);
    // A refused file's message would wait for an answer.
    answerNextDialog<QMessageBox>([](QMessageBox *box) { box->accept(); });
    window.openFiles(QString::fromStdString(fixturePath), QString());
    QVERIFY(MainWindowTestAccess::waitForLoad(window));
    QCOMPARE(failed.count(), 0);
    QCOMPARE(MainWindowTestAccess::du(window), Thousands);
    QCOMPARE(MainWindowTestAccess::ymax(window, 0), 99.9);
}

int main(int argc, char *argv[])
{
    std::string folder = (std::filesystem::temp_directory_path() / "tst_readahead-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        return 2;
    fixturePath = folder + "/start.csv";
    const std::string replacement = folder + "/replacement.csv";
    if (!writeFixture(fixturePath, Thousands) || !writeFixture(replacement, 1))
        return 2;

    // The read is held after its first chunk until the application exists: its thread has met
    // Qt first and is still running while the application is made, whatever the timing.
    std::atomic_bool reading{false};
    std::atomic_bool applicationMade{false};
    RecordingReader::Options options;
    options.chunkSize = 4096;
    options.progress = [&](double) {
        reading = true;
        while (!applicationMade)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    };
    RecordingLoader::readAhead(QString::fromStdString(fixturePath), options);
    for (int waited = 0; !reading; ++waited) {
        if (waited == 10000) {
            std::fputs("the read never reached its first chunk\n", stderr);
            return 2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Replaced once the read has it open: a window that shows the first file took the read over
    // instead of reading again.
    std::filesystem::rename(replacement, fixturePath);

    previousHandler = qInstallMessageHandler(collectWarnings);
    int result = 0;
    {
        QApplication app(argc, argv);
        applicationMade = true;
        qInstallMessageHandler(previousHandler);
        TstReadAhead test;
        result = QTest::qExec(&test, argc, argv);
    }
    RecordingLoader::endReadAhead();
    std::filesystem::remove_all(folder);
    return result;
}

#include "tst_readahead.moc"
