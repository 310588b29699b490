#ifndef PICTURELIMITS_H
#define PICTURELIMITS_H

#include <QCoreApplication>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

class QIODevice;
class QTextDocument;

// Every bound on what a report reads and shows, in one place: how many pixels
// a picture may declare before it is decoded, how large a diagram file may be,
// and how large anything is drawn on a page.
class PictureLimits
{
    Q_DECLARE_TR_FUNCTIONS(PictureLimits)

public:
    // A picture declaring more pixels is refused before it is decoded.
    static constexpr qint64 maxPixels = 100 * 1000 * 1000;
    // Decoded pictures are kept at most this many pixels along the longer
    // side (about 400 dpi across an A4 page); the rest only costs memory.
    static constexpr int maxDecodedSide = 4096;
    // Diagram files (SVG) above this size are not read.
    static constexpr qint64 maxDiagramBytes = 8 * 1024 * 1024;
    // A diagram may declare at most this many pixels along either side.
    static constexpr qreal maxDiagramSide = 20000;
    // Template files above this size are not read.
    static constexpr qint64 maxTemplateBytes = 64 * 1024 * 1024;
    // What one template may show together: decoded pixels of its pictures,
    // and bytes of its diagram files, each file counted once.
    static constexpr qint64 maxTemplatePixels = 400 * 1000 * 1000;
    static constexpr qint64 maxTemplateDiagramBytes = 32 * 1024 * 1024;

    // The formats a template may show (references and data: URLs) and the
    // ones a picture import accepts.
    static QList<QByteArray> shownFormats();
    static QList<QByteArray> importFormats();

    // Decodes a picture after checking its format and declared pixel size.
    // The result carries its original size as logical size (through the
    // device pixel ratio) and has its EXIF orientation applied. With
    // pixelBudget, a picture declaring more pixels than are left in it is
    // refused undecoded, and a decoded one takes its pixels from it.
    static QImage read(QIODevice *device, const QList<QByteArray> &formats, QString *why,
                       qint64 *pixelBudget = nullptr);
    static QImage read(const QByteArray &bytes, const QList<QByteArray> &formats, QString *why,
                       qint64 *pixelBudget = nullptr);

    // natural, shrunk with its aspect ratio kept until it fits into area.
    static QSizeF fitted(const QSizeF &natural, const QSizeF &area);
    // The text area of an A4 page with 20 mm margins, in pixels at dpi.
    static QSizeF pageTextArea(qreal dpi);
    // Where a picture or diagram of doc may extend: the text width and page
    // height of the document where it has them, else those of an A4 page.
    static QSizeF availableArea(const QTextDocument *doc);
    // How much larger a picture is drawn where doc is laid out for a device of another
    // resolution than the screen (a printer, a zoomed editor), so it keeps its size on screen
    // relative to the text; 1 for the screen itself.
    static qreal deviceScale(const QTextDocument *doc);

private:
    PictureLimits() = delete;
};

#endif // PICTURELIMITS_H
