// Test procedures as JSON, alone and inside a template: what is written reads back the same,
// and anything malformed is refused with its reason.
#include "procedurefile.h"
#include "reportdocument.h"
#include "templatefile.h"
#include "templateprocedure.h"

#include "procedurefixtures.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <QTextCursor>
#include <QtTest>

namespace {

// The example's hold, with an end searched after another event, a check of time above a
// level, and a check name that would end an HTML script block.
TestProcedure fullProcedure()
{
    // The procedure from the fixtures must hold at least two checks, as both are changed by index
    // here.
    TestProcedure procedure = holdProcedure();
    procedure.checks[0].name = QStringLiteral("P1 drop </script>");
    procedure.checks[1].lower = -20;
    ProcedureWindow release;
    release.name = QStringLiteral("release-1");
    release.start = TimePoint::fixed(62000);
    // P1 falling through 5, searched after the second channel has risen through 30.5. The fraction
    // and the negative last argument test that such numbers survive the JSON.
    release.end = TimePoint::crossing(0, false, 5);
    release.end.after = std::make_shared<TimePoint>(TimePoint::crossing(1, true, 30.5, -10));
    procedure.windows.append(release);
    ProcedureCheck above;
    above.name = QStringLiteral("over 100 bar");
    // Must be the name of a window in the same procedure: fromJson() refuses a check whose window
    // it does not find, as the "window unknown" row shows.
    above.window = QStringLiteral("release-1");
    above.measurement = WindowMeasurement::TimeAbove;
    above.level = 100;
    above.upper = 500;
    procedure.checks.append(above);
    return procedure;
}

// Puts one check into an otherwise valid procedure with a window "hold" that starts at 0 and lasts
// 10 ms, so that a refusal can only come from the check.
QByteArray withCheck(const QByteArray &check)
{
    return "{\"tracebookProcedure\": 1, \"windows\": [{\"name\": \"hold\", \"start\": {\"timeMs\": "
           "0}, \"end\": {\"durationMs\": 10}}], \"checks\": [" +
           check + "]}";
}

// Aligned by P1 rising through 150 bar, 40 ms late, with bands of every kind.
ReferenceSettings fullReference()
{
    ReferenceSettings reference;
    reference.file = QStringLiteral("hold-reference-0123456789abcdef.csv");
    reference.byEvent = true;
    reference.event = TimePoint::crossing(0, true, 150);
    reference.offsetMs = 40;
    // The first band has two kinds of width at once. bands[1] is left at its default, so the round
    // trip also covers an untouched band between two that are set.
    reference.bands[0].absolute = 2;
    reference.bands[0].percentReference = 3;
    reference.bands[2].percentFullScale = 1.5;
    return reference;
}

// Windows and checks stay empty, so only the reference can cause a refusal.
QByteArray withReference(const QByteArray &reference)
{
    return "{\"tracebookProcedure\": 1, \"windows\": [], \"checks\": [], \"reference\": " +
           reference + "}";
}

// Takes one window or several separated by commas, since the text is set between the brackets of
// the list; the "window name twice" row relies on this.
QByteArray withWindow(const QByteArray &window)
{
    return "{\"tracebookProcedure\": 1, \"windows\": [" + window + "], \"checks\": []}";
}

} // namespace

// The tests share no state: each builds what it needs from the helpers above, and those that need
// files make a temporary folder, which is removed even when a failed check leaves the function
// early.
class TstProcedureFile : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void roundTripWithReference_data();
    void roundTripWithReference();
    void refused_data();
    void refused();
    void inTemplate();
    void brokenProcedureLeavesTheRestOfTheTemplate();
};

