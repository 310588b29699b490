#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "filesuffix.h"
#include "pdfexport.h"
#include "pictureimport.h"
#include "qcpdocumentobject.h"
#include "recording.h"
#include "recordingloader.h"
#include "templatefile.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMessageBox>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <iostream>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(new Ui::MainWindow), version(QStringLiteral("1.0")), ts(0),
      rc("1111"), tc(0), th(0), ed(0), du(60), tb(1), e{0, 0, 0, 0}, y0max(0.0), y1max(0.0),
      y2max(0.0),
      y3max(0.0), sigcolor{Qt::red, Qt::blue, Qt::darkGreen, Qt::magenta, Qt::darkRed, Qt::darkRed},
      curveloaded(false), comboSize(nullptr), recordingLoader(nullptr)
{
    ui->setupUi(this);

    comboSize = new QComboBox(ui->tb);
    comboSize->setObjectName(QStringLiteral("comboSize"));
    ui->tb->addWidget(comboSize);
    comboSize->setEditable(true);
    const QList<int> standardSizes = QFontDatabase::standardSizes();
    for (int size : standardSizes)
        comboSize->addItem(QString::number(size, 10), QVariant());
    comboSize->setCurrentIndex(standardSizes.indexOf(QApplication::font().pointSize()));
    connect(comboSize, &QComboBox::textActivated, this, &MainWindow::TextSize);

    setupPlot();

    ui->statusLabel->setText(QStringLiteral("Orvane Tracebook ") + version);

    connect(ui->quitButton, SIGNAL(clicked()), this, SLOT(close()));
    connect(ui->plot, SIGNAL(mousePress(QMouseEvent *)), this, SLOT(showVals(QMouseEvent *)));

    recordingLoader = new RecordingLoader(this, ui->statusLabel);
    recordingLoader->setObjectName(QStringLiteral("recordingLoader"));
    connect(recordingLoader, &RecordingLoader::loaded, this,
            [this](const QString &path, Recording *recording) {
                applyRecording(path, *recording);
            });
    connect(recordingLoader, &RecordingLoader::failed, this,
            [](const QString &path, const QString &error) {
                QMessageBox box(QMessageBox::Information, QStringLiteral("error"),
                                tr("%1 was not loaded.\n%2").arg(QFileInfo(path).fileName(), error),
                                QMessageBox::Ok);
                box.exec();
            });

    auto *plotObjectHandler = new QCPDocumentObject(this);
    ui->textEdit->document()->documentLayout()->registerHandler(QCPDocumentObject::PlotTextFormat,
                                                                plotObjectHandler);
}

MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::setupPlot()
{
    QCustomPlot *plot = ui->plot;
    plot->axisRect(0)->setAutoMargins(QCP::msNone);
    plot->axisRect(0)->setMargins(QMargins(40, 100, 40, 50));

    for (int i = 0; i < 4; ++i) {
        plot->addGraph();
        plot->graph()->setName(QStringLiteral("P%1").arg(i + 1));
        plot->graph()->setPen(QPen(sigcolor[i]));
        if (i == 0)
            plot->graph()->setBrush(QBrush(QColor(0, 0, 255, 20), Qt::SolidPattern));
    }

    plot->xAxis->setRange(0, 120000);
    plot->yAxis->setRange(0, 101);

    // Placeholder: four flat lines until a recording arrives.
    QVector<QCPGraphData> zeros(120000);
    for (int i = 0; i < zeros.size(); ++i)
        zeros[i].key = i;
    for (int i = 0; i < 4; ++i)
        plot->graph(i)->data()->set(zeros, true);

    plot->axisRect(0)->setupFullAxesBox(true);
    plot->xAxis->setLabel(QStringLiteral("t0: "));
    plot->xAxis->setLabelColor(sigcolor[5]);

    plot->legend->setVisible(true);
    QFont legendFont = font();
    legendFont.setPointSize(8);
    plot->legend->setFont(legendFont);
    plot->legend->setSelectedFont(legendFont);

    plot->setInteractions(QCP::iRangeDrag);
    plot->setSelectionRectMode(QCP::srmZoom);
}

// ---------------------------------------------------------------- view controls

void MainWindow::on_winFit_clicked()
{
    ui->plot->clearItems();
    ui->plot->xAxis->setRange(0, double(du) * 1000);
    double yallmax = std::max(y0max, y1max);
    yallmax = std::max(yallmax, y2max);
    yallmax = std::max(yallmax, y3max);
    ui->plot->yAxis->setRange(0, yallmax);
    ui->plot->replot(QCustomPlot::rpRefreshHint);
}

