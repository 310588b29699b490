// The window on a dark palette: the measurement table's channel names stand out from their
// background, the report stays black on white as printed, and a light palette keeps the
// channels' own colours.
#include "legiblecolor.h"
#include "mainwindowtestaccess.h"

#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace {

QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(45, 45, 48));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(30, 30, 30));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::Button, QColor(50, 50, 54));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    return p;
}

} // namespace

class TstDarkStyle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { QApplication::setPalette(lightPalette); }
    void contrast_data();
    void contrast();
    void channelNames_data();
    void channelNames();
    void reportStaysPaper();

private:
    QTemporaryDir workDir;
    QPalette lightPalette;
};

void TstDarkStyle::initTestCase()
{
    QVERIFY(QDir::setCurrent(workDir.path()));
    lightPalette = QApplication::palette();
}

void TstDarkStyle::contrast_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QColor>("background");
    QTest::newRow("blue on near-black") << QColor(Qt::blue) << QColor(30, 30, 30);
    QTest::newRow("dark red on dark grey") << QColor(Qt::darkRed) << QColor(50, 50, 54);
    QTest::newRow("yellow on white") << QColor(Qt::yellow) << QColor(Qt::white);
    QTest::newRow("black on black") << QColor(Qt::black) << QColor(Qt::black);
}

void TstDarkStyle::contrast()
{
    QFETCH(QColor, color);
    QFETCH(QColor, background);
    const QColor shade = LegibleColor::against(color, background);
    QVERIFY2(LegibleColor::contrast(shade, background) >= LegibleColor::MinimumContrast,
             qPrintable(shade.name()));
    // The hue is kept wherever there is one.
    if (color.hslHue() >= 0 && shade.hslSaturation() > 0)
        QVERIFY(qAbs(shade.hslHue() - color.hslHue()) <= 2);
    // A colour that reads already is left alone.
    QCOMPARE(LegibleColor::against(Qt::black, Qt::white), QColor(Qt::black));
}

void TstDarkStyle::channelNames_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("switchedLater");
    QTest::newRow("dark from the start") << true << false;
    QTest::newRow("switched to dark while open") << true << true;
    QTest::newRow("light keeps the channel colours") << false << false;
}

void TstDarkStyle::channelNames()
{
    QFETCH(bool, dark);
    QFETCH(bool, switchedLater);
    if (dark && !switchedLater)
        QApplication::setPalette(darkPalette());
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (switchedLater)
        QApplication::setPalette(darkPalette());
    auto *table = window.findChild<QTableWidget *>("measureTable");
    const QColor background = table->palette().color(QPalette::Button);
    const QColor meant[5] = {Qt::darkRed, Qt::red, Qt::blue, Qt::darkGreen, Qt::magenta};
    for (int r = 0; r < 5; ++r) {
        const QColor shown = table->verticalHeaderItem(r)->foreground().color();
        if (dark)
            QVERIFY2(LegibleColor::contrast(shown, background) >= LegibleColor::MinimumContrast,
                     qPrintable(QStringLiteral("row %1: %2").arg(r).arg(shown.name())));
        else
            QCOMPARE(shown, meant[r]);
    }
}

void TstDarkStyle::reportStaysPaper()
{
    QApplication::setPalette(darkPalette());
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *edit = window.findChild<QTextEdit *>("textEdit");
    QCOMPARE(edit->palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(edit->palette().color(QPalette::Text), QColor(Qt::black));
    // What the editor shows is white where nothing is written.
    const QImage shot = edit->viewport()->grab().toImage();
    QCOMPARE(QColor(shot.pixel(shot.width() - 5, shot.height() - 5)), QColor(Qt::white));
    if (!qEnvironmentVariableIsEmpty("TRACEBOOK_DOCS"))
        window.grab().save(qEnvironmentVariable("TRACEBOOK_DOCS") + "/dark-style.png");
}

QTEST_MAIN(TstDarkStyle)
#include "tst_darkstyle.moc"
