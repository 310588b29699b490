#ifndef DIAGRAMTOOLBAR_H
#define DIAGRAMTOOLBAR_H

#include <QToolBar>

#include <functional>

class QMainWindow;
class RecordingPlot;

// The diagram's tool bar: exporting its samples (SampleExportAction) and the time axis option
// (TimeAxisAction). Their shortcuts work wherever the focus is.
class DiagramToolBar : public QToolBar
{
    Q_OBJECT

public:
    // recordingName gives the name the export suggests for its file.
    DiagramToolBar(QMainWindow *window, RecordingPlot *diagram,
                   std::function<QString()> recordingName);
};

#endif // DIAGRAMTOOLBAR_H
