#ifndef REPORTPRINTING_H
#define REPORTPRINTING_H

#include <QObject>

class QAction;
class QMainWindow;
class QPrinter;
class QToolBar;
class ReportOutput;

// "Print..." (Ctrl+P) through the system's print dialog and "Print Preview" (Ctrl+Alt+P): the
// report's pages exactly as the PDF has them, furniture included (ReportPages).
class ReportPrinting : public QObject
{
    Q_OBJECT

public:
    ReportPrinting(QMainWindow *window, QToolBar *bar, const ReportOutput *output);

    QAction *printAction() const { return m_print; }
    QAction *previewAction() const { return m_preview; }

    // Paints the report onto printer; false when the report's fields clash (already shown).
    bool paint(QPrinter *printer);

public slots:
    void print();
    void preview();

private:
    QMainWindow *m_window;
    const ReportOutput *m_output;
    QAction *m_print;
    QAction *m_preview;
};

#endif // REPORTPRINTING_H
