// Loading a recording through the window, the cursor readout and the view
// controls, driven through the real widgets.
#include "mainwindowtestaccess.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <iostream>
#include <memory>
#include <sstream>

namespace {

// A 15-line header with captions, then `lines` sample lines.
QByteArray recording(int du, int tb, const QByteArray &samples, quint32 ts = 1589366400)
{
    QByteArray b;
    b += "Start time," + QByteArray::number(ts) + "\n";
    b += "Recorder,1111\nTrigger,0\nThreshold,0\nEdge,0\n";
    b += "Duration," + QByteArray::number(du) + "\n";
    b += "Time base," + QByteArray::number(tb) + "\n";
    b += "FS1,10\nFS2,200\nFS3,20\nFS4,5\n";
    b += "U1,bar\nU2,\xc2\xb0"
         "C\nU3,mA\nU4,\n";
    return b + samples;
}

// 1000 samples: channel 0 rises 0..9.99 bar, channel 1 is 150 % at sample 500.
QByteArray rampSamples()
{
    QByteArray s;
    for (int i = 0; i < 1000; ++i) {
        const double c1 = i == 500 ? 300.0 : 20.0;
        s += QByteArray::number(i) + "," + QByteArray::number(i / 100.0) + "," +
             QByteArray::number(c1) + ",-2," + QByteArray::number(i % 10) + "\n";
    }
    return s;
}

struct CoutCapture
{
    std::stringstream buffer;
    std::streambuf *old;
    CoutCapture() : old(std::cout.rdbuf(buffer.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(old); }
};

} // namespace

class TstRecordingView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadThroughDialog();
    void loadSetsFields_data();
    void loadSetsFields();
    void refusedFileChangesNothing_data();
    void refusedFileChangesNothing();
    void cancelledDialogOnlyClearsCursors();
    void cursorTexts_data();
    void cursorTexts();
    void cursorEdges_data();
    void cursorEdges();
    void cursorButtons();
    void cursorBeforeLoad();
    void emptyRecordingCursor();
    void cursorPastTheLastSample();
    void viewButtons();
    void viewButtonsBeforeLoad();
    void legendBox();

private:
    QTemporaryDir workDir;
    std::unique_ptr<MainWindow> window;
    QCustomPlot *plot() const { return window->findChild<QCustomPlot *>("plot"); }
    QString write(const QString &name, const QByteArray &content);
    void loadFile(const QString &path, bool vanish = false);
    void clickKey(double key, Qt::MouseButton button = Qt::RightButton);
    QStringList texts() const;
};

void TstRecordingView::initTestCase()
{
    QVERIFY(workDir.isValid());
    QVERIFY(QDir::setCurrent(workDir.path()));
    QDir().mkpath("data");
}

