// Whether a report is kept: only when the record beside it names the same recording, template,
// template files and settings, and the report is the one written then; never from a record that
// is missing, broken or too large.
#include "uptodatecheck.h"

#include "testfiles.h"

#include <QTemporaryDir>
#include <QtTest>

// Both tests work on real files in a temporary folder of their own, so no row can see a report or
// record left by another.
class TestUpToDateCheck : public QObject
{
    Q_OBJECT

private slots:
    void storedResult_data();
    void storedResult();
    void filesTakenTogether();
};

// Each name in the change column selects one branch in storedResult(). A name without a branch
// would leave everything as written, the report would be kept, and a row expecting false would
// fail.
void TestUpToDateCheck::storedResult_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("kept");
    QTest::newRow("nothing changed") << "" << true;
    QTest::newRow("recording") << "recording" << false;
    QTest::newRow("template") << "template" << false;
    QTest::newRow("template files") << "files" << false;
    QTest::newRow("settings") << "settings" << false;
    QTest::newRow("report changed since") << "report" << false;
    QTest::newRow("report gone") << "no report" << false;
    QTest::newRow("record gone") << "no record" << false;
    QTest::newRow("record broken") << "broken record" << false;
    QTest::newRow("record too large") << "large record" << false;
    QTest::newRow("recording unreadable") << "no recording hash" << false;
}

void TestUpToDateCheck::storedResult()
{
    QFETCH(QString, change);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString report = dir.filePath(QStringLiteral("run.pdf"));
    QVERIFY(writeBytes(report, "%PDF-1.4 a report\n"));
    UpToDateCheck::Inputs inputs;
    // 64 characters is the length of a SHA-256 in hex. The checks below only need the texts to be
    // equal or different, so a changed input is simply another letter.
    inputs.recordingSha256 = QString(64, 'a');
    inputs.templateSha256 = QString(64, 'b');
    inputs.templateFilesSha256 = QString(64, 'c');
    inputs.settings = {{"version", "1.0"}, {"timeZone", "Europe/Berlin"}};
    const QJsonObject result{{"recording", "/x/run.csv"}, {"verdict", "FAIL"}};
    QString error;
    // The report must be on disk before this call, since the record has to describe the report as
    // it is now for a later change to it to be noticed.
    QVERIFY2(UpToDateCheck::write(report, inputs, result, &error), qPrintable(error));
    const QString record = UpToDateCheck::recordFor(report);
    QCOMPARE(record, report + QStringLiteral(".tracebook.json"));

    // At most one thing is changed after the record was written, so a refusal can be put down to
    // that thing alone.
    if (change == "recording")
        inputs.recordingSha256 = QString(64, 'd');
    else if (change == "no recording hash")
        inputs.recordingSha256.clear();
    else if (change == "template")
        inputs.templateSha256 = QString(64, 'd');
    else if (change == "files")
        inputs.templateFilesSha256 = QString(64, 'd');
    else if (change == "settings")
        inputs.settings.insert("timeZone", "UTC");
    else if (change == "report")
        QVERIFY(writeBytes(report, "%PDF-1.4 another report\n"));
    else if (change == "no report")
        QVERIFY(QFile::remove(report));
    else if (change == "no record")
        QVERIFY(QFile::remove(record));
    else if (change == "broken record")
        QVERIFY(writeBytes(record, fileBytes(record).left(100)));
    else if (change == "large record")
        // Still the same JSON, only padded past the bound.
        QVERIFY(
            writeBytes(record, fileBytes(record) + QByteArray(UpToDateCheck::MaxRecordBytes, ' ')));
    // A kept report gives back the result stored with it, here one with the verdict FAIL, so a
    // failed verdict does not prevent keeping. Each refusal gives an empty object.
    QCOMPARE(UpToDateCheck::storedResult(report, inputs), kept ? result : QJsonObject());
}

// One hash stands for a set of files: their order must not matter, but a file left out, changed or
// missing must.
void TestUpToDateCheck::filesTakenTogether()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString a = dir.filePath(QStringLiteral("a.png"));
    const QString b = dir.filePath(QStringLiteral("b.svg"));
    QVERIFY(writeBytes(a, "one"));
    QVERIFY(writeBytes(b, "two"));
    const QString both = UpToDateCheck::sha256OfFiles({a, b});
    QCOMPARE(UpToDateCheck::sha256OfFiles({b, a}), both);
    QCOMPARE(both.size(), 64);
    QVERIFY(UpToDateCheck::sha256OfFiles({a}) != both);
    QVERIFY(writeBytes(b, "three"));
    QVERIFY(UpToDateCheck::sha256OfFiles({a, b}) != both);
    // A missing file still gives a hash rather than a failure, and one that differs from that of
    // the complete set.
    QVERIFY(QFile::remove(b));
    const QString gone = UpToDateCheck::sha256OfFiles({a, b});
    QVERIFY(gone != both);
    // The same bytes written anew give the first hash again, so the time of writing does not
    // count.
    QVERIFY(writeBytes(b, "two"));
    QCOMPARE(UpToDateCheck::sha256OfFiles({a, b}), both);
}

// No widgets are used, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(TestUpToDateCheck)
#include "tst_uptodatecheck.moc"
