#ifndef DIAGRAMPICTURE_H
#define DIAGRAMPICTURE_H

#include "diagramstate.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaType>
#include <QSharedPointer>
#include <QSizeF>

class QPainter;
class QRectF;

// An embedded diagram: SVG as Tracebook writes it, parsed once and drawn as
// vector graphics, with the redraw state stored in its description. Copies
// share the parsed picture. SVG from elsewhere is only accepted within the
// bounds of PictureLimits and when it holds nothing but plain drawing
// elements (no references to other files, no document type declarations).
class DiagramPicture
{
    Q_DECLARE_TR_FUNCTIONS(DiagramPicture)

public:
    DiagramPicture() = default;

    enum Parsing { ParseNow, ParseWhenDrawn };
    // With ParseWhenDrawn only the size bound and the root element are
    // checked here; the rest of the checks come with the parse, and a picture
    // failing them draws nothing.
    static DiagramPicture fromSvg(const QByteArray &svg, QString *why, Parsing parsing = ParseNow);

    bool isNull() const { return !d; }
    bool isParsed() const;
    // Parses now if that has not happened yet; false and *why when the
    // picture cannot be drawn.
    bool parse(QString *why = nullptr) const;
    QByteArray svg() const;
    // Size in pixels, from the view box.
    QSizeF size() const;
    bool hasState() const;
    DiagramState state() const;
    // Draws the whole diagram scaled into target.
    void paint(QPainter *painter, const QRectF &target) const;

    // Copies share their data; two loads of equal bytes are not equal.
    bool operator==(const DiagramPicture &other) const { return d == other.d; }
    bool operator!=(const DiagramPicture &other) const { return d != other.d; }

private:
    struct Parsed;
    struct Data;
    static QSharedPointer<Parsed> parseSvg(const QByteArray &svg);
    QSharedPointer<Parsed> parsed() const;
    QSharedPointer<Data> d;
};

Q_DECLARE_METATYPE(DiagramPicture)

#endif // DIAGRAMPICTURE_H