void TstRecordingView::init()
{
    QSettings().clear(); // no folder remembered from an earlier test
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TstRecordingView::cleanup()
{
    window.reset();
}

QString TstRecordingView::write(const QString &name, const QByteArray &content)
{
    QFile f(workDir.filePath("data/" + name));
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write fixture");
    return f.fileName();
}

// Presses LoadDiag and picks `path` in the file dialog.
void TstRecordingView::loadFile(const QString &path, bool vanish)
{
    answerNextDialog<QFileDialog>([path, vanish](QFileDialog *d) {
        typeFileName(d, path);
        // The dialog only accepts existing files; removing it now makes the open fail.
        if (vanish)
            QFile::remove(path);
    });
    window->findChild<QPushButton *>("loadDiag")->click();
    if (!MainWindowTestAccess::waitForLoad(*window))
        QFAIL("the load did not end");
}

void TstRecordingView::clickKey(double key, Qt::MouseButton button)
{
    const int x = qRound(plot()->xAxis->coordToPixel(key));
    const int y = qRound(plot()->yAxis->coordToPixel(50));
    QTest::mouseClick(plot(), button, {}, QPoint(x, y));
}

// The texts of all text items, in creation order.
QStringList TstRecordingView::texts() const
{
    QStringList out;
    for (int i = 0; i < plot()->itemCount(); ++i)
        if (auto *t = qobject_cast<QCPItemText *>(plot()->item(i)))
            out << t->text();
    return out;
}

void TstRecordingView::loadThroughDialog()
{
    const QString path = write("run.2.csv", recording(1, 1, rampSamples()));
    clickKey(10); // a cursor before the load must not survive it... nothing happens yet
    QCOMPARE(plot()->itemCount(), 0);
    loadFile(path);
    QVERIFY(MainWindowTestAccess::curveloaded(*window));
    QCOMPARE(window->findChild<QLabel *>("statusLabel")->text(), QStringLiteral("run.2"));
    QCOMPARE(plot()->graph(0)->dataCount(), 1000);
    QCOMPARE(plot()->graph(0)->dataMainValue(250), 25.0); // 2.5 bar of 10
    QCOMPARE(plot()->graph(1)->dataMainValue(500), 150.0);
    QCOMPARE(plot()->xAxis->range(), QCPRange(0, 1000));
    QCOMPARE(plot()->yAxis->range(), QCPRange(0, 101)); // value axis left alone
    QCOMPARE(plot()->xAxis->label(),
             QStringLiteral("t0: 2020-05-13 10:40:00   -   Kelmar Tracebook 1.0"));

    // Cursors go with the next load.
    clickKey(10);
    QCOMPARE(plot()->itemCount(), 6);
    loadFile(path);
    QCOMPARE(plot()->itemCount(), 0);
}

void TstRecordingView::loadSetsFields_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("xUpper");
    QTest::addColumn<QString>("u1");
    QTest::addColumn<double>("max0");
    QTest::addColumn<double>("max2");

    QTest::newRow("ramp") << recording(1, 1, rampSamples()) << 1000 << 1000.0
                          << QStringLiteral("°C") << 99.9 << 0.0;
    // The graphs hold the lines the file has; the view spans the declared length.
    QTest::newRow("fewer lines than declared")
        << recording(2, 10, "0,5,0,0,0\n") << 1 << 2000.0 << QStringLiteral("°C") << 50.0 << 0.0;
    // The window must grow beyond the device's 120 000 samples.
    QTest::newRow("longer than device limit")
        << recording(150, 1, QByteArray("0,1,1,1,1\n").repeated(150000)) << 150000 << 150000.0
        << QStringLiteral("°C") << 10.0 << 5.0;
    QTest::newRow("windows-1252 unit") << recording(1, 1, "0,1,2,3,4\n").replace("\xc2\xb0", "\xb0")
                                       << 1 << 1000.0 << QStringLiteral("°C") << 10.0 << 15.0;
}

void TstRecordingView::loadSetsFields()
{
    QFETCH(QByteArray, content);
    QFETCH(int, points);
    QFETCH(double, xUpper);
    QFETCH(QString, u1);
    QFETCH(double, max0);
    QFETCH(double, max2);
    loadFile(write("fields.csv", content));
    for (int k = 0; k < 4; ++k) {
        QCOMPARE(plot()->graph(k)->dataCount(), points);
        QCOMPARE(plot()->graph(k)->dataMainKey(points - 1), double(points - 1));
    }
    QCOMPARE(plot()->xAxis->range().upper, xUpper);
    QCOMPARE(QString::fromStdString(MainWindowTestAccess::u(*window, 1)), u1);
    QCOMPARE(MainWindowTestAccess::ymax(*window, 0), max0);
    QCOMPARE(MainWindowTestAccess::ymax(*window, 2), max2);
    QCOMPARE(MainWindowTestAccess::e(*window, 1), 200.0);
}

void TstRecordingView::refusedFileChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reasonPart");
    QTest::newRow("negative du") << "neg.csv" << recording(-3, 1, "") << "negative";
    QTest::newRow("huge du") << "huge.csv" << recording(2147483647, 1, "") << "supported";
    QTest::newRow("du times 1000 overflows int")
        << "over.csv" << recording(3000000, 1, "") << "supported";
    QTest::newRow("file gone before opening") << "gone.csv" << QByteArray("x") << "No such file";
}

void TstRecordingView::refusedFileChangesNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, reasonPart);
    loadFile(write("good.csv", recording(1, 1, rampSamples())));
    const QString label = plot()->xAxis->label();
    const QString path =
        name.isEmpty() ? workDir.filePath("data/absent.csv") : write(name, content);

    QString shown;
    answerNextDialog<QMessageBox>([&shown](QMessageBox *box) {
        shown = box->windowTitle() + "|" + box->text();
        box->accept();
    });
    loadFile(path, name == "gone.csv");
    QVERIFY2(shown.startsWith("error|"), qPrintable(shown));
    QVERIFY2(shown.contains(QFileInfo(path).fileName()), qPrintable(shown));
    QVERIFY2(shown.contains(reasonPart), qPrintable(shown));

    QCOMPARE(window->findChild<QLabel *>("statusLabel")->text(), QStringLiteral("good"));
    QCOMPARE(MainWindowTestAccess::projectname(*window), QStringLiteral("good"));
    QCOMPARE(MainWindowTestAccess::du(*window), 1);
    QCOMPARE(plot()->graph(0)->dataCount(), 1000);
    QCOMPARE(plot()->graph(1)->dataMainValue(500), 150.0);
    QCOMPARE(plot()->xAxis->label(), label);
    QCOMPARE(plot()->xAxis->range(), QCPRange(0, 1000));
    // The old recording still answers cursor clicks.
    clickKey(250);
    QCOMPARE(texts().value(1), QStringLiteral("2.5 bar"));
}

