#include "pictureruns.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Qt's cursor takes U+FDD0 as the end of a paragraph, keeping its format;
// the word joiner after it marks the paragraph as one of ours.
const QLatin1String splitMark("&#xFDD0;&#x2060;");
constexpr char16_t Joiner = 0x2060;

bool startsWithImageTag(const QString &html, int i)
{
    return html.midRef(i, 4).compare(QLatin1String("<img"), Qt::CaseInsensitive) == 0 &&
           i + 4 < html.size() && !html.at(i + 4).isLetterOrNumber();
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

} // namespace

QString PictureRuns::split(const QString &html)
{
    QString out;
    int copied = 0;
    int i = html.indexOf(QLatin1String("<img"), 0, Qt::CaseInsensitive);
    while (i >= 0) {
        if (!startsWithImageTag(html, i)) {
            i = html.indexOf(QLatin1String("<img"), i + 4, Qt::CaseInsensitive);
            continue;
        }
        const int end = tagEnd(html, i);
        int next = end;
        while (next < html.size() && html.at(next).isSpace())
            ++next;
        if (startsWithImageTag(html, next)) {
            if (out.isEmpty())
                out.reserve(html.size() + html.size() / 4);
            out.append(html.midRef(copied, end - copied));
            out.append(splitMark);
            copied = end;
        }
        i = html.indexOf(QLatin1String("<img"), end, Qt::CaseInsensitive);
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
