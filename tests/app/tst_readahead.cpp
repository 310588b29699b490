// The read begun before the application exists, as main() begins it.
#include "recordingloader.h"

#include <QApplication>
#include <QTest>
#include <QThread>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {
QThread *mainThread = nullptr;
QtMessageHandler defaultHandler = nullptr;
QStringList warnings;

void keepWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg)
        warnings << message;
    defaultHandler(type, context, message);
}
} // namespace

class TestReadAhead : public QObject
{
    Q_OBJECT

private slots:
    void applicationKeepsTheMainThread()
    {
        QVERIFY(mainThread);
        QCOMPARE(qApp->thread(), mainThread);
        QCOMPARE(QThread::currentThread(), mainThread);
        QVERIFY2(!warnings.join('\n').contains("main() thread"), qPrintable(warnings.join('\n')));
    }
};

// A recording long enough to be still in reading while the application is made, written
// without Qt so that nothing of Qt's threads is touched in this thread before the read starts.
std::string writeLongRecording()
{
    char folder[] = "/tmp/tst_readahead.XXXXXX";
    if (!mkdtemp(folder))
        return std::string();
    const std::string path = std::string(folder) + "/long.csv";
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return std::string();
    const int samples = 4000000;
    std::fprintf(file,
                 "Start time,1747132800\nRecording,Long\nTrigger channel,0\n"
                 "Trigger threshold,50\nTrigger edge,1\nDuration (thousand samples),%d\n"
                 "Time base (ms),1\nFull scale 1,250\nFull scale 2,150\nFull scale 3,20\n"
                 "Full scale 4,10\nUnit 1,bar\nUnit 2,C\nUnit 3,mA\nUnit 4,V\n",
                 samples / 1000);
    std::string lines;
    for (int i = 0; i < 100000; ++i)
        lines += "1,2,3,4,5\n";
    for (int i = 0; i < samples / 100000; ++i)
        std::fwrite(lines.data(), 1, lines.size(), file);
    std::fclose(file);
    return path;
}

// Whether this process has path open, that is, whether the reading thread has begun.
bool isOpen(const std::string &path)
{
    DIR *fds = opendir("/proc/self/fd");
    bool open = false;
    while (dirent *entry = fds ? readdir(fds) : nullptr) {
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t size = readlink(link.c_str(), target, sizeof target);
        open = open || (size > 0 && std::string(target, size_t(size)) == path);
    }
    if (fds)
        closedir(fds);
    return open;
}

int main(int argc, char **argv)
{
    defaultHandler = qInstallMessageHandler(keepWarnings);
    const std::string path = writeLongRecording();
    if (path.empty())
        return 2;
    RecordingLoader::readAhead(QString::fromStdString(path));
    // The worst case of the race: the reading thread has its file open, so it has asked Qt
    // for its thread data, and is still reading when the application is made.
    while (!isOpen(path))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    int status = 0;
    {
        QApplication app(argc, argv);
        mainThread = QThread::currentThread();
        TestReadAhead test;
        status = QTest::qExec(&test, argc, argv);
        RecordingLoader::endReadAhead();
    }
    std::remove(path.c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());
    return status;
}

#include "tst_readahead.moc"