void TstRecordingView::cancelledDialogOnlyClearsCursors()
{
    loadFile(write("c.csv", recording(1, 1, rampSamples())));
    clickKey(100);
    QCOMPARE(plot()->itemCount(), 6);
    answerNextDialog<QFileDialog>([](QFileDialog *d) { d->reject(); });
    window->findChild<QPushButton *>("loadDiag")->click();
    QCOMPARE(plot()->itemCount(), 0);
    QCOMPARE(plot()->graph(0)->dataCount(), 1000);
    QCOMPARE(window->findChild<QLabel *>("statusLabel")->text(), QStringLiteral("c"));
}

void TstRecordingView::cursorTexts_data()
{
    QTest::addColumn<int>("tb");
    QTest::addColumn<QString>("time");
    QTest::newRow("1 ms") << 1 << "1234 ms";
    QTest::newRow("10 ms") << 10 << "12.34 s";
    QTest::newRow("100 ms") << 100 << "123.4 s";
    QTest::newRow("1 s") << 1000 << "1234 s";
    QTest::newRow("10 s") << 10000 << "12340 s";
    QTest::newRow("unknown time base in ms") << 7 << "8638 ms";
}

void TstRecordingView::cursorTexts()
{
    QFETCH(int, tb);
    QFETCH(QString, time);
    QByteArray s;
    for (int i = 0; i < 2000; ++i)
        s += QByteArray::number(i) + "," + QByteArray::number(i / 1000.0) + ",50,-1.5,2.5\n";
    loadFile(write("t.csv", recording(2, tb, s)));
    plot()->xAxis->setRange(1214, 1254); // several pixels per key
    plot()->replot();
    clickKey(1234.4);
    // Time text first, then channels 0 to 3; values are those of sample 1234 itself.
    QCOMPARE(texts(), QStringList({time, "1.2 bar", "50.0 °C", "-1.5 mA", "2.5 "}));

    const double upper = plot()->yAxis->range().upper;
    const double fac = plot()->yAxis->range().size() / 100;
    const double tops[5] = {10, 38, 31, 24, 17};
    const QColor colors[5] = {Qt::darkRed, Qt::red, Qt::blue, Qt::darkGreen, Qt::magenta};
    for (int i = 1; i < 6; ++i) {
        auto *t = qobject_cast<QCPItemText *>(plot()->item(i));
        QCOMPARE(t->position->key(), 1234.0);
        QCOMPARE(t->position->value(), upper + tops[i - 1] * fac);
        QCOMPARE(t->color(), colors[i - 1]);
        QCOMPARE(t->font().pointSize(), 8);
        QCOMPARE(t->positionAlignment(), Qt::AlignTop | Qt::AlignLeft);
        QVERIFY(!t->clipToAxisRect());
    }
    auto *line = qobject_cast<QCPItemStraightLine *>(plot()->item(0));
    QVERIFY(line);
    QVERIFY(qAbs(line->point1->key() - 1234.4) < 0.6); // exact click, not rounded
    QCOMPARE(line->point1->key(), line->point2->key());
}

void TstRecordingView::cursorEdges_data()
{
    QTest::addColumn<double>("clickKey");
    QTest::addColumn<double>("textKey");
    QTest::addColumn<QString>("value0");
    QTest::newRow("left of 0") << -50.0 << 0.0 << "0.0 bar";
    QTest::newRow("past the end") << 1100.0 << 999.0 << "10.0 bar";
    QTest::newRow("between keys") << 99.7 << 99.0 << "1.0 bar";
    QTest::newRow("first sample") << 0.2 << 0.0 << "0.0 bar";
}

void TstRecordingView::cursorEdges()
{
    QFETCH(double, clickKey);
    QFETCH(double, textKey);
    QFETCH(QString, value0);
    loadFile(write("edges.csv", recording(1, 1, rampSamples())));
    plot()->xAxis->setRange(clickKey - 20, clickKey + 20); // several pixels per key
    plot()->replot();
    this->clickKey(clickKey);
    QCOMPARE(plot()->itemCount(), 6);
    for (int i = 1; i < 6; ++i)
        QCOMPARE(qobject_cast<QCPItemText *>(plot()->item(i))->position->key(), textKey);
    // Sample k carries k / 100 bar, rounded to one decimal.
    QCOMPARE(texts().value(1), value0);
}