void TstProcedureFile::roundTrip()
{
    const TestProcedure procedure = fullProcedure();
    const QByteArray json = ProcedureFile::toJson(procedure);
    TestProcedure read;
    QString error;
    QVERIFY2(ProcedureFile::fromJson(json, &read, &error), qPrintable(error));
    // The two comparisons complement each other. An entry that toJson() leaves out is missing from
    // both texts and shows only in the objects; one that operator== ignores shows only in the
    // texts. The "after" point in read is an object of its own, so == has to compare the points
    // and not the pointers.
    QCOMPARE(ProcedureFile::toJson(read), json);
    QVERIFY(read == procedure);
    // Written for people: one entry per line.
    QVERIFY(json.count('\n') > 20);
}

void TstProcedureFile::roundTripWithReference_data()
{
    QTest::addColumn<bool>("byEvent");
    QTest::newRow("aligned by an event") << true;
    QTest::newRow("aligned start on start") << false;
}

void TstProcedureFile::roundTripWithReference()
{
    QFETCH(bool, byEvent);
    TestProcedure procedure = fullProcedure();
    procedure.reference = fullReference();
    // Only the flag changes; the event stays set in the second row. It must then not be written,
    // as the "alignEvent" check below demands, so read comes back without it, and == must not
    // count the event of a reference aligned start on start.
    procedure.reference.byEvent = byEvent;
    ProcedureCheck inside;
    inside.name = QStringLiteral("inside the band");
    inside.window = QStringLiteral("hold");
    inside.measurement = WindowMeasurement::ShareOutside;
    // 0 is a real limit and has to be kept apart from no limit: a check with neither limit is
    // refused on reading.
    inside.upper = 0;
    procedure.checks.append(inside);
    procedure.summaryColumns =
        QStringList{QStringLiteral("hold.P1.outside"), QStringLiteral("max2")};
    const QByteArray json = ProcedureFile::toJson(procedure);
    TestProcedure read;
    QString error;
    QVERIFY2(ProcedureFile::fromJson(json, &read, &error), qPrintable(error));
    QCOMPARE(ProcedureFile::toJson(read), json);
    QVERIFY(read == procedure);
    QCOMPARE(json.contains("alignEvent"), byEvent);
    QVERIFY(json.contains("\"measurement\": \"outside\""));
}

