#include "diagrampicture.h"

#include "picturelimits.h"

#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <cmath>

struct DiagramPicture::Data
{
    QByteArray svg;
    QSizeF size;
    bool hasState = false;
    DiagramState state;
    QSvgRenderer renderer;
};

namespace {

constexpr int maxDepth = 64;
constexpr int maxElements = 500000;

// What QSvgGenerator writes for a plot; nothing else is needed to show one.
const QSet<QString> &allowedElements()
{
    static const QSet<QString> names{QStringLiteral("svg"),
                                     QStringLiteral("title"),
                                     QStringLiteral("desc"),
                                     QStringLiteral("defs"),
                                     QStringLiteral("g"),
                                     QStringLiteral("path"),
                                     QStringLiteral("rect"),
                                     QStringLiteral("circle"),
                                     QStringLiteral("ellipse"),
                                     QStringLiteral("line"),
                                     QStringLiteral("polyline"),
                                     QStringLiteral("polygon"),
                                     QStringLiteral("text"),
                                     QStringLiteral("tspan"),
                                     QStringLiteral("linearGradient"),
                                     QStringLiteral("radialGradient"),
                                     QStringLiteral("stop")};
    return names;
}

bool sizeIsSane(const QSizeF &size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() >= 1 &&
           size.height() >= 1 && size.width() <= PictureLimits::maxDiagramSide &&
           size.height() <= PictureLimits::maxDiagramSide;
}

// Checks the structure before QtSvg sees it; returns the root's first
// description, where the redraw state is kept.
bool inspect(const QByteArray &svg, QString *description, QString *why)
{
    QXmlStreamReader xml(svg);
    int depth = 0;
    int elements = 0;
    bool inRootDescription = false;
    bool seenDescription = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            *why = DiagramPicture::tr("it declares a document type");
            return false;
        case QXmlStreamReader::EntityReference:
            *why = DiagramPicture::tr("it uses entities");
            return false;
        case QXmlStreamReader::StartElement: {
            const QString name = xml.name().toString();
            if (depth == 0 && name != QLatin1String("svg")) {
                *why = DiagramPicture::tr("it is not an SVG file");
                return false;
            }
            if (!allowedElements().contains(name)) {
                *why = DiagramPicture::tr("it holds <%1>, which diagrams never do").arg(name);
                return false;
            }
            for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                if (attribute.name() == QLatin1String("href")) {
                    *why = DiagramPicture::tr("it refers to other content");
                    return false;
                }
            }
            if (++depth > maxDepth || ++elements > maxElements) {
                *why = DiagramPicture::tr("it is nested too deeply or holds too many elements");
                return false;
            }
            inRootDescription = depth == 2 && name == QLatin1String("desc") && !seenDescription;
            if (inRootDescription)
                seenDescription = true;
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            inRootDescription = false;
            break;
        case QXmlStreamReader::Characters:
            if (inRootDescription)
                description->append(xml.text());
            break;
        default:
            break;
        }
    }
    if (xml.hasError()) {
        *why = DiagramPicture::tr("it is not well-formed XML (line %1: %2)")
                   .arg(xml.lineNumber())
                   .arg(xml.errorString());
        return false;
    }
    return true;
}

} // namespace

DiagramPicture DiagramPicture::fromSvg(const QByteArray &svg, QString *why)
{
    QString reason;
    if (svg.size() > PictureLimits::maxDiagramBytes) {
        reason = tr("at %1 bytes it is larger than the %2 MB a diagram may have")
                     .arg(svg.size())
                     .arg(PictureLimits::maxDiagramBytes / (1024 * 1024));
    }
    QString description;
    if (reason.isEmpty())
        inspect(svg, &description, &reason);

    DiagramPicture picture;
    if (reason.isEmpty()) {
        picture.d.reset(new Data);
        Data &data = *picture.d;
        if (!data.renderer.load(svg) || !data.renderer.isValid()) {
            reason = tr("it is not a valid SVG drawing");
        } else {
            data.size = data.renderer.viewBoxF().size();
            if (!sizeIsSane(data.size) || !sizeIsSane(QSizeF(data.renderer.defaultSize())))
                reason = tr("its declared size is not that of a diagram");
        }
        if (reason.isEmpty()) {
            data.svg = svg;
            data.hasState = DiagramState::fromJson(description.trimmed().toUtf8(), &data.state);
        }
    }
    if (!reason.isEmpty()) {
        if (why)
            *why = reason;
        return DiagramPicture();
    }
    return picture;
}

QByteArray DiagramPicture::svg() const
{
    return d ? d->svg : QByteArray();
}

QSizeF DiagramPicture::size() const
{
    return d ? d->size : QSizeF();
}

bool DiagramPicture::hasState() const
{
    return d && d->hasState;
}

DiagramState DiagramPicture::state() const
{
    return d ? d->state : DiagramState();
}

void DiagramPicture::paint(QPainter *painter, const QRectF &target) const
{
    if (d && target.isValid())
        d->renderer.render(painter, target);
}
