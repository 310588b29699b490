// The real binary judging a batch: exit status, the --results lines read back, and the checks
// table, fields and verdict read back from the PDFs.
#include "checksreport.h"
#include "reportdocument.h"
#include "templatefile.h"
#include "templateprocedure.h"

#include "procedurefixtures.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QtTest>

namespace {

// Returns standard output. If the program does not start or finish within two minutes, exitCode
// keeps the caller's value, which is why callers begin with -1, a value no test expects.
QString run(const QString &program, const QStringList &arguments, int *exitCode,
            QString *errors = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return QStringLiteral("did not finish");
    *exitCode = process.exitCode();
    if (errors)
        *errors = QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// One JSON object for each line. The newline at the end of the file yields an empty last part,
// which is skipped; a line that is not valid JSON still counts, as an empty object, and fails the
// value checks.
QVector<QJsonObject> resultLines(const QString &file)
{
    QVector<QJsonObject> lines;
    for (const QByteArray &line : fileBytes(file).split('\n'))
        if (!line.isEmpty())
            lines << QJsonDocument::fromJson(line).object();
    return lines;
}

} // namespace

// initTestCase() writes the recordings and the template once, and both tests only read them. Each
// test writes its reports and results under names of its own, so they can run in either order or
// alone.
class TstProcedureBatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void batch();
    void failedRecordingKeepsItsLine();

private:
    QTemporaryDir folder;
    // Path of the saved template, set in initTestCase().
    QString templ;
    QString path(const QString &name) const { return folder.filePath(name); }
};

void TstProcedureBatch::initTestCase()
{
    for (const char *tool : {"pdftotext"})
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(),
                 "poppler-utils are missing; tools/install-deps.sh installs them");
    QVERIFY(folder.isValid());
    // Peak pressure, fall in percent and temperature. Against limits of 2 % drop and 80 degC the
    // first recording passes both checks, and the second falls by 3 % and fails the drop. The
    // third stays at 140 bar, below the 150 bar that open the hold.
    QVERIFY(writeBytes(path("pass.csv"), holdRecording(160, 1, 70)));
    QVERIFY(writeBytes(path("fail.csv"), holdRecording(160, 3, 70)));
    QVERIFY(writeBytes(path("low.csv"), holdRecording(140, 1, 90)));

    ReportDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("Run {{recording}}: {{verdict}}, {{failed_checks}} failed, "
                                     "drop {{hold.P1.drop}}, hottest {{hold.P2.max}}"));
    cursor.insertBlock();
    // The table goes in with an empty result; the binary has to fill it for each recording.
    ChecksReport::insert(cursor, holdProcedure(), ProcedureResult());
    // The table is only what the reader sees. The procedure is stored in the document as well, so
    // that the saved template carries the checks to be judged.
    TemplateProcedure::set(&doc, holdProcedure());
    templ = path("hold.html");
    QString error;
    QVERIFY2(TemplateFile::save(&doc, templ, &error), qPrintable(error));
}

