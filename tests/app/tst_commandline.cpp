/*
 * Checks how CommandLine::parse turns an argument list into an action, an exit code and option
 * values, and how ReportRunner::outputFor names a report file. Qt Test runs a test slot once per
 * row of the slot with the same name plus _data, so what is expected sits in the tables and the
 * comparing code in the test slots. Most rows leave out the program name, which the test slot puts
 * in front before it calls parse. Where parse rejects the arguments, the slots check the exit
 * code, then the action or the message, and return before the option values. Rows share no state,
 * and their order does not matter.
 */
#include "commandline.h"
#include "reportrunner.h"
#include "usablecores.h"

#include <QtTest>

// Qt Test finds the tests through the private slots, so a new test has to be declared there. A
// slot ending in _data does not run as a test but fills the table for its partner.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void exitAfterFirstPaint_data();
    void exitAfterFirstPaint();
    void reportFields_data();
    void reportFields();
    void summary_data();
    void summary();
    void outputFor_data();
    void outputFor();
    void batchOptions_data();
    void batchOptions();
    void batchWorker_data();
    void batchWorker();
};

void TestCommandLine::parse_data()
{
    // Values streamed into a row must follow the order and the exact types of these columns. The
    // action is stored as int, which Qt Test knows without a meta type declaration for the enum.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("templatePath");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("outputDir");
    QTest::addColumn<QStringList>("recordings");

    // The constants are copied into int variables because the column is an int, and streaming the
    // enum itself would not match its type. The rows for help cast in place for the same reason.
    const int window = CommandLine::ShowWindow;
    const int write = CommandLine::WriteReports;
    const int exitNow = CommandLine::Exit;
    const int usage = CommandLine::UsageError;

    // A plain string literal streamed into a row is stored as a QString, so "" fits the QString
    // columns and means that the option was not given.
    QTest::newRow("nothing: the window") << QStringList{} << window << 0 << ""
                                         << ""
                                         << "" << QStringList{};
    QTest::newRow("one recording: the window") << QStringList{"a.csv"} << window << 0 << ""
                                               << ""
                                               << "" << QStringList{"a.csv"};
    QTest::newRow("template and recording: the window")
        << QStringList{"--template", "t.html", "a.csv"} << window << 0 << "t.html"
        << ""
        << "" << QStringList{"a.csv"};
    QTest::newRow("help") << QStringList{"--help"} << int(CommandLine::Help) << 0 << ""
                          << ""
                          << "" << QStringList{};
    QTest::newRow("help, short") << QStringList{"-h"} << int(CommandLine::Help) << 0 << ""
                                 << ""
                                 << "" << QStringList{};
    // Exit with code 0 does not take the early return in parse(), so this row also demands that
    // the paths and the recordings stay empty.
    QTest::newRow("version") << QStringList{"--version"} << exitNow << 0 << ""
                             << ""
                             << "" << QStringList{};
    QTest::newRow("one report") << QStringList{"--template", "t.html", "--output", "o.pdf", "a.csv"}
                                << write << 0 << "t.html"
                                << "o.pdf"
                                << "" << QStringList{"a.csv"};
    // Same expectations as the row before: "--template=t.html" and "--template t.html" have to
    // give the same result.
    QTest::newRow("option with =")
        << QStringList{"--template=t.html", "--output=o.pdf", "a.csv"} << write << 0 << "t.html"
        << "o.pdf"
        << "" << QStringList{"a.csv"};
    // A lone "-" must be taken as the value of --output, not as an option or a recording, and be
    // handed on unchanged.
    QTest::newRow("one report to standard output")
        << QStringList{"--template", "t.html", "--output", "-", "a.csv"} << write << 0 << "t.html"
        << "-"
        << "" << QStringList{"a.csv"};
    // With a folder, several recordings are allowed. output stays empty, so that at most one of
    // output and outputDir is set.
    QTest::newRow("reports into a folder")
        << QStringList{"--template", "t.html", "--output-dir", "d", "a.csv", "b.csv"} << write << 0
        << "t.html"
        << ""
        << "d" << QStringList{"a.csv", "b.csv"};
    // In rows with a usage error the last four columns are fillers: parse() returns before it
    // compares them.
    QTest::newRow("unknown option") << QStringList{"--bogus", "a.csv"} << exitNow << usage << ""
                                    << ""
                                    << "" << QStringList{};
    // --output names a single file, so a second recording has no place to go. The same two
    // recordings are fine with --output-dir above.
    QTest::newRow("output with two recordings")
        << QStringList{"--template", "t.html", "--output", "o.pdf", "a.csv", "b.csv"} << exitNow
        << usage << ""
        << ""
        << "" << QStringList{};
    QTest::newRow("output without recording")
        << QStringList{"--template", "t.html", "--output", "o.pdf"} << exitNow << usage << ""
        << ""
        << "" << QStringList{};
    QTest::newRow("output dir without recording")
        << QStringList{"--template", "t.html", "--output-dir", "d"} << exitNow << usage << ""
        << ""
        << "" << QStringList{};
    QTest::newRow("output without template")
        << QStringList{"--output", "o.pdf", "a.csv"} << exitNow << usage << ""
        << ""
        << "" << QStringList{};
    QTest::newRow("output and output dir")
        << QStringList{"--template", "t", "--output", "o.pdf", "--output-dir", "d", "a.csv"}
        << exitNow << usage << ""
        << ""
        << "" << QStringList{};
    // An option given with an empty value must not be mistaken for one left out; otherwise this
    // command would open the window instead of reporting the error.
    QTest::newRow("empty output name")
        << QStringList{"--template", "t", "--output=", "a.csv"} << exitNow << usage << ""
        << ""
        << "" << QStringList{};
    QTest::newRow("option value missing") << QStringList{"--template"} << exitNow << usage << ""
                                          << ""
                                          << "" << QStringList{};
    // Without an output option the action would be the window, which takes at most one recording.
    QTest::newRow("two recordings in the window")
        << QStringList{"a.csv", "b.csv"} << exitNow << usage << ""
        << ""
        << "" << QStringList{};
    // The table has no column for the results file. parse() expects "r.jsonl" whenever the
    // arguments contain "--results" as an element of its own, so a new successful row must use
    // that spelling and that name.
    QTest::newRow("results with reports")
        << QStringList{"--template", "t.html", "--output-dir", "d", "--results", "r.jsonl", "a.csv"}
        << write << 0 << "t.html"
        << ""
        << "d" << QStringList{"a.csv"};
    QTest::newRow("results without reports")
        << QStringList{"--results", "r.jsonl", "a.csv"} << exitNow << usage << ""
        << ""
        << "" << QStringList{};
    QTest::newRow("results without a name")
        << QStringList{"--template", "t.html", "--output", "o.pdf", "--results=", "a.csv"}
        << exitNow << usage << ""
        << ""
        << "" << QStringList{};
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(int, exitCode);
    QFETCH(QString, templatePath);
    QFETCH(QString, output);
    QFETCH(QString, outputDir);
    QFETCH(QStringList, recordings);

    // The first element is the program, as in argv. It is given with a folder on purpose: the
    // message must start with "tracebook: ", so the folder has to be cut off.
    arguments.prepend(QStringLiteral("/usr/bin/tracebook"));
    const CommandLine line = CommandLine::parse(arguments);
    QCOMPARE(int(line.action), action);
    QCOMPARE(line.exitCode, exitCode);
    if (action == CommandLine::Exit && exitCode != 0) {
        // A usage error names the program and points to --help.
        QVERIFY2(line.message.startsWith(QLatin1String("tracebook: ")), qPrintable(line.message));
        QVERIFY(line.message.contains(QLatin1String("--help")));
        return;
    }
    QCOMPARE(line.templatePath, templatePath);
    QCOMPARE(line.output, output);
    QCOMPARE(line.outputDir, outputDir);
    QCOMPARE(line.recordings, recordings);
    // contains() compares whole elements, so "--results=r.jsonl" would not be found here and an
    // empty name would be expected.
    QCOMPARE(line.results, arguments.contains(QStringLiteral("--results"))
                               ? QStringLiteral("r.jsonl")
                               : QString());
}

