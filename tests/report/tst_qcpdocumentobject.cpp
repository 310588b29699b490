/*
 * Checks that a plot can be recorded as SVG, carried in a text format and painted back by a text
 * object handler at the right size and place. The plot tests go through generatePlotFormat, which
 * records the plot and wraps the picture in a QTextCharFormat. The size and drawing tests start
 * from a synthetic SVG instead, so their numbers do not depend on how a plot is rendered. Painting
 * ends in a white image whose dark pixels are measured. The refusal tests expect a null picture
 * together with a reason.
 */
#include "picturelimits.h"
#include "qcpdocumentobject.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QXmlStreamReader>
#include <QtTest>
#include <qcustomplot.h>

namespace {

// A diagram whose view box is area, filled black.
DiagramPicture filledPicture(const QRect &area)
{
    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    // Size and view box must be set before the painter starts, since the generator refuses to
    // change them while it is active. The view box keeps the origin of area, so QRect(10, 20, 600,
    // 300) gives a drawing that does not start at zero.
    generator.setSize(area.size());
    generator.setViewBox(area);
    QPainter painter(&generator);
    painter.fillRect(area, Qt::black);
    // Thin white stripes make any resampling at factor 1 visible.
    painter.setPen(QPen(Qt::white, 0));
    // The stripes are inset from all four edges, so the outline stays solid black and paintedArea
    // still finds the full rectangle. For a width of 600 they stand at x = 5, 15 and so on up to
    // 585.
    for (int x = area.left() + 5; x < area.right() - 5; x += 10)
        painter.drawLine(x, area.top() + 5, x, area.bottom() - 5);
    // The SVG is complete only after end(), so svg must not be read before this.
    painter.end();
    QString why;
    const DiagramPicture picture = DiagramPicture::fromSvg(svg, &why);
    // QVERIFY returns without a value and cannot be used in a function that returns a picture, so
    // a refused diagram stops the whole run.
    if (picture.isNull())
        qFatal("test diagram refused: %s", qPrintable(why));
    return picture;
}

// Smallest rectangle holding every pixel that is not white.
QRect paintedArea(const QImage &image)
{
    // Starts as a null rectangle, which the union treats as nothing, so an image without dark
    // pixels returns null. Callers use that to tell that nothing was painted.
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // A grey of 127 counts and 128 does not, so light fringes from antialiasing do not
            // widen the rectangle.
            if (qGray(line[x]) < 128)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

// Leaves white space around the largest drawing, which ends at x = 1250 and y = 640, so paint
// outside the expected area shows. The 32-bit format is what paintedArea needs for its cast to
// QRgb.
QImage whiteImage()
{
    QImage image(1400, 1000, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Draws four sine curves 10 apart with amplitude 5, so the values run from about -5 to 35. The
// legend is visible so that the graph names become part of the recording, where
// textsSurviveTheirRoundTrip looks for one.
void fillPlot(QCustomPlot *plot)
{
    plot->resize(700, 400);
    plot->legend->setVisible(true);
    for (int channel = 0; channel < 4; ++channel) {
        QCPGraph *graph = plot->addGraph();
        graph->setName(QStringLiteral("P%1").arg(channel + 1));
        QVector<double> keys, values;
        for (int i = 0; i < 200; ++i) {
            keys << i;
            values << channel * 10 + std::sin(i / 10.0) * 5;
        }
        graph->setData(keys, values, true);
    }
    // Must follow the data, because the ranges are taken from the graphs as they are at this
    // moment.
    plot->rescaleAxes();
}

} // namespace

// Qt Test calls initTestCase first and then the test slots; a slot with a _data partner runs once
// per row of that table. Each test builds its own plots, documents and images, so only the working
// directory is shared.
class TestQCPDocumentObject : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void generatePlotFormat_data();
    void generatePlotFormat();
    void intrinsicSize_data();
    void intrinsicSize();
    void drawObject_data();
    void drawObject();
    void drawObjectKeepsCallerClip();
    void documentRoundTrip();
    void widerThanTextShrinks();
    void recordsStateAndLeavesPlotAsItWas();
    void zoomedGraphsStayInsideAxisRect();
    void textsSurviveTheirRoundTrip_data();
    void textsSurviveTheirRoundTrip();
    void failedRecordingIsAnError();
    void fromSvg_data();
    void fromSvg();

private:
    QTemporaryDir m_dir;
};

void TestQCPDocumentObject::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Relative file names now resolve inside the temporary directory, not where the test was
    // started.
    QVERIFY(QDir::setCurrent(m_dir.path()));
}

void TestQCPDocumentObject::generatePlotFormat_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // fillPlot makes the widget 700 by 400, which neither row matches, so the recorded size has to
    // come from the arguments.
    QTest::newRow("report size") << 600 << 300;
    QTest::newRow("widget size differs") << 350 << 500;
}