void MainWindow::on_resetView_clicked()
{
    ui->plot->clearItems();
    ui->plot->xAxis->setRange(0, double(du) * 1000);
    ui->plot->yAxis->setRange(0, 101);
    ui->plot->replot(QCustomPlot::rpRefreshHint);
}

void MainWindow::on_legendCheck_stateChanged(int legendon)
{
    std::cout << legendon << std::endl;
    if (legendon > 0) {
        ui->plot->legend->setVisible(true);
    } else {
        ui->plot->legend->setVisible(false);
        std::cout << "legend off" << std::endl;
    }
    ui->plot->replot(QCustomPlot::rpRefreshHint);
}

// ---------------------------------------------------------------- cursor readout

void MainWindow::showVals(QMouseEvent *event)
{
    if (!curveloaded)
        return;
    const double mouseX = ui->plot->xAxis->pixelToCoord(event->pos().x());
    // Clamp in floating point first: a click far outside would overflow a long.
    const long lastKey = long(du) * 1000 - 1;
    long mouseIntX = 0;
    if (mouseX >= double(lastKey))
        mouseIntX = lastKey;
    else if (mouseX > 0)
        mouseIntX = long(mouseX);
    if (mouseIntX < 0)
        mouseIntX = 0;

    if (event->button() == Qt::LeftButton) {
        ui->plot->clearItems();
        ui->plot->replot(QCustomPlot::rpRefreshHint);
    } else if (event->button() == Qt::RightButton) {
        auto *cursor = new QCPItemStraightLine(ui->plot);
        cursor->point1->setCoords(mouseX, 0);
        cursor->point2->setCoords(mouseX, 101);
        auto *cursorTimeText = new QCPItemText(ui->plot);
        auto *p0Text = new QCPItemText(ui->plot);
        auto *p1Text = new QCPItemText(ui->plot);
        auto *p2Text = new QCPItemText(ui->plot);
        auto *p3Text = new QCPItemText(ui->plot);
        getAmplitude(0, mouseIntX, p0Text, "value");
        getAmplitude(1, mouseIntX, p1Text, "value");
        getAmplitude(2, mouseIntX, p2Text, "value");
        getAmplitude(3, mouseIntX, p3Text, "value");
        getAmplitude(4, mouseIntX, cursorTimeText, "tcursor");
        ui->plot->replot(QCustomPlot::rpRefreshHint);
    }
}

QString MainWindow::getAmplitude(long i, long mouseIntX, QCPItemText *pText, std::string mode)
{
    QString sValueUnit;
    QString unit;
    if (mode == "value") {
        QCPGraph *graph = ui->plot->graph(int(i));
        // The sample at the cursor's own key, so value and time text agree.
        const int index = graph->findBegin(double(mouseIntX), false);
        double mY = index < graph->dataCount() ? graph->dataMainValue(index) : 0.0;
        mY = mY / 100 * e[i];
        sValueUnit = QString::number(mY, 'f', 1);
        unit = QString::fromStdString(u[i]);
        sValueUnit = sValueUnit + " " + unit;
    }
    if (mode == "tcursor")
        sValueUnit = getTimeUnit(mouseIntX, tb);

    pText->setPositionAlignment(Qt::AlignTop | Qt::AlignLeft);
    pText->position->setType(QCPItemPosition::ptPlotCoords);
    const double uppery = ui->plot->yAxis->range().upper;
    const double lowery = ui->plot->yAxis->range().lower;
    const double dY = uppery - lowery;
    const double stretchfac = dY / 100;
    const double xTextpos = double(mouseIntX);
    const double yTextpos = uppery + (38 - 7 * i) * stretchfac;
    pText->setClipToAxisRect(false);
    pText->position->setCoords(xTextpos, yTextpos);
    pText->setText(sValueUnit);
    pText->setFont(QFont(font().family(), 8));
    pText->setColor(sigcolor[i]);
    return sValueUnit;
}

QString MainWindow::getTimeUnit(long mouseIntX, int tb)
{
    const double mX = double(mouseIntX);
    switch (tb) {
    case 1:
        return QString::number(mX, 'f', 0) + " ms";
    case 10:
        return QString::number(mX / 100, 'f', 2) + " s";
    case 100:
        return QString::number(mX / 10, 'f', 1) + " s";
    case 1000:
        return QString::number(mX, 'f', 0) + " s";
    case 10000:
        return QString::number(10 * mX, 'f', 0) + " s";
    default:
        return QString();
    }
}

// ---------------------------------------------------------------- recording

void MainWindow::on_loadDiag_clicked()
{
    ui->plot->clearItems();
    const QString path = QFileDialog::getOpenFileName(this, tr("Open File"), QStringLiteral("data"),
                                                      tr("Quorelle Files (*.csv *.CSV)"));
    if (path.isEmpty())
        return;

    // Read in the background; applyRecording runs once the whole file has been read, so a
    // refused or cancelled file changes nothing.
    recordingLoader->start(path);
}

