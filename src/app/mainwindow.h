// How the pieces meet: MainWindow owns the form (mainwindow.ui) and the report editor, and
// wires them to small classes that do the work. Every user action is one thin slot here.
// RecordingReader parses a recording into a Recording; RecordingPlot owns the recording from
// then on and the diagram with it (the same class draws diagrams on the command line): the
// plot setup, the channel graphs (CompactGraph, drawn through a MinMaxPyramid), the cursor
// times (CursorTimes) and their readout texts. RecordingView is the window's part: mouse and
// dragging, and the measurement table below the diagram, whose texts come from
// MeasurementTable over MeasurementStatistics. In the report, QCPDocumentObject draws an embedded
// diagram (a DiagramPicture: SVG with its redraw state), MeasurementReport writes a measurement as
// a text table, ReportDocument keeps the report's pictures to its own folder, TemplateFile and
// PictureImport read and write templates with their pictures and diagrams beside them
// (DeferredDiagrams parses a loaded template's diagrams in the background), and
// PdfExport prints the report. RecordingLoader runs RecordingReader off the GUI thread, with
// its progress in the status label and Esc to cancel, and hands the finished Recording to
// applyRecording.
// The desktop conveniences live in classes of their own that the constructor sets up:
// WindowActions (shortcuts), FormatTracker (format buttons follow the cursor), FrameFitter
// (text controls grow with the font), ControlHints (tool tips), FileDropHandler (dropped files)
// and RecentFolders (where each file dialog opens), RecentFiles (the Recent menu), DiagramToolBar
// (sample export, time axis), DiagramKeys and TableCopy (keyboard cursors, Ctrl+C in the table),
// LegibleHeaders and ReportPaper (dark styles), LoadNotesMessage (what a load found doubtful);
// main() applies ScreenFit for small screens. ProcedureControls judges each recording by the
// report's test procedure (TestProcedure, stored in the template by TemplateProcedure) and shows
// the verdict. ReportOutput fills the report for the PDF and the printer (ReportPrinting), with
// the report's own fields (ReportFieldsAction) and times in the zone of TimeZoneAction; PageView
// lays the editor out in the printed pages.
#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QColor>
#include <QMainWindow>
#include <QString>

#include <string>

class QCPItemText;
class QComboBox;
class QMouseEvent;
class ProcedureControls;
class QTextCharFormat;
class RecordingPlot;
class RecordingView;
class QTextCursor;
class RecordingLoader;
class ReportOutput;
struct Recording;

namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void setupPlot();
    QString getAmplitude(long i, long mouseIntX, QCPItemText *pText, std::string mode);
    QString getTimeUnit(long mouseIntX, int tb);
    // Files named on the command line; either may be empty.
    void openFiles(const QString &recordingPath, const QString &templatePath);

protected:
    // Asks before unsaved report text is lost with the window.
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_winFit_clicked();
    void on_resetView_clicked();
    void showVals(QMouseEvent *event);
    void on_diagToPDF_clicked();
    void on_savePDF_clicked();
    void on_loadDiag_clicked();
    void mergeFormatOnWordOrSelection(const QTextCharFormat &format);
    void on_actionTextBold_triggered();
    void on_actionTextItalic_triggered();
    void on_actionTextUnderline_triggered();
    void on_actionAlignCenter_triggered();
    void on_actionTextColor_triggered();
    void TextSize(const QString &p);
    void on_actionAlignLeft_triggered();
    void on_legendCheck_stateChanged(int legendon);
    void on_saveTempl_clicked();
    void setCurrentFileName(const QString &fileName);
    void on_loadTempl_clicked();
    bool load(const QString &f);
    void on_actionAlignRight_triggered();
    void on_actionImportImage_triggered();
    void on_measureToReport_clicked();

private:
    friend struct MainWindowTestAccess;

    void loadRecordingFile(const QString &path);
    void applyRecording(const QString &path, Recording &recording);
    void openTemplate(const QString &fn);
    void importPictureFile(const QString &fileName, const QTextCursor &cursor);
    // SaveTempl's dialog (Save As); Save writes the report's own template without one.
    bool saveTemplate(bool closing = false);
    bool saveTemplateInPlace(bool closing = false);
    bool saveTemplateFile(const QString &file, bool closing);
    void updateTitle();
    bool maybeSaveReport();
    void showError(const QString &text);
    QString startTime() const;

    Ui::MainWindow *ui;
    QString version;
    QString projectname;
    quint32 ts;
    std::string rc;
    int tc;
    int th;
    int ed;
    int du;
    int tb;
    double e[4];
    std::string u[4];
    double y0max;
    double y1max;
    double y2max;
    double y3max;
    QColor sigcolor[6];
    bool curveloaded;
    QComboBox *comboSize;
    QString fileName;
    RecordingPlot *recordingPlot;
    RecordingView *recordingView;
    RecordingLoader *recordingLoader;
    ProcedureControls *procedureControls;
    ReportOutput *reportOutput; // the report as the PDF and the printer get it
    QString recordingPath;      // the recording shown, for the title
};

#endif // MAINWINDOW_H
