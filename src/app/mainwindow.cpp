#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "controlhints.h"
#include "deferreddiagrams.h"
#include "diagramtoolbar.h"
#include "editorzoom.h"
#include "filedrophandler.h"
#include "filesuffix.h"
#include "formattracker.h"
#include "framefitter.h"
#include "legibleheaders.h"
#include "loadnotes.h"
#include "loadnotesmessage.h"
#include "measurementreport.h"
#include "pageview.h"
#include "pdfexport.h"
#include "pictureimport.h"
#include "procedurecontrols.h"
#include "qcpdocumentobject.h"
#include "quotedtext.h"
#include "readoutformat.h"
#include "recentfiles.h"
#include "recentfolders.h"
#include "recording.h"
#include "recordingarchive.h"
#include "recordingfields.h"
#include "recordingloader.h"
#include "recordingplot.h"
#include "recordingview.h"
#include "reportdocument.h"
#include "reportfieldsaction.h"
#include "reportoutput.h"
#include "reportpaper.h"
#include "reportprinting.h"
#include "resourcefolder.h"
#include "templatefields.h"
#include "templatefile.h"
#include "timezoneaction.h"
#include "tracebookversion.h"
#include "windowactions.h"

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
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <iostream>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(new Ui::MainWindow), version(QStringLiteral(TRACEBOOK_VERSION)),
      ts(0), rc("1111"), tc(0), th(0), ed(0), du(60), tb(1), e{0, 0, 0, 0}, y0max(0.0), y1max(0.0),
      y2max(0.0),
      y3max(0.0), sigcolor{RecordingPlot::standardColors()[0], RecordingPlot::standardColors()[1],
                           RecordingPlot::standardColors()[2], RecordingPlot::standardColors()[3],
                           RecordingPlot::standardColors()[4], RecordingPlot::standardColors()[5]},
      curveloaded(false), comboSize(nullptr), recordingPlot(nullptr), recordingView(nullptr),
      recordingLoader(nullptr), procedureControls(nullptr), reportOutput(nullptr)
{
    ui->setupUi(this);
    recordingPlot = new RecordingPlot(ui->plot, sigcolor, this);
    recordingView = new RecordingView(recordingPlot, ui->measureTable, this);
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

    // Pictures of the report come only from its own folder, within limits.
    ui->textEdit->setDocument(new ReportDocument(ui->textEdit));
    ReportPaper::apply(ui->textEdit);
    new LegibleHeaders(ui->measureTable);
    recordingLoader = new RecordingLoader(this, ui->statusLabel);
    recordingLoader->setObjectName(QStringLiteral("recordingLoader"));
    connect(recordingLoader, &RecordingLoader::loaded, this,
            [this](const QString &path, Recording *recording) {
                const QStringList notes = LoadNotes::of(*recording);
                applyRecording(path, *recording);
                LoadNotesMessage::show(this, path, notes);
            });
    connect(recordingLoader, &RecordingLoader::failed, this,
            [](const QString &path, const QString &error) {
                QMessageBox box(QMessageBox::Information, QStringLiteral("error"),
                                tr("%1 was not loaded.\n%2")
                                    .arg(QuotedText::shortened(QFileInfo(path).fileName()), error),
                                QMessageBox::Ok);
                box.exec();
            });

    auto *plotObjectHandler = new QCPDocumentObject(this);
    ui->textEdit->document()->documentLayout()->registerHandler(QCPDocumentObject::PlotTextFormat,
                                                                plotObjectHandler);

    // Commands beyond the form's: the test procedure and the recent files, beside its tool bar.
    auto *commandBar = new QToolBar(tr("Commands"), this);
    commandBar->setObjectName(QStringLiteral("commandBar"));
    commandBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolBar(Qt::TopToolBarArea, commandBar);
    procedureControls = new ProcedureControls(this, commandBar, recordingPlot, ui->textEdit);
    auto *recent = new RecentFiles(this);
    auto *recentButton = new QToolButton(commandBar);
    recentButton->setObjectName(QStringLiteral("recentButton"));
    recentButton->setText(tr("Recent"));
    recentButton->setToolTip(tr("Open a template or recording used lately"));
    recentButton->setMenu(recent->menu());
    recentButton->setPopupMode(QToolButton::InstantPopup);
    commandBar->addWidget(recentButton);
    connect(recent, &RecentFiles::recordingChosen, this, &MainWindow::loadRecordingFile);
    connect(recent, &RecentFiles::templateChosen, this, [this](const QString &path) {
        if (maybeSaveReport())
            openTemplate(path);
    });
    new DiagramToolBar(this, recordingPlot, [this] { return projectname; });
    // The report as it prints: fields, page view, preview and print, the zone of its times.
    reportOutput = new ReportOutput(
        ui->textEdit, recordingPlot, procedureControls, [this] { return projectname; },
        [this] { return fileName; });
    new ReportFieldsAction(this, commandBar, ui->textEdit, procedureControls);
    auto *zone = new TimeZoneAction(this, commandBar);
    connect(zone, &TimeZoneAction::zoneChanged, this,
            [this] { recordingPlot->setKeyAxisLabel(ReadoutFormat::timeAxisLabel(ts, version)); });
    new ReportPrinting(this, commandBar, reportOutput);
    auto *pageView = new PageView(ui->textEdit);
    auto *zoom = new EditorZoom(this, commandBar, ui->textEdit);
    connect(zoom, &EditorZoom::factorChanged, pageView, &PageView::setZoom);
    pageView->setZoom(zoom->factor());
    auto *actions = new WindowActions(this, ui);
    connect(actions, &WindowActions::saveRequested, this, [this] { saveTemplateInPlace(); });
    new FormatTracker(ui->textEdit,
                      {ui->actionTextBold, ui->actionTextItalic, ui->actionTextUnderline,
                       ui->actionAlignLeft, ui->actionAlignCenter, ui->actionAlignRight, comboSize},
                      this);
    new FrameFitter(ui->viewFrame, this);
    new FrameFitter(ui->buttonFrame, this);
    ControlHints::apply(this, ui, comboSize);
    // The title's [*] shows while the report has unsaved changes.
    connect(ui->textEdit->document(), &QTextDocument::modificationChanged, this,
            &QWidget::setWindowModified);

    auto *drops = new FileDropHandler(this, ui->textEdit);
    connect(drops, &FileDropHandler::recordingDropped, this, [this](const QString &path) {
        recordingPlot->clearCursors();
        loadRecordingFile(path);
    });
    connect(drops, &FileDropHandler::templateDropped, this, [this](const QString &path) {
        if (maybeSaveReport())
            openTemplate(path);
    });
    connect(drops, &FileDropHandler::picturesDropped, this,
            [this](const QStringList &paths, const QTextCursor &cursor) {
                for (const QString &path : paths)
                    importPictureFile(path, cursor);
            });
    connect(drops, &FileDropHandler::dropRefused, this, &MainWindow::showError);
}

