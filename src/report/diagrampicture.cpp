/*
 * Turns SVG bytes into a picture that can be painted. inspect() walks the XML, refuses what a
 * diagram should not hold, takes the plain texts out and copies the rest for QtSvg; paint() then
 * draws the QtSvg part and the texts over it. fromSvg() either parses at once or keeps just the
 * bytes and a size read from the root, and parsed() then does the work when paint(), parse(),
 * hasState() or state() first needs it. Copies share one Data, in which a failed parse is stored
 * like a good one, so it is not tried again.
 */
#include "diagrampicture.h"

#include "picturelimits.h"
#include "quotedtext.h"

#include <QMutexLocker>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <QThread>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

// A text of the diagram, drawn by DiagramPicture itself: QtSvg draws text as
// outlines, which would leave the labels and readouts of a diagram out of
// the text of a PDF.
struct TextRun
{
    // The matrices of the text and its enclosing groups multiplied together, giving view box
    // coordinates.
    QTransform transform;
    QPointF position;
    QFont font;
    // The size the diagram asks for. The font itself is fixed at 100 pixels, and paint() scales by
    // pixelSize / 100.
    qreal pixelSize = 0;
    QColor color;
    QString text;
};

} // namespace

// What a parse gave: the drawing, or why there is none.
struct DiagramPicture::Parsed
{
    // Empty exactly when the parse succeeded; the fields below are to be used only then.
    QString failure;
    QRectF viewBox;
    bool hasState = false;
    DiagramState state;
    QSvgRenderer renderer;
    // In the order of the document. The renderer was loaded without them, so they have to be
    // painted separately.
    QVector<TextRun> texts;
};

struct DiagramPicture::Data
{
    QByteArray svg;
    // Known before the parse, so a page is laid out once.
    QSizeF size;
    // Guards parsed alone. svg and size are set in fromSvg() before the picture is handed out and
    // not changed later, so they are read without it.
    QMutex mutex;
    // Null until a parse has ended, then set once and not replaced, so results already handed out
    // stay the shared ones.
    QSharedPointer<Parsed> parsed;
};

