#ifndef QUOTEDTEXT_H
#define QUOTEDTEXT_H

#include <QString>
#include <QStringList>

// Text from a file, made fit to quote in a message: control characters shown escaped ("\n",
// "\x1b", "\u200e" for invisible format characters), and anything longer than maxLength
// characters cut, with the total length said. A 2 MB data: address or a binary field then makes
// a line of a message, not a message box nobody can read.
namespace QuotedText {

constexpr int MaxLength = 200;

QString shortened(const QString &text, int maxLength = MaxLength);
// Lines for a message, one per line: the first maxLines of them, then how many more there are.
QString lines(const QStringList &lines, int maxLines = 20);

} // namespace QuotedText

#endif // QUOTEDTEXT_H