void TestQCPDocumentObject::generatePlotFormat()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QCustomPlot plot;
    fillPlot(&plot);

    const QTextCharFormat format = QCPDocumentObject::generatePlotFormat(&plot, width, height);
    // Both numbers are written out so that renumbering either enum value fails here, even when the
    // code using it still agrees with itself.
    QCOMPARE(int(QCPDocumentObject::PlotTextFormat), 7998);
    QCOMPARE(int(QCPDocumentObject::PicturePropertyId), 1);
    QCOMPARE(format.objectType(), 7998);
    const QVariant value = format.property(QCPDocumentObject::PicturePropertyId);
    QCOMPARE(value.userType(), qMetaTypeId<DiagramPicture>());
    // The name is compared as text because the type id is assigned at run time and would not
    // reveal a rename.
    QCOMPARE(QMetaType::typeName(value.userType()), "DiagramPicture");
    const DiagramPicture picture = qvariant_cast<DiagramPicture>(value);
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.size(), QSizeF(width, height));
    QVERIFY(picture.svg().startsWith("<?xml"));

    // The recording holds the diagram itself, not just a frame.
    QImage image = whiteImage();
    QPainter painter(&image);
    picture.paint(&painter, QRectF(0, 0, width, height));
    painter.end();
    const QRect area = paintedArea(image);
    QVERIFY(!area.isEmpty());
    QVERIFY(QRect(0, 0, width, height).contains(area));
}

void TestQCPDocumentObject::intrinsicSize_data()
{
    QTest::addColumn<QVariant>("property");
    QTest::addColumn<QSizeF>("expected");
    QTest::addColumn<bool>("warns");

    QTest::newRow("diagram") << QVariant::fromValue(filledPicture(QRect(0, 0, 600, 300)))
                             << QSizeF(600, 300) << false;
    QTest::newRow("small") << QVariant::fromValue(filledPicture(QRect(0, 0, 40, 20)))
                           << QSizeF(40, 20) << false;
    // Only the extent of the view box counts; its origin at (10, 20) must not be added to the
    // size.
    QTest::newRow("offset origin")
        << QVariant::fromValue(filledPicture(QRect(10, 20, 600, 300))) << QSizeF(600, 300) << false;
    // The fallback has three ways in: no property, a property with a null picture and a property
    // of another type. Each gives 10 by 10 and a debug message.
    QTest::newRow("missing picture") << QVariant() << QSizeF(10, 10) << true;
    QTest::newRow("empty picture")
        << QVariant::fromValue(DiagramPicture()) << QSizeF(10, 10) << true;
    QTest::newRow("wrong type") << QVariant(QStringLiteral("x")) << QSizeF(10, 10) << true;
}

void TestQCPDocumentObject::intrinsicSize()
{
    QFETCH(QVariant, property);
    QFETCH(QSizeF, expected);
    QFETCH(bool, warns);

    QTextCharFormat format;
    format.setObjectType(QCPDocumentObject::PlotTextFormat);
    if (property.isValid())
        format.setProperty(QCPDocumentObject::PicturePropertyId, property);
    if (warns) {
        // The function name text differs slightly between compilers.
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral(
                                 "^virtual QSizeF QCPDocumentObject::intrinsicSize\\(QTextDocument "
                                 "?\\*, int, const QTextFormat ?&\\) Plot object is empty$")));
    }
    QCPDocumentObject handler;
    // Without a document there is no text width to fit into, so the picture's own size is
    // expected; widerThanTextShrinks covers the limit.
    QCOMPARE(handler.intrinsicSize(nullptr, 0, format), expected);
}