namespace {

constexpr int maxDepth = 64;
constexpr int maxElements = 500000;

// What QSvgGenerator writes for a plot; nothing else is needed to show one.
const QSet<QString> &allowedElements()
{
    // Built once; C++ makes the initialisation of a local static thread-safe, which matters
    // because parses can run on several threads. Names are compared with their case and without a
    // namespace prefix.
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

// Also keeps paint() from dividing by a view box side of zero.
bool sizeIsSane(const QSizeF &size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() >= 1 &&
           size.height() >= 1 && size.width() <= PictureLimits::maxDiagramSide &&
           size.height() <= PictureLimits::maxDiagramSide;
}

// "matrix(a,b,c,d,e,f)", the form QSvgGenerator writes; false for others.
bool parseMatrix(const QString &text, QTransform *transform)
{
    static const QRegularExpression matrix(QStringLiteral(
        "^\\s*matrix\\(([^,()]+),([^,()]+),([^,()]+),([^,()]+),([^,()]+),([^,()]+)\\)\\s*$"));
    const QRegularExpressionMatch match = matrix.match(text);
    if (!match.hasMatch())
        return false;
    qreal values[6];
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        values[i] = match.captured(i + 1).trimmed().toDouble(&ok);
        // Returning here leaves *transform untouched, as it is written only once all six values
        // are good.
        if (!ok || !std::isfinite(values[i]))
            return false;
    }
    *transform = QTransform(values[0], values[1], values[2], values[3], values[4], values[5]);
    return true;
}

int qtWeight(int cssWeight)
{
    // Rounds to the nearest hundred and uses it as an index: 400 gives 450 / 100 - 1 = 3, Normal,
    // and 700 gives 6, Bold. qBound keeps weights below 100 or above 900 inside the table.
    static const int weights[] = {QFont::Thin,   QFont::ExtraLight, QFont::Light,
                                  QFont::Normal, QFont::Medium,     QFont::DemiBold,
                                  QFont::Bold,   QFont::ExtraBold,  QFont::Black};
    return weights[qBound(0, (cssWeight + 50) / 100 - 1, 8)];
}

// Font and colour attributes, inherited from the enclosing groups.
struct Inherited
{
    QTransform transform;
    // Once false it stays false for everything nested inside, because the state is copied
    // downwards; texts there are left to QtSvg.
    bool plainTransform = true;
    QString family;
    QString size;
    QString weight;
    QString style;
    QString fill;
    QString fillOpacity;
};

// Expects *state to be a copy of the enclosing element's state, and overrides what this element
// sets itself.
void inherit(Inherited *state, const QXmlStreamAttributes &attributes)
{
    if (attributes.hasAttribute(QLatin1String("transform"))) {
        // QTransform applies the left factor first, so the element's own matrix comes before the
        // enclosing ones: a scale by 2 inside a group moved by 10 takes x = 3 to 16.
        QTransform transform;
        if (parseMatrix(attributes.value(QLatin1String("transform")).toString(), &transform))
            state->transform = transform * state->transform;
        else
            state->plainTransform = false;
    }
    const auto take = [&attributes](const char *name, QString *value) {
        if (attributes.hasAttribute(QLatin1String(name)))
            *value = attributes.value(QLatin1String(name)).toString();
    };
    take("font-family", &state->family);
    take("font-size", &state->size);
    take("font-weight", &state->weight);
    take("font-style", &state->style);
    take("fill", &state->fill);
    take("fill-opacity", &state->fillOpacity);
}

// A text element as QSvgGenerator writes it, or false to leave it to QtSvg.
bool textRun(const Inherited &state, const QXmlStreamAttributes &attributes, TextRun *run)
{
    bool xOk = false;
    bool yOk = false;
    bool sizeOk = false;
    const qreal x = attributes.value(QLatin1String("x")).toDouble(&xOk);
    const qreal y = attributes.value(QLatin1String("y")).toDouble(&yOk);
    const qreal size = state.size.toDouble(&sizeOk);
    // A fill that is no colour, such as "none", gives an invalid QColor and is refused below.
    const QColor color(state.fill);
    // The size test is written as a negation so that NaN fails it too. Nothing is written to *run
    // before this point, so a refused text leaves it as it was.
    if (!state.plainTransform || !xOk || !yOk || !sizeOk || !std::isfinite(x) ||
        !std::isfinite(y) || !(size > 0 && size < 10000) || !color.isValid() ||
        attributes.hasAttribute(QLatin1String("text-anchor")))
        return false;
    run->transform = state.transform;
    run->position = QPointF(x, y);
    run->pixelSize = size;
    run->color = color;
    bool opacityOk = false;
    // A missing, unreadable or out of range opacity leaves the colour as the fill gave it.
    const qreal opacity = state.fillOpacity.toDouble(&opacityOk);
    if (opacityOk && opacity >= 0 && opacity <= 1)
        run->color.setAlphaF(opacity);
    run->font = QFont(state.family);
    // setPixelSize takes whole pixels only. A size of 12.5 is kept in pixelSize instead and
    // becomes a scale of 0.125 when painted.
    run->font.setPixelSize(100);
    run->font.setWeight(state.weight.isEmpty() ? int(QFont::Normal)
                                               : qtWeight(state.weight.toInt()));
    run->font.setItalic(state.style == QLatin1String("italic") ||
                        state.style == QLatin1String("oblique"));
    return true;
}

// Checks the structure before QtSvg sees it. Returns the root's first
// description, where the redraw state is kept, the texts drawn apart and the
// drawing without them.
bool inspect(const QByteArray &svg, QString *description, QVector<TextRun> *texts,
             QByteArray *drawing, QString *why)
{
    QXmlStreamReader xml(svg);
    QXmlStreamWriter writer(drawing);
    // One entry per open element above a default one, so constLast() is valid at the root too.
    // Each start element that passes the checks pushes and each end element pops; a new early exit
    // must keep that balance.
    QVector<Inherited> inherited{Inherited()};
    int depth = 0;
    int elements = 0;
    bool inRootDescription = false;
    bool seenDescription = false;
    // Inside a text drawn apart: its characters, and how deep in it we are.
    int textDepth = 0;
    TextRun run;
    // A token that leaves the switch by break is copied to the drawing at the bottom of the loop;
    // one that leaves by continue is held back from it.
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        switch (token) {
        // Refused here, before QtSvg reads anything; without a document type the SVG cannot
        // declare entities of its own.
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
                *why = DiagramPicture::tr("it holds <%1>, which diagrams never do")
                           .arg(QuotedText::shortened(name, 40));
                return false;
            }
            const QXmlStreamAttributes attributes = xml.attributes();
            for (const QXmlStreamAttribute &attribute : attributes) {
                // name() is the local name, so "xlink:href" is caught as well as "href", even when
                // it points inside the same document.
                if (attribute.name() == QLatin1String("href")) {
                    *why = DiagramPicture::tr("it refers to other content");
                    return false;
                }
            }
            // Both are compared after counting, the root included, so 64 levels and 500000
            // elements still pass.
            if (++depth > maxDepth || ++elements > maxElements) {
                *why = DiagramPicture::tr("it is nested too deeply or holds too many elements");
                return false;
            }
            // Depth 2 is a direct child of the root. Set anew at each start element, so a child
            // inside the description ends the collecting.
            inRootDescription = depth == 2 && name == QLatin1String("desc") && !seenDescription;
            if (inRootDescription)
                seenDescription = true;
            Inherited state = inherited.constLast();
            inherit(&state, attributes);
            inherited.append(state);
            // Anything nested in a text drawn apart is counted, so that its closing tag is not
            // taken for that of the text.
            if (textDepth > 0) {
                ++textDepth; // a tspan: its characters join the text's
                continue;
            }
            // When textRun() refuses, the element falls through to the writer and QtSvg draws it.
            if (name == QLatin1String("text") && textRun(state, attributes, &run)) {
                textDepth = 1;
                continue;
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            inRootDescription = false;
            inherited.removeLast();
            if (textDepth > 0) {
                // For a text holding one tspan the depth goes 1, 2, 1, 0, and the run is stored at
                // the last step. A text of nothing but spaces is dropped.
                if (--textDepth == 0 && !run.text.trimmed().isEmpty())
                    texts->append(run);
                // Clears the characters as well, which textRun() does not do for the next text.
                if (textDepth == 0)
                    run = TextRun();
                continue;
            }
            break;
        case QXmlStreamReader::Characters:
            // Appended because the reader may deliver one text in several pieces. The description
            // also stays in the drawing.
            if (inRootDescription)
                description->append(xml.text());
            if (textDepth > 0) {
                run.text.append(xml.text());
                continue;
            }
            break;
        default:
            break;
        }
        // Malformed input arrives as an Invalid token, which cannot be written; it also ends the
        // loop and is reported below.
        if (token != QXmlStreamReader::Invalid)
            writer.writeCurrentToken(xml);
    }
    if (xml.hasError()) {
        *why = DiagramPicture::tr("it is not well-formed XML (line %1: %2)")
                   .arg(xml.lineNumber())
                   .arg(QuotedText::shortened(xml.errorString(), 80));
        return false;
    }
    return true;
}

