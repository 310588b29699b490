// Diagrams of a template drawn afresh from another recording: the stored view, legend and
// cursor times carry over, the readouts are the new recording's; and the same through the real
// binary's command line, read back from the PDF.
#include "diagramredraw.h"
#include "measurementreport.h"
#include "measurementtable.h"
#include "qcpdocumentobject.h"
#include "recordingplot.h"
#include "recordingreader.h"
#include "reportdocument.h"
#include "templatefile.h"

#include "testfiles.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSvgGenerator>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextTable>
#include <QtTest>
#include <qcustomplot.h>

class TestDiagramRedraw : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void redraw_data();
    void redraw();
    void withoutStateShowsTheWholeRecording();
    void measurementTableMeasuredAgain();
    void commandLineReport_data();
    void commandLineReport();
    void measurementTableOnCommandLine_data();
    void measurementTableOnCommandLine();

private:
    QTemporaryDir workDir;
};

namespace {

// samples lines at tb ms; P1 reads `scale` times the sample index in `unit` (full scale 100).
QByteArray recordingBytes(int thousands, int tb, double scale, const QByteArray &unit = "bar")
{
    QByteArray b = "Start time,1589366400\nRecorder,1111\nTrigger,0\nThreshold,0\nEdge,0\n"
                   "Duration," +
                   QByteArray::number(thousands) + "\nTime base," + QByteArray::number(tb) +
                   "\nFS1,100000\nFS2,200\nFS3,20\nFS4,5\nU1," + unit + "\nU2,degC\nU3,mA\nU4,V\n";
    for (int i = 0; i < thousands * 1000; ++i)
        b += QByteArray::number(i) + "," + QByteArray::number(i * scale) + ",20,-2,1\n";
    return b;
}

// A template whose one diagram shows keys 100 to 900 of a 1 ms recording, values 0 to 50,
// legend off, cursors at 200 ms, 600.5 ms and 1500 ms.
QString makeTemplate(const QString &folder)
{
    QCustomPlot plot;
    RecordingPlot view(&plot, RecordingPlot::standardColors());
    view.setupPlot();
    view.setRecording(parsedRecording(recordingBytes(2, 1, 1.0)), QStringLiteral("t0"));
    plot.xAxis->setRange(100, 900);
    plot.yAxis->setRange(0, 50);
    plot.legend->setVisible(false);
    view.addCursor(200);
    view.addCursor(600.5);
    view.addCursor(1500);

    ReportDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("Run {{recording}}\n"));
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), view.recordDiagram(500, 300));
    const QString file = folder + QStringLiteral("/run.html");
    QString error;
    if (!TemplateFile::save(&doc, file, &error))
        qFatal("template not saved: %s", qPrintable(error));
    return file;
}

// A measurement table between 200 ms and 600.5 ms (sample 600) of a 1 ms recording.
void insertMeasurement(QTextCursor &cursor)
{
    QCustomPlot plot;
    RecordingPlot diagram(&plot, RecordingPlot::standardColors());
    diagram.setupPlot();
    diagram.setRecording(parsedRecording(recordingBytes(1, 1, 1.0)), QStringLiteral("t0"));
    diagram.addCursor(600.5);
    diagram.addCursor(200);
    MeasurementReport::insert(cursor, MeasurementReport::caption("a", "then"),
                              diagram.measurement(), diagram.measurementColors());
}

DiagramPicture onlyDiagram(QTextDocument *doc)
{
    DiagramPicture found;
    for (int i = 0; i + 1 < doc->characterCount(); ++i) {
        QTextCursor c(doc);
        c.setPosition(i);
        c.setPosition(i + 1, QTextCursor::KeepAnchor);
        const DiagramPicture p = QCPDocumentObject::picture(c.charFormat());
        if (!p.isNull())
            found = p;
    }
    return found;
}

QString run(const QString &program, const QStringList &arguments, int *exitCode)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return QStringLiteral("did not finish");
    *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAll());
}

} // namespace

void TestDiagramRedraw::initTestCase()
{
    QVERIFY(workDir.isValid());
    QVERIFY(QDir::setCurrent(workDir.path()));
}

