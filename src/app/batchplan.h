#ifndef BATCHPLAN_H
#define BATCHPLAN_H

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVector>

struct CommandLine;

// One report to make: the recording, where its report goes, and why none is made when another
// recording earlier in the list already takes that report's name.
struct BatchItem
{
    QString recording;
    QString output;
    QString refusal;
};

// Which reports a run makes, in which order: the recordings given and those a list file names,
// this process's share of them with --shard (equal shares of the list sorted by path, so every
// process that gets the same list and the same N makes the same split), and the report of each.
class BatchPlan
{
    Q_DECLARE_TR_FUNCTIONS(BatchPlan)

public:
    // Bounds of a list file: far above any real list, low enough to read it whole.
    static constexpr qint64 MaxListBytes = 64 * 1024 * 1024;
    static constexpr int MaxLineBytes = 4096;

    // The plan for a command line; false with the reason (naming the file, and the line where
    // there is one) when the list cannot be read.
    bool build(const CommandLine &commandLine, QString *errorString);
    // Whether the failure of build() is a misuse of the options rather than a bad list.
    bool isUsageError() const { return m_usageError; }

    // The reports to make, in the order their messages and results lines come.
    const QVector<BatchItem> &items() const { return m_items; }
    // Every recording of the run, this process's share or not, in the order processed.
    const QStringList &allRecordings() const { return m_all; }

    // The recordings a list names, one path a line: relative paths against folder, blanks at
    // either end of a line, empty lines and lines starting with # left out. listName names the
    // list in errors, which come as "LIST:LINE: reason".
    static bool parseList(const QByteArray &data, const QString &listName, const QString &folder,
                          QStringList *recordings, QString *errorString);
    static bool readList(const QString &fileName, QStringList *recordings, QString *errorString);

    // Share index of count of sorted: the index-th of count runs of consecutive paths, their
    // lengths differing by one at most.
    static QStringList share(const QStringList &sorted, int index, int count);

private:
    QVector<BatchItem> m_items;
    QStringList m_all;
    bool m_usageError = false;
};

#endif // BATCHPLAN_H
