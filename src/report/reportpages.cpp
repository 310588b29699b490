#include "reportpages.h"

#include "pagefurniture.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPrinter>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>

// QtGui's own, exported: what QTextDocument and QPrinter::ScreenResolution use.
Q_GUI_EXPORT int qt_defaultDpiY();

int ReportPages::layoutDpi()
{
    return qt_defaultDpiY();
}

QPageLayout ReportPages::pageLayout()
{
    QPageLayout layout;
    layout.setMode(QPageLayout::StandardMode);
    layout.setOrientation(QPageLayout::Portrait);
    layout.setPageSize(QPageSize(QPageSize::A4), QMarginsF(0, 0, 0, 0));
    layout.setUnits(QPageLayout::Millimeter);
    layout.setMargins(QMarginsF(QMargins(20, 20, 20, 20)));
    return layout;
}

QSizeF ReportPages::bodySize(int dpi)
{
    return QSizeF(pageLayout().paintRectPixels(dpi).size());
}

bool ReportPages::setUp(QPagedPaintDevice *device)
{
    return device->setPageLayout(pageLayout());
}

bool ReportPages::print(QTextDocument *doc, QPrinter *printer, const PageFurniture &furniture)
{
    return print(doc, static_cast<QPagedPaintDevice *>(printer), furniture, printer->fromPage(),
                 printer->toPage());
}

bool ReportPages::print(QTextDocument *doc, QPagedPaintDevice *device,
                        const PageFurniture &furniture, int firstPage, int lastPage)
{
    // A device's logical resolution is the one it prints at.
    const QSizeF body = QSizeF(device->pageLayout().paintRectPixels(device->logicalDpiY()).size());
    const QSizeF before = doc->pageSize();
    // The editor may lay the report out for a zoomed view; the pages are laid out at the
    // screen's resolution whatever the view's zoom. The editor must not hear of the pages'
    // layout: its scroll bars would come or go and it would set its own page size again, in
    // the middle of the print.
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    QPaintDevice *viewDevice = layout->paintDevice();
    bool painted = false;
    {
        const QSignalBlocker quiet(layout);
        layout->setPaintDevice(nullptr);
        doc->setPageSize(body);
        painted = paintPages(doc, device, furniture, body, firstPage, lastPage);
        layout->setPaintDevice(viewDevice);
    }
    doc->setPageSize(before);
    return painted;
}

bool ReportPages::paintPages(QTextDocument *doc, QPagedPaintDevice *device,
                             const PageFurniture &furniture, const QSizeF &body, int firstPage,
                             int lastPage)
{
    QPainter painter;
    if (!painter.begin(device))
        return false;
    const int pageCount = doc->pageCount();
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    const qreal textEnd = layout->blockBoundingRect(doc->lastBlock()).bottom();
    const qreal contentEnd = textEnd - (pageCount - 1) * body.height();
    // A page range from the print dialog; 0 means from the first or to the last.
    const int first = qMax(1, firstPage);
    const int last = lastPage > 0 ? qMin(pageCount, lastPage) : pageCount;
    QAbstractTextDocumentLayout::PaintContext context;
    // The page is white whatever the style: text without a colour of its own prints black.
    context.palette.setColor(QPalette::Text, Qt::black);
    for (int page = first; page <= last; ++page) {
        if (page > first)
            device->newPage();
        const QRectF view(0, (page - 1) * body.height(), body.width(), body.height());
        painter.save();
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        context.clip = view;
        layout->draw(&painter, context);
        painter.restore();
        furniture.paint(&painter, QRectF(QPointF(0, 0), body), page, pageCount, contentEnd);
    }
    painter.end();
    return true;
}