// The view box of the root element, when it is plainly there in whole
// pixels, as QSvgGenerator writes it (so QtSvg reads the same numbers); the
// full parse decides everything else.
bool rootSize(const QByteArray &svg, QSizeF *size)
{
    // Captures the last two of four whole numbers: "0 0 800 600" gives 800 by 600, while "0 0
    // 800.5 600" does not match and goes to the full parse.
    static const QRegularExpression numbers(
        QStringLiteral("^\\s*-?\\d{1,9}[\\s,]+-?\\d{1,9}[\\s,]+(\\d{1,9})[\\s,]+(\\d{1,9})\\s*$"));
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (xml.name() != QLatin1String("svg"))
                return false;
            const QRegularExpressionMatch match =
                numbers.match(xml.attributes().value(QLatin1String("viewBox")).toString());
            if (!match.hasMatch())
                return false;
            bool widthOk = false;
            bool heightOk = false;
            *size =
                QSizeF(match.captured(1).toDouble(&widthOk), match.captured(2).toDouble(&heightOk));
            return widthOk && heightOk && sizeIsSane(*size);
        }
        // What may stand before the root is skipped. Other tokens, a document type or an error
        // among them, make the caller parse in full at once.
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::Characters:
            break;
        default:
            return false;
        }
    }
    return false;
}

} // namespace