void TestQCPDocumentObject::drawObject_data()
{
    QTest::addColumn<QRect>("pictureArea");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QRect>("expected");

    QTest::newRow("equal size, factor 1")
        << QRect(0, 0, 600, 300) << QRectF(50, 40, 600, 300) << QRect(50, 40, 600, 300);
    // The smaller of the two ratios decides the scale, and the picture sits at the top left of
    // rect. Here the ratios are 2 and 3, so it becomes 1200 by 600 and the lower 300 rows of rect
    // stay white.
    QTest::newRow("larger rect scales up inside")
        << QRect(0, 0, 600, 300) << QRectF(50, 40, 1200, 900) << QRect(50, 40, 1200, 600);
    QTest::newRow("smaller rect scales down inside")
        << QRect(0, 0, 600, 300) << QRectF(50, 40, 300, 300) << QRect(50, 40, 300, 150);
    // The ratios are 2 and 1, so the height decides and the size is unchanged. This row therefore
    // also takes the pixel comparison in drawObject.
    QTest::newRow("taller picture keeps aspect")
        << QRect(0, 0, 300, 600) << QRectF(100, 20, 600, 600) << QRect(100, 20, 300, 600);
    // The view box origin has to be taken off before scaling; left in, it would shift the drawing
    // by (20, 40) at factor 2.
    QTest::newRow("picture origin not at zero")
        << QRect(10, 20, 600, 300) << QRectF(50, 40, 1200, 900) << QRect(50, 40, 1200, 600);
}

void TestQCPDocumentObject::drawObject()
{
    QFETCH(QRect, pictureArea);
    QFETCH(QRectF, rect);
    QFETCH(QRect, expected);

    const DiagramPicture picture = filledPicture(pictureArea);
    QCOMPARE(picture.size(), QSizeF(pictureArea.size()));
    QCPDocumentObject handler;
    QImage image = whiteImage();
    QPainter painter(&image);
    painter.translate(3, 0); // a caller transform must be kept, not reset
    const QTransform before = painter.transform();
    // The shift by -3 cancels the caller's translation, so expected is in plain image pixels. A
    // handler that reset the transform would paint three pixels too far left.
    handler.drawObject(&painter, rect.translated(-3, 0), nullptr, 0,
                       QCPDocumentObject::pictureFormat(picture));
    // The handler borrows the painter and must hand it back unchanged, or whatever is painted next
    // would be moved or cut.
    QCOMPARE(painter.transform(), before);
    QVERIFY(!painter.hasClipping());
    painter.end();

    const QRect area = paintedArea(image);
    QCOMPARE(area, expected);
    QVERIFY(rect.toRect().contains(area));

    // Scaled rows are left out because resampling alters the stripes, and only the outline can be
    // predicted for them.
    if (expected.size() == pictureArea.size()) {
        // Factor exactly 1: the pixels match an unscaled replay.
        QImage reference = whiteImage();
        QPainter direct(&reference);
        picture.paint(&direct, QRectF(expected));
        direct.end();
        QCOMPARE(image, reference);
    }
}

void TestQCPDocumentObject::drawObjectKeepsCallerClip()
{
    QCPDocumentObject handler;
    QImage image = whiteImage();
    QPainter painter(&image);
    const QRect callerClip(0, 0, 300, 1000);
    painter.setClipRect(callerClip);
    handler.drawObject(&painter, QRectF(50, 40, 1200, 900), nullptr, 0,
                       QCPDocumentObject::pictureFormat(filledPicture(QRect(0, 0, 600, 300))));
    QCOMPARE(painter.clipRegion(), QRegion(callerClip));
    painter.end();
    // Unclipped, the drawing would span x from 50 to 1249. The clip ends at 299, which leaves 250
    // columns at the full height of 600.
    QCOMPARE(paintedArea(image), QRect(50, 40, 250, 600));

    // A format without a picture paints nothing at all.
    QImage blank = whiteImage();
    QPainter blankPainter(&blank);
    handler.drawObject(&blankPainter, QRectF(0, 0, 600, 300), nullptr, 0, QTextCharFormat());
    blankPainter.end();
    QVERIFY(paintedArea(blank).isNull());
}

