#ifndef SAMPLEEXPORTRUNNER_H
#define SAMPLEEXPORTRUNNER_H

#include <QCoreApplication>

#include <optional>
#include <utility>

class QTextStream;
struct CommandLine;
struct Recording;

// tracebook --export-csv OUT.csv [--from MS] [--to MS] REC.csv: reads the recording and writes
// its samples (those in the window, when given) with SampleExport. No window, no template.
class SampleExportRunner
{
    Q_DECLARE_TR_FUNCTIONS(SampleExportRunner)

public:
    // Returns the exit status: 0 written, 1 not (the reason on err).
    static int run(const CommandLine &commandLine, QTextStream &err);

    // The samples whose times lie inside [fromMs, toMs] (either open when absent) and that the
    // recording holds; first > last when none does.
    static std::pair<qint64, qint64> samplesBetween(const Recording &recording,
                                                    std::optional<double> fromMs,
                                                    std::optional<double> toMs);

private:
    SampleExportRunner() = delete;
};

#endif // SAMPLEEXPORTRUNNER_H
