#include "xmlchars.h"

#include <QString>
#include <QTextCodec>

namespace {

bool isAllowed(char16_t c)
{
    if (c < 0x20)
        return c == '\t' || c == '\n' || c == '\r';
    return c != 0xFFFE && c != 0xFFFF;
}

} // namespace

QByteArray XmlChars::replaceForbidden(const QByteArray &utf8)
{
    static QTextCodec *const codec = QTextCodec::codecForName("UTF-8");
    // A byte-order mark stays where it is; bytes that are not UTF-8 become U+FFFD already.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QString text = codec->toUnicode(utf8.constData(), utf8.size(), &state);
    bool changed = state.invalidChars > 0;
    if (state.remainingChars > 0) { // a sequence cut off at the end
        text += QChar::ReplacementCharacter;
        changed = true;
    }
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || !isAllowed(c.unicode())) {
            text[i] = QChar::ReplacementCharacter;
            changed = true;
        }
    }
    return changed ? text.toUtf8() : utf8;
}
