// Runs the fuzz target over files and directories of inputs, for compilers without libFuzzer,
// so the corpus stays a regression test in every build.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

// Each argument is either a single file or a folder searched with its subfolders. Each file is
// read whole and its bytes go to the one target linked in. The result of that call is not looked
// at: a target that finds something wrong aborts, which ends the replay at that input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char *argv[])
{
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        QStringList paths;
        if (QFileInfo(argument).isDir()) {
            QDirIterator it(argument, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                paths << it.next();
            // Directory iteration has no fixed order; sorted, each run meets the inputs in the
            // same sequence.
            paths.sort();
        } else {
            paths << argument;
        }
        for (const QString &path : qAsConst(paths)) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(file.errorString()));
                return 1;
            }
            const QByteArray data = file.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(data.constData()),
                                   size_t(data.size()));
            ++replayed;
        }
    }
    std::printf("%d inputs replayed\n", replayed);
    // A folder without inputs fails too, rather than passing untested.
    return replayed > 0 ? 0 : 1;
}
