#ifndef OUTPUTTARGET_H
#define OUTPUTTARGET_H

#include <QCoreApplication>
#include <QString>

// Where a report may be written: a name that does not exist yet, or a regular
// file, which is then replaced. Folders, devices, FIFOs and sockets are
// refused, and so are links to them and links to nothing; a link to a regular
// file stands for that file, so the link stays a link. Decided from the file
// system's entries alone, so a FIFO is never opened and nothing blocks.
class OutputTarget
{
    Q_DECLARE_TR_FUNCTIONS(OutputTarget)

public:
    // The absolute path of the file to replace for fileName: fileName itself,
    // or the regular file its link leads to. Empty, and *why says why, when
    // there is nothing a report may be written to.
    static QString resolve(const QString &fileName, QString *why);

    // Whether both names lead to one existing file (same device and inode),
    // however they are spelt and whatever links lie between.
    static bool isSameFile(const QString &a, const QString &b);

private:
    OutputTarget() = delete;
};

#endif // OUTPUTTARGET_H
