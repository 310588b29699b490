#ifndef QCPDOCUMENTOBJECT_H
#define QCPDOCUMENTOBJECT_H

#include <QObject>
#include <QPicture>
#include <QTextObjectInterface>

class QCustomPlot;

// Draws a diagram, recorded as a vector QPicture, inside a QTextDocument.
// Register one instance as handler for PlotTextFormat on the document's layout.
class QCPDocumentObject : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    enum { PlotTextFormat = QTextFormat::UserObject + 3902 };
    enum { PicturePropertyId = 1 };

    explicit QCPDocumentObject(QObject *parent = nullptr);

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;

    static QTextCharFormat generatePlotFormat(QCustomPlot *plot, int width, int height);
    static QTextCharFormat pictureFormat(const QPicture &picture);
};

Q_DECLARE_METATYPE(QPicture)

#endif // QCPDOCUMENTOBJECT_H
