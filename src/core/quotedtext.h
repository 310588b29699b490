#ifndef QUOTEDTEXT_H
#define QUOTEDTEXT_H

#include <QString>

// Text from a file, made fit to quote in a message: control characters shown escaped ("\n",
// "\x1b", "\u200e" for invisible format characters), and anything longer than maxLength
// characters cut, with the total length said. A 2 MB data: address or a binary field then makes
// a line of a message, not a message box nobody can read.
namespace QuotedText {

constexpr int MaxLength = 200;

QString shortened(const QString &text, int maxLength = MaxLength);

} // namespace QuotedText

#endif // QUOTEDTEXT_H
