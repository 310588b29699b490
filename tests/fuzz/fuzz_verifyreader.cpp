// libFuzzer target for what --verify reads from a PDF that anyone may have made or changed:
// qpdf's parse, the attachments' name tree and streams (decoded within a byte limit), and the
// record of the report's making. Besides crashes and sanitizer reports it checks that every
// refusal comes with a reason and that no attachment ever exceeds its limit.

#include "attachedfiles.h"
#include "fuzzbudget.h"
#include "reportrecord.h"
#include "sha256.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr qint64 FuzzMaxAttachment = 4 << 20;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "Invariant broken: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzBudget budget("fuzz_verifyreader", 20000, 2048);
    AttachedFiles files;
    QString error;
    if (!files.openMemory(QByteArray(reinterpret_cast<const char *>(data), int(size)), &error)) {
        if (error.isEmpty())
            fail("a PDF was refused without a reason");
        return 0;
    }
    for (const QString &name : files.names()) {
        qint64 total = 0;
        Sha256 hash;
        error.clear();
        const bool read = files.read(
            name, FuzzMaxAttachment,
            [&](const char *p, qint64 n) {
                total += n;
                hash.add(p, n);
                return true;
            },
            &error);
        if (!read && error.isEmpty())
            fail("an attachment was refused without a reason");
        if (total > FuzzMaxAttachment)
            fail("an attachment went past its limit");
        if (hash.hex().size() != 64)
            fail("a SHA-256 is not 64 hex digits");
    }
    QByteArray json;
    if (files.readAll(QString::fromLatin1(ReportRecord::AttachmentName), ReportRecord::MaxBytes,
                      &json, &error)) {
        ReportRecord record;
        error.clear();
        if (!ReportRecord::fromJson(json, &record, &error) && error.isEmpty())
            fail("a record was refused without a reason");
    }
    return 0;
}
