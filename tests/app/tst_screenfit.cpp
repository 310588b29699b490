// The window on a screen smaller than its form: it fits the available area and every control
// stays reachable by scrolling. (The offscreen platform's screen is 800 x 600; the form's own
// size on a large screen is checked under Xvfb by e2e_small_screens.)
#include "mainwindowtestaccess.h"
#include "screenfit.h"

#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TstScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fitsAndScrolls_data();
    void fitsAndScrolls();

private:
    QTemporaryDir workDir;
};

void TstScreenFit::initTestCase()
{
    QVERIFY(workDir.isValid());
    QVERIFY(QDir::setCurrent(workDir.path()));
}

void TstScreenFit::fitsAndScrolls_data()
{
    QTest::addColumn<QString>("button");
    // The corners of the form: the last command button, the first, a view button.
    QTest::newRow("Quit, bottom right") << "quitButton";
    QTest::newRow("PDF<-Diag, bottom left of the right column") << "diagToPDF";
    QTest::newRow("fit view, in the view frame") << "winFit";
}

void TstScreenFit::fitsAndScrolls()
{
    QFETCH(QString, button);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect available = window.screen()->availableGeometry();
    QVERIFY2(available.height() < 862, "the offscreen screen was expected to be small");

    QVERIFY(ScreenFit::apply(&window));
    QVERIFY(window.frameGeometry().width() <= available.width() + 1);
    QVERIFY(window.height() <= available.height());
    auto *scroll = window.findChild<QScrollArea *>("centralScroll");
    QVERIFY(scroll);
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);

    // Scrolled to, the control can be used.
    auto *target = window.findChild<QPushButton *>(button);
    QVERIFY(target);
    scroll->ensureWidgetVisible(target);
    QApplication::processEvents();
    const QPoint centre = target->mapTo(scroll->viewport(), target->rect().center());
    QVERIFY2(scroll->viewport()->rect().contains(centre), qPrintable(button));
    QSignalSpy clicked(target, &QPushButton::clicked);
    if (button == QLatin1String("quitButton")) {
        QTest::mouseClick(target, Qt::LeftButton);
        QTRY_VERIFY(!window.isVisible());
    } else {
        // Unloaded, these do nothing but take the click.
        QTest::mouseClick(target, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
    }
    // Fitted once is enough.
    QVERIFY(!ScreenFit::apply(&window) || !window.isVisible());
}

QTEST_MAIN(TstScreenFit)
#include "tst_screenfit.moc"
