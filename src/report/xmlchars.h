#ifndef XMLCHARS_H
#define XMLCHARS_H

#include <QByteArray>

// Text that XML 1.0 takes. QSvgGenerator writes a text's characters as they are, so a control
// character in a unit made a diagram that its own XML reader refused; such characters become
// U+FFFD here instead.
namespace XmlChars {

// The UTF-8 text with every character XML 1.0 forbids (C0 controls other than tab, line feed
// and carriage return, U+FFFE, U+FFFF, lone surrogates, bytes that are not UTF-8) replaced by
// U+FFFD; the text itself when it holds none.
QByteArray replaceForbidden(const QByteArray &utf8);

} // namespace XmlChars

#endif // XMLCHARS_H