// The loads column is the number expected in line.exitAfterFirstPaint. Rows with an error carry 0
// there, which is not compared.
void TestCommandLine::exitAfterFirstPaint_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("loads");
    // Without the option the field is 0. As 0 is refused as a value below, it can mean "not given"
    // without doubt.
    QTest::newRow("not given") << QStringList{"a.csv"} << 0 << 0;
    QTest::newRow("once") << QStringList{"--exit-after-first-paint=1", "a.csv"} << 0 << 1;
    QTest::newRow("reloads") << QStringList{"--exit-after-first-paint", "3", "a.csv"} << 0 << 3;
    QTest::newRow("zero") << QStringList{"--exit-after-first-paint=0", "a.csv"}
                          << int(CommandLine::UsageError) << 0;
    QTest::newRow("not a number") << QStringList{"--exit-after-first-paint=x", "a.csv"}
                                  << int(CommandLine::UsageError) << 0;
    QTest::newRow("no recording") << QStringList{"--exit-after-first-paint=1"}
                                  << int(CommandLine::UsageError) << 0;
    // The option belongs to the window, so together with an option that writes reports it is a
    // usage error, even though either would be valid alone.
    QTest::newRow("with reports") << QStringList{"--exit-after-first-paint=1",
                                                 "--template",
                                                 "t.html",
                                                 "--output",
                                                 "o.pdf",
                                                 "a.csv"}
                                  << int(CommandLine::UsageError) << 0;
}

