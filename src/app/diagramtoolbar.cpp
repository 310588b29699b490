/*
 * Builds a text-only tool bar from the actions of two helper objects and docks it at the top of
 * the window.
 */
#include "diagramtoolbar.h"

#include "sampleexportaction.h"
#include "timeaxisaction.h"

#include <QAction>
#include <QMainWindow>

DiagramToolBar::DiagramToolBar(QMainWindow *window, RecordingPlot *diagram,
                               std::function<QString()> recordingName)
    : QToolBar(tr("Diagram"), window)
{
    // QMainWindow's saveState() and restoreState() recognise tool bars by this name.
    setObjectName(QStringLiteral("diagramBar"));
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    addAction((new SampleExportAction(window, diagram, std::move(recordingName)))->action());
    addAction((new TimeAxisAction(window, diagram))->action());
    window->addToolBar(Qt::TopToolBarArea, this);
}
