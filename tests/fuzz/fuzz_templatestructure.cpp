// The two passes over a template's text that run before Qt parses it, fast
// enough to explore the HTML itself (the template target parses, lays out
// and prints, a few inputs a second): the structure check, and the split of
// picture runs. Besides crashes, sanitizer reports and inputs over
// FuzzBudget (both passes are linear), it stops on a refusal without a
// reason and on a split that changes anything but the marks it inserts.

#include "fuzzbudget.h"
#include "pictureruns.h"
#include "templatestructure.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_templatestructure: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzBudget budget("fuzz_templatestructure", 2000, 1024);
    const QString html = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    QString why;
    if (!TemplateStructure::check(html, &why) && why.isEmpty())
        fail("a refusal without a reason");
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
