// A template read once for many reports: each copy is what a fresh load gives (text, formats,
// pictures, diagrams, procedure, title), owes nothing to the files after the first load, and
// keeps nothing another copy had filled in.
#include "loadedtemplate.h"
#include "pictureobject.h"
#include "qcpdocumentobject.h"
#include "reportsettings.h"
#include "templatefields.h"
#include "templatefile.h"
#include "templateprocedure.h"

#include "testfiles.h"

#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

namespace {

// pictures and images run in parallel, one entry for each picture; diagrams are counted apart and
// known by size only.
struct Objects
{
    QStringList pictures;   // names of the picture characters, in order
    QVector<QImage> images; // what is drawn for each
    QVector<QSizeF> diagrams;
};

// Goes through the blocks in document order, those in table cells included, and sorts each
// fragment by its format. A cell's background picture is no fragment and so is not listed.
Objects objectsOf(QTextDocument *doc)
{
    Objects objects;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) {
                objects.pictures << format.toImageFormat().name();
                objects.images << PictureObject::image(doc, format.toImageFormat());
            } else if (format.objectType() == QCPDocumentObject::PlotTextFormat) {
                objects.diagrams << QCPDocumentObject::picture(format).size();
            }
        }
    }
    return objects;
}

// Size and format are fixed because QImage compares both along with the pixels; PNG is lossless,
// so a saved picture can be compared with a newly filled one.
QImage filled(QColor color)
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

} // namespace

// The tests share one folder, filled once by initTestCase. They must leave it as it is, which is
// why the test that deletes files works on copies in a folder of its own.
class TestLoadedTemplate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void copyIsAFreshLoad_data();
    void copyIsAFreshLoad();
    void copiesAreIndependent();
    void noFileReadAgain();

private:
    QTemporaryDir folder;
    QString path(const QString &name) const { return folder.filePath(name); }
};

void TestLoadedTemplate::initTestCase()
{
    QVERIFY(folder.isValid());
    const QString data = QStringLiteral(TRACEBOOK_SOURCE_DIR "/data/");
    for (const char *name : {"example-template-diagram-cc7870a8bf562605.svg", "example-checks.html",
                             "example-template.html"})
        QVERIFY(QFile::copy(data + QLatin1String(name), path(QLatin1String(name))));
    // Two colours, so that the photo and the background cannot be mistaken for each other.
    QVERIFY(filled(Qt::darkCyan).save(path(QStringLiteral("photo.png"))));
    QVERIFY(filled(Qt::yellow).save(path(QStringLiteral("paper.png"))));
    // The example with a photo, a missing picture and a cell with a background picture.
    QByteArray html = fileBytes(path(QStringLiteral("example-template.html")));
    // gone.png is never written, so its picture has no file behind it. QByteArray::replace does
    // nothing when the text is not found; the expected counts in copyIsAFreshLoad would then show
    // it.
    html.replace("</body>", "<p><img src=\"photo.png\" /> <img src=\"gone.png\" /></p>"
                            "<table><tr><td background=\"paper.png\">cell</td></tr></table>"
                            "</body>");
    // The placeholder in the title stays unfilled here: a load and a copy must both hand it on as
    // it stands.
    html.replace("<head>", "<head><title>Pressure {{recording}}</title>");
    // The report's own settings: no furniture, a header line and a field of its own.
    html.replace("</head>", "<script type=\"application/json\" id=\"tracebook-report\">"
                            "{\"pageFurniture\": false, \"header\": \"Customer {{customer}}\", "
                            "\"fields\": [{\"name\": \"customer\", \"value\": \"ACME\"}]}"
                            "</script></head>");
    QVERIFY(writeBytes(path(QStringLiteral("mixed.html")), html));
}

void TestLoadedTemplate::copyIsAFreshLoad_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<int>("diagrams");
    QTest::newRow("diagram and table") << "example-template.html" << 0 << 1;
    QTest::newRow("procedure and checks") << "example-checks.html" << 0 << 1;
    // Two pictures: photo.png and the missing gone.png, which still has its character in the text.
    // paper.png is a cell background and does not count.
    QTest::newRow("pictures, missing one, background, title, settings") << "mixed.html" << 2 << 1;
}