void TestCommandLine::exitAfterFirstPaint()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(int, loads);
    arguments.prepend(QStringLiteral("/usr/bin/tracebook"));
    const CommandLine line = CommandLine::parse(arguments);
    QCOMPARE(line.exitCode, exitCode);
    // The action follows from the exit code here: the accepted rows all open the window, and the
    // rejected ones all exit.
    QCOMPARE(int(line.action),
             exitCode == 0 ? int(CommandLine::ShowWindow) : int(CommandLine::Exit));
    if (exitCode == 0)
        QCOMPARE(line.exitAfterFirstPaint, loads);
    // A benchmark hook, not for users.
    int argc = 1;
    // QCoreApplication keeps references to argc and argv, so both are declared before it and
    // outlive it. argv needs writable strings and ends with a null pointer, as in main().
    char name[] = "tracebook";
    char *argv[] = {name, nullptr};
    // QTEST_APPLESS_MAIN creates no application, so this test makes its own for the call of
    // helpText(). It is destroyed at the end of the row, which leaves room for the next row's,
    // since only one may exist at a time.
    QCoreApplication app(argc, argv);
    QVERIFY(!CommandLine::helpText().contains(QLatin1String("first-paint")));
}

void TestCommandLine::reportFields_data()
{
    // reportFields() puts these arguments between the fixed options and the recording "a.csv".
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<bool>("writes"); // with --output and a recording
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // in the usage error
    QTest::addColumn<QStringList>("setFields");
    QTest::addColumn<QString>("fieldsFile");
    QTest::addColumn<QString>("timeZone");

    // The list keeps the whole NAME=VALUE texts in the order given. In "note=a=b" the second '='
    // belongs to the value and is no error.
    QTest::newRow("two --set in order, '=' in a value")
        << QStringList{"--set", "customer=ACME", "--set", "note=a=b"} << true << 0 << ""
        << QStringList{"customer=ACME", "note=a=b"} << ""
        << "";
    QTest::newRow("fields file and zone")
        << QStringList{"--fields", "f.txt", "--timezone", "Europe/Berlin"} << true << 0 << ""
        << QStringList{} << "f.txt"
        << "Europe/Berlin";
    QTest::newRow("UTC") << QStringList{"--timezone", "UTC"} << true << 0 << "" << QStringList{}
                         << ""
                         << "UTC";
    // --timezone is accepted without reports too, unlike --set in the last row.
    QTest::newRow("zone in the window")
        << QStringList{"--timezone", "Asia/Tokyo"} << false << 0 << "" << QStringList{} << ""
        << "Asia/Tokyo";
    // The rows of this table write the exit code as 2 instead of CommandLine::UsageError, so they
    // also pin the number itself.
    QTest::newRow("unknown zone") << QStringList{"--timezone", "Mars/Olympus"} << true << 2
                                  << "unknown time zone \"Mars/Olympus\"" << QStringList{} << ""
                                  << "";
    // Expects just the start of the message, which is enough because reportFields() looks for a
    // part of the text.
    QTest::newRow("a path is no zone") << QStringList{"--timezone", "../../etc/passwd"} << true << 2
                                       << "unknown time zone" << QStringList{} << ""
                                       << "";
    QTest::newRow("--set without =") << QStringList{"--set", "customer"} << true << 2
                                     << "\"customer\" is no NAME=VALUE" << QStringList{} << ""
                                     << "";
    QTest::newRow("--set with a bad name") << QStringList{"--set", "a b=1"} << true << 2
                                           << "\"a b\" is no field name" << QStringList{} << ""
                                           << "";
    QTest::newRow("--set in the window")
        << QStringList{"--set", "a=1"} << false << 2 << "--set and --fields go with --output"
        << QStringList{} << ""
        << "";
}

