// A template's reference recording: copied beside the template under its content name when
// saved, read back confined to the template's folder, and a missing or refused one named in
// the load's problems while the rest of the template loads.
#include "reportdocument.h"
#include "templatefile.h"
#include "templateprocedure.h"
#include "templatereference.h"

#include "procedurefixtures.h"
#include "testfiles.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QtTest>

namespace {

// Two calls must build equal procedures, because roundTrip saves one and compares the loaded
// result with another. The stored file name is not set here: it depends on the content and is
// known only after a save.
TestProcedure judgedByReference()
{
    TestProcedure procedure = holdProcedure();
    procedure.reference.byEvent = true;
    procedure.reference.event = TimePoint::crossing(0, true, 150);
    procedure.reference.bands[0].absolute = 2;
    ProcedureCheck inside;
    inside.name = QStringLiteral("inside the band");
    inside.window = QStringLiteral("hold");
    inside.measurement = WindowMeasurement::ShareOutside;
    inside.upper = 0;
    procedure.checks.append(inside);
    return procedure;
}

// The glob is not tied to one template's name, so it counts stored copies of any template in the
// folder. Source recordings such as first.csv do not match it, even when they lie in the same
// folder.
QStringList referenceFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*-reference-*")}, QDir::Files);
}

// A template written by hand whose reference is `name`.
QByteArray templateNaming(const QByteArray &name)
{
    // The name goes into the JSON string unescaped, so a test row must not use quotes or
    // backslashes in it.
    return "<html><head><script type=\"application/json\" id=\"tracebook-procedure\">"
           "{\"tracebookProcedure\": 1, \"windows\": [], \"checks\": [], "
           "\"reference\": {\"file\": \"" +
           name + "\"}}</script></head><body><p>Pump test</p></body></html>";
}

} // namespace

// Each test drives the real save and load through temporary folders. The first two begin with a
// chosen recording, while the data-driven one begins with hand-written HTML, so it can name files
// that a save would not produce.
class TstTemplateReference : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void savedAgainKeepsOneCopy();
    void refusedOrMissing_data();
    void refusedOrMissing();
};

void TstTemplateReference::roundTrip()
{
    // The recording and the template get separate folders, so a recording found beside the
    // template can only have been put there by the save.
    QTemporaryDir elsewhere;
    QTemporaryDir folder;
    const QString chosen = elsewhere.filePath(QStringLiteral("good run.csv"));
    const QByteArray bytes = holdRecording(160, 1, 20);
    QVERIFY(writeBytes(chosen, bytes));

    ReportDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("Verdict: {{verdict}}"));
    TemplateProcedure::set(&doc, judgedByReference());
    TemplateReference::choose(&doc, chosen);
    const QString file = folder.filePath(QStringLiteral("hold.html"));
    QString error;
    QVERIFY2(TemplateFile::save(&doc, file, &error), qPrintable(error));

    // Beside the template under its content name, byte for byte.
    const QStringList stored = referenceFiles(folder.path());
    QCOMPARE(stored.size(), 1);
    // The pattern is built from the template's base name, here "hold" for hold.html.
    QVERIFY(QRegularExpression(TemplateReference::namePattern(QStringLiteral("hold")))
                .match(stored.first())
                .hasMatch());
    QCOMPARE(fileBytes(folder.filePath(stored.first())), bytes);
    QVERIFY(!fileBytes(file).contains(chosen.toUtf8())); // no path of this computer

    ReportDocument loaded;
    QStringList problems;
    QStringList files;
    QVERIFY2(TemplateFile::load(&loaded, file, &error, &problems, &files), qPrintable(error));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    // Comparing whole procedures also covers the windows, checks and band settings. Only the file
    // name has to be filled in, since the save gave it.
    TestProcedure expected = judgedByReference();
    expected.reference.file = stored.first();
    QVERIFY(TemplateProcedure::of(&loaded) == expected);
    // Named among the template's files, so no report of a batch overwrites it.
    QVERIFY(files.contains(QFileInfo(folder.filePath(stored.first())).canonicalFilePath()));

    Recording reference;
    QVERIFY2(TemplateReference::load(&loaded, &reference, &error), qPrintable(error));
    QCOMPARE(reference.sampleCount(), 10000);

    // Saved as another template in another folder, the reference goes along.
    QTemporaryDir other;
    const QString copy = other.filePath(QStringLiteral("copy.html"));
    // Nothing was chosen for this document, so the bytes have to come from the copy beside
    // hold.html. That first folder must therefore still exist here; QTemporaryDir deletes it only
    // at the end of the function.
    QVERIFY2(TemplateFile::save(&loaded, copy, &error), qPrintable(error));
    QCOMPARE(referenceFiles(other.path()).size(), 1);
    QCOMPARE(fileBytes(other.filePath(referenceFiles(other.path()).first())), bytes);
}