MainWindow::~MainWindow()
{
    delete reportOutput;
    delete ui;
}

void MainWindow::setupPlot()
{
    recordingPlot->setupPlot();
}

// ---------------------------------------------------------------- view controls

void MainWindow::on_winFit_clicked()
{
    double yallmax = std::max(y0max, y1max);
    yallmax = std::max(yallmax, y2max);
    yallmax = std::max(yallmax, y3max);
    recordingPlot->fitView(double(du) * 1000, yallmax);
}

void MainWindow::on_resetView_clicked()
{
    recordingPlot->resetView(double(du) * 1000);
}

void MainWindow::on_legendCheck_stateChanged(int legendon)
{
    std::cout << legendon << std::endl;
    recordingPlot->setLegendVisible(legendon > 0);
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
    return recordingPlot->getAmplitude(i, mouseIntX, pText, mode);
}

QString MainWindow::getTimeUnit(long mouseIntX, int tb)
{
    return RecordingPlot::getTimeUnit(mouseIntX, tb);
}

// ---------------------------------------------------------------- recording

void MainWindow::on_loadDiag_clicked()
{
    recordingPlot->clearCursors();
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open File"), RecentFolders::folder(RecentFolders::Recordings),
        tr("Quorelle Files (*.csv *.CSV)"));
    if (path.isEmpty())
        return;
    loadRecordingFile(path);
}

void MainWindow::openFiles(const QString &recordingPath, const QString &templatePath)
{
    if (!recordingPath.isEmpty())
        loadRecordingFile(recordingPath);
    if (!templatePath.isEmpty())
        openTemplate(templatePath);
}

void MainWindow::loadRecordingFile(const QString &path)
{
    RecentFolders::remember(RecentFolders::Recordings, path);
    RecentFiles::add(RecentFiles::Recordings, path);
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

    curveloaded = true;
    recordingPath = path;
    reportOutput->setRecordingFile(path);
    updateTitle();

    recordingPlot->setRecording(std::move(recording), ReadoutFormat::timeAxisLabel(ts, version));
}