void MainWindow::applyRecording(const QString &path, Recording &recording)
{
    projectname = QFileInfo(path).completeBaseName();
    ui->statusLabel->setText(projectname);

    ts = recording.ts;
    rc = recording.rc;
    tc = recording.tc;
    th = recording.th;
    ed = recording.ed;
    du = recording.du;
    tb = recording.tb;
    for (int k = 0; k < 4; ++k) {
        e[k] = recording.e[k];
        u[k] = recording.u[k];
    }
    y0max = recording.ymax[0];
    y1max = recording.ymax[1];
    y2max = recording.ymax[2];
    y3max = recording.ymax[3];

    ui->plot->xAxis->setRange(0, double(du) * 1000);
    curveloaded = true;

    // The graphs want key and value pairs; each channel's values go once they are handed over.
    for (int k = 0; k < 4; ++k) {
        const QVector<double> &values = recording.values[k];
        QVector<QCPGraphData> points(values.size());
        for (int i = 0; i < values.size(); ++i) {
            points[i].key = i;
            points[i].value = values[i];
        }
        recording.values[k] = QVector<double>();
        ui->plot->graph(k)->data()->set(points, true);
    }

    const QString tsString = QDateTime::fromSecsSinceEpoch(qint64(ts), Qt::LocalTime)
                                 .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    ui->plot->xAxis->setLabel("t0: " + tsString + "   -   Kelmar Tracebook " + version);
    ui->plot->replot(QCustomPlot::rpRefreshHint);
}

// ---------------------------------------------------------------- report: diagram and PDF

void MainWindow::on_diagToPDF_clicked()
{
    if (!curveloaded)
        return;
    QTextCursor cursor = ui->textEdit->textCursor();
    const int width = ui->sbWidth->value();
    const int height = ui->sbHeight->value();
    const QTextCharFormat format = QCPDocumentObject::generatePlotFormat(ui->plot, width, height);
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    ui->textEdit->setTextCursor(cursor);
}

void MainWindow::on_savePDF_clicked()
{
    QString pdfpath = QDir::currentPath() + "/pdf";
    if (!QDir(pdfpath).exists())
        QDir().mkpath(pdfpath);
    pdfpath += "/" + projectname;
    QString fileName =
        QFileDialog::getSaveFileName(this, tr("Save document"), pdfpath, tr("PDF file(*.pdf)"));
    if (fileName.isEmpty())
        return;
    fileName = ensureSuffix(fileName, QStringLiteral("pdf"));
    QString error;
    if (!PdfExport::print(ui->textEdit->document(), fileName, &error))
        showError(tr("The PDF %1 was not written.\n%2").arg(fileName, error));
}

// ---------------------------------------------------------------- text formatting

void MainWindow::mergeFormatOnWordOrSelection(const QTextCharFormat &format)
{
    QTextCursor cursor = ui->textEdit->textCursor();
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    cursor.mergeCharFormat(format);
    ui->textEdit->mergeCurrentCharFormat(format);
}

void MainWindow::on_actionTextBold_triggered()
{
    QTextCharFormat fmt;
    fmt.setFontWeight(ui->actionTextBold->isChecked() ? QFont::Bold : QFont::Normal);
    mergeFormatOnWordOrSelection(fmt);
}

void MainWindow::on_actionTextItalic_triggered()
{
    QTextCharFormat fmt;
    fmt.setFontItalic(ui->actionTextItalic->isChecked());
    mergeFormatOnWordOrSelection(fmt);
}

void MainWindow::on_actionTextUnderline_triggered()
{
    QTextCharFormat fmt;
    fmt.setFontUnderline(ui->actionTextUnderline->isChecked());
    mergeFormatOnWordOrSelection(fmt);
}

void MainWindow::on_actionAlignCenter_triggered()
{
    ui->textEdit->setAlignment(Qt::AlignHCenter | Qt::AlignAbsolute);
}

void MainWindow::on_actionTextColor_triggered()
{
    const QColor col = QColorDialog::getColor(ui->textEdit->textColor(), this, QString(),
                                              QColorDialog::ColorDialogOptions());
    if (!col.isValid())
        return;
    QTextCharFormat fmt;
    fmt.setForeground(QBrush(col, Qt::SolidPattern));
    mergeFormatOnWordOrSelection(fmt);
}

void MainWindow::TextSize(const QString &p)
{
    const float pointSize = p.toFloat();
    // "inf" converts too, and an infinite font size breaks the layout.
    if (pointSize > 0 && qIsFinite(pointSize)) {
        QTextCharFormat fmt;
        fmt.setFontPointSize(double(pointSize));
        mergeFormatOnWordOrSelection(fmt);
    }
}

