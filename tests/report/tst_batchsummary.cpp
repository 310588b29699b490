// The summary of a batch: a row per recording in the order given, refused ones with their
// reason, the counts, as CSV a spreadsheet reads and as a report document.
#include "batchsummary.h"

#include "procedurefixtures.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextTable>
#include <QtTest>

namespace {

// hold's checks, the first passing and the second as given.
ProcedureResult result(bool temperaturePasses)
{
    ProcedureResult r;
    CheckResult pass;
    pass.status = CheckResult::Pass;
    CheckResult fail;
    fail.status = CheckResult::Fail;
    // In the order of holdProcedure's checks, so result(false) fails the second one, "P2 max".
    r.checks = {pass, temperaturePasses ? pass : fail};
    return r;
}

TemplateFields::Values fields(const QString &drop)
{
    // "start" fills the Start column, which the summary has without being asked; the other two
    // answer to the columns batch() names.
    return {{QStringLiteral("start"), QStringLiteral("2025-05-13 10:40:00")},
            {QStringLiteral("hold.P1.drop"), drop},
            {QStringLiteral("max2"), QStringLiteral("62.9 °C")}};
}

// Two reports and a refusal, one name that needs quoting in CSV.
BatchSummary batch()
{
    BatchSummary summary({QStringLiteral("hold.P1.drop"), QStringLiteral("max2")});
    summary.addReport(QStringLiteral("/runs/a.csv"), fields(QStringLiteral("1.2 %")),
                      holdProcedure(), result(true), QStringLiteral("/out/a.pdf"));
    // The comma forces quotes around the cell, and the quotes in the name must then be doubled.
    summary.addRefused(QStringLiteral("/runs/b,\"2\".csv"),
                       QStringLiteral("The file contains no recording"));
    summary.addReport(QStringLiteral("c.csv"), fields(QStringLiteral("3.4 %")), holdProcedure(),
                      result(false), QStringLiteral("/out/c.pdf"));
    return summary;
}

} // namespace

// Most tests share batch(), whose three recordings pass, get refused and fail in that order, so
// row 1 is a.csv, row 2 the refusal and row 3 c.csv, below a header in row 0.
class TstBatchSummary : public QObject
{
    Q_OBJECT

private slots:
    void csv();
    // Qt Test runs the test of the same name once for each row added here.
    void csvCellsNeverReadAsFormulas_data();
    void csvCellsNeverReadAsFormulas();
    void document();
    void written_data();
    void written();
    void defaultColumns();
};

void TstBatchSummary::csv()
{
    const BatchSummary summary = batch();
    // The text leaves out the zero count of recordings without checks, while the CSV below keeps a
    // line for it.
    QCOMPARE(summary.countsText(), QStringLiteral("3 recordings: 1 PASS, 1 FAIL, 1 refused"));
    // The degree sign is written as its two UTF-8 bytes, and the literal is broken before the C
    // because C is a hex digit and would otherwise be taken into the \xB0 escape. The refused row
    // keeps all seven cells: name, three empty ones, the reason under Verdict, then two more empty
    // ones.
    const QByteArray expected =
        "Recording,Start,hold.P1.drop,max2,Verdict,Failed checks,Report\r\n"
        "a.csv,2025-05-13 10:40:00,1.2 %,62.9 \xC2\xB0"
        "C,PASS,,a.pdf\r\n"
        "\"b,\"\"2\"\".csv\",,,,refused: The file contains no recording,,\r\n"
        "c.csv,2025-05-13 10:40:00,3.4 %,62.9 \xC2\xB0"
        "C,FAIL,P2 max,c.pdf\r\n"
        "\r\n"
        "count,PASS,1\r\n"
        "count,FAIL,1\r\n"
        "count,no checks,0\r\n"
        "count,refused,1\r\n";
    QCOMPARE(summary.csv(), expected);
}

void TstBatchSummary::csvCellsNeverReadAsFormulas_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("cell");

    // An apostrophe goes in front first, then the CSV quoting wraps the cell because it holds
    // quotes.
    QTest::newRow("formula") << "=HYPERLINK(\"http://x\")"
                             << QByteArray("\"'=HYPERLINK(\"\"http://x\"\")\"");
    QTest::newRow("plus command") << "+1+cmd|' /C calc'!A0" << QByteArray("'+1+cmd|' /C calc'!A0");
    QTest::newRow("minus formula") << "-2+3" << QByteArray("'-2+3");
    QTest::newRow("at") << "@SUM(A1)" << QByteArray("'@SUM(A1)");
    QTest::newRow("tab first") << "\t=1" << QByteArray("'\t=1");
    // A leading minus alone is no reason for the apostrophe: a number with a unit stays as it is,
    // unlike -2+3 above.
    QTest::newRow("negative value with unit") << "-1.5 bar" << QByteArray("-1.5 bar");
    QTest::newRow("negative percent") << "-0.25 %" << QByteArray("-0.25 %");
    QTest::newRow("degrees") << "-12 \u00B0C"
                             << QByteArray("-12 \xC2\xB0"
                                           "C");
    QTest::newRow("exponent") << "+1e-3" << QByteArray("+1e-3");
    // An equals sign matters only at the start of a cell.
    QTest::newRow("plain text") << "ok = fine" << QByteArray("ok = fine");
}