// Never returns null: a refusal is a Parsed with its failure set. The structure is checked before
// QtSvg loads anything.
QSharedPointer<DiagramPicture::Parsed> DiagramPicture::parseSvg(const QByteArray &svg)
{
    QSharedPointer<Parsed> parsed(new Parsed);
    // Parsed on a worker, drawn by the window.
    QCoreApplication *app = QCoreApplication::instance();
    // A QObject can only be moved away by the thread it lives in, so this has to happen here,
    // where the renderer was just created.
    if (app && parsed->renderer.thread() != app->thread())
        parsed->renderer.moveToThread(app->thread());
    QString description;
    QByteArray drawing;
    if (!inspect(svg, &description, &parsed->texts, &drawing, &parsed->failure))
        return parsed;
    QSvgRenderer &renderer = parsed->renderer;
    // Loads the copy without the texts; loading svg instead would draw them twice.
    if (!renderer.load(drawing) || !renderer.isValid()) {
        parsed->failure = tr("it is not a valid SVG drawing");
        return parsed;
    }
    parsed->viewBox = renderer.viewBoxF();
    if (!sizeIsSane(parsed->viewBox.size()) || !sizeIsSane(QSizeF(renderer.defaultSize()))) {
        parsed->failure = tr("its declared size is not that of a diagram");
        return parsed;
    }
    // A description that holds no valid state is no failure: the picture still draws, with
    // hasState false.
    parsed->hasState = DiagramState::fromJson(description.trimmed().toUtf8(), &parsed->state);
    return parsed;
}

// Returns a null picture on failure. *why is written only then, and only when given.
DiagramPicture DiagramPicture::fromSvg(const QByteArray &svg, QString *why, Parsing parsing)
{
    QString reason;
    // Checked before any XML is read, whichever way of parsing was asked for.
    if (svg.size() > PictureLimits::maxDiagramBytes) {
        reason = tr("at %1 bytes it is larger than the %2 MB a diagram may have")
                     .arg(svg.size())
                     .arg(PictureLimits::maxDiagramBytes / (1024 * 1024));
        if (why)
            *why = reason;
        return DiagramPicture();
    }
    DiagramPicture picture;
    picture.d.reset(new Data);
    picture.d->svg = svg;
    // Anything unusual about the root is left to the full parse, which names it.
    if (parsing == ParseWhenDrawn && rootSize(svg, &picture.d->size))
        return picture;

    // No lock is needed from here on, since no other copy of the picture exists yet.
    const QSharedPointer<Parsed> parsed = parseSvg(svg);
    if (!parsed->failure.isEmpty()) {
        if (why)
            *why = parsed->failure;
        return DiagramPicture();
    }
    picture.d->size = parsed->viewBox.size();
    picture.d->parsed = parsed;
    return picture;
}