void TestDiagramRedraw::redraw_data()
{
    QTest::addColumn<int>("thousands");
    QTest::addColumn<int>("tb");
    QTest::addColumn<QVector<double>>("cursorTimes");
    QTest::addColumn<QStringList>("readouts");

    // 10 ms apart: 200 ms is sample 20 (P1 = 20 * 3 bar), 600.5 ms lies in sample 60; the
    // cursor at 1500 ms is in the recording but right of the stored view, so it keeps its time
    // and its readout lies outside the picture.
    QTest::newRow("all cursors inside") << 1 << 10 << QVector<double>{200, 600.5, 1500}
                                        << QStringList{"0.20 s", "60.0 bar", "0.60 s", "180.0 bar"};
    // 1 ms apart, 1000 samples: 1500 ms is past the end and gets no cursor.
    QTest::newRow("a cursor past the end")
        << 1 << 1 << QVector<double>{200, 600.5}
        << QStringList{"200 ms", "600.0 bar", "600 ms", "1800.0 bar"};
}

void TestDiagramRedraw::redraw()
{
    QFETCH(int, thousands);
    QFETCH(int, tb);
    QFETCH(QVector<double>, cursorTimes);
    QFETCH(QStringList, readouts);

    QTemporaryDir folder;
    const QString file = makeTemplate(folder.path());
    ReportDocument doc;
    QCPDocumentObject handler;
    doc.documentLayout()->registerHandler(QCPDocumentObject::PlotTextFormat, &handler);
    QString error;
    QVERIFY2(TemplateFile::load(&doc, file, &error), qPrintable(error));
    const DiagramPicture before = onlyDiagram(&doc);
    QVERIFY(!before.isNull());

    QCOMPARE(DiagramRedraw(parsedRecording(recordingBytes(thousands, tb, 3.0)), "b",
                           QStringLiteral("1.0"))
                 .apply(&doc),
             1);

    const DiagramPicture after = onlyDiagram(&doc);
    QVERIFY(!after.isNull());
    QVERIFY(after != before);
    QCOMPARE(after.size(), before.size());
    QVERIFY(after.hasState());
    const DiagramState state = after.state();
    QCOMPARE(state.timeFromMs, 100.0);
    QCOMPARE(state.timeToMs, 900.0);
    QCOMPARE(state.valueFrom, 0.0);
    QCOMPARE(state.valueTo, 50.0);
    QCOMPARE(state.legend, false);
    QCOMPARE(state.cursorTimesMs.size(), cursorTimes.size());
    for (int i = 0; i < cursorTimes.size(); ++i)
        QVERIFY(qAbs(state.cursorTimesMs.at(i) - cursorTimes.at(i)) < 1e-6);
    const QByteArray svg = after.svg();
    for (const QString &text : readouts)
        QVERIFY2(svg.contains(text.toUtf8()), qPrintable(text));
    // The fields stay as typed; filling them is another step.
    QVERIFY(doc.toPlainText().contains(QLatin1String("{{recording}}")));
}

void TestDiagramRedraw::withoutStateShowsTheWholeRecording()
{
    // A plain SVG drawing, as another program would store a picture.
    QByteArray svg;
    QBuffer buffer(&svg);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(400, 300));
    generator.setViewBox(QRect(0, 0, 400, 300));
    QPainter painter(&generator);
    painter.fillRect(QRect(10, 10, 100, 100), Qt::gray);
    painter.end();
    QString why;
    const DiagramPicture plain = DiagramPicture::fromSvg(svg, &why);
    QVERIFY2(!plain.isNull(), qPrintable(why));
    QVERIFY(!plain.hasState());

    QTextDocument doc;
    QTextCursor(&doc).insertText(QString(QChar::ObjectReplacementCharacter),
                                 QCPDocumentObject::pictureFormat(plain));
    QCOMPARE(DiagramRedraw(parsedRecording(recordingBytes(2, 10, 1.0)), "b", QStringLiteral("1.0"))
                 .apply(&doc),
             1);
    const DiagramState state = onlyDiagram(&doc).state();
    QCOMPARE(state.timeFromMs, 0.0);
    QCOMPARE(state.timeToMs, 20000.0);
    QCOMPARE(state.valueFrom, 0.0);
    QCOMPARE(state.valueTo, 101.0);
    QCOMPARE(state.legend, true);
    QVERIFY(state.cursorTimesMs.isEmpty());
    QCOMPARE(onlyDiagram(&doc).size(), QSizeF(400, 300));
}