void TestQCPDocumentObject::documentRoundTrip()
{
    QCustomPlot plot;
    fillPlot(&plot);
    QTextDocument doc;
    // With no margin, layout coordinates equal image pixels when the contents are painted.
    doc.setDocumentMargin(0);
    QCPDocumentObject handler;
    // The layout asks this handler for the size and the painting of characters with this object
    // type, so it has to be registered before the text is laid out.
    doc.documentLayout()->registerHandler(QCPDocumentObject::PlotTextFormat, &handler);

    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("Before "));
    // A text object is one replacement character that carries the format. The text before it fills
    // positions 0 to 6, so the object stands at 7.
    cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                      QCPDocumentObject::generatePlotFormat(&plot, 600, 300));
    doc.setTextWidth(1000);

    QTextCursor probe(&doc);
    probe.setPosition(8); // format of the character before position 8
    QCOMPARE(probe.charFormat().objectType(), int(QCPDocumentObject::PlotTextFormat));
    QCOMPARE(doc.characterAt(7), QChar(QChar::ObjectReplacementCharacter));

    const QTextLayout *layout = doc.firstBlock().layout();
    QCOMPARE(layout->lineCount(), 1);
    const QTextLine line = layout->lineAt(0);
    const qreal objectStart = line.cursorToX(7);
    // Cursor positions 7 and 8 enclose the object, so their distance is its laid out width.
    QCOMPARE(line.cursorToX(8) - objectStart, 600.0);
    // The line also holds ordinary text, whose descent can add to the height, so 300 is only a
    // lower bound.
    QVERIFY(line.height() >= 300);

    // Painting the document runs the handler: the diagram shows up in its slot.
    QImage image = whiteImage();
    QPainter painter(&image);
    doc.drawContents(&painter);
    painter.end();
    // The object stands on the baseline, which lies at line.y() plus the ascent, so its top is 300
    // above that.
    const QRect slot(qRound(objectStart), qRound(line.y() + line.ascent() - 300), 600, 300);
    QImage cut = image.copy(slot);
    QVERIFY(!paintedArea(cut).isNull());
    // right() is the last column of the slot; starting two further on leaves one column for
    // rounding.
    QImage right = image.copy(QRect(slot.right() + 2, 0, 100, 1000));
    QVERIFY(paintedArea(right).isNull());
}

void TestQCPDocumentObject::widerThanTextShrinks()
{
    QTextDocument doc;
    doc.setDocumentMargin(4);
    QCPDocumentObject handler;
    QTextCharFormat format = QCPDocumentObject::pictureFormat(filledPicture(QRect(0, 0, 680, 340)));
    doc.setTextWidth(508);
    // The margin of 4 on both sides leaves 508 - 8 = 500 for content, so 680 by 340 shrinks to 500
    // by 250 with its aspect kept.
    QCOMPARE(handler.intrinsicSize(&doc, 0, format), QSizeF(500, 250));
    doc.setTextWidth(1000);
    // Now 992 are available, and a narrower picture is not enlarged to fill them.
    QCOMPARE(handler.intrinsicSize(&doc, 0, format), QSizeF(680, 340));
}