void TestCommandLine::reportFields()
{
    QFETCH(QStringList, extra);
    QFETCH(bool, writes);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(QStringList, setFields);
    QFETCH(QString, fieldsFile);
    QFETCH(QString, timeZone);

    QStringList arguments{QStringLiteral("tracebook")};
    // With writes set, the row "UTC" becomes: tracebook --template t.html --output o.pdf
    // --timezone UTC a.csv. Without it the template and output are left out, and the same kind of
    // extra options meets the window.
    if (writes)
        arguments << "--template"
                  << "t.html"
                  << "--output"
                  << "o.pdf";
    arguments << extra << "a.csv";
    const CommandLine line = CommandLine::parse(arguments);
    QCOMPARE(line.exitCode, exitCode);
    if (exitCode != 0) {
        QCOMPARE(int(line.action), int(CommandLine::Exit));
        QVERIFY2(line.message.contains(message), qPrintable(line.message));
        return;
    }
    QCOMPARE(int(line.action), int(writes ? CommandLine::WriteReports : CommandLine::ShowWindow));
    QCOMPARE(line.setFields, setFields);
    QCOMPARE(line.fieldsFile, fieldsFile);
    QCOMPARE(line.timeZone, timeZone);
}

void TestCommandLine::summary_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("columns");

    // A valid batch on its own, so in the rows built on it the added options alone decide between
    // success and error.
    const QStringList batch{"--template", "t.html", "--output-dir", "d", "a.csv", "b.csv"};
    const int usage = CommandLine::UsageError;
    QTest::newRow("summary of a batch")
        << batch + QStringList{"--summary", "s.pdf"} << 0 << "s.pdf" << QStringList{};
    // The list is split at commas: "hold.P1.drop, max2," gives three parts, of which the second
    // loses its leading space and the empty third is dropped.
    QTest::newRow("chosen columns, spaces trimmed")
        << batch + QStringList{"--summary", "s.csv", "--summary-columns", "hold.P1.drop, max2,"}
        << 0 << "s.csv" << QStringList{"hold.P1.drop", "max2"};
    // A summary goes with a folder of reports; with --output it is refused although the rest of
    // the line is valid.
    QTest::newRow("summary of one report")
        << QStringList{"--template", "t.html", "--output", "o.pdf", "--summary", "s.pdf", "a.csv"}
        << usage << "" << QStringList{};
    QTest::newRow("columns without summary")
        << batch + QStringList{"--summary-columns", "max1"} << usage << "" << QStringList{};
    QTest::newRow("summary without a name")
        << batch + QStringList{"--summary="} << usage << "" << QStringList{};
    QTest::newRow("summary of an export")
        << QStringList{"--export-csv", "x.csv", "--summary", "s.pdf", "a.csv"} << usage << ""
        << QStringList{};
}

void TestCommandLine::summary()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, summary);
    QFETCH(QStringList, columns);

    arguments.prepend(QStringLiteral("tracebook"));
    const CommandLine line = CommandLine::parse(arguments);
    QCOMPARE(line.exitCode, exitCode);
    if (exitCode != 0) {
        QCOMPARE(int(line.action), int(CommandLine::Exit));
        // "--summary-columns" contains "--summary" as well, so a message naming either option
        // passes.
        QVERIFY2(line.message.contains(QLatin1String("--summary")), qPrintable(line.message));
        return;
    }
    QCOMPARE(int(line.action), int(CommandLine::WriteReports));
    QCOMPARE(line.summary, summary);
    QCOMPARE(line.summaryColumns, columns);
}