void TstTemplateReference::savedAgainKeepsOneCopy()
{
    QTemporaryDir folder;
    const QString first = folder.filePath(QStringLiteral("first.csv"));
    const QString second = folder.filePath(QStringLiteral("second.csv"));
    QVERIFY(writeBytes(first, holdRecording(160, 1, 20)));
    // The differing first argument, 160 against 170, makes the two files differ in content and so
    // in their content names.
    QVERIFY(writeBytes(second, holdRecording(170, 1, 20)));
    ReportDocument doc;
    TemplateProcedure::set(&doc, judgedByReference());
    TemplateReference::choose(&doc, first);
    const QString file = folder.filePath(QStringLiteral("hold.html"));
    QString error;
    QVERIFY2(TemplateFile::save(&doc, file, &error), qPrintable(error));
    // The second save meets its own earlier copy. Equal bytes give the same name, so the count
    // below stays at one instead of growing with each save.
    QVERIFY2(TemplateFile::save(&doc, file, &error), qPrintable(error));
    const QStringList once = referenceFiles(folder.path());
    QCOMPARE(once.size(), 1);

    // Another reference replaces it; the one no template names any more is removed.
    TemplateReference::choose(&doc, second);
    QVERIFY2(TemplateFile::save(&doc, file, &error), qPrintable(error));
    const QStringList now = referenceFiles(folder.path());
    QCOMPARE(now.size(), 1);
    // Both lists hold exactly one entry, so unequal lists mean that the name itself has changed.
    QVERIFY(now != once);
    // Building the recording again works as a check only because the fixture returns the same
    // bytes for the same arguments.
    QCOMPARE(fileBytes(folder.filePath(now.first())), holdRecording(170, 1, 20));
}

// An empty content column does more than skip writing a file: it also marks the rows whose
// reference the template load must report by itself.
void TstTemplateReference::refusedOrMissing_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("content"); // written as ref.csv beside the template, if any
    QTest::addColumn<QString>("reason");     // a part of it

    QTest::newRow("missing") << QByteArray("gone.csv") << QByteArray()
                             << "gone.csv was left out: the file does not exist";
    // A readable recording does exist at this path, one level above the template, so the refusal
    // has to come from the folder rule and not from a missing file.
    QTest::newRow("out of the folder")
        << QByteArray("../ref.csv") << QByteArray() << "leads out of the template's folder";
    QTest::newRow("absolute path")
        << QByteArray("/etc/hostname") << QByteArray() << "absolute paths are not opened";
    // The name is acceptable and the file exists, so only reading its content can refuse it. That
    // is why this row is left out of the check on the load's problems.
    QTest::newRow("not a recording")
        << QByteArray("ref.csv") << QByteArray("just some words\n") << "ref.csv was left out";
}

void TstTemplateReference::refusedOrMissing()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);

    // The template sits in the subfolder t, which leaves the outer folder as a place that is
    // outside the template's own but still under the test's control.
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("t")));
    const QString file = folder.filePath(QStringLiteral("t/hold.html"));
    QVERIFY(writeBytes(file, templateNaming(name)));
    QVERIFY(writeBytes(folder.filePath(QStringLiteral("ref.csv")), holdRecording(160, 1, 20)));
    if (!content.isEmpty())
        QVERIFY(writeBytes(folder.filePath(QStringLiteral("t/ref.csv")), content));

    ReportDocument doc;
    QString error;
    QStringList problems;
    // The load has to succeed in every row: a bad reference is reported in the problems and does
    // not fail the template.
    QVERIFY2(TemplateFile::load(&doc, file, &error, &problems), qPrintable(error));
    QCOMPARE(doc.toPlainText(), QStringLiteral("Pump test"));
    // The name stays in the procedure even when it was refused, so that a later attempt to read
    // the reference can still say which file was meant.
    QCOMPARE(TemplateProcedure::of(&doc).reference.file, QString::fromUtf8(name));

    Recording reference;
    QVERIFY(!TemplateReference::load(&doc, &reference, &error));
    // The message quotes the name as the template wrote it, for example "The reference recording
    // ../ref.csv", not a resolved path.
    QVERIFY2(error.startsWith(QStringLiteral("The reference recording %1").arg(QString(name))),
             qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    if (content.isEmpty()) {
        // Found out by the load itself, without reading it.
        QCOMPARE(problems.size(), 1);
        // Both routes must word the refusal identically, so the text from the template load is
        // compared with the one from the later read.
        QCOMPARE(problems.first(), error);
    }
}

QTEST_MAIN(TstTemplateReference)
#include "tst_templatereference.moc"