// Loads the same file by both ways, through LoadedTemplate and straight through TemplateFile, and
// compares all that can be read from the two documents.
void TestLoadedTemplate::copyIsAFreshLoad()
{
    QFETCH(QString, name);
    QFETCH(int, pictures);
    QFETCH(int, diagrams);
    LoadedTemplate loaded;
    QString error;
    QStringList problems;
    QStringList files;
    QVERIFY2(loaded.load(path(name), &error, &problems, &files), qPrintable(error));
    ReportDocument fresh;
    QStringList freshProblems;
    QStringList freshFiles;
    QVERIFY(TemplateFile::load(&fresh, path(name), &error, &freshProblems, &freshFiles));
    // Both lists must match in content and order, so a caller can use either way of loading and
    // report the same.
    QCOMPARE(problems, freshProblems);
    QCOMPARE(files, freshFiles);

    const std::unique_ptr<ReportDocument> copy = loaded.copy();
    QCOMPARE(copy->toHtml(), fresh.toHtml());
    QCOMPARE(copy->metaInformation(QTextDocument::DocumentTitle),
             fresh.metaInformation(QTextDocument::DocumentTitle));
    QCOMPARE(TemplateProcedure::of(copy.get()), TemplateProcedure::of(&fresh));
    QVERIFY(ReportSettings::of(copy.get()) == ReportSettings::of(&fresh));
    // Equal settings would also be found if both ways had lost them, so one value is checked
    // against the text written in initTestCase.
    if (name == QLatin1String("mixed.html"))
        QCOMPARE(ReportSettings::of(copy.get()).header, QStringLiteral("Customer {{customer}}"));
    const Objects got = objectsOf(copy.get());
    const Objects want = objectsOf(&fresh);
    // The counts come from the data row, since two documents that both lost their objects would
    // still be equal.
    QCOMPARE(got.pictures.size(), pictures);
    QCOMPARE(got.pictures, want.pictures);
    QCOMPARE(got.images, want.images);
    QCOMPARE(got.diagrams.size(), diagrams);
    QCOMPARE(got.diagrams, want.diagrams);
    // Loading must not leave the copy looking edited, and with undo off the later filling of
    // fields records no history.
    QVERIFY(!copy->isModified());
    QVERIFY(!copy->isUndoRedoEnabled());
}

void TestLoadedTemplate::copiesAreIndependent()
{
    LoadedTemplate loaded;
    QString error;
    QVERIFY2(loaded.load(path(QStringLiteral("example-template.html")), &error), qPrintable(error));
    // Taken before the first copy, as the state that the loaded template must still have at the
    // end.
    const QString before = loaded.document().toHtml();
    const std::unique_ptr<ReportDocument> first = loaded.copy();
    // Turns "Test report {{recording}}" into "Test report run7" in the first copy only.
    TemplateFields::fill(first.get(), {{QStringLiteral("recording"), QStringLiteral("run7")}});
    QVERIFY(first->toPlainText().contains(QLatin1String("Test report run7")));
    // Made after the first was filled, so a value that leaked back into the template would show up
    // here.
    const std::unique_ptr<ReportDocument> second = loaded.copy();
    QVERIFY(second->toPlainText().contains(QLatin1String("Test report {{recording}}")));
    QCOMPARE(loaded.document().toHtml(), before);
}

void TestLoadedTemplate::noFileReadAgain()
{
    // A folder that can be deleted without taking the files from the other tests.
    QTemporaryDir own;
    QVERIFY(own.isValid());
    for (const QString &name :
         {QStringLiteral("mixed.html"), QStringLiteral("photo.png"), QStringLiteral("paper.png"),
          QStringLiteral("example-template-diagram-cc7870a8bf562605.svg")})
        QVERIFY(QFile::copy(path(name), own.filePath(name)));
    LoadedTemplate loaded;
    QString error;
    QVERIFY2(loaded.load(own.filePath(QStringLiteral("mixed.html")), &error), qPrintable(error));
    // The temporary copy lives until the end of this statement; the result holds values of its own
    // and outlasts it.
    const Objects before = objectsOf(loaded.copy().get());
    // From here on there is no file left to read, so the next copy can draw only on what the load
    // kept.
    QVERIFY(QDir(own.path()).removeRecursively());
    const Objects after = objectsOf(loaded.copy().get());
    QCOMPARE(after.images, before.images);
    // before and after could agree on a wrong picture, so the first one is also checked against
    // the colour saved as photo.png.
    QCOMPARE(after.images.constFirst(), filled(Qt::darkCyan));
    QCOMPARE(after.diagrams, before.diagrams);
}

QTEST_MAIN(TestLoadedTemplate)
#include "tst_loadedtemplate.moc"
