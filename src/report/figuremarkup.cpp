/*
 * Rewrites figure tags as div and figcaption tags as p by pattern, dropping their attributes and
 * leaving the content between them as it was.
 */
#include "figuremarkup.h"

#include <QRegularExpression>

QString FigureMarkup::asBlocks(const QString &html)
{
    // Both opening tags begin with these letters, so one cheap search spares other documents the
    // four replacements.
    if (!html.contains(QLatin1String("<fig"), Qt::CaseInsensitive))
        return html;
    // The lookahead wants a space, ">" or "/" after the name, so a longer name such as "<figures>"
    // is left alone.
    static const QRegularExpression figureStart(QStringLiteral("<figure(?=[\\s>/])[^>]*>"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression figureEnd(QStringLiteral("</figure\\s*>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression captionStart(QStringLiteral("<figcaption(?=[\\s>/])[^>]*>"),
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression captionEnd(QStringLiteral("</figcaption\\s*>"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString blocks = html;
    blocks.replace(figureStart, QStringLiteral("<div>"));
    blocks.replace(figureEnd, QStringLiteral("</div>"));
    blocks.replace(captionStart, QStringLiteral("<p>"));
    blocks.replace(captionEnd, QStringLiteral("</p>"));
    return blocks;
}