void TestCommandLine::outputFor_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("recording");
    QTest::addColumn<QString>("expected");
    // The recording's own folder does not appear in the result, so recordings of the same name
    // from two folders map to the same report path.
    QTest::newRow("plain") << "out"
                           << "data/run1.csv"
                           << "out/run1.pdf";
    // Just the last suffix is replaced. If the name were cut at its first dot, run.1.csv and
    // run.2.csv would both become run.pdf.
    QTest::newRow("dotted name keeps its dots") << "out"
                                                << "/x/run.2.csv"
                                                << "out/run.2.pdf";
    QTest::newRow("no suffix") << "/tmp/o"
                               << "run"
                               << "/tmp/o/run.pdf";
}

void TestCommandLine::outputFor()
{
    QFETCH(QString, dir);
    QFETCH(QString, recording);
    QFETCH(QString, expected);
    QCOMPARE(ReportRunner::outputFor(dir, recording), expected);
}

// Expands to main(). The generated moc file is included because the class with Q_OBJECT is defined
// in a .cpp file. The member functions defined further down are part of the tests all the same, as
// moc needs just their declarations.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"

void TestCommandLine::batchOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("manifest");
    QTest::addColumn<int>("shardIndex");
    QTest::addColumn<int>("shardCount");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<bool>("skip");
    // The valid base for most rows: a template and a folder, still without a recording or a list.
    const QStringList dir{"--template", "t.html", "--output-dir", "d"};
    const int usage = CommandLine::UsageError;

    // Shows the values when nothing is given: a shardCount of 0 means no sharing, and jobs of 0
    // means no number was asked for.
    QTest::newRow("none") << dir + QStringList{"a.csv"} << 0 << "" << 0 << 0 << 0 << false;
    // A list takes the place of recordings on the command line, so their absence is no error here.
    QTest::newRow("list without recordings")
        << dir + QStringList{"--manifest", "l.txt"} << 0 << "l.txt" << 0 << 0 << 0 << false;
    QTest::newRow("list from standard input")
        << dir + QStringList{"--manifest", "-"} << 0 << "-" << 0 << 0 << 0 << false;
    // Shares count from zero: of four, the first is 0/4 and the last 3/4, so the index must stay
    // below the count.
    QTest::newRow("first share") << dir + QStringList{"--shard", "0/4", "a.csv"} << 0 << "" << 0
                                 << 4 << 0 << false;
    QTest::newRow("last share") << dir + QStringList{"--shard=3/4", "a.csv"} << 0 << "" << 3 << 4
                                << 0 << false;
    QTest::newRow("one share of one")
        << dir + QStringList{"--shard", "0/1", "a.csv"} << 0 << "" << 0 << 1 << 0 << false;
    QTest::newRow("jobs and skip") << dir + QStringList{"--jobs", "3", "--skip-up-to-date", "a.csv"}
                                   << 0 << "" << 0 << 0 << 3 << true;
    // Skipping needs a report file that may already exist. One --output file will do, whereas
    // standard output is refused below.
    QTest::newRow("skip with one report file")
        << QStringList{"--template", "t.html", "--output", "o.pdf", "--skip-up-to-date", "a.csv"}
        << 0 << "" << 0 << 0 << 0 << true;

    QTest::newRow("share past the last")
        << dir + QStringList{"--shard", "4/4", "a.csv"} << usage << "" << 0 << 0 << 0 << false;
    QTest::newRow("share of none")
        << dir + QStringList{"--shard", "0/0", "a.csv"} << usage << "" << 0 << 0 << 0 << false;
    QTest::newRow("share counted from one?")
        << dir + QStringList{"--shard", "-1/4", "a.csv"} << usage << "" << 0 << 0 << 0 << false;
    QTest::newRow("share without its count")
        << dir + QStringList{"--shard", "2", "a.csv"} << usage << "" << 0 << 0 << 0 << false;
    // A job count must be at least 1 when given. The 0 in the jobs column of the rows above comes
    // from leaving the option out.
    QTest::newRow("no jobs") << dir + QStringList{"--jobs", "0", "a.csv"} << usage << "" << 0 << 0
                             << 0 << false;
    QTest::newRow("jobs not a number")
        << dir + QStringList{"--jobs", "all", "a.csv"} << usage << "" << 0 << 0 << 0 << false;
    QTest::newRow("empty list name")
        << dir + QStringList{"--manifest=", "a.csv"} << usage << "" << 0 << 0 << 0 << false;
    // One report cannot be divided, so --shard is refused with --output even though 0/2 is a valid
    // share.
    QTest::newRow("share of one report file")
        << QStringList{"--template", "t.html", "--output", "o.pdf", "--shard", "0/2", "a.csv"}
        << usage << "" << 0 << 0 << 0 << false;
    QTest::newRow("skip on standard output")
        << QStringList{"--template", "t.html", "--output", "-", "--skip-up-to-date", "a.csv"}
        << usage << "" << 0 << 0 << 0 << false;
    QTest::newRow("list with the window")
        << QStringList{"--manifest", "l.txt"} << usage << "" << 0 << 0 << 0 << false;
    QTest::newRow("jobs with the window")
        << QStringList{"--jobs", "2", "a.csv"} << usage << "" << 0 << 0 << 0 << false;
    QTest::newRow("jobs with sample export")
        << QStringList{"--export-csv", "o.csv", "--jobs", "2", "a.csv"} << usage << "" << 0 << 0
        << 0 << false;
}

