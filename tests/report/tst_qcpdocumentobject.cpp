#include "qcpdocumentobject.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPicture>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>
#include <qcustomplot.h>

namespace {

QPicture filledPicture(const QRect &area)
{
    QPicture picture;
    QPainter painter(&picture);
    painter.fillRect(area, Qt::black);
    // Thin white stripes make any resampling at factor 1 visible.
    painter.setPen(QPen(Qt::white, 0));
    for (int x = area.left() + 5; x < area.right() - 5; x += 10)
        painter.drawLine(x, area.top() + 5, x, area.bottom() - 5);
    painter.end();
    return picture;
}

// Smallest rectangle holding every pixel that is not white.
QRect paintedArea(const QImage &image)
{
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(line[x]) < 128)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

QImage whiteImage()
{
    QImage image(1400, 1000, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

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
    plot->rescaleAxes();
}

} // namespace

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

private:
    QTemporaryDir m_dir;
};

void TestQCPDocumentObject::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir::setCurrent(m_dir.path()));
}

void TestQCPDocumentObject::generatePlotFormat_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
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
    QCOMPARE(int(QCPDocumentObject::PlotTextFormat), 7998);
    QCOMPARE(int(QCPDocumentObject::PicturePropertyId), 1);
    QCOMPARE(format.objectType(), 7998);
    const QVariant value = format.property(QCPDocumentObject::PicturePropertyId);
    QCOMPARE(value.userType(), qMetaTypeId<QPicture>());
    QCOMPARE(QMetaType::typeName(value.userType()), "QPicture");
    const QPicture picture = qvariant_cast<QPicture>(value);
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.boundingRect(), QRect(0, 0, width, height));

    // The recording holds the diagram itself, not just a frame.
    QImage image = whiteImage();
    QPainter painter(&image);
    painter.drawPicture(0, 0, picture);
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
    QTest::newRow("offset origin")
        << QVariant::fromValue(filledPicture(QRect(10, 20, 600, 300))) << QSizeF(600, 300) << false;
    QTest::newRow("missing picture") << QVariant() << QSizeF(10, 10) << true;
    QTest::newRow("empty picture") << QVariant::fromValue(QPicture()) << QSizeF(10, 10) << true;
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
    QCOMPARE(handler.intrinsicSize(nullptr, 0, format), expected);
}

void TestQCPDocumentObject::drawObject_data()
{
    QTest::addColumn<QRect>("pictureArea");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QRect>("expected");

    QTest::newRow("equal size, factor 1")
        << QRect(0, 0, 600, 300) << QRectF(50, 40, 600, 300) << QRect(50, 40, 600, 300);
    QTest::newRow("larger rect scales up inside")
        << QRect(0, 0, 600, 300) << QRectF(50, 40, 1200, 900) << QRect(50, 40, 1200, 600);
    QTest::newRow("smaller rect scales down inside")
        << QRect(0, 0, 600, 300) << QRectF(50, 40, 300, 300) << QRect(50, 40, 300, 150);
    QTest::newRow("taller picture keeps aspect")
        << QRect(0, 0, 300, 600) << QRectF(100, 20, 600, 600) << QRect(100, 20, 300, 600);
    QTest::newRow("picture origin not at zero")
        << QRect(10, 20, 600, 300) << QRectF(50, 40, 1200, 900) << QRect(50, 40, 1200, 600);
}

void TestQCPDocumentObject::drawObject()
{
    QFETCH(QRect, pictureArea);
    QFETCH(QRectF, rect);
    QFETCH(QRect, expected);

    const QPicture picture = filledPicture(pictureArea);
    QCOMPARE(picture.boundingRect(), pictureArea);
    QCPDocumentObject handler;
    QImage image = whiteImage();
    QPainter painter(&image);
    painter.translate(3, 0); // a caller transform must be kept, not reset
    const QTransform before = painter.transform();
    handler.drawObject(&painter, rect.translated(-3, 0), nullptr, 0,
                       QCPDocumentObject::pictureFormat(picture));
    QCOMPARE(painter.transform(), before);
    QVERIFY(!painter.hasClipping());
    painter.end();

    const QRect area = paintedArea(image);
    QCOMPARE(area, expected);
    QVERIFY(rect.toRect().contains(area));

    if (expected.size() == pictureArea.size()) {
        // Factor exactly 1: the pixels match an unscaled replay.
        QImage reference = whiteImage();
        QPainter direct(&reference);
        direct.drawPicture(expected.topLeft() - pictureArea.topLeft(), picture);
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
    doc.setDocumentMargin(0);
    QCPDocumentObject handler;
    doc.documentLayout()->registerHandler(QCPDocumentObject::PlotTextFormat, &handler);

    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("Before "));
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
    QCOMPARE(line.cursorToX(8) - objectStart, 600.0);
    QVERIFY(line.height() >= 300);

    // Painting the document runs the handler: the diagram shows up in its slot.
    QImage image = whiteImage();
    QPainter painter(&image);
    doc.drawContents(&painter);
    painter.end();
    const QRect slot(qRound(objectStart), qRound(line.y() + line.ascent() - 300), 600, 300);
    QImage cut = image.copy(slot);
    QVERIFY(!paintedArea(cut).isNull());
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
    QCOMPARE(handler.intrinsicSize(&doc, 0, format), QSizeF(500, 250));
    doc.setTextWidth(1000);
    QCOMPARE(handler.intrinsicSize(&doc, 0, format), QSizeF(680, 340));
}

QTEST_MAIN(TestQCPDocumentObject)
#include "tst_qcpdocumentobject.moc"
