#ifndef SAMPLEEXPORTACTION_H
#define SAMPLEEXPORTACTION_H

#include <QObject>

#include <functional>

class QAction;
class QWidget;
class RecordingPlot;

// "Export Samples...": writes the samples between the last two cursors (the measurement's A to
// B), or the whole recording with fewer cursors, to a CSV file the user names (SampleExport).
class SampleExportAction : public QObject
{
    Q_OBJECT

public:
    // recordingName gives the name the file dialog suggests.
    SampleExportAction(QWidget *window, RecordingPlot *diagram,
                       std::function<QString()> recordingName);

    QAction *action() const { return m_action; }
    // The samples the export writes now, first and last.
    static std::pair<qint64, qint64> range(const RecordingPlot &diagram);

private:
    void exportSamples();
    void exportTo(const QString &fileName);

    QWidget *m_window;
    RecordingPlot *m_diagram;
    std::function<QString()> m_recordingName;
    QAction *m_action;
};

#endif // SAMPLEEXPORTACTION_H
