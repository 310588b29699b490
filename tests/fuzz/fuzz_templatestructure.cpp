// The two passes over a template's text that run before Qt parses it, fast
// enough to explore the HTML itself (the template target parses, lays out
// and prints, a few inputs a second): the structure check, and the split of
// picture runs. Besides crashes, sanitizer reports and inputs over
// FuzzBudget (both passes are linear), it stops on a refusal without a
// reason, on a split that changes anything but the marks it inserts, and,
// for inputs up to 8 KB the check lets through, parsed by Qt, on tables
// nested deeper than allowed that the check of the parse lets through.

#include "fuzzbudget.h"
#include "pictureruns.h"
#include "templatestructure.h"

#include <QGuiApplication>
#include <QString>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_templatestructure: %s\n", what);
    std::abort();
}

// How deep tables lie inside tables (floating pictures are frames too).
int tableDepth(QTextFrame *frame)
{
    int deepest = 0;
    for (QTextFrame *child : frame->childFrames())
        deepest = qMax(deepest, tableDepth(child) + (qobject_cast<QTextTable *>(child) ? 1 : 0));
    return deepest;
}

void ensureApplication()
{
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_templatestructure";
        static char *argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    Q_UNUSED(app)
}

// Nothing is read on the template's behalf.
class Parsed : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzBudget budget("fuzz_templatestructure", 2000, 1024);
    const QString html = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    QString why;
    const bool passed = TemplateStructure::check(html, &why);
    if (!passed && why.isEmpty())
        fail("a refusal without a reason");
    if (passed && size <= 8192) {
        ensureApplication();
        Parsed doc;
        doc.setHtml(html);
        const bool parsedPasses = TemplateStructure::checkParsed(&doc, &why);
        if (!parsedPasses && why.isEmpty())
            fail("a refusal of the parsed template without a reason");
        if (parsedPasses && tableDepth(doc.rootFrame()) > TemplateStructure::MaxTableDepth)
            fail("Qt nests tables deeper than the checks saw");
    }
    if (!TemplateStructure::checkPlainText(html, &why) && why.isEmpty())
        fail("a plain-text refusal without a reason");

    const QString split = PictureRuns::split(html);
    QString unsplit = split;
    unsplit.remove(QStringLiteral("&#xFDD0;&#x2060;"));
    if (unsplit != QString(html).remove(QStringLiteral("&#xFDD0;&#x2060;")))
        fail("the split changed more than its marks");
    const int marks = (split.size() - html.size()) / 16;
    if (marks > html.count(QLatin1String("<img"), Qt::CaseInsensitive))
        fail("more marks than pictures");
    return 0;
}
