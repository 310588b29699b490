#ifndef BINARYSIGNATURE_H
#define BINARYSIGNATURE_H

#include <QString>
#include <QtGlobal>

// Users pick the spreadsheet, the screenshot or the PDF beside a recording by mistake. Read as
// text such a file gives a baffling complaint about its header, or quotes binary bytes back;
// its first bytes tell what it is, so the refusal can say so.
namespace BinarySignature {

// Enough of a file's start to tell its kind.
constexpr int ProbeSize = 512;
// A stray NUL in a unit happens in text; this many in the first bytes make a binary file.
constexpr int NulBytesOfBinary = 4;

// What the file looks like ("a picture (PNG)"), or an empty string when it may be text. data is
// the file's start as read, before any decoding.
QString kindOf(const char *data, qint64 size);
// The sentence for the user, for a kind kindOf found.
QString refusal(const QString &kind);

} // namespace BinarySignature

#endif
