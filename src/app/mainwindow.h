// How the pieces meet: MainWindow owns the form (mainwindow.ui), the diagram
// (a QCustomPlot configured in setupPlot) and the report editor. Every user
// action is one slot here; the slots stay thin and call small helpers that
// need no window: RecordingReader parses a recording into a Recording, the
// cursor texts come from getAmplitude/getTimeUnit, QCPDocumentObject draws an
// embedded diagram inside the report, TemplateFile and PictureImport read and
// write templates and their files below the working folder, and PdfExport
// prints the report. RecordingLoader runs RecordingReader off the GUI thread,
// with its progress in the status label and Esc to cancel, and hands the
// finished Recording to applyRecording.
#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QColor>
#include <QMainWindow>
#include <QString>

#include <string>

class QCPItemText;
class QComboBox;
class QMouseEvent;
class QTextCharFormat;
class RecordingLoader;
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

private:
    friend struct MainWindowTestAccess;

    void applyRecording(const QString &path, Recording &recording);
    bool saveTemplate();
    bool maybeSaveReport();
    void showError(const QString &text);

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
    RecordingLoader *recordingLoader;
};

#endif // MAINWINDOW_H