void TestDiagramRedraw::measurementTableMeasuredAgain()
{
    // Saved and loaded again.
    ReportDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("Before"));
    insertMeasurement(cursor);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("m.html"));
    QString error;
    QVERIFY2(TemplateFile::save(&doc, file, &error), qPrintable(error));
    ReportDocument loaded;
    QVERIFY2(TemplateFile::load(&loaded, file, &error), qPrintable(error));
    QCOMPARE(MeasurementReport::tables(&loaded).size(), 1);
    QCOMPARE(MeasurementReport::cursorTimes(MeasurementReport::tables(&loaded).first()),
             (QVector<double>{200, 600}));

    // 10 ms apart, P1 three times the sample index: samples 20 and 60.
    QCOMPARE(
        DiagramRedraw(parsedRecording(recordingBytes(1, 10, 3.0)), "pump9", "1.0").apply(&loaded),
        1);
    QTextTable *t = MeasurementReport::tables(&loaded).first();
    auto cell = [t](int r, int c) {
        QTextCursor in = t->cellAt(r, c).firstCursorPosition();
        in.setPosition(t->cellAt(r, c).lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return in.selectedText();
    };
    QCOMPARE(cell(1, 1), QStringLiteral("0.20 s"));
    QCOMPARE(cell(1, 2), QStringLiteral("0.60 s"));
    QCOMPARE(cell(2, 1), QStringLiteral("60.0 bar"));
    QCOMPARE(cell(2, 2), QStringLiteral("180.0 bar"));
    QCOMPARE(cell(2, 6), QStringLiteral("120.0 bar")); // mean of samples 20 to 60
    QCOMPARE(cell(0, 1), QStringLiteral("A"));
    QCOMPARE(cell(2, 0), QStringLiteral("P1"));
    const QString text = loaded.toPlainText();
    QVERIFY2(text.contains(QLatin1String("Recording pump9, started ")), qPrintable(text));
    QVERIFY(text.startsWith(QLatin1String("Before")));
}

// The real binary; the PDF read back as text. Control characters in a unit made the diagram
// vanish from the PDF while the exit status said all was well.
void TestDiagramRedraw::commandLineReport_data()
{
    QTest::addColumn<QByteArray>("unit");
    QTest::addColumn<QString>("shown");

    const QString fffd(QChar::ReplacementCharacter);
    QTest::newRow("plain unit") << QByteArray("bar") << QStringLiteral("bar");
    QTest::newRow("escape in a unit") << QByteArray("b\x1b"
                                                    "ar")
                                      << "b" + fffd + "ar";
    QTest::newRow("NUL in a unit") << QByteArray("ba\0r", 4) << "ba" + fffd + "r";
}

void TestDiagramRedraw::commandLineReport()
{
    QFETCH(QByteArray, unit);
    QFETCH(QString, shown);
    for (const char *tool : {"pdftotext", "pdfimages"}) {
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(),
                 "poppler-utils are missing; tools/install-deps.sh installs them");
    }
    QTemporaryDir folder;
    const QString templ = makeTemplate(folder.path());
    const QString csv = folder.filePath(QStringLiteral("pump7.csv"));
    QVERIFY(writeBytes(csv, recordingBytes(1, 10, 3.0, unit)));
    const QString pdf = folder.filePath(QStringLiteral("pump7.pdf"));

    int exitCode = -1;
    const QString output = run(QStringLiteral(TRACEBOOK_BINARY),
                               {"--template", templ, "--output", pdf, csv}, &exitCode);
    QCOMPARE(exitCode, 0);
    QVERIFY2(output.contains(QLatin1String("[1/1] ")), qPrintable(output));

    const QString text = run(QStringLiteral("pdftotext"), {pdf, "-"}, &exitCode);
    QCOMPARE(exitCode, 0);
    // The field, and the cursors' readouts of the new recording, as text.
    for (const QString &expected : {QStringLiteral("Run pump7"), QStringLiteral("0.20 s"),
                                    "60.0 " + shown, QStringLiteral("0.60 s"), "180.0 " + shown})
        QVERIFY2(text.contains(expected), qPrintable(expected + ": " + text));
    // The diagram is vector drawing: no raster image in the PDF at all.
    const QString images = run(QStringLiteral("pdfimages"), {"-list", pdf}, &exitCode);
    QCOMPARE(exitCode, 0);
    QCOMPARE(images.trimmed().split(QLatin1Char('\n')).size(), 2); // the list's two title lines
}