void TstProcedureBatch::batch()
{
    int exitCode = -1;
    QString errors;
    run(QStringLiteral(TRACEBOOK_BINARY),
        {"--template", templ, "--output-dir", path("out"), "--results", path("results.jsonl"),
         path("pass.csv"), path("fail.csv"), path("low.csv")},
        &exitCode, &errors);
    // Every report written, a verdict FAIL among them.
    QCOMPARE(exitCode, 3);
    // Progress and verdicts are read from standard error.
    QVERIFY2(errors.contains(QRegularExpression("\\[1/3\\] .*pass.csv .* PASS\\n")),
             qPrintable(errors));
    QVERIFY2(errors.contains("FAIL: 1 of 2 checks failed"), qPrintable(errors));

    const QVector<QJsonObject> lines = resultLines(path("results.jsonl"));
    QCOMPARE(lines.size(), 3);
    const QStringList verdicts = {"PASS", "FAIL", "FAIL"};
    const QStringList names = {"pass", "fail", "low"};
    // Taken from the file on disk, so the hash in the results must cover exactly the bytes a
    // reader can hash again.
    const QString templateHash = QString::fromLatin1(
        QCryptographicHash::hash(fileBytes(templ), QCryptographicHash::Sha256).toHex());
    // The result lines come in the order of the recordings on the command line.
    for (int k = 0; k < 3; ++k) {
        const QJsonObject &line = lines.at(k);
        const QString csv = path(names.at(k) + ".csv");
        QCOMPARE(line.value("recording").toString(), csv);
        QCOMPARE(line.value("recordingSha256").toString(),
                 QString::fromLatin1(
                     QCryptographicHash::hash(fileBytes(csv), QCryptographicHash::Sha256).toHex()));
        QCOMPARE(line.value("template").toString(), templ);
        QCOMPARE(line.value("templateSha256").toString(), templateHash);
        QCOMPARE(line.value("output").toString(), path("out/" + names.at(k) + ".pdf"));
        QCOMPARE(line.value("verdict").toString(), verdicts.at(k));
        // isNull() is true for a JSON null but not for a missing key, so the key has to be present
        // even when there was no error.
        QVERIFY(line.value("error").isNull());
        QCOMPARE(line.value("fields").toObject().value("verdict").toString(), verdicts.at(k));
        QCOMPARE(line.value("checks").toArray().size(), 2);
    }
    // The drop over the hold: the window runs from 2 s after 150 bar for 60 s of the fall.
    const QJsonObject drop = lines.at(1).value("checks").toArray().at(0).toObject();
    QCOMPARE(drop.value("name").toString(), QStringLiteral("P1 drop"));
    QCOMPARE(drop.value("result").toString(), QStringLiteral("fail"));
    QCOMPARE(drop.value("unit").toString(), QStringLiteral("%"));
    QCOMPARE(drop.value("upper").toDouble(), 2.0);
    // The fall starts at sample 1000 and takes 8000 samples. The window runs from 1138 to 7138,
    // and 6000 samples for 60 s make 100 a second. That gives 160 * (1 - 0.03 * 138 / 8000) =
    // 159.9172 at the start and 156.3172 at the end.
    const double start = 160 * (1 - 0.03 * (1138 - 1000) / 8000.0);
    const double end = 160 * (1 - 0.03 * (7138 - 1000) / 8000.0);
    // The drop is relative to the pressure at the window's start, not to the 160 bar peak: 3.6 /
    // 159.9172 is 2.2512 %, while 3.6 / 160 would be 2.25 % and miss the tolerance.
    QVERIFY(qAbs(drop.value("value").toDouble() - (start - end) / start * 100) < 1e-6);
    // Never above 150 bar: no window, and the checks say why.
    const QJsonObject low = lines.at(2).value("checks").toArray().at(1).toObject();
    QCOMPARE(low.value("result").toString(), QStringLiteral("not evaluated"));
    QVERIFY(low.value("value").isNull());
    QVERIFY2(low.value("reason").toString().contains("P1 never rises to 150 bar"),
             qPrintable(low.value("reason").toString()));

    // The PDFs: fields, the checks table and its verdict, for each recording.
    int code = -1;
    // The -layout option keeps the cells of a table row on one text line, which the row patterns
    // below rely on.
    const QString fail = run("pdftotext", {"-layout", path("out/fail.pdf"), "-"}, &code);
    QCOMPARE(code, 0);
    for (const QString &expected :
         {QStringLiteral("Run fail: FAIL, 1 failed, drop 2.25"), QStringLiteral("hottest 70 degC"),
          QStringLiteral("FAIL: 1 of 2 checks failed"), QStringLiteral("Decision"),
          QStringLiteral("A check passes when")})
        QVERIFY2(fail.contains(expected), qPrintable(expected + "\n" + fail));
    // The gaps between columns may have any width, and the value may show more digits than 2.25.
    QVERIFY2(fail.contains(QRegularExpression("P1 drop\\s+hold\\s+P1\\s+drop\\s+2\\.25\\d* %\\s+"
                                              "≤ 2 %\\s+FAIL")),
             qPrintable(fail));
    QVERIFY2(fail.contains(QRegularExpression("P2 max\\s+hold\\s+P2\\s+max\\s+70 degC\\s+"
                                              "≤ 80 degC\\s+pass")),
             qPrintable(fail));
    const QString pass = run("pdftotext", {"-layout", path("out/pass.pdf"), "-"}, &code);
    QVERIFY2(pass.contains("Run pass: PASS, 0 failed"), qPrintable(pass));
    QVERIFY2(pass.contains(QRegularExpression("Verdict\\s+PASS")), qPrintable(pass));
    const QString low_ = run("pdftotext", {"-layout", path("out/low.pdf"), "-"}, &code);
    // A check that could not be evaluated counts as failed, hence 2 of 2.
    QVERIFY2(low_.contains("not evaluated") && low_.contains("FAIL: 2 of 2 checks failed"),
             qPrintable(low_));
}

void TstProcedureBatch::failedRecordingKeepsItsLine()
{
    int exitCode = -1;
    // missing.csv is never written, so its recording cannot be read, while pass.csv still gets its
    // report.
    run(QStringLiteral(TRACEBOOK_BINARY),
        {"--template", templ, "--output-dir", path("out2"), "--results", path("results2.jsonl"),
         path("pass.csv"), path("missing.csv")},
        &exitCode);
    // A report not written outweighs any verdict.
    QCOMPARE(exitCode, 1);
    const QVector<QJsonObject> lines = resultLines(path("results2.jsonl"));
    // The failed recording still has a line, so the results account for every file given.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).value("verdict").toString(), QStringLiteral("PASS"));
    // Output, verdict and hash are present as JSON null, which sets a report that was not written
    // apart from one judged FAIL.
    QVERIFY(lines.at(1).value("output").isNull());
    QVERIFY(lines.at(1).value("verdict").isNull());
    QVERIFY(lines.at(1).value("recordingSha256").isNull());
    QVERIFY(!lines.at(1).value("error").toString().isEmpty());

    // Every report written and every verdict PASS: 0.
    run(QStringLiteral(TRACEBOOK_BINARY),
        {"--template", templ, "--output", path("one.pdf"), path("pass.csv")}, &exitCode);
    // exitCode still holds 1 from the run before, so a program that never finished could not pass
    // here.
    QCOMPARE(exitCode, 0);
}

QTEST_MAIN(TstProcedureBatch)
#include "tst_procedurebatch.moc"