void TestQCPDocumentObject::recordsStateAndLeavesPlotAsItWas()
{
    QCustomPlot plot;
    fillPlot(&plot);
    plot.xAxis->setRange(100, 300);
    plot.yAxis->setRange(-5, 60);
    plot.legend->setVisible(false);
    // A cursor line is only a picture of a cursor: the state takes the times it is given.
    auto *line = new QCPItemStraightLine(&plot);
    line->point1->setCoords(150, 0);
    line->point2->setCoords(150, 1);
    auto *readout = new QCPItemText(&plot);
    readout->setClipToAxisRect(false);
    readout->position->setType(QCPItemPosition::ptAbsolute);
    readout->position->setCoords(100, 20);
    readout->setText(QStringLiteral("readout"));
    QStringList layersBefore;
    for (int i = 0; i < plot.layerCount(); ++i)
        layersBefore << plot.layer(i)->name();
    // Kept as pointers, so that an item moved to another layer, lost or added by the recording
    // shows up.
    QList<QCPLayerable *> mainBefore = plot.layer(QStringLiteral("main"))->children();

    // The factor 2.0 turns the x range 100 to 300 into 200 to 600 ms, while the cursor times pass
    // unscaled. The plot holds a single line, so getting both 300 and 501 back shows that they
    // come from the argument.
    const DiagramState given = DiagramState::fromPlot(&plot, 2.0, {300, 501});
    const DiagramPicture picture =
        QCPDocumentObject::picture(QCPDocumentObject::generatePlotFormat(&plot, 600, 300, given));
    QVERIFY(picture.hasState());
    DiagramState expected;
    expected.timeFromMs = 200;
    expected.timeToMs = 600;
    expected.valueFrom = -5;
    expected.valueTo = 60;
    expected.legend = false;
    expected.cursorTimesMs = {300, 501};
    QCOMPARE(picture.state(), expected);

    QStringList layersAfter;
    for (int i = 0; i < plot.layerCount(); ++i)
        layersAfter << plot.layer(i)->name();
    QCOMPARE(layersAfter, layersBefore);
    QCOMPARE(readout->layer()->name(), QStringLiteral("main"));
    QList<QCPLayerable *> mainAfter = plot.layer(QStringLiteral("main"))->children();
    // Sorting removes the order from the comparison: what counts is that the same objects are on
    // the layer.
    std::sort(mainBefore.begin(), mainBefore.end());
    std::sort(mainAfter.begin(), mainAfter.end());
    QCOMPARE(mainAfter, mainBefore);
    QCOMPARE(plot.xAxis->range(), QCPRange(100, 300));
}

void TestQCPDocumentObject::zoomedGraphsStayInsideAxisRect()
{
    // As the window sets it up: fixed margins, the readouts above the axis rect.
    QCustomPlot plot;
    plot.resize(700, 400);
    plot.axisRect()->setAutoMargins(QCP::msNone);
    plot.axisRect()->setMargins(QMargins(40, 100, 40, 50));
    QCPGraph *graph = plot.addGraph();
    graph->setPen(QPen(Qt::red, 3));
    graph->setBrush(QColor(255, 0, 0, 60));
    QVector<double> keys, values;
    for (int i = 0; i < 1000; ++i) {
        keys << i;
        // The curve swings between -30 and 130 while the y axis shows only 40 to 60, so its peaks
        // and troughs must be cut at the axis rect.
        values << 50 + 80 * std::sin(i / 30.0);
    }
    graph->setData(keys, values, true);
    plot.xAxis->setRange(100, 300);
    plot.yAxis->setRange(40, 60);
    auto *readout = new QCPItemText(&plot);
    readout->setClipToAxisRect(false);
    // Absolute pixels keep the readout around (300, 40), above the axis rect that begins at y =
    // 100, so clipping the graphs must not remove it.
    readout->position->setType(QCPItemPosition::ptAbsolute);
    readout->position->setCoords(300, 40);
    readout->setColor(Qt::blue);
    readout->setFont(QFont(QStringLiteral("DejaVu Sans"), 20, QFont::Bold));
    readout->setText(QStringLiteral("READOUT"));

    const DiagramPicture picture =
        QCPDocumentObject::picture(QCPDocumentObject::generatePlotFormat(&plot, 600, 300));
    QImage image(600, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    picture.paint(&painter, QRectF(0, 0, 600, 300));
    painter.end();

    // Follows from the fixed margins at the recorded size: 600 - 40 - 40 = 520 wide and 300 - 100
    // - 50 = 150 high.
    const QRect axisRect(40, 100, 520, 150);
    int redInside = 0;
    int blue = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The translucent fill counts as red too: alpha 60 over white gives about (255, 195,
            // 195), just under the limit of 200.
            const bool red = pixel.red() > 150 && pixel.green() < 200 && pixel.blue() < 200 &&
                             pixel.red() - pixel.blue() > 40;
            // Two pixels of tolerance allow for the 3 pixel wide pen and antialiasing at the edge.
            if (red && !axisRect.adjusted(-2, -2, 2, 2).contains(x, y))
                QFAIL(qPrintable(
                    QStringLiteral("graph at %1,%2 outside the axis rect").arg(x).arg(y)));
            redInside += red;
            blue += pixel.blue() > 150 && pixel.red() < 100 && !axisRect.contains(x, y);
        }
    }
    // Without these two counts an empty recording would pass, since it has no red pixel outside
    // the axis rect.
    QVERIFY(redInside > 1000);
    QVERIFY2(blue > 50, "the readout above the axis rect is missing");
}

