#ifndef REPORTPAGES_H
#define REPORTPAGES_H

#include <QPageLayout>
#include <QSizeF>

class PageFurniture;
class QPagedPaintDevice;
class QPrinter;
class QTextDocument;

// The report's pages, one way for the PDF, the printer, the print preview and the editor's page
// view: A4 portrait with 20 mm margins, the document laid out at the text area's size, each page
// painted with its furniture. Printers and PDF writers work at the screen's resolution
// (QPrinter::ScreenResolution), so a page holds on paper what it holds in the editor.
class ReportPages
{
public:
    static QPageLayout pageLayout();
    // The resolution a document is laid out at without a device of its own, which is also the
    // resolution QPrinter::ScreenResolution prints at.
    static int layoutDpi();
    // The text area, in pixels at dpi.
    static QSizeF bodySize(int dpi);

    // Sets the printer or PDF writer up for the report's pages; false when it refuses the page.
    static bool setUp(QPagedPaintDevice *device);

    // Prints doc page by page, from firstPage to lastPage (0: from the first, to the last). The
    // document's page size is restored afterwards. False when painting could not start.
    static bool print(QTextDocument *doc, QPagedPaintDevice *device,
                      const PageFurniture &furniture, int firstPage = 0, int lastPage = 0);
    // The pages the printer asks for (all by default).
    static bool print(QTextDocument *doc, QPrinter *printer, const PageFurniture &furniture);

private:
    static bool paintPages(QTextDocument *doc, QPagedPaintDevice *device,
                           const PageFurniture &furniture, const QSizeF &body, int firstPage,
                           int lastPage);

    ReportPages() = delete;
};

#endif // REPORTPAGES_H
