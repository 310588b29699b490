/*
 * Puts JSON into HTML as a script element and cuts it out again; extract looks for the exact
 * opening tag that openTag builds for embed, so a tag written in another way is not found.
 */
#include "templatejsonblock.h"

namespace TemplateJsonBlock {

namespace {

QString openTag(const QString &id)
{
    return QStringLiteral("<script type=\"application/json\" id=\"%1\">").arg(id);
}

QString closeTag()
{
    return QStringLiteral("</script>");
}

} // namespace

QString embed(const QString &html, const QString &id, const QByteArray &json)
{
    // '<' only occurs inside JSON strings, where \u003c means the same: no value can end the
    // block early.
    QString text = QString::fromUtf8(json);
    text.replace(QLatin1Char('<'), QLatin1String("\\u003c"));
    const QString block = openTag(id) + QLatin1Char('\n') + text + closeTag() + QLatin1Char('\n');
    const int head = html.indexOf(QLatin1String("</head>"), 0, Qt::CaseInsensitive);
    if (head >= 0)
        return QString(html).insert(head, block);
    return block + html;
}

bool extract(QString *html, const QString &id, QByteArray *json)
{
    const QString open = openTag(id);
    const int at = html->indexOf(open);
    if (at < 0)
        return false;
    const int begin = at + open.size();
    const int close = html->indexOf(closeTag(), begin, Qt::CaseInsensitive);
    // Without a closing tag the block runs to the end of the HTML: json gets all that follows the
    // opening tag, and html keeps only what came before it.
    const int end = close < 0 ? html->size() : close;
    *json = html->mid(begin, end - begin).toUtf8();
    html->remove(at, (close < 0 ? html->size() : close + closeTag().size()) - at);
    return true;
}

} // namespace TemplateJsonBlock
