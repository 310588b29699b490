#ifndef OUTPUTTARGET_H
#define OUTPUTTARGET_H

#include <QCoreApplication>
#include <QHash>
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

    // One existing file, however its name is spelt and whatever links lead to
    // it: its device and inode. Null for a name that leads to no file.
    struct FileId
    {
        quint64 device = 0;
        quint64 inode = 0;
        bool isNull() const { return device == 0 && inode == 0; }
        bool operator==(const FileId &other) const
        {
            return device == other.device && inode == other.inode;
        }
    };
    static FileId fileId(const QString &fileName);

private:
    OutputTarget() = delete;
};

inline uint qHash(const OutputTarget::FileId &id, uint seed = 0)
{
    return qHash(qMakePair(id.device, id.inode), seed);
}

#endif // OUTPUTTARGET_H
