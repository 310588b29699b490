#include "pagefurniture.h"

#include "readoutformat.h"
#include "reportsettings.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>

namespace {

// {{fields}} in the header line take their values as text; unknown ones stay as written.
QString filled(QString text, const TemplateFields::Values &fields)
{
    static const QRegularExpression field(QStringLiteral("\\{\\{\\s*([A-Za-z0-9_.-]*)\\s*\\}\\}"));
    QString out;
    int last = 0;
    auto it = field.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += text.midRef(last, m.capturedStart() - last);
        const auto value = fields.constFind(m.captured(1));
        out += value == fields.constEnd() ? m.captured() : value.value();
        last = m.capturedEnd();
    }
    out += text.midRef(last);
    // One line: a value's line breaks would run into the text below.
    return out.simplified();
}

QFont furnitureFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(7.5);
    return font;
}

} // namespace

PageFurniture PageFurniture::forReport(const QTextDocument *doc,
                                       const TemplateFields::Values &fields)
{
    PageFurniture furniture;
    const ReportSettings settings = ReportSettings::of(doc);
    if (!settings.pageFurniture)
        return furniture;
    furniture.m_enabled = true;
    const QString id = fields.value(QStringLiteral("report_id")).simplified();
    if (!id.isEmpty())
        furniture.m_id = tr("Report %1").arg(id);
    // The zone at the recording's start, as {{start}} shows it; without a recording, now.
    const QString zone = fields.value(QStringLiteral("timezone"));
    furniture.m_zone =
        zone.isEmpty()
            ? ReadoutFormat::zoneLine(quint32(qBound<qint64>(0, QDateTime::currentSecsSinceEpoch(),
                                                             std::numeric_limits<quint32>::max())))
            : QStringLiteral("Times in ") + zone;
    furniture.m_header = filled(settings.header, fields);
    return furniture;
}

QString PageFurniture::pageText(int page, int pageCount)
{
    return tr("Page %1 of %2").arg(page).arg(pageCount);
}

QString PageFurniture::endMark()
{
    return tr("End of report");
}

void PageFurniture::paint(QPainter *painter, const QRectF &body, int page, int pageCount,
                          qreal contentEnd) const
{
    if (!m_enabled)
        return;
    painter->save();
    painter->setClipping(false);
    const QFont font = furnitureFont();
    painter->setFont(font);
    const QFontMetricsF metrics(font, painter->device());
    const qreal line = metrics.height();
    const qreal mm = painter->device()->logicalDpiY() / 25.4;
    const QColor ink(0x40, 0x40, 0x40);
    painter->setPen(QPen(ink, 0));

    // The foot: a rule 6 mm below the text area, one line of text under it.
    const qreal footTop = body.bottom() + 6 * mm;
    painter->drawLine(QPointF(body.left(), footTop), QPointF(body.right(), footTop));
    const QRectF foot(body.left(), footTop + 1 * mm, body.width(), line);
    const QString pageNumber = pageText(page, pageCount);
    const qreal side = (body.width() - metrics.horizontalAdvance(m_zone)) / 2 - 2 * mm;
    painter->drawText(foot, Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(m_id, Qt::ElideRight, qMax<qreal>(side, 0)));
    painter->drawText(foot, Qt::AlignHCenter | Qt::AlignVCenter,
                      metrics.elidedText(m_zone, Qt::ElideMiddle, body.width() * 0.6));
    painter->drawText(foot, Qt::AlignRight | Qt::AlignVCenter, pageNumber);

    // The head: the template's line, 6 mm above the text area, with its rule.
    if (!m_header.isEmpty()) {
        const qreal headBottom = body.top() - 6 * mm;
        const QRectF head(body.left(), headBottom - 1 * mm - line, body.width(), line);
        painter->drawText(head, Qt::AlignHCenter | Qt::AlignVCenter,
                          metrics.elidedText(m_header, Qt::ElideRight, body.width()));
        painter->drawLine(QPointF(body.left(), headBottom), QPointF(body.right(), headBottom));
    }

    // The end mark right below the last line, or in the margin when the page is full.
    if (page == pageCount) {
        QFont bold = font;
        bold.setBold(true);
        painter->setFont(bold);
        qreal top = body.top() + contentEnd + 3 * mm;
        if (top + line > body.bottom())
            top = body.bottom() + 1 * mm;
        painter->drawText(QRectF(body.left(), top, body.width(), line),
                          Qt::AlignHCenter | Qt::AlignVCenter, endMark());
    }
    painter->restore();
}