void TstProcedureFile::refused_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("reason"); // a part of it

    QTest::newRow("not JSON") << QByteArray("{\"windows\": [") << "not JSON";
    QTest::newRow("no version") << QByteArray("{\"windows\": []}") << "tracebookProcedure";
    QTest::newRow("unknown entry")
        << QByteArray("{\"tracebookProcedure\": 1, \"limits\": []}") << "unknown entry \"limits\"";
    QTest::newRow("window name with a space")
        << withWindow("{\"name\": \"the hold\", \"start\": {\"timeMs\": 0}, \"end\": "
                      "{\"timeMs\": 5}}")
        << "the name \"the hold\"";
    QTest::newRow("window name twice")
        << withWindow("{\"name\": \"a\", \"start\": {\"timeMs\": 0}, \"end\": {\"timeMs\": 5}}, "
                      "{\"name\": \"a\", \"start\": {\"timeMs\": 0}, \"end\": {\"timeMs\": 5}}")
        << "used twice";
    QTest::newRow("start as a duration")
        << withWindow("{\"name\": \"a\", \"start\": {\"durationMs\": 5}, \"end\": {\"timeMs\": 5}}")
        << "only an end can be a duration";
    QTest::newRow("time as text")
        << withWindow("{\"name\": \"a\", \"start\": {\"timeMs\": \"0\"}, \"end\": "
                      "{\"timeMs\": 5}}")
        << "\"timeMs\" must be a number";
    QTest::newRow("channel P5")
        << withWindow("{\"name\": \"a\", \"start\": {\"event\": {\"channel\": \"P5\", "
                      "\"direction\": \"up\", \"level\": 1}}, \"end\": {\"timeMs\": 5}}")
        << "channel \"P5\"";
    QTest::newRow("sideways")
        << withWindow("{\"name\": \"a\", \"start\": {\"event\": {\"channel\": \"P1\", "
                      "\"direction\": \"sideways\", \"level\": 1}}, \"end\": {\"timeMs\": 5}}")
        << "direction must be";
    // Built from the inside out: each pass makes the point so far the "after" of a new event. Nine
    // passes give a chain of nine events, one more than the 8 allowed.
    QByteArray deep = "{\"timeMs\": 0}";
    for (int i = 0; i < 9; ++i)
        deep = "{\"event\": {\"channel\": \"P1\", \"direction\": \"up\", \"level\": 1, "
               "\"after\": " +
               deep + "}}";
    QTest::newRow("events chained 9 deep")
        << withWindow("{\"name\": \"a\", \"start\": " + deep + ", \"end\": {\"timeMs\": 5}}")
        << "chained more than 8 deep";
    QTest::newRow("unknown measurement")
        << withCheck("{\"name\": \"c\", \"window\": \"hold\", \"channel\": \"P1\", "
                     "\"measurement\": \"median\", \"upper\": 1}")
        << "\"median\" is not a measurement";
    QTest::newRow("no limit") << withCheck(
                                     "{\"name\": \"c\", \"window\": \"hold\", \"channel\": \"P1\", "
                                     "\"measurement\": \"max\"}")
                              << "neither a lower nor an upper limit";
    QTest::newRow("limits crossed")
        << withCheck("{\"name\": \"c\", \"window\": \"hold\", \"channel\": \"P1\", "
                     "\"measurement\": \"max\", \"lower\": 2, \"upper\": 1}")
        << "lower limit is above its upper limit";
    QTest::newRow("window unknown")
        << withCheck("{\"name\": \"c\", \"window\": \"release\", \"channel\": \"P1\", "
                     "\"measurement\": \"max\", \"upper\": 1}")
        << "no window named \"release\"";
    // The JSON text holds the escape and not the character, so it parses; the control character
    // appears only in the decoded name.
    QTest::newRow("control character in a name")
        << withCheck("{\"name\": \"c\\u0007\", \"window\": \"hold\", \"channel\": \"P1\", "
                     "\"measurement\": \"max\", \"upper\": 1}")
        << "control character";
    QTest::newRow("reference without a file")
        << withReference("{\"bands\": []}") << "\"file\" must be a file name";
    // An entry with a wrong name is refused rather than skipped, so "band" for "bands" cannot
    // quietly lose the bands.
    QTest::newRow("reference with an unknown entry")
        << withReference("{\"file\": \"r.csv\", \"band\": []}") << "unknown entry \"band\"";
    QTest::newRow("reference file name too long")
        << withReference("{\"file\": \"" + QByteArray(256, 'r') + "\"}") << "longer than 255";
    QTest::newRow("negative band")
        << withReference("{\"file\": \"r.csv\", \"bands\": [{\"channel\": \"P1\", "
                         "\"absolute\": -1}]}")
        << "\"absolute\" is negative";
    QTest::newRow("band without width")
        << withReference("{\"file\": \"r.csv\", \"bands\": [{\"channel\": \"P2\"}]}")
        << "band 1 of the reference has no width";
    QTest::newRow("band twice") << withReference(
                                       "{\"file\": \"r.csv\", \"bands\": [{\"channel\": \"P2\", "
                                       "\"absolute\": 1}, {\"channel\": \"P2\", \"absolute\": 2}]}")
                                << "P2 has a band already";
    QTest::newRow("band as a number")
        << withReference("{\"file\": \"r.csv\", \"bands\": [3]}") << "must be an object";
    QTest::newRow("alignment without a level")
        << withReference("{\"file\": \"r.csv\", \"alignEvent\": {\"channel\": \"P1\", "
                         "\"direction\": \"up\"}}")
        << "\"level\" must be a number";
    // Positions in the messages count from 1: the number 3 is at index 1 and is reported as column
    // 2.
    QTest::newRow("summary column as a number")
        << QByteArray("{\"tracebookProcedure\": 1, \"summaryColumns\": [\"max1\", 3]}")
        << "summary column 2: \"column\" must be a text";
    // Blanks alone are not JSON either, so the reason given shows that the size is checked before
    // the text is parsed.
    QTest::newRow("too large") << QByteArray(ProcedureFile::MaxBytes + 1, ' ')
                               << "larger than 256 KB";
}

