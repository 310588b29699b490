// The structure check of templates, and what it lets through: any text it
// passes is parsed by Qt as a template load parses it (pictures in a row
// split and joined again, lengths kept to the page) and laid out on A4
// pages, within the time and memory of FuzzBudget. Besides crashes and
// sanitizer reports it stops on a refusal without a reason and on a
// template that passes the check but costs more than the budget.

#include "fuzzbudget.h"
#include "layoutbounds.h"
#include "picturelimits.h"
#include "pictureruns.h"
#include "templatestructure.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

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
    ensureApplication();
    FuzzBudget budget("fuzz_templatestructure", 5000, 1500);
    const QString html =
        QString::fromUtf8(reinterpret_cast<const char *>(data), int(qMin<size_t>(size, 1 << 20)));
    QString why;
    if (!TemplateStructure::check(html, &why)) {
        if (why.isEmpty()) {
            std::fprintf(stderr, "fuzz_templatestructure: a refusal without a reason\n");
            std::abort();
        }
        return 0;
    }
    Parsed doc;
    doc.setUndoRedoEnabled(false);
    doc.setHtml(PictureRuns::split(html));
    PictureRuns::join(&doc);
    LayoutBounds::clamp(&doc);
    doc.setPageSize(PictureLimits::pageTextArea(96));
    doc.documentLayout();
    (void)doc.pageCount();
    return 0;
}
