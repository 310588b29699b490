/*
 * Makes text of any content and length fit for a message. shortened() walks the text once, asks
 * isShownAsIs() about each character outside a surrogate pair and has escaped() spell out those it
 * refuses. lines() limits only the number of lines and leaves their content as it is.
 */
#include "quotedtext.h"

namespace {

QString escaped(QChar c)
{
    switch (c.unicode()) {
    case '\n':
        return QStringLiteral("\\n");
    case '\r':
        return QStringLiteral("\\r");
    case '\t':
        return QStringLiteral("\\t");
    default:
        break;
    }
    // Padded with zeros to two digits, so 0x07 gives \x07.
    if (c.unicode() < 0x100)
        return QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    return QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
}

bool isShownAsIs(QChar c)
{
    // Control and format characters (bidirectional overrides among them) and lone surrogates
    // would garble a terminal or a message box.
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return true;
    }
}

} // namespace

QString QuotedText::shortened(const QString &text, int maxLength)
{
    QString out;
    out.reserve(qMin(text.size(), maxLength) + 16);
    int shown = 0;
    int i = 0;
    // i counts UTF-16 units and shown counts characters: a pair moves i by two but shown by one,
    // and an escape counts once however long it is.
    for (; i < text.size() && shown < maxLength; ++i, ++shown) {
        const QChar c = text.at(i);
        // A pair stays whole, or the cut would leave half a character.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        if (isShownAsIs(c))
            out += c;
        else
            out += escaped(c);
    }
    // Something is left only when the limit ended the loop; a text of exactly maxLength gets no
    // tail.
    if (i < text.size())
        out += QStringLiteral("… (%1 characters in all)").arg(text.size());
    return out;
}

QString QuotedText::lines(const QStringList &lines, int maxLines)
{
    if (lines.size() <= maxLines)
        return lines.join(QLatin1Char('\n'));
    return lines.mid(0, maxLines).join(QLatin1Char('\n')) +
           QStringLiteral("\n… and %1 more").arg(lines.size() - maxLines);
}