// Characters XML forbids, in a readout and a legend name, come back as U+FFFD; the diagram
// stays.
void TestQCPDocumentObject::textsSurviveTheirRoundTrip_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("shown");

    const QString fffd(QChar::ReplacementCharacter);
    QTest::newRow("NUL") << QStringLiteral("b") + QChar(0) + QStringLiteral("ar")
                         << "b" + fffd + "ar";
    QTest::newRow("escape") << QStringLiteral("\x1b[31mbar") << fffd + "[31mbar";
    // The literal is split because a hex escape takes all hex digits that follow it; joined, \x07a
    // would be one character.
    QTest::newRow("bell and backspace") << QStringLiteral("b\x07"
                                                          "a\x08"
                                                          "r")
                                        << "b" + fffd + "a" + fffd + "r";
    // This and the next code are not control characters, so a filter on low codes alone would let
    // them through.
    QTest::newRow("U+FFFE") << QStringLiteral("bar") + QChar(0xFFFE) << "bar" + fffd;
    QTest::newRow("U+FFFF") << QChar(0xFFFF) + QStringLiteral("bar") << fffd + "bar";
    // These are legal in XML once escaped. The text already contains an escaped ampersand, which
    // must come back as it was and not be reduced to one character.
    QTest::newRow("markup characters") << QStringLiteral("<b>&amp;\"'") << "<b>&amp;\"'";
}

void TestQCPDocumentObject::textsSurviveTheirRoundTrip()
{
    QFETCH(QString, unit);
    QFETCH(QString, shown);
    QCustomPlot plot;
    fillPlot(&plot);
    plot.graph(0)->setName(QStringLiteral("P1 ") + unit);
    auto *readout = new QCPItemText(&plot);
    readout->setClipToAxisRect(false);
    readout->position->setType(QCPItemPosition::ptAbsolute);
    readout->position->setCoords(200, 30);
    readout->setText(QStringLiteral("5.0 ") + unit);

    QString error;
    const DiagramPicture picture = QCPDocumentObject::picture(
        QCPDocumentObject::generatePlotFormat(&plot, 600, 300, 1.0, &error));
    QVERIFY2(!picture.isNull(), qPrintable(error));
    QVERIFY(error.isEmpty());

    QStringList texts;
    QXmlStreamReader xml(picture.svg());
    bool inText = false;
    // atEnd() is also true after a parse error, so the loop ends either way and hasError() has to
    // be asked afterwards.
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text")) {
            texts.append(QString());
            inText = true;
        } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("text")) {
            inText = false;
        } else if (token == QXmlStreamReader::Characters && inText) {
            // The reader may deliver one text in several pieces, so each is appended to the
            // current entry.
            texts.last() += xml.text();
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // A character that the label's font lacks is drawn in another font, in a text element of
    // its own, so a label may be split; which fonts are installed decides where.
    const QString read = texts.join(QString());
    QVERIFY2(read.contains(QStringLiteral("5.0 ") + shown), qPrintable(texts.join(" | ")));
    QVERIFY2(read.contains(QStringLiteral("P1 ") + shown), qPrintable(texts.join(" | ")));
}

// A plot holding what a diagram never does (a pixmap) cannot be read back: the caller learns
// why, and gets no diagram to insert.
void TestQCPDocumentObject::failedRecordingIsAnError()
{
    QCustomPlot plot;
    fillPlot(&plot);
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::red);
    auto *item = new QCPItemPixmap(&plot);
    // The axes run from 0 to 199 and from about -5 to 35, so this point is visible. An item
    // clipped away might leave nothing to refuse.
    item->topLeft->setCoords(50, 15); // inside the axis rect
    item->setPixmap(pixmap);

    QString error;
    const QTextCharFormat format =
        QCPDocumentObject::generatePlotFormat(&plot, 600, 300, 1.0, &error);
    QVERIFY(QCPDocumentObject::picture(format).isNull());
    // The format must not carry the object type, or a caller inserting it would get an object
    // without a picture.
    QVERIFY(format.objectType() != QCPDocumentObject::PlotTextFormat);
    QCOMPARE(error, QStringLiteral("The diagram could not be recorded: it holds <image>, which "
                                   "diagrams never do."));
    // Without a place for the reason the result is the same.
    QVERIFY(QCPDocumentObject::picture(QCPDocumentObject::generatePlotFormat(&plot, 600, 300))
                .isNull());
}