// The check names and fields come from a template, the recording's name from whoever made it.
void TstBatchSummary::csvCellsNeverReadAsFormulas()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, cell);

    BatchSummary summary({QStringLiteral("note")});
    // No "start" among the fields, so the Start cell stays empty.
    summary.addReport(QStringLiteral("/runs/a.csv"), {{QStringLiteral("note"), value}},
                      holdProcedure(), result(true), QStringLiteral("/out/a.pdf"));
    summary.addRefused(QStringLiteral("/runs/=1+1.csv"), QStringLiteral("unreadable"));
    const QList<QByteArray> lines = summary.csv().split('\n');
    QCOMPARE(lines.value(1), "a.csv,," + cell + ",PASS,,a.pdf\r");
    QCOMPARE(lines.value(2), QByteArray("'=1+1.csv,,,refused: unreadable,,\r"));
}

void TstBatchSummary::document()
{
    QTextDocument doc;
    batch().fill(&doc, QStringLiteral("Batch summary: hold"));
    QCOMPARE(doc.metaInformation(QTextDocument::DocumentTitle),
             QStringLiteral("Batch summary: hold"));
    const QString text = doc.toPlainText();
    QVERIFY(text.startsWith(QLatin1String("Batch summary: hold\n3 recordings: 1 PASS, 1 FAIL, "
                                          "1 refused")));
    QTextTable *table = nullptr;
    // Takes the first table among the top-level frames; the pointer is null again if the last
    // frame tried is no table.
    for (QTextFrame *frame : doc.rootFrame()->childFrames())
        if ((table = qobject_cast<QTextTable *>(frame)))
            break;
    QVERIFY(table);
    // The header and one row for each of the three recordings; the counts stand in the text above,
    // not in the table.
    QCOMPARE(table->rows(), 4);
    // Recording, Start, the two chosen fields, Verdict, Failed checks and Report.
    QCOMPARE(table->columns(), 7);
    // Selects from the first to the last position of a cell to get its text.
    const auto cell = [table](int r, int c) {
        QTextCursor cursor = table->cellAt(r, c).firstCursorPosition();
        cursor.setPosition(table->cellAt(r, c).lastCursorPosition().position(),
                           QTextCursor::KeepAnchor);
        return cursor.selectedText();
    };
    QCOMPARE(cell(0, 2), QStringLiteral("hold.P1.drop"));
    // The name as it is, since the quoting belongs to the CSV alone.
    QCOMPARE(cell(2, 0), QStringLiteral("b,\"2\".csv"));
    QCOMPARE(cell(2, 4), QStringLiteral("refused: The file contains no recording"));
    QCOMPARE(cell(3, 5), QStringLiteral("P2 max"));
    QCOMPARE(cell(3, 6), QStringLiteral("c.pdf"));
}

void TstBatchSummary::written_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("start"); // of the file written
    // The ending of the file name picks the format, in either case; the first bytes tell which one
    // was written.
    QTest::newRow("csv") << "summary.csv" << QByteArray("Recording,Start,");
    QTest::newRow("CSV in capitals") << "SUMMARY.CSV" << QByteArray("Recording,Start,");
    QTest::newRow("pdf") << "summary.pdf" << QByteArray("%PDF-");
}

void TstBatchSummary::written()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, start);
    QTemporaryDir folder;
    const QString file = folder.filePath(name);
    QString error;
    QVERIFY2(batch().write(file, QStringLiteral("Batch summary"), &error), qPrintable(error));
    QVERIFY(fileBytes(file).startsWith(start));
    // Nothing but the summary is left in the folder: no half-written temporary file.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});

    // A folder that does not exist: refused with the name, nothing written.
    const QString nowhere = folder.filePath(QStringLiteral("missing/") + name);
    // The folder is not created on the way, for CSV and PDF alike.
    QVERIFY(!batch().write(nowhere, QStringLiteral("Batch summary"), &error));
    QVERIFY2(error.contains(QStringLiteral("missing")), qPrintable(error));
}

void TstBatchSummary::defaultColumns()
{
    // Names are built from window, channel and measurement, not from the check's own name: the
    // check on channel index 1 of "hold" with Max becomes hold.P2.max.
    QCOMPARE(BatchSummary::defaultColumns(holdProcedure()),
             (QStringList{QStringLiteral("hold.P1.drop"), QStringLiteral("hold.P2.max")}));
    // Without checks there is nothing to show by default.
    QCOMPARE(BatchSummary::defaultColumns(TestProcedure()), QStringList());
}

QTEST_MAIN(TstBatchSummary)
#include "tst_batchsummary.moc"