QString MainWindow::startTime() const
{
    return ReadoutFormat::startTime(ts);
}

// ---------------------------------------------------------------- report: diagram and PDF

void MainWindow::on_measureToReport_clicked()
{
    if (!curveloaded || recordingPlot->cursors().isEmpty())
        return;
    QTextCursor cursor = ui->textEdit->textCursor();
    const Recording &recording = recordingPlot->recording();
    MeasurementReport::insert(cursor,
                              MeasurementReport::caption(projectname, startTime(),
                                                         recording.samplesMissing(),
                                                         recording.declaredSamples()),
                              recordingPlot->measurement(), recordingPlot->measurementColors());
    ui->textEdit->setTextCursor(cursor);
}

void MainWindow::on_diagToPDF_clicked()
{
    if (!curveloaded)
        return;
    QTextCursor cursor = ui->textEdit->textCursor();
    const int width = ui->sbWidth->value();
    const int height = ui->sbHeight->value();
    QString error;
    const QTextCharFormat format = recordingPlot->recordDiagram(width, height, &error);
    // An empty object would print nothing and leave the diagram out of the next saved template.
    if (QCPDocumentObject::picture(format).isNull()) {
        showError(tr("The diagram was not inserted.\n%1").arg(error));
        return;
    }
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    ui->textEdit->setTextCursor(cursor);
}

