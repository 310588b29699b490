#ifndef PAGEFURNITURE_H
#define PAGEFURNITURE_H

#include "templatefields.h"

#include <QCoreApplication>
#include <QString>

class QPainter;
class QRectF;
class QTextDocument;

// What every printed page of a report carries besides its text, drawn in the page's margins so
// the text breaks into pages as it does without it: at the foot the report's ID, the zone its
// times are in ("Times in Europe/Berlin, UTC+02:00") and "Page x of y"; at the head the
// template's header line, when it has one; after the last line of the last page the end mark
// "End of report". The template switches all of it on or off (ReportSettings). The ID is the
// field {{report_id}}; a report without one shows the rest.
class PageFurniture
{
    Q_DECLARE_TR_FUNCTIONS(PageFurniture)

public:
    PageFurniture() = default; // none: the pages carry their text alone

    static PageFurniture forReport(const QTextDocument *doc, const TemplateFields::Values &fields);

    bool isEnabled() const { return m_enabled; }
    QString idText() const { return m_id; }
    QString zoneLine() const { return m_zone; }
    QString header() const { return m_header; }
    static QString pageText(int page, int pageCount);
    static QString endMark();

    // One page: body is the text area in the painter's coordinates, the margins around it; page
    // counts from 1. contentEnd is where the text ends on the last page, measured from the body's
    // top.
    void paint(QPainter *painter, const QRectF &body, int page, int pageCount,
               qreal contentEnd) const;

private:
    bool m_enabled = false;
    QString m_id;
    QString m_zone;
    QString m_header;
};

#endif // PAGEFURNITURE_H
