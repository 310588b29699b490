/*
 * Turns the program's arguments into a CommandLine that says what to do, without doing any of it
 * or printing anything. helpText() and parse() build the same Options and register them through
 * setUp(), so the help and the accepted options cannot drift apart. parse() first copies the
 * values, then goes through the modes in turn: help, version, verify, sample export, window,
 * report writing. The first rule broken ends it with the action Exit, the usage exit code and a
 * message. The order matters, since later checks rely on what earlier ones have ruled out.
 */
#include "commandline.h"

#include "timezonechoice.h"
#include "tracebookversion.h"
#include "userfields.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace {

// Each option is both registered with the parser and used as the key to look up its value, so its
// names are written once. The texts are translated when an object is built, that is on each call
// of helpText() or parse().
struct Options
{
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            CommandLine::tr("Show this help and exit.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               CommandLine::tr("Show the version and exit.")};
    QCommandLineOption templateFile{QStringLiteral("template"),
                                    CommandLine::tr("The report template (HTML) to use."),
                                    CommandLine::tr("file")};
    // The lone dash is kept as the plain output value; parse() compares with it where a real file
    // is needed.
    QCommandLineOption output{
        QStringLiteral("output"),
        CommandLine::tr("Write the report of one recording to this PDF file; - writes it to "
                        "standard output, once complete."),
        CommandLine::tr("file")};
    QCommandLineOption outputDir{
        QStringLiteral("output-dir"),
        CommandLine::tr("Write one PDF per recording into this folder, named after the recording."),
        CommandLine::tr("folder")};
    QCommandLineOption results{
        QStringLiteral("results"),
        CommandLine::tr("Also write one JSON line per recording into this file: recording and "
                        "template with their SHA-256, the report, every field, every check and "
                        "the verdict. Written when the run ends."),
        CommandLine::tr("file")};
    QCommandLineOption summary{
        QStringLiteral("summary"),
        CommandLine::tr("With --output-dir: also write one summary of the batch, a row per "
                        "recording (name, start, chosen fields, verdict, failed checks, report) "
                        "and the counts of PASS, FAIL and refused; .csv writes CSV, else PDF."),
        CommandLine::tr("file")};
    QCommandLineOption summaryColumns{
        QStringLiteral("summary-columns"),
        CommandLine::tr("The fields the summary shows per recording, comma-separated (for "
                        "example hold.P1.drop,max2); else the template's procedure's "
                        "\"summaryColumns\", else every check's value."),
        CommandLine::tr("fields")};
    QCommandLineOption exportCsv{
        QStringLiteral("export-csv"),
        CommandLine::tr("Write the samples of one recording to this CSV file, in the channels' "
                        "units: time (ms), then P1 to P4. Needs no template."),
        CommandLine::tr("file")};
    QCommandLineOption from{
        QStringLiteral("from"),
        CommandLine::tr("With --export-csv: the first sample at or after this time (ms from "
                        "the start)."),
        CommandLine::tr("ms")};
    QCommandLineOption to{QStringLiteral("to"),
                          CommandLine::tr("With --export-csv: the last sample at or before this "
                                          "time (ms from the start)."),
                          CommandLine::tr("ms")};
    // The one option whose repeats all count: parse() reads it with values(), while value() gives
    // the last one only.
    QCommandLineOption set{QStringLiteral("set"),
                           CommandLine::tr("Fill the report's own field {{NAME}} with VALUE, as "
                                           "text; may be given again for more fields. Wins over "
                                           "--fields and the template's defaults."),
                           CommandLine::tr("NAME=VALUE")};
    QCommandLineOption fields{
        QStringLiteral("fields"),
        CommandLine::tr("Fill the report's own fields from this UTF-8 file, one NAME=VALUE a "
                        "line; empty lines and lines starting with # are skipped."),
        CommandLine::tr("file")};
    QCommandLineOption timeZone{
        QStringLiteral("timezone"),
        CommandLine::tr("Show times in this zone: an IANA name such as Europe/Berlin, or UTC. "
                        "The machine's zone by default."),
        CommandLine::tr("name")};
    QCommandLineOption quiet{
        {QStringLiteral("q"), QStringLiteral("quiet")},
        CommandLine::tr("Print nothing but errors: no progress lines, no warnings.")};
    QCommandLineOption verify{
        QStringLiteral("verify"),
        CommandLine::tr("Check a report's PDF against the recording embedded in it, and make the "
                        "report again when its template is at hand (--template, else where it "
                        "was). Exit status 0 when nothing differs, 1 otherwise."),
        CommandLine::tr("report.pdf")};
    // Parsed and checked like the others but left out of the help text.
    QCommandLineOption exitAfterFirstPaint = hidden(
        QCommandLineOption(QStringLiteral("exit-after-first-paint"),
                           QStringLiteral("Benchmark: load the recording this many times, print "
                                          "the milliseconds to the last first paint and exit."),
                           QStringLiteral("loads")));

    // setFlags() returns nothing, so this helper takes a copy, flags it and hands it back, which
    // lets it serve in a member initializer.
    static QCommandLineOption hidden(QCommandLineOption option)
    {
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        return option;
    }
};

void setUp(QCommandLineParser &parser, const Options &options)
{
    // Users and scripts read the exit statuses and field names from this text, so a change to
    // either in the program needs a change here. The statuses have a rank: a run with one FAIL and
    // one incomplete recording ends with 4, not 3.
    parser.setApplicationDescription(CommandLine::tr(
        "Turns recordings of the four-channel device into reports.\n"
        "Without --output or --output-dir the window opens, with the recording "
        "and the template loaded when given.\n\n"
        "A template with a test procedure judges every recording. Its fields: {{verdict}} "
        "(PASS or FAIL), {{failed_checks}}, and each check's measured value as "
        "{{<window>.P<n>.<measurement>}}, for example {{hold.P1.drop}}.\n\n"
        "The report's own fields (customer, serial number...) come from the template's "
        "defaults, --fields and --set; {{author}}, {{subject}} and {{title}} also become the "
        "PDF's Author, Subject and Title. A field the recording fills ({{start}}, {{samples}}...) "
        "cannot be set. "
        "The device's start time is seconds since 1970 in UTC; {{start}} shows it in the "
        "zone of --timezone, and every page names that zone.\n\n"
        "A template whose procedure has a reference run judges every recording against it: "
        "the reference is compared at each recording's sample times, interpolated linearly "
        "between its samples, aligned start on start or by an event in both; the part of a "
        "recording the reference does not cover is not compared. Deviation measurements: "
        "devmax, tdevmax, devrms, toutside, outside (% outside the tolerance band).\n\n"
        "A recording that ends before the samples its header declares is reported with what "
        "it holds, the missing samples left out of every measurement, and draws a warning; "
        "{{samples_missing}} gives their number (0 normally). Values beyond 150 % of a "
        "channel's full scale and unreadable values (read as 0) draw a warning too.\n\n"
        "Exit status: 0 every report written and every verdict PASS (or no procedure), "
        "1 a report could not be written, 2 usage error, 3 every report written but at "
        "least one verdict is FAIL, 4 every report written but a recording was incomplete. "
        "1 wins over 3 and 4, 4 over 3."));
    // An option missing from this list is unknown to the parser, even if it is a member of
    // Options: giving it would be a usage error.
    parser.addOptions({options.help, options.version, options.templateFile, options.output,
                       options.outputDir, options.results, options.summary, options.summaryColumns,
                       options.quiet, options.exportCsv, options.from, options.to, options.verify,
                       options.set, options.fields, options.timeZone, options.exitAfterFirstPaint});
    // The batch options are declared elsewhere; result.batch.read() in parse() takes their values
    // from this same parser.
    parser.addOptions(BatchOptions::options());
    // Serves the help text only. The parser accepts any number of file names, so parse() counts
    // them itself for each mode.
    parser.addPositionalArgument(QStringLiteral("recordings"),
                                 CommandLine::tr("Recording files (CSV)."),
                                 CommandLine::tr("[recording.csv...]"));
}

} // namespace