void TestQCPDocumentObject::fromSvg_data()
{
    QTest::addColumn<QByteArray>("svg");
    QTest::addColumn<QString>("why"); // empty: accepted

    const QByteArray head = "<?xml version=\"1.0\"?>\n<svg width=\"600\" height=\"300\" "
                            "viewBox=\"0 0 600 300\" xmlns=\"http://www.w3.org/2000/svg\" "
                            "xmlns:xlink=\"http://www.w3.org/1999/xlink\">";
    const QByteArray rect = "<rect x=\"1\" y=\"1\" width=\"50\" height=\"20\" fill=\"red\"/>";
    QTest::newRow("plain drawing") << QByteArray(head + rect + "</svg>") << QString();
    // The padding alone has the permitted size, so the tags around it push the file over. Spaces
    // keep it well-formed, which leaves the size as the only reason to refuse.
    QTest::newRow("larger than the file limit")
        << QByteArray(head + QByteArray(int(PictureLimits::maxDiagramBytes), ' ') + "</svg>")
        << "larger than";
    // replace() works in place, hence the copy of head. View box and declared size are spoilt in
    // separate rows, so each has to be checked by itself.
    QTest::newRow("absurd view box")
        << QByteArray(head).replace("0 0 600 300", "0 0 1e9 1e9") + rect + "</svg>"
        << "declared size";
    QTest::newRow("absurd declared size")
        << QByteArray(head).replace("width=\"600\" height=\"300\"",
                                    "width=\"1e9\" height=\"1e9\"") +
               rect + "</svg>"
        << "declared size";
    QTest::newRow("picture from another file")
        << QByteArray(head + "<image width=\"5\" height=\"5\" xlink:href=\"/etc/passwd\"/></svg>")
        << "<image>";
    // The target lies in the same file, yet the element is refused by its name.
    QTest::newRow("reused element")
        << QByteArray(head + "<g id=\"a\">" + rect + "</g><use xlink:href=\"#a\"/></svg>")
        << "<use>";
    QTest::newRow("reference on a plain element")
        << QByteArray(head + "<g xlink:href=\"x.svg\">" + rect + "</g></svg>") << "refers";
    QTest::newRow("entities")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"aaaa\">]>"
                      "<svg viewBox=\"0 0 600 300\" xmlns=\"http://www.w3.org/2000/svg\">"
                      "<text>&a;</text></svg>")
        << "document type";
    QTest::newRow("not SVG") << QByteArray("QPIC\x0b\x00\x07") << "well-formed";
    QTest::newRow("other root element") << QByteArray("<html><body/></html>") << "not an SVG file";
    QTest::newRow("truncated") << QByteArray(head + "<rect x=\"1\"") << "well-formed";
    // Opening and closing tags balance at 100 each, so only the depth is wrong.
    QTest::newRow("nested too deeply") << QByteArray(head + QByteArray("<g>").repeated(100) +
                                                     QByteArray("</g>").repeated(100) + "</svg>")
                                       << "nested";
}

void TestQCPDocumentObject::fromSvg()
{
    QFETCH(QByteArray, svg);
    QFETCH(QString, why);

    QString reason;
    const DiagramPicture picture = DiagramPicture::fromSvg(svg, &reason);
    if (why.isEmpty()) {
        QVERIFY2(!picture.isNull(), qPrintable(reason));
        QCOMPARE(picture.size(), QSizeF(600, 300));
        QVERIFY(!picture.hasState());
        // The accepted bytes must come back exactly as given, not written anew from a parsed form.
        QCOMPARE(picture.svg(), svg);
    } else {
        QVERIFY(picture.isNull());
        // Only a fragment of the reason is compared, so the wording around it can change without
        // breaking the table.
        QVERIFY2(reason.contains(why), qPrintable(reason));
    }
}

// QCustomPlot is a widget, so these tests need the application object that this macro creates.
QTEST_MAIN(TestQCPDocumentObject)
#include "tst_qcpdocumentobject.moc"