// The real binary measures a template's table again at its cursor times, whichever version
// saved it: now the times are data in the table, 1.0 kept them only as its time texts.
void TestDiagramRedraw::measurementTableOnCommandLine_data()
{
    QTest::addColumn<bool>("editTimes");
    QTest::addColumn<bool>("asSavedBy10");
    QTest::newRow("saved now") << false << false;
    QTest::newRow("saved now, time texts edited") << true << false;
    QTest::newRow("saved by 1.0") << false << true;
}

void TestDiagramRedraw::measurementTableOnCommandLine()
{
    QFETCH(bool, editTimes);
    QFETCH(bool, asSavedBy10);

    ReportDocument doc;
    QTextCursor cursor(&doc);
    insertMeasurement(cursor);
    if (editTimes) {
        QTextTable *table = MeasurementReport::tables(&doc).first();
        for (int column : {1, 2})
            table->cellAt(1, column).lastCursorPosition().insertText(QStringLiteral(", start"));
        QVERIFY(MeasurementReport::cursorTimes(table) == (QVector<double>{200, 600}));
    }
    QTemporaryDir folder;
    const QString templ = folder.filePath(QStringLiteral("m.html"));
    QString error;
    QVERIFY2(TemplateFile::save(&doc, templ, &error), qPrintable(error));
    if (asSavedBy10) {
        QFile file(templ);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString html = QString::fromUtf8(file.readAll());
        file.close();
        const QRegularExpression anchor(
            QStringLiteral("<a name=\"tracebook-cursor-ms-[^\"]*\"></a>"));
        QCOMPARE(html.count(anchor), 2);
        html.remove(anchor);
        QVERIFY(writeBytes(templ, html.toUtf8()));
    }

    // 10 ms apart, P1 three times the sample index: samples 20 and 60.
    const QString csv = folder.filePath(QStringLiteral("pump9.csv"));
    QVERIFY(writeBytes(csv, recordingBytes(1, 10, 3.0)));
    const QString pdf = folder.filePath(QStringLiteral("pump9.pdf"));
    int exitCode = -1;
    const QString output = run(QStringLiteral(TRACEBOOK_BINARY),
                               {"--template", templ, "--output", pdf, csv}, &exitCode);
    QVERIFY2(exitCode == 0, qPrintable(output));
    const QString text = run(QStringLiteral("pdftotext"), {"-layout", pdf, "-"}, &exitCode);
    QCOMPARE(exitCode, 0);
    const QString spaces = QStringLiteral("\\s+");
    const QStringList time = {"time", "0.20 s", "0.60 s", "0.40 s \\(2.500"};
    const QStringList p1 = {"P1",       "60.0 bar",  "180.0 bar", "120.0 bar",
                            "60.0 bar", "180.0 bar", "120.0 bar"};
    for (const QStringList &row : {time, p1})
        QVERIFY2(text.contains(QRegularExpression(row.join(spaces))),
                 qPrintable(row.join(QLatin1Char(' ')) + ": " + text));
    QVERIFY2(text.contains(QLatin1String("Recording pump9, started ")), qPrintable(text));
}

QTEST_MAIN(TestDiagramRedraw)
#include "tst_diagramredraw.moc"
