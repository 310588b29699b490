#include "pdfarchival.h"
#include "pdfexport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <qpdf/QPDF.hh>

namespace {

// Runs a tool; its standard output, or a null array with *why set when it is missing or fails.
QByteArray runTool(const QString &tool, const QStringList &arguments, QString *why,
                   int *exitCode = nullptr)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        *why = tool + QStringLiteral(" not found (tools/install-deps.sh installs it)");
        return QByteArray();
    }
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        *why = tool + QStringLiteral(" did not finish");
        return QByteArray();
    }
    if (exitCode)
        *exitCode = process.exitCode();
    else if (process.exitCode() != 0) {
        *why = tool + QStringLiteral(" failed: ") +
               QString::fromLocal8Bit(process.readAllStandardError());
        return QByteArray();
    }
    return process.readAllStandardOutput() + ' ';
}

QByteArray fileBytes(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestPdfArchival : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void xmpDate_data();
    void xmpDate();
    void xmpEscapesWhatXmlForbids();
    void attachmentsComeBackAsTheyWent();
    void archivalStructure();
    void noAttachmentsNoAfArray();

private:
    QTemporaryDir m_dir;
    QString m_pdf;
    QByteArray m_csv;
    QByteArray m_notes;
};

void TestPdfArchival::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QTextDocument doc;
    doc.setMetaInformation(QTextDocument::DocumentTitle, QStringLiteral("Pressure <test> & hold"));
    QTextCursor(&doc).insertText(QStringLiteral("Report body with digits 0123456789"));
    for (int i = 0; i < 20000; ++i)
        m_csv += QByteArray::number(i) + ',' + QByteArray::number(i % 97) + ",1.5,2,3\n";
    m_notes = "first line\nsecond line\n";

    PdfAttachment csv;
    csv.name = QStringLiteral("run 7.csv");
    csv.description = QStringLiteral("The recording");
    csv.relationship = "Source";
    csv.mimeType = "text/csv";
    csv.data = qCompress(m_csv, 1).mid(4); // qCompress puts the length before the zlib stream
    csv.deflated = true;
    csv.size = m_csv.size();
    csv.modified = QDateTime(QDate(2025, 5, 13), QTime(10, 40), Qt::OffsetFromUTC, 7200);
    PdfAttachment notes;
    notes.name = QStringLiteral("notes.txt");
    notes.relationship = "Supplement";
    notes.mimeType = "text/plain";
    notes.data = m_notes;
    m_pdf = m_dir.filePath(QStringLiteral("report.pdf"));
    QString why;
    QVERIFY2(PdfExport::print(&doc, m_pdf, &why, {}, {csv, notes}), qPrintable(why));
}

void TestPdfArchival::xmpDate_data()
{
    QTest::addColumn<QString>("pdf");
    QTest::addColumn<QString>("xmp");
    QTest::newRow("offset with apostrophes") << "D:20250513104000+02'00'"
                                             << "2025-05-13T10:40:00+02:00";
    QTest::newRow("negative offset") << "D:20250513104000-05'30"
                                     << "2025-05-13T10:40:00-05:30";
    QTest::newRow("UTC") << "D:20250513104000Z"
                         << "2025-05-13T10:40:00Z";
    QTest::newRow("no zone") << "D:20250513104000"
                             << "2025-05-13T10:40:00";
    QTest::newRow("not a date") << "yesterday"
                                << "";
}

void TestPdfArchival::xmpDate()
{
    QFETCH(QString, pdf);
    QFETCH(QString, xmp);
    QCOMPARE(PdfArchival::xmpDate(pdf), xmp);
    if (!xmp.isEmpty() && xmp.contains(QLatin1Char('+')))
        QCOMPARE(
            PdfArchival::xmpDate(PdfArchival::pdfDate(QDateTime::fromString(xmp, Qt::ISODate))),
            xmp);
}

void TestPdfArchival::xmpEscapesWhatXmlForbids()
{
    const QByteArray xmp =
        PdfArchival::xmp({{QStringLiteral("Title"), QStringLiteral("a < b & \"c\"\x01")}});
    QVERIFY2(xmp.contains("a &lt; b &amp; &quot;c&quot;\xEF\xBF\xBD"), xmp.constData());
}

void TestPdfArchival::attachmentsComeBackAsTheyWent()
{
    QString why;
    const QByteArray list =
        runTool(QStringLiteral("pdfdetach"), {QStringLiteral("-list"), m_pdf}, &why);
    QVERIFY2(!list.isNull(), qPrintable(why));
    QVERIFY2(list.contains("2 embedded files") && list.contains("run 7.csv") &&
                 list.contains("notes.txt"),
             list.constData());
    const QString out = m_dir.filePath(QStringLiteral("saved"));
    QVERIFY(QDir().mkpath(out));
    QVERIFY2(!runTool(QStringLiteral("pdfdetach"),
                      {QStringLiteral("-saveall"), QStringLiteral("-o"), out, m_pdf}, &why)
                  .isNull(),
             qPrintable(why));
    QCOMPARE(fileBytes(out + QStringLiteral("/run 7.csv")), m_csv);
    QCOMPARE(fileBytes(out + QStringLiteral("/notes.txt")), m_notes);
}