void MainWindow::on_actionAlignLeft_triggered()
{
    ui->textEdit->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
}

void MainWindow::on_actionAlignRight_triggered()
{
    ui->textEdit->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
}

// ---------------------------------------------------------------- templates and pictures

void MainWindow::on_saveTempl_clicked()
{
    saveTemplate();
}

bool MainWindow::saveTemplate()
{
    QString templpath = QDir::currentPath() + "/templates";
    if (!QDir(templpath).exists())
        QDir().mkpath(templpath);
    templpath += "/unnamed";
    QString fileName =
        QFileDialog::getSaveFileName(this, tr("Save document"), templpath, tr("html file(*.html)"));
    if (fileName.isEmpty())
        return false;
    fileName = ensureSuffix(fileName, QStringLiteral("html"));
    QString error;
    const bool success =
        TemplateFile::save(ui->textEdit->document(), fileName, QDir::currentPath(), &error);
    ui->statusLabel->setText(success ? tr("template saved") : tr("template not saved"));
    if (success)
        ui->textEdit->document()->setModified(false);
    return success;
}

void MainWindow::setCurrentFileName(const QString &fileName)
{
    this->fileName = fileName;
    ui->textEdit->document()->setModified(false);
    const QString shownName =
        fileName.isEmpty() ? QStringLiteral("untitled.txt") : QFileInfo(fileName).fileName();
    setWindowTitle(tr("%1[*] - %2").arg(shownName, QCoreApplication::applicationName()));
    setWindowModified(false);
}

void MainWindow::on_loadTempl_clicked()
{
    if (!maybeSaveReport())
        return;
    QFileDialog fileDialog(this, tr("Open File"), QStringLiteral("templates"));
    fileDialog.setAcceptMode(QFileDialog::AcceptOpen);
    fileDialog.setFileMode(QFileDialog::ExistingFile);
    fileDialog.setMimeTypeFilters({QStringLiteral("text/html"), QStringLiteral("text/plain")});
    if (fileDialog.exec() != QDialog::Accepted)
        return;
    const QString fn = fileDialog.selectedFiles().constFirst();
    if (load(fn)) {
        std::cout << "Open file" << std::endl;
    } else {
        std::cout << "cannot Open file" << std::endl;
        showError(tr("The template %1 could not be opened; the report is unchanged.")
                      .arg(QDir::toNativeSeparators(fn)));
    }
}

bool MainWindow::load(const QString &f)
{
    QString error;
    if (!TemplateFile::load(ui->textEdit, f, QDir::currentPath(), &error))
        return false;
    setCurrentFileName(f);
    return true;
}

void MainWindow::on_actionImportImage_triggered()
{
    std::cout << "import image" << std::endl;
    const QString fileName = QFileDialog::getOpenFileName(
        this, tr("Open File"), QStringLiteral("templates"), tr("Image Files (*.png *.jpg *.jpeg)"));
    if (fileName.isEmpty())
        return;
    std::cout << fileName.toStdString() << std::endl;
    const QFileInfo info(fileName);
    const QString basepath = QDir::currentPath();
    std::cout << info.fileName().toStdString() << std::endl
              << info.absolutePath().toStdString() << std::endl
              << basepath.toStdString() << std::endl;

    QString error;
    const QString reference = PictureImport::import(fileName, basepath, &error);
    if (reference.isEmpty()) {
        std::cout << "copy file" << std::endl;
        showError(tr("The picture %1 could not be imported.\n%2").arg(info.fileName(), error));
        return;
    }
    // Pictures already inside templates are referenced where they are.
    const QFileInfo referenced(QDir(basepath).filePath(reference));
    if (referenced.canonicalFilePath() != info.canonicalFilePath())
        std::cout << "copy file" << std::endl
                  << referenced.absoluteFilePath().toStdString() << std::endl;
    PictureImport::insertPicture(ui->textEdit->textCursor(), reference);
}

// ---------------------------------------------------------------- unsaved report

bool MainWindow::maybeSaveReport()
{
    if (!ui->textEdit->document()->isModified())
        return true;
    const QMessageBox::StandardButton answer = QMessageBox::warning(
        this, tr("Unsaved report"),
        tr("The report has changes that were not saved as a template.\n"
           "Do you want to save them?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save)
        return saveTemplate();
    return answer == QMessageBox::Discard;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (maybeSaveReport())
        event->accept();
    else
        event->ignore();
}

void MainWindow::showError(const QString &text)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("error"), text, QMessageBox::Ok, this);
    box.exec();
}
