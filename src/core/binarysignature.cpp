/*
 * Tells binary files from text by their first bytes: known signatures are tried first, then NUL
 * bytes are counted.
 */
#include "binarysignature.h"

#include <algorithm>
#include <cstring>

namespace {

struct Signature
{
    const char *bytes;
    int size;
    const char *kind;
};

// ZIP holds the office formats (xlsx, ods, docx); the compound file the older ones (xls, doc).
const Signature signatures[] = {
    {"PK\x03\x04", 4, "a spreadsheet or other office file (ZIP)"},
    {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8, "an older Office file (xls, doc)"},
    {"\x89PNG", 4, "a picture (PNG)"},
    {"\xFF\xD8\xFF", 3, "a picture (JPEG)"},
    {"GIF8", 4, "a picture (GIF)"},
    {"%PDF", 4, "a PDF document"},
};

} // namespace

QString BinarySignature::kindOf(const char *data, qint64 size)
{
    for (const Signature &s : signatures) {
        // The size is tested first so that memcmp does not read past the end of short data.
        if (size >= s.size && std::memcmp(data, s.bytes, size_t(s.size)) == 0)
            return QString::fromLatin1(s.kind);
    }
    // Of 300 bytes all are counted, of 4096 only the first 512. Three NULs still pass as text; a
    // fourth does not.
    const qint64 probed = std::min<qint64>(size, ProbeSize);
    if (std::count(data, data + probed, '\0') >= NulBytesOfBinary)
        return QStringLiteral("a binary file (it holds NUL bytes)");
    return QString();
}

QString BinarySignature::refusal(const QString &kind)
{
    return QStringLiteral("This is not a text file: it looks like %1.").arg(kind);
}
