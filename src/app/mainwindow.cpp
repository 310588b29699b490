#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "filesuffix.h"
#include "measurementreport.h"
#include "pdfexport.h"
#include "pictureimport.h"
#include "qcpdocumentobject.h"
#include "readoutformat.h"
#include "recording.h"
#include "recordingreader.h"
#include "recordingview.h"
#include "templatefile.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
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
      curveloaded(false), comboSize(nullptr), recordingView(nullptr)
{
    ui->setupUi(this);
    recordingView = new RecordingView(ui->plot, ui->measureTable, sigcolor, this);
    connect(recordingView, &RecordingView::measurableChanged, ui->measureToReport,
            &QWidget::setEnabled);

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
    recordingView->setupPlot();
}

// ---------------------------------------------------------------- view controls

void MainWindow::on_winFit_clicked()
{
    double yallmax = std::max(y0max, y1max);
    yallmax = std::max(yallmax, y2max);
    yallmax = std::max(yallmax, y3max);
    recordingView->fitView(double(du) * 1000, yallmax);
}

void MainWindow::on_resetView_clicked()
{
    recordingView->resetView(double(du) * 1000);
}

void MainWindow::on_legendCheck_stateChanged(int legendon)
{
    std::cout << legendon << std::endl;
    recordingView->setLegendVisible(legendon > 0);
    if (legendon <= 0)
        std::cout << "legend off" << std::endl;
}

// ---------------------------------------------------------------- cursor readout

void MainWindow::showVals(QMouseEvent *event)
{
    if (!curveloaded)
        return;
    recordingView->showVals(event);
}

QString MainWindow::getAmplitude(long i, long mouseIntX, QCPItemText *pText, std::string mode)
{
    return recordingView->getAmplitude(i, mouseIntX, pText, mode);
}

QString MainWindow::getTimeUnit(long mouseIntX, int tb)
{
    return RecordingView::getTimeUnit(mouseIntX, tb);
}

// ---------------------------------------------------------------- recording

void MainWindow::on_loadDiag_clicked()
{
    recordingView->clearCursors();
    const QString path = QFileDialog::getOpenFileName(this, tr("Open File"), QStringLiteral("data"),
                                                      tr("Quorelle Files (*.csv *.CSV)"));
    if (path.isEmpty())
        return;
    openRecording(path);
}

void MainWindow::openFiles(const QString &recordingPath, const QString &templatePath)
{
    if (!recordingPath.isEmpty())
        openRecording(recordingPath);
    if (!templatePath.isEmpty())
        openTemplate(templatePath);
}

void MainWindow::openRecording(const QString &path)
{
    // Parse completely before touching any state, so a refused file loses nothing.
    Recording recording;
    QString error;
    // Large recordings take a moment and the window cannot react meanwhile.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool read = RecordingReader::readFile(path, &recording, &error);
    QApplication::restoreOverrideCursor();
    if (!read) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("error"),
                        tr("%1 was not loaded.\n%2").arg(QFileInfo(path).fileName(), error),
                        QMessageBox::Ok);
        box.exec();
        return;
    }
    applyRecording(path, recording);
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

    curveloaded = true;

    recordingView->setRecording(std::move(recording),
                                "t0: " + startTime() + "   -   Kelmar Tracebook " + version);
}

QString MainWindow::startTime() const
{
    return ReadoutFormat::startTime(ts);
}

// ---------------------------------------------------------------- report: diagram and PDF

void MainWindow::on_measureToReport_clicked()
{
    if (!curveloaded || recordingView->cursorCount() == 0)
        return;
    QTextCursor cursor = ui->textEdit->textCursor();
    MeasurementReport::insert(cursor, tr("Recording %1, started %2").arg(projectname, startTime()),
                              recordingView->measurement(), recordingView->measurementColors());
    ui->textEdit->setTextCursor(cursor);
}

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
    openTemplate(fileDialog.selectedFiles().constFirst());
}

void MainWindow::openTemplate(const QString &fn)
{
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