void TestPdfArchival::archivalStructure()
{
    QString why;
    int exitCode = -1;
    const QByteArray check =
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), m_pdf}, &why, &exitCode);
    QVERIFY2(!check.isNull(), qPrintable(why));
    QVERIFY2(exitCode == 0 && check.contains("No syntax or stream encoding errors"),
             check.constData());

    const QByteArray meta =
        runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), m_pdf}, &why);
    QVERIFY2(!meta.isNull(), qPrintable(why));
    QVERIFY2(meta.contains("<pdfaid:part>3</pdfaid:part>") &&
                 meta.contains("<pdfaid:conformance>B</pdfaid:conformance>"),
             meta.constData());
    // XMP repeats the document information.
    QVERIFY2(
        meta.contains("<rdf:li xml:lang=\"x-default\">Pressure &lt;test&gt; &amp; hold</rdf:li>"),
        meta.constData());
    QVERIFY2(meta.contains("<xmp:CreatorTool>Tracebook "), meta.constData());
    QVERIFY2(meta.contains("<xmp:CreateDate>") && meta.contains("<xmp:ModifyDate>"),
             meta.constData());
    const QByteArray info = runTool(QStringLiteral("pdfinfo"), {m_pdf}, &why);
    QVERIFY2(QRegularExpression(QStringLiteral("PDF version: +1\\.7\\n"))
                 .match(QString::fromLatin1(info))
                 .hasMatch(),
             info.constData());

    const QByteArray fonts = runTool(QStringLiteral("pdffonts"), {m_pdf}, &why);
    QVERIFY2(!fonts.isNull(), qPrintable(why));
    const QList<QByteArray> rows = fonts.trimmed().split('\n').mid(2);
    QVERIFY2(!rows.isEmpty(), fonts.constData());
    for (const QByteArray &row : rows) {
        // name type encoding emb sub uni object ID: "emb" is the fourth column from the right.
        const QList<QByteArray> columns = row.simplified().split(' ');
        QVERIFY2(columns.size() >= 7 && columns.at(columns.size() - 5) == "yes", row.constData());
    }

    QPDF pdf;
    pdf.processFile(QFile::encodeName(m_pdf).constData());
    QPDFObjectHandle root = pdf.getRoot();
    QPDFObjectHandle id = pdf.getTrailer().getKey("/ID");
    QVERIFY(id.isArray() && id.getArrayNItems() == 2 && id.getArrayItem(0).isString());
    QPDFObjectHandle intents = root.getKey("/OutputIntents");
    QVERIFY(intents.isArray() && intents.getArrayNItems() == 1);
    QPDFObjectHandle intent = intents.getArrayItem(0);
    QCOMPARE(QByteArray::fromStdString(intent.getKey("/S").getName()), QByteArray("/GTS_PDFA1"));
    QPDFObjectHandle profile = intent.getKey("/DestOutputProfile");
    QVERIFY(profile.isStream());
    QCOMPARE(profile.getDict().getKey("/N").getIntValue(), 3LL);
    const std::shared_ptr<Buffer> icc = profile.getStreamData();
    QVERIFY(icc->getSize() > 128);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(icc->getBuffer()) + 36, 4),
             QByteArray("acsp"));
    // PDF/A wants the XMP readable without a filter.
    QPDFObjectHandle metadata = root.getKey("/Metadata");
    QVERIFY(metadata.isStream() && !metadata.getDict().hasKey("/Filter"));

    QPDFObjectHandle af = root.getKey("/AF");
    QVERIFY(af.isArray() && af.getArrayNItems() == 2);
    const QByteArray relationships[] = {"/Source", "/Supplement"};
    for (int i = 0; i < 2; ++i) {
        QPDFObjectHandle fileEntry = af.getArrayItem(i);
        QVERIFY(fileEntry.isIndirect());
        QCOMPARE(QByteArray::fromStdString(fileEntry.getKey("/AFRelationship").getName()),
                 relationships[i]);
        QVERIFY(fileEntry.getKey("/F").isString() && fileEntry.getKey("/UF").isString());
        QPDFObjectHandle file = fileEntry.getKey("/EF").getKey("/F");
        QVERIFY(file.getDict().getKey("/Subtype").isName());
        QVERIFY(file.getDict().getKey("/Params").getKey("/Size").isInteger());
    }
    QPDFObjectHandle csv = af.getArrayItem(0).getKey("/EF").getKey("/F");
    QCOMPARE(QByteArray::fromStdString(csv.getDict().getKey("/Subtype").getName()),
             QByteArray("/text/csv"));
    QCOMPARE(csv.getDict().getKey("/Params").getKey("/Size").getIntValue(), qint64(m_csv.size()));
    QCOMPARE(QByteArray::fromStdString(
                 csv.getDict().getKey("/Params").getKey("/ModDate").getUTF8Value()),
             QByteArray("D:20250513104000+02'00'"));
    // Stored compressed, as handed over: no bigger than zlib makes it.
    QVERIFY(csv.getDict().getKey("/Length").getIntValue() <= qCompress(m_csv, 1).size());
    // Once in the file, byte for byte as handed over, and what a reader finds.
    const QByteArray zlib = qCompress(m_csv, 1).mid(4);
    const QByteArray file = fileBytes(m_pdf);
    QCOMPARE(file.count(zlib), 1);
    const std::shared_ptr<Buffer> raw = csv.getRawStreamData();
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(raw->getBuffer()), int(raw->getSize())),
             zlib);
}

void TestPdfArchival::noAttachmentsNoAfArray()
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("plain"));
    const QString name = m_dir.filePath(QStringLiteral("plain.pdf"));
    QString why;
    QVERIFY2(PdfExport::print(&doc, name, &why), qPrintable(why));
    QPDF pdf;
    pdf.processFile(QFile::encodeName(name).constData());
    QVERIFY(!pdf.getRoot().hasKey("/AF"));
    QVERIFY(pdf.getRoot().getKey("/Metadata").isStream());
    QVERIFY(pdf.getRoot().getKey("/OutputIntents").isArray());
    QVERIFY(!QFile::exists(name + QStringLiteral(".archival")));
}

QTEST_MAIN(TestPdfArchival)
#include "tst_pdfarchival.moc"
