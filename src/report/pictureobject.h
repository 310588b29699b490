#ifndef PICTUREOBJECT_H
#define PICTUREOBJECT_H

#include <QImage>
#include <QObject>
#include <QTextObjectInterface>

class QTextImageFormat;

// Lays out and draws the pictures of a report in place of Qt's own image
// handler: every picture is kept inside the page's text area with its aspect
// ratio, and only decoded images are drawn; nothing is read from disk here.
// Register it for QTextFormat::ImageObject.
class PictureObject : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit PictureObject(QObject *parent = nullptr);

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;

    // The picture doc holds for format, or the placeholder.
    // *jpeg tells whether the picture's file is a JPEG (when asked and known).
    static QImage image(QTextDocument *doc, const QTextImageFormat &format, bool *jpeg = nullptr);
    // Installs handler on doc's layout unless a PictureObject is there;
    // returns the handler it replaced (to be put back), or nullptr.
    static QObject *install(QTextDocument *doc, PictureObject *handler);
    // Gives doc a PictureObject of its own unless it has one. Best done while
    // doc is empty: Qt's handler lays out whatever doc holds at that moment.
    static void ensureInstalled(QTextDocument *doc);
};

#endif // PICTUREOBJECT_H
