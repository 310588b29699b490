#include "pictureruns.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Qt's cursor takes U+FDD0 as the end of a paragraph, keeping its format;
// the word joiner after it marks the paragraph as one of ours.
const QLatin1String splitMark("&#xFDD0;&#x2060;");
constexpr char16_t Joiner = 0x2060;

// The tag name that starts at i (after '<' or "</"), in lower case.
QString tagName(const QString &html, int i)
{
    int end = i;
    while (end < html.size() && end - i < 16 && html.at(end).isLetterOrNumber())
        ++end;
    return html.mid(i, end - i).toLower();
}

// Index after the tag that starts at i; quoted values may hold '>'.
int tagEnd(const QString &html, int i)
{
    QChar quote;
    for (; i < html.size(); ++i) {
        const QChar c = html.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            return i + 1;
        }
    }
    return html.size();
}

// Where the next picture of the paragraph would start after i: past white
// space and the tags of inline formats, which keep a paragraph going.
int skipInline(const QString &html, int i)
{
    static const QStringList inlineTags{
        QStringLiteral("a"),      QStringLiteral("b"),    QStringLiteral("i"),
        QStringLiteral("u"),      QStringLiteral("s"),    QStringLiteral("em"),
        QStringLiteral("strong"), QStringLiteral("span"), QStringLiteral("font"),
        QStringLiteral("sub"),    QStringLiteral("sup"),  QStringLiteral("small"),
        QStringLiteral("big"),    QStringLiteral("code"), QStringLiteral("tt"),
        QStringLiteral("strike"), QStringLiteral("del"),  QStringLiteral("ins")};
    for (;;) {
        while (i < html.size() && html.at(i).isSpace())
            ++i;
        if (i + 1 >= html.size() || html.at(i) != QLatin1Char('<'))
            return i;
        const bool closing = html.at(i + 1) == QLatin1Char('/');
        if (!inlineTags.contains(tagName(html, closing ? i + 2 : i + 1)))
            return i;
        i = tagEnd(html, i);
    }
}

bool imageTagAt(const QString &html, int i)
{
    return i + 1 < html.size() && html.at(i) == QLatin1Char('<') &&
           tagName(html, i + 1) == QLatin1String("img");
}

} // namespace

QString PictureRuns::split(const QString &html)
{
    QString out;
    int copied = 0;
    int preDepth = 0; // Qt gives the paragraphs of <pre> margins by their place
    int i = html.indexOf(QLatin1Char('<'));
    while (i >= 0 && i + 1 < html.size()) {
        if (html.midRef(i, 4) == QLatin1String("<!--")) {
            const int close = html.indexOf(QLatin1String("-->"), i + 4);
            i = close < 0 ? -1 : html.indexOf(QLatin1Char('<'), close + 3);
            continue;
        }
        const bool closing = html.at(i + 1) == QLatin1Char('/');
        const QString name = tagName(html, closing ? i + 2 : i + 1);
        const int end = tagEnd(html, i);
        if (name == QLatin1String("pre")) {
            preDepth = qMax(0, preDepth + (closing ? -1 : 1));
        } else if (!closing && (name == QLatin1String("style") || name == QLatin1String("script") ||
                                name == QLatin1String("title"))) {
            // Text that is not shown, read to its end tag.
            const int close = html.indexOf(QStringLiteral("</") + name, end, Qt::CaseInsensitive);
            i = close < 0 ? -1 : close;
            continue;
        } else if (!closing && name == QLatin1String("img") && preDepth == 0) {
            if (imageTagAt(html, skipInline(html, end))) {
                if (out.isEmpty())
                    out.reserve(html.size() + html.size() / 4);
                out.append(html.midRef(copied, end - copied));
                out.append(splitMark);
                copied = end;
            }
        }
        i = html.indexOf(QLatin1Char('<'), end);
    }
    if (copied == 0)
        return html;
    out.append(html.midRef(copied));
    return out;
}

int PictureRuns::join(QTextDocument *doc)
{
    QVector<int> cuts; // positions of the paragraph ends to remove
    for (QTextBlock block = doc->begin().next(); block.isValid(); block = block.next()) {
        const int at = block.position();
        if (doc->characterAt(at) == QChar(Joiner) &&
            doc->characterAt(at - 2) == QChar::ObjectReplacementCharacter)
            cuts.append(at - 1);
    }
    if (cuts.isEmpty())
        return 0;
    // One edit block: outside it every removal would lay out the paragraph anew.
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    for (int k = 0; k < cuts.size(); ++k) {
        const int at = cuts.at(k) - 2 * k; // each join removes two characters
        cursor.setPosition(at);
        cursor.setPosition(at + 2, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
    return cuts.size();
}