void TstRecordingView::cursorButtons()
{
    loadFile(write("b.csv", recording(1, 1, rampSamples())));
    clickKey(100);
    clickKey(200);
    QCOMPARE(plot()->itemCount(), 12);
    clickKey(300, Qt::MiddleButton);
    QCOMPARE(plot()->itemCount(), 12);
    clickKey(300, Qt::LeftButton);
    QCOMPARE(plot()->itemCount(), 0);
}

void TstRecordingView::cursorBeforeLoad()
{
    clickKey(100);
    clickKey(100, Qt::LeftButton);
    QCOMPARE(plot()->itemCount(), 0);
}

void TstRecordingView::emptyRecordingCursor()
{
    loadFile(write("empty.csv", recording(0, 1, "")));
    QVERIFY(MainWindowTestAccess::curveloaded(*window));
    QCOMPARE(plot()->graph(0)->dataCount(), 0);
    clickKey(500);
    QCOMPARE(texts(), QStringList({"0 ms", "no sample", "no sample", "no sample", "no sample"}));
}

// A file that ends before the samples its header declares: past its last line the readout and
// the measurement say there is no sample instead of showing an invented 0.
void TstRecordingView::cursorPastTheLastSample()
{
    loadFile(write("short.csv", recording(2, 1, rampSamples())));
    QCOMPARE(MainWindowTestAccess::du(*window), 2);
    QCOMPARE(plot()->graph(0)->dataCount(), 1000);
    QCOMPARE(plot()->xAxis->range(), QCPRange(0, 2000));
    for (const double key : {999.0, 1500.0}) {
        plot()->xAxis->setRange(key - 20, key + 20); // several pixels per key
        plot()->replot();
        clickKey(key + 0.4);
    }
    QCOMPARE(texts(), QStringList({"999 ms", "10.0 bar", "20.0 °C", "-2.0 mA", "9.0 ", "1500 ms",
                                   "no sample", "no sample", "no sample", "no sample"}));

    auto *table = window->findChild<QTableWidget *>("measureTable");
    QVERIFY(table);
    QStringList p1;
    for (int column = 0; column < 6; ++column)
        p1 << table->item(1, column)->text();
    QCOMPARE(p1, QStringList({"10.0 bar", "no sample", "", "10.0 bar", "10.0 bar", "10.0 bar"}));
}

void TstRecordingView::viewButtons()
{
    loadFile(write("v.csv", recording(1, 1, rampSamples())));
    clickKey(100);
    window->findChild<QPushButton *>("winFit")->click();
    QCOMPARE(plot()->itemCount(), 0);
    QCOMPARE(plot()->xAxis->range(), QCPRange(0, 1000));
    QCOMPARE(plot()->yAxis->range(), QCPRange(0, 180)); // channel 3 peaks at 9 of 5 V
    QCOMPARE(plot()->yAxis2->range(), QCPRange(0, 180));

    clickKey(100);
    window->findChild<QPushButton *>("resetView")->click();
    QCOMPARE(plot()->itemCount(), 0);
    QCOMPARE(plot()->xAxis->range(), QCPRange(0, 1000));
    QCOMPARE(plot()->yAxis->range(), QCPRange(0, 101));
}

void TstRecordingView::viewButtonsBeforeLoad()
{
    window->findChild<QPushButton *>("winFit")->click();
    QCOMPARE(plot()->xAxis->range(), QCPRange(0, 60000));
    QCOMPARE(plot()->yAxis->range(), QCPRange(0, 101)); // 0..0 is refused
    plot()->yAxis->setRange(0, 50);
    window->findChild<QPushButton *>("resetView")->click();
    QCOMPARE(plot()->xAxis->range(), QCPRange(0, 60000));
    QCOMPARE(plot()->yAxis->range(), QCPRange(0, 101));
}

void TstRecordingView::legendBox()
{
    auto *box = window->findChild<QCheckBox *>("legendCheck");
    CoutCapture capture;
    box->click();
    QVERIFY(!plot()->legend->visible());
    box->click();
    QVERIFY(plot()->legend->visible());
    QCOMPARE(QString::fromStdString(capture.buffer.str()), QStringLiteral("0\nlegend off\n2\n"));
}

int main(int argc, char **argv)
{
    qputenv("TZ", "UTC"); // the time-axis label shows local time
    QApplication app(argc, argv);
    TstRecordingView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recordingview.moc"