void TstProcedureFile::refused()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, reason);
    // Filled beforehand, so that the last comparison fails if fromJson() writes to its output
    // before the whole text has passed. In the withCheck() rows, for example, the window is valid
    // and only the check is wrong, yet neither may arrive here.
    TestProcedure procedure = fullProcedure();
    QString error;
    QVERIFY(!ProcedureFile::fromJson(json, &procedure, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY(procedure == fullProcedure()); // untouched
}

void TstProcedureFile::inTemplate()
{
    QTemporaryDir folder;
    ReportDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("Verdict: {{verdict}}"));
    TemplateProcedure::set(&doc, fullProcedure());
    const QString file = folder.filePath(QStringLiteral("hold.html"));
    QString error;
    QVERIFY2(TemplateFile::save(&doc, file, &error), qPrintable(error));

    // Readable in the template itself, and nothing of it can end the block early.
    const QByteArray html = fileBytes(file);
    QVERIFY(html.contains("\"measurement\": \"drop\""));
    // The one end tag allowed is that of the block itself. The same characters in the name of the
    // first check must have been written in another form, and the comparison after loading shows
    // that the name still comes back whole.
    QCOMPARE(html.count("</script>"), 1);

    ReportDocument loaded;
    QStringList problems;
    QVERIFY2(TemplateFile::load(&loaded, file, &error, &problems), qPrintable(error));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    QVERIFY(TemplateProcedure::of(&loaded) == fullProcedure());
    // The block is no text of the report.
    QCOMPARE(loaded.toPlainText(), QStringLiteral("Verdict: {{verdict}}"));

    // Saved again without one, the template has none.
    TemplateProcedure::set(&loaded, TestProcedure());
    // The file name is the same, so saving has to replace the earlier content, the procedure block
    // included.
    QVERIFY2(TemplateFile::save(&loaded, file, &error), qPrintable(error));
    QVERIFY(!fileBytes(file).contains("tracebook-procedure"));
    ReportDocument again;
    // Given a procedure first, so that loading a template without one has to clear it and not just
    // leave it alone.
    TemplateProcedure::set(&again, fullProcedure());
    QVERIFY2(TemplateFile::load(&again, file, &error), qPrintable(error));
    QVERIFY(TemplateProcedure::of(&again).isEmpty());
}

void TstProcedureFile::brokenProcedureLeavesTheRestOfTheTemplate()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("broken.html"));
    // The block is valid JSON, but its window name is a number, so the procedure is refused while
    // the body around it can still be read.
    QVERIFY(writeBytes(file, "<html><head><script type=\"application/json\" "
                             "id=\"tracebook-procedure\">{\"tracebookProcedure\": 1, "
                             "\"windows\": [{\"name\": 7}]}</script></head>"
                             "<body><p>Pump test</p></body></html>"));
    ReportDocument doc;
    QString error;
    QStringList problems;
    QVERIFY2(TemplateFile::load(&doc, file, &error, &problems), qPrintable(error));
    QCOMPARE(doc.toPlainText(), QStringLiteral("Pump test"));
    QVERIFY(TemplateProcedure::of(&doc).isEmpty());
    // Loading succeeds and reports one problem, which holds both the consequence and the reason.
    // The size is compared before first() is called, as that needs a list that is not empty.
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.first().contains("procedure was left out") &&
                 problems.first().contains("window 1: \"name\" must be a text"),
             qPrintable(problems.first()));
}

// The moc output is included below because the class with Q_OBJECT is defined in a source file and
// not in a header.
QTEST_MAIN(TstProcedureFile)
#include "tst_procedurefile.moc"