void MainWindow::on_savePDF_clicked()
{
    const QString pdfFolder = QDir::currentPath() + "/pdf";
    if (!QDir(pdfFolder).exists())
        QDir().mkpath(pdfFolder);
    const QString pdfpath = RecentFolders::folder(RecentFolders::Pdfs) + "/" + projectname;
    // The recording goes into the PDF: read and compressed while the user picks the name.
    std::unique_ptr<RecordingArchive> archive = reportOutput->startArchive();
    QString fileName =
        QFileDialog::getSaveFileName(this, tr("Save document"), pdfpath, tr("PDF file(*.pdf)"));
    if (fileName.isEmpty())
        return;
    RecentFolders::remember(RecentFolders::Pdfs, fileName);
    fileName = ensureSuffix(fileName, QStringLiteral("pdf"));
    QString error;
    // The editor keeps the fields as typed; the PDF shows their values.
    ReportOutput::Prepared report;
    QList<PdfAttachment> attachments;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written =
        reportOutput->prepare(&report, &error, ReportOutput::Pdf, std::move(archive)) &&
        reportOutput->attachments(report, &attachments, &error) &&
        PdfExport::print(report.document, fileName, &error, report.fields, attachments);
    QApplication::restoreOverrideCursor();
    if (!written)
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

bool MainWindow::saveTemplate(bool closing)
{
    const QString templatesFolder = QDir::currentPath() + "/templates";
    if (!QDir(templatesFolder).exists())
        QDir().mkpath(templatesFolder);
    const QString templpath = RecentFolders::folder(RecentFolders::Templates) + "/unnamed";
    QString fileName =
        QFileDialog::getSaveFileName(this, tr("Save document"), templpath, tr("html file(*.html)"));
    if (fileName.isEmpty())
        return false;
    RecentFolders::remember(RecentFolders::Templates, fileName);
    fileName = ensureSuffix(fileName, QStringLiteral("html"));
    return saveTemplateFile(fileName, closing);
}

bool MainWindow::saveTemplateInPlace(bool closing)
{
    return fileName.isEmpty() ? saveTemplate(closing) : saveTemplateFile(fileName, closing);
}

bool MainWindow::saveTemplateFile(const QString &file, bool closing)
{
    QString error;
    const bool success = TemplateFile::save(ui->textEdit->document(), file, &error);
    ui->statusLabel->setText(success ? tr("template saved") : tr("template not saved"));
    if (success) {
        // The title and the next Save follow the file saved last.
        setCurrentFileName(file);
        RecentFiles::add(RecentFiles::Templates, file);
    } else if (closing) {
        showError(tr("The report was not saved, so the window stays open.\n%1").arg(error));
    } else {
        showError(tr("The template was not saved.\n%1").arg(error));
    }
    return success;
}

void MainWindow::setCurrentFileName(const QString &fileName)
{
    this->fileName = fileName;
    ui->textEdit->document()->setModified(false);
    updateTitle();
    setWindowModified(false);
}

void MainWindow::updateTitle()
{
    // "report.html[*] - run7.csv - Orvane Tracebook": the template, the recording, the program.
    QString title = QCoreApplication::applicationName();
    if (curveloaded)
        title.prepend(QFileInfo(recordingPath).fileName() + QStringLiteral(" - "));
    if (fileName.isEmpty())
        title.append(QStringLiteral("[*]"));
    else
        title.prepend(QFileInfo(fileName).fileName() + QStringLiteral("[*] - "));
    setWindowTitle(title);
}

void MainWindow::on_loadTempl_clicked()
{
    if (!maybeSaveReport())
        return;
    QFileDialog fileDialog(this, tr("Open File"), RecentFolders::folder(RecentFolders::Templates));
    fileDialog.setAcceptMode(QFileDialog::AcceptOpen);
    fileDialog.setFileMode(QFileDialog::ExistingFile);
    fileDialog.setMimeTypeFilters({QStringLiteral("text/html"), QStringLiteral("text/plain")});
    if (fileDialog.exec() != QDialog::Accepted)
        return;
    openTemplate(fileDialog.selectedFiles().constFirst());
}

void MainWindow::openTemplate(const QString &fn)
{
    RecentFolders::remember(RecentFolders::Templates, fn);
    if (load(fn))
        std::cout << "Open file" << std::endl;
    else
        std::cout << "cannot Open file" << std::endl;
}

bool MainWindow::load(const QString &f)
{
    QString error;
    QStringList problems;
    QTextDocument *doc = ui->textEdit->document();
    // The template shows first; its diagrams are parsed when drawn or meanwhile in the background.
    if (!TemplateFile::load(doc, f, &error, &problems, nullptr, DiagramPicture::ParseWhenDrawn)) {
        showError(tr("The template %1 could not be opened; the report is unchanged.\n%2")
                      .arg(QDir::toNativeSeparators(f), error));
        return false;
    }
    // The diagrams of the template before are gone with it.
    qDeleteAll(doc->findChildren<DeferredDiagrams *>(QString(), Qt::FindDirectChildrenOnly));
    setCurrentFileName(f);
    RecentFiles::add(RecentFiles::Templates, f);
    procedureControls->evaluate();
    const auto reportLeftOut = [this, f](const QStringList &leftOut) {
        if (!leftOut.isEmpty())
            showError(tr("The template %1 was opened, but these pictures and diagrams were left "
                         "out:\n%2")
                          .arg(QDir::toNativeSeparators(f), QuotedText::lines(leftOut)));
    };
    auto *diagrams = new DeferredDiagrams(doc, doc);
    connect(diagrams, &DeferredDiagrams::finished, this, reportLeftOut);
    reportLeftOut(problems);
    return true;
}

void MainWindow::on_actionImportImage_triggered()
{
    std::cout << "import image" << std::endl;
    const QString fileName = QFileDialog::getOpenFileName(
        this, tr("Open File"), RecentFolders::folder(RecentFolders::Pictures),
        tr("Image Files (*.png *.jpg *.jpeg)"));
    if (fileName.isEmpty())
        return;
    importPictureFile(fileName, ui->textEdit->textCursor());
}

void MainWindow::importPictureFile(const QString &fileName, const QTextCursor &cursor)
{
    RecentFolders::remember(RecentFolders::Pictures, fileName);
    std::cout << fileName.toStdString() << std::endl;
    const QFileInfo info(fileName);
    const QString basepath = QDir::currentPath();
    std::cout << info.fileName().toStdString() << std::endl
              << info.absolutePath().toStdString() << std::endl
              << basepath.toStdString() << std::endl;

    // A loaded template gets its pictures beside it, a new report below the
    // working folder.
    const QString templateFile = ResourceFolder::templateFile(ui->textEdit->document());
    const QString base = templateFile.isEmpty() ? basepath : QFileInfo(templateFile).absolutePath();
    QString error;
    const QString reference = templateFile.isEmpty()
                                  ? PictureImport::import(fileName, basepath, &error)
                                  : PictureImport::importInto(fileName, base, &error);
    if (reference.isEmpty()) {
        std::cout << "copy file" << std::endl;
        showError(tr("The picture %1 could not be imported.\n%2").arg(info.fileName(), error));
        return;
    }
    // Pictures already inside templates are referenced where they are.
    const QFileInfo referenced(QDir(base).filePath(reference));
    if (referenced.canonicalFilePath() != info.canonicalFilePath())
        std::cout << "copy file" << std::endl
                  << referenced.absoluteFilePath().toStdString() << std::endl;
    PictureImport::insertPicture(cursor, reference);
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
        return saveTemplateInPlace(true);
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
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, this);
    box.exec();
}
