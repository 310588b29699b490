#ifndef MAINWINDOWTESTACCESS_H
#define MAINWINDOWTESTACCESS_H

#include "mainwindow.h"
#include "recordingloader.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <qcustomplot.h>

#include <functional>
#include <string>

// Read-only view of the window's private state for the widget tests.
struct MainWindowTestAccess
{
    static quint32 ts(const MainWindow &w) { return w.ts; }
    static std::string rc(const MainWindow &w) { return w.rc; }
    static int du(const MainWindow &w) { return w.du; }
    static int tb(const MainWindow &w) { return w.tb; }
    static double e(const MainWindow &w, int i) { return w.e[i]; }
    static std::string u(const MainWindow &w, int i) { return w.u[i]; }
    static double ymax(const MainWindow &w, int i)
    {
        const double m[4] = {w.y0max, w.y1max, w.y2max, w.y3max};
        return m[i];
    }
    static bool curveloaded(const MainWindow &w) { return w.curveloaded; }
    static QString projectname(const MainWindow &w) { return w.projectname; }
    static QString fileName(const MainWindow &w) { return w.fileName; }
    static bool loadTemplate(MainWindow &w, const QString &file) { return w.load(file); }
    static RecordingLoader *recordingLoader(const MainWindow &w) { return w.recordingLoader; }
    static ReportOutput *reportOutput(const MainWindow &w) { return w.reportOutput; }
    // Recordings load off the GUI thread: waits until the running load, if any, has ended and
    // its result or message box has been dealt with.
    static bool waitForLoad(const MainWindow &w, int timeoutMs = 60000)
    {
        return QTest::qWaitFor([&w] { return !w.recordingLoader->isLoading(); }, timeoutMs);
    }
};

// Runs `answer` on the next visible modal dialog of type T as soon as it shows up,
// so a test can drive a slot that opens one; a message standing beside the window
// (the notes after a load) waits for no answer and is passed over.
template <typename T>
void answerNextDialog(const std::function<void(T *)> &answer, int attempts = 200)
{
    QTimer::singleShot(20, [answer, attempts]() {
        T *dialog = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *candidate = qobject_cast<T *>(w);
                candidate && candidate->isVisible() && candidate->isModal())
                dialog = candidate;
        if (dialog) {
            answer(dialog);
        } else if (attempts > 0) {
            answerNextDialog<T>(answer, attempts - 1);
        }
    });
}

// Types a full path into a file dialog's name field and accepts it, as a user
// would; selectFile() alone leaves the widget dialog's selection empty.
inline void typeFileName(QFileDialog *dialog, const QString &path)
{
    if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        edit->setText(path);
    static_cast<QDialog *>(dialog)->accept();
}

#endif