// Null only for a null picture; callers still have to look at failure.
QSharedPointer<DiagramPicture::Parsed> DiagramPicture::parsed() const
{
    if (!d)
        return {};
    {
        QMutexLocker lock(&d->mutex);
        if (d->parsed)
            return d->parsed;
    }
    // Parsed outside the lock: a window waiting to paint never waits for a
    // worker's parse of the same picture, it makes its own.
    QSharedPointer<Parsed> fresh = parseSvg(d->svg);
    // Pages may already be laid out with the size read from the root, so a drawing whose view box
    // turns out different is refused instead of resized.
    if (fresh->failure.isEmpty() && fresh->viewBox.size() != d->size) {
        QSharedPointer<Parsed> refused(new Parsed);
        refused->failure = tr("its declared size is not that of a diagram");
        fresh = refused;
    }
    QMutexLocker lock(&d->mutex);
    // Two threads may have parsed at the same time. The first result stored wins and the other is
    // dropped, so both callers get the same object.
    if (!d->parsed)
        d->parsed = fresh;
    return d->parsed;
}

// True after a failed parse as well: it tells that the parse has been done, not that the picture
// draws.
bool DiagramPicture::isParsed() const
{
    if (!d)
        return false;
    QMutexLocker lock(&d->mutex);
    return !d->parsed.isNull();
}

// For a null picture *why is left untouched; otherwise it is set, to an empty string on success.
bool DiagramPicture::parse(QString *why) const
{
    const QSharedPointer<Parsed> result = parsed();
    if (!result)
        return false;
    if (why)
        *why = result->failure;
    return result->failure.isEmpty();
}

QByteArray DiagramPicture::svg() const
{
    return d ? d->svg : QByteArray();
}

QSizeF DiagramPicture::size() const
{
    return d ? d->size : QSizeF();
}

// May run the whole parse on the calling thread, as state() may too.
bool DiagramPicture::hasState() const
{
    const QSharedPointer<Parsed> result = parsed();
    return result && result->hasState;
}

// A default state when the picture is null, failed or carries none; hasState() tells these from a
// stored one.
DiagramState DiagramPicture::state() const
{
    const QSharedPointer<Parsed> result = parsed();
    return result ? result->state : DiagramState();
}

void DiagramPicture::paint(QPainter *painter, const QRectF &target) const
{
    if (!d || !target.isValid())
        return;
    // Not null, because d was checked above.
    const QSharedPointer<Parsed> parsed = this->parsed();
    if (!parsed->failure.isEmpty())
        return;
    parsed->renderer.render(painter, target);
    if (parsed->texts.isEmpty())
        return;
    // The view box mapped onto target, as QSvgRenderer does.
    const QRectF &viewBox = parsed->viewBox;
    // With a view box of 0 0 800 600 and a 400 by 300 target at (10, 20), the point (400, 300)
    // lands on (210, 170).
    const QTransform toTarget = QTransform::fromTranslate(-viewBox.x(), -viewBox.y()) *
                                QTransform::fromScale(target.width() / viewBox.width(),
                                                      target.height() / viewBox.height()) *
                                QTransform::fromTranslate(target.x(), target.y());
    painter->save();
    // Kept because setWorldTransform replaces the painter's transform; each run has to start from
    // the caller's.
    const QTransform world = painter->worldTransform();
    for (const TextRun &run : parsed->texts) {
        // A 100 pixel font scaled down, so fractional sizes keep their size.
        const qreal scale = run.pixelSize / 100;
        // Applied from left to right: font scale, place of the text, its own matrices, the target,
        // and last the caller's transform.
        painter->setWorldTransform(QTransform::fromScale(scale, scale) *
                                   QTransform::fromTranslate(run.position.x(), run.position.y()) *
                                   run.transform * toTarget * world);
        painter->setFont(run.font);
        painter->setPen(run.color);
        // Drawn at the origin since the position is already in the transform; the point is the
        // start of the baseline.
        painter->drawText(QPointF(0, 0), run.text);
    }
    painter->restore();
}
