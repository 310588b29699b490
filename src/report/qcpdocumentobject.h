#ifndef QCPDOCUMENTOBJECT_H
#define QCPDOCUMENTOBJECT_H

#include "diagrampicture.h"
#include "diagramstate.h"

#include <QObject>
#include <QTextFormat>
#include <QTextObjectInterface>

class QCustomPlot;

// Draws an embedded diagram, held as a vector DiagramPicture, inside a
// QTextDocument. Register one instance as handler for PlotTextFormat on the
// document's layout.
class QCPDocumentObject : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    enum { PlotTextFormat = QTextFormat::UserObject + 3902 };
    enum { PicturePropertyId = 1 };
    // The picture a diagram not yet parsed was loaded from, to put back if its parse fails.
    enum { SourcePropertyId = 2 };

    explicit QCPDocumentObject(QObject *parent = nullptr);

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;

    // Records the plot as it shows now, laid out for width x height pixels,
    // with the state to draw it again for another recording. When the
    // recording cannot be read back as a diagram, returns a format without
    // one (picture() is null) and puts the reason into *errorString.
    static QTextCharFormat generatePlotFormat(QCustomPlot *plot, int width, int height,
                                              const DiagramState &state,
                                              QString *errorString = nullptr);
    // The same for a plot without cursors, its state read off its axes and
    // legend (keys msPerKey ms apart).
    static QTextCharFormat generatePlotFormat(QCustomPlot *plot, int width, int height,
                                              double msPerKey = 1.0,
                                              QString *errorString = nullptr);
    static QTextCharFormat pictureFormat(const DiagramPicture &picture,
                                         const QTextImageFormat &source = QTextImageFormat());
    // The diagram a format carries; null for anything else.
    static DiagramPicture picture(const QTextFormat &format);
    static QTextImageFormat source(const QTextFormat &format);
};

#endif // QCPDOCUMENTOBJECT_H