QString CommandLine::helpText()
{
    QCommandLineParser parser;
    const Options options;
    setUp(parser, options);
    return parser.helpText();
}

CommandLine CommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    const Options options;
    setUp(parser, options);
    const QCommandLineOption &helpOption = options.help;
    const QCommandLineOption &versionOption = options.version;
    const QCommandLineOption &templateOption = options.templateFile;
    const QCommandLineOption &outputOption = options.output;
    const QCommandLineOption &outputDirOption = options.outputDir;

    CommandLine result;
    // The first argument is the program as it was called; only its file name goes into messages,
    // so /opt/bin/tracebook shows as tracebook.
    const QString program =
        arguments.isEmpty() ? QStringLiteral("tracebook") : QFileInfo(arguments.first()).fileName();
    // Changes result in place and returns a copy of it, so values read before the error stay in
    // it. An empty --template, for example, gives "tracebook: --template needs a file name." and a
    // second line pointing to --help.
    auto usageError = [&](const QString &text) {
        result.action = Exit;
        result.exitCode = UsageError;
        result.message = program + QStringLiteral(": ") + text + QLatin1Char('\n') +
                         tr("Try '%1 --help' for more information.").arg(program) +
                         QLatin1Char('\n');
        return result;
    };

    // Unlike process(), parse() neither prints nor exits, which leaves both to the caller. It
    // fails on an unknown option or a missing value, also when --help is given beside it.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    // Asked before every other rule, so --help works next to options that would not go together,
    // and wins over --version.
    if (parser.isSet(helpOption)) {
        result.action = Help;
        return result;
    }
    if (parser.isSet(versionOption)) {
        result.action = Exit;
        result.message = QStringLiteral("Tracebook %1\n").arg(QStringLiteral(TRACEBOOK_VERSION));
        return result;
    }

    result.templatePath = parser.value(templateOption);
    result.output = parser.value(outputOption);
    result.outputDir = parser.value(outputDirOption);
    result.recordings = parser.positionalArguments();
    result.results = parser.value(options.results);
    result.summary = parser.value(options.summary);
    // Empty parts are dropped and blanks trimmed, so "hold.P1.drop, max2," gives two columns.
    for (const QString &column :
         parser.value(options.summaryColumns).split(QLatin1Char(','), Qt::SkipEmptyParts))
        result.summaryColumns << column.trimmed();
    result.quiet = parser.isSet(options.quiet);
    // isSet() tells an option given with an empty value, as in --template=, from one not given at
    // all; the value alone is empty in both cases. The same pair of tests guards the other options
    // that need a value.
    if (parser.isSet(templateOption) && result.templatePath.isEmpty())
        return usageError(tr("--template needs a file name."));
    result.setFields = parser.values(options.set);
    result.fieldsFile = parser.value(options.fields);
    result.timeZone = parser.value(options.timeZone);
    if (parser.isSet(options.timeZone) && result.timeZone.isEmpty())
        return usageError(tr("--timezone needs a zone name."));
    QString why;
    // A wrong zone name is refused here, before any recording is read. An empty name, meaning the
    // option was not given, is not looked up.
    if (!result.timeZone.isEmpty() && !TimeZoneChoice::isKnown(result.timeZone, &why))
        return usageError(tr("--timezone: %1").arg(why));
    // A trial parse only: name and value are thrown away and the raw assignments stay in
    // setFields. It makes a malformed one a usage error before any work begins.
    for (const QString &assignment : qAsConst(result.setFields)) {
        QString name, value;
        if (!UserFields::parseAssignment(assignment, &name, &value, &why))
            return usageError(tr("--set: %1").arg(why));
    }
    if (parser.isSet(options.fields) && result.fieldsFile.isEmpty())
        return usageError(tr("--fields needs a file name."));

    // Splits the rest of the function: true means reports go to files or standard output, false
    // leaves the modes that write no reports.
    const bool writes = parser.isSet(outputOption) || parser.isSet(outputDirOption);
    // Read before the modes are told apart, because the --verify check and the one after it both
    // look at result.batch.
    const QString batchError = result.batch.read(parser);
    if (!batchError.isEmpty())
        return usageError(batchError);
    // Handled first and left by its own return, so the later rules about recordings, templates and
    // outputs do not touch it. --template stays allowed, already stored in templatePath.
    if (parser.isSet(options.verify)) {
        result.verify = parser.value(options.verify);
        if (result.verify.isEmpty())
            return usageError(tr("--verify needs a PDF file."));
        if (writes || parser.isSet(options.results) || parser.isSet(options.exportCsv) ||
            parser.isSet(options.exitAfterFirstPaint) || !result.recordings.isEmpty() ||
            parser.isSet(options.set) || parser.isSet(options.fields) ||
            parser.isSet(options.timeZone) || parser.isSet(options.summary) || result.batch.any() ||
            result.batch.worker)
            return usageError(tr("--verify takes one PDF and at most --template."));
        result.action = Verify;
        return result;
    }
    // From here on batch options imply an output option. That is why the export below need not
    // name them: with an output it fails on writes, without one it has failed here.
    if (!writes && (result.batch.any() || result.batch.worker))
        return usageError(tr("--manifest, --shard, --jobs and --skip-up-to-date go with --output "
                             "or --output-dir."));
    if (parser.isSet(options.exportCsv)) {
        if (writes || parser.isSet(templateOption) || parser.isSet(options.results) ||
            parser.isSet(options.set) || parser.isSet(options.fields) ||
            parser.isSet(options.summary) || parser.isSet(options.exitAfterFirstPaint))
            return usageError(tr("--export-csv goes alone: no --template, --output, "
                                 "--output-dir, --results, --summary, --set or --fields."));
        result.exportCsv = parser.value(options.exportCsv);
        if (result.exportCsv.isEmpty())
            return usageError(tr("--export-csv needs a file name."));
        if (result.recordings.size() != 1)
            return usageError(tr("--export-csv takes one recording."));
        // Pairs each option with the field it fills, so both get the same checks. An option not
        // given leaves its field empty, which differs from --from=0, a limit at the start.
        for (const auto &[option, time] :
             {std::pair(&options.from, &result.fromMs), std::pair(&options.to, &result.toMs)}) {
            if (!parser.isSet(*option))
                continue;
            bool ok = false;
            const double ms = parser.value(*option).toDouble(&ok);
            if (!ok || !qIsFinite(ms))
                return usageError(
                    tr("--%1 needs a time in milliseconds.").arg(option->names().constFirst()));
            *time = ms;
        }
        // Compared only when both are given. Equal times pass, so --from=100 --to=100 asks for a
        // sample at exactly 100 ms.
        if (result.fromMs && result.toMs && *result.fromMs > *result.toMs)
            return usageError(tr("--from is after --to."));
        result.action = ExportSamples;
        return result;
    }
    // Since --output-dir is demanded here, a summary can reach neither the window nor a single
    // --output report.
    if ((parser.isSet(options.summary) || parser.isSet(options.summaryColumns)) &&
        !parser.isSet(outputDirOption))
        return usageError(tr("--summary and --summary-columns go with --output-dir."));
    if (parser.isSet(options.summaryColumns) && !parser.isSet(options.summary))
        return usageError(tr("--summary-columns goes with --summary."));
    if (parser.isSet(options.summary) && result.summary.isEmpty())
        return usageError(tr("--summary needs a file name."));
    // The export has returned by now, so a time limit at this point has nothing to apply to.
    if (parser.isSet(options.from) || parser.isSet(options.to))
        return usageError(tr("--from and --to go with --export-csv."));
    // Only checked here, not given an action of its own: it goes on into the window branch below,
    // where the rules on --set, --fields and --results still apply. Text that is no number fails
    // through ok, 0 through the lower bound.
    if (parser.isSet(options.exitAfterFirstPaint)) {
        bool ok = false;
        result.exitAfterFirstPaint = parser.value(options.exitAfterFirstPaint).toInt(&ok);
        if (!ok || result.exitAfterFirstPaint < 1)
            return usageError(tr("--exit-after-first-paint needs a count of 1 or more."));
        if (writes || result.recordings.size() != 1)
            return usageError(tr("--exit-after-first-paint needs the window and one recording."));
    }
    // The window is what remains when nothing is written. The action keeps its initial value, and
    // both no recording and one recording are fine.
    if (!writes) {
        if (parser.isSet(options.set) || parser.isSet(options.fields))
            return usageError(tr("--set and --fields go with --output or --output-dir."));
        if (parser.isSet(options.results))
            return usageError(tr("--results goes with --output or --output-dir."));
        if (result.recordings.size() > 1)
            return usageError(tr("the window opens one recording; to write reports for several, "
                                 "give --template and --output-dir."));
        return result;
    }
    // Past this line just one of the two outputs is set, so the checks below can look at either
    // without minding the other.
    if (parser.isSet(outputOption) && parser.isSet(outputDirOption))
        return usageError(tr("give either --output or --output-dir, not both."));
    if (parser.isSet(outputOption) && result.output.isEmpty())
        return usageError(tr("--output needs a file name."));
    if (parser.isSet(outputDirOption) && result.outputDir.isEmpty())
        return usageError(tr("--output-dir needs a folder."));
    if (result.templatePath.isEmpty())
        return usageError(tr("writing reports needs --template."));
    // A list file can stand in for recordings on the command line. It is not opened here, so a
    // list that names none is not noticed at this point.
    if (result.recordings.isEmpty() && result.batch.manifest.isEmpty())
        return usageError(tr("no recording given."));
    if (parser.isSet(outputOption) && result.batch.sharded())
        return usageError(tr("--shard goes with --output-dir."));
    // Standard output holds no earlier report to compare with, so there is nothing that could be
    // up to date.
    if (result.output == QLatin1String("-") && result.batch.skipUpToDate)
        return usageError(tr("--skip-up-to-date needs a report file, not standard output."));
    if (parser.isSet(options.results) && result.results.isEmpty())
        return usageError(tr("--results needs a file name."));
    // A non-empty output means --output was given. Only recordings named on the command line are
    // counted: three of them give "use --output-dir for 3."
    if (!result.output.isEmpty() && result.recordings.size() > 1)
        return usageError(tr("--output takes one recording; use --output-dir for %1.")
                              .arg(result.recordings.size()));
    // Reached only with a template, one usable output and at least a recording or a list file, so
    // the code that writes reports can count on these.
    result.action = WriteReports;
    return result;
}
