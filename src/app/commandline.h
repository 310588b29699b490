#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include "batchoptions.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <optional>

// What the program was asked to do on its command line:
//   tracebook [--template T.html] [RECORDING.csv]            the window
//   tracebook --template T.html --output OUT.pdf REC.csv     one report, no window
//   tracebook --template T.html --output-dir DIR REC...      one report each
//   ... [--results FILE]                                      and one JSON line each
//   ... [--manifest LIST] [--shard K/N] [--jobs N] [--skip-up-to-date]  many, shared out
//   ... [--set NAME=VALUE]... [--fields FILE]                 the report's own fields
//   ... [--timezone NAME]                                     the zone of the times shown
//   ... --output-dir DIR [--summary FILE [--summary-columns A,B]]  and one table of all
//   tracebook --export-csv OUT.csv [--from MS] [--to MS] REC.csv  its samples as CSV
//   tracebook --verify REPORT.pdf [--template T.html]        check a report's PDF
struct CommandLine
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

public:
    enum Action { ShowWindow, WriteReports, ExportSamples, Verify, Help, Exit };

    Action action = ShowWindow;
    int exitCode = 0; // with Exit
    QString message;  // with Exit: help or version (stdout), or a usage error (stderr)
    QString templatePath;
    QString output;    // one report; "-" for standard output
    QString outputDir; // one report per recording
    QStringList recordings;
    QString results;              // --results: one JSON line per recording
    QString summary;              // --summary: one table for the batch, .pdf or .csv
    QStringList summaryColumns;   // --summary-columns: its fields; empty: the template's
    bool quiet = false;           // --quiet: errors only, no progress lines and no warnings
    QString exportCsv;            // --export-csv: the samples of the one recording
    std::optional<double> fromMs; // --from, --to: the export's window, ms from the start
    std::optional<double> toMs;
    BatchOptions batch;
    QString verify;        // --verify: the report PDF to check
    QStringList setFields; // --set NAME=VALUE, in the order given
    QString fieldsFile;    // --fields: one NAME=VALUE a line
    QString timeZone;      // --timezone: the zone times are shown in; empty for the machine's
    // Benchmarks only (hidden from --help): after this many loads of the recording, each shown,
    // print the milliseconds to the last first paint and exit. 0 when not asked for.
    int exitAfterFirstPaint = 0;

    // Exit statuses: 1 when a report could not be written, 2 a usage error, 3 every report
    // written but a verdict is FAIL, 4 every report written but a recording ends before its
    // declared samples. 1 wins over all, 4 over 3: an incomplete recording's verdict is in doubt.
    static constexpr int UsageError = 2;
    static constexpr int VerdictFailed = 3;
    static constexpr int RecordingIncomplete = 4;

    // arguments as main() got them, program name first. Needs no application
    // object, so the platform can be chosen afterwards.
    static CommandLine parse(const QStringList &arguments);
    // The text of --help; needs an application object for the program's name.
    static QString helpText();
};

#endif // COMMANDLINE_H
