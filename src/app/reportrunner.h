#ifndef REPORTRUNNER_H
#define REPORTRUNNER_H

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class QTextStream;
struct CommandLine;

// Writes one PDF report per recording from a template, without a window:
// fields filled, diagrams drawn afresh from each recording. A recording that
// fails is named on the error stream with the reason and skipped. The template's test
// procedure judges each recording.
class ReportRunner
{
    Q_DECLARE_TR_FUNCTIONS(ReportRunner)

public:
    // 0 when every report was written and no verdict is FAIL, 1 when some report failed,
    // CommandLine::VerdictFailed when every report was written but a verdict is FAIL.
    static int run(const CommandLine &commandLine, QTextStream &err);

    // Where the report of recording goes with --output-dir.
    static QString outputFor(const QString &outputDir, const QString &recording);

private:
    ReportRunner() = delete;
};

#endif // REPORTRUNNER_H