void TestCommandLine::batchOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    arguments.prepend(QStringLiteral("/usr/bin/tracebook"));
    const CommandLine line = CommandLine::parse(arguments);
    QCOMPARE(line.exitCode, exitCode);
    if (exitCode != 0) {
        QCOMPARE(int(line.action), int(CommandLine::Exit));
        QVERIFY2(line.message.startsWith(QLatin1String("tracebook: ")), qPrintable(line.message));
        return;
    }
    QCOMPARE(int(line.action), int(CommandLine::WriteReports));
    // QTEST compares with the column of that name in the current row, without a QFETCH. The member
    // and the column need the same type.
    QTEST(line.batch.manifest, "manifest");
    QTEST(line.batch.shardIndex, "shardIndex");
    QTEST(line.batch.shardCount, "shardCount");
    QTEST(line.batch.jobs, "jobs");
    QTEST(line.batch.skipUpToDate, "skip");
    QVERIFY(!line.batch.worker);
    // The run itself parses on every core.
    QCOMPARE(line.batch.threadsPerReport(), 0);
}

void TestCommandLine::batchWorker_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("workers");
    QTest::newRow("one worker") << "--batch-worker=1" << 1;
    QTest::newRow("two workers") << "--batch-worker=2" << 2;
    // The number is kept as given, even where it exceeds the cores; the limit applies to the
    // threads per report instead.
    QTest::newRow("more workers than cores") << "--batch-worker=200" << 200;
    // An unusable count falls back to one worker here, while the options for users answer an empty
    // or malformed value with a usage error.
    QTest::newRow("no count") << "--batch-worker=" << 1;
    QTest::newRow("not a count") << "--batch-worker=x" << 1;
    // Counts above 256 are cut to 256 rather than refused.
    QTest::newRow("past the bound") << "--batch-worker=100000" << 256;
}

// A worker parses on its share of the cores, never fewer than one thread.
void TestCommandLine::batchWorker()
{
    QFETCH(QString, argument);
    QFETCH(int, workers);
    const CommandLine line = CommandLine::parse(
        {"/usr/bin/tracebook", "--template", "t.html", "--output-dir", "out", argument, "a.csv"});
    QCOMPARE(int(line.action), int(CommandLine::WriteReports));
    QVERIFY(line.batch.worker);
    QCOMPARE(line.batch.workers, workers);
    // Integer division rounds down: 8 cores for 3 workers give 2 threads each, and 8 for 200 give
    // 0, which is raised to 1. The workers column must not hold 0.
    const int share = UsableCores::count() / workers;
    QCOMPARE(line.batch.threadsPerReport(), share > 0 ? share : 1);
}
