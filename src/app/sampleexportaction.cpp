/*
 * Lets the user save a stretch of the diagram's recording as CSV. Triggering the action asks for a
 * file name and completes its suffix; only then is the range worked out and passed with the
 * recording to SampleExport. A failed write comes back as text and ends in a warning box, while
 * success stays silent. The action is enabled only while the diagram has a recording, which the
 * recordingChanged signal keeps current.
 */
#include "sampleexportaction.h"

#include "filesuffix.h"
#include "recentfolders.h"
#include "recordingplot.h"
#include "sampleexport.h"

#include <QAction>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

SampleExportAction::SampleExportAction(QWidget *window, RecordingPlot *diagram,
                                       std::function<QString()> recordingName)
    : QObject(window), m_window(window), m_diagram(diagram),
      m_recordingName(std::move(recordingName))
{
    m_action = new QAction(tr("Export Samples..."), window);
    m_action->setObjectName(QStringLiteral("actionExportSamples"));
    m_action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    m_action->setToolTip(tr("Write the samples between the last two cursors, or all of them, to a "
                            "CSV file in the channels' units (%1)")
                             .arg(m_action->shortcut().toString(QKeySequence::NativeText)));
    m_action->setEnabled(diagram->hasRecording());
    window->addAction(m_action);
    connect(m_action, &QAction::triggered, this, &SampleExportAction::exportSamples);
    connect(diagram, &RecordingPlot::recordingChanged, this,
            [this] { m_action->setEnabled(m_diagram->hasRecording()); });
}

std::pair<qint64, qint64> SampleExportAction::range(const RecordingPlot &diagram)
{
    // Both ends are inclusive sample numbers. With fewer than two cursors a recording of 1000
    // samples gives {0, 999}, and one without samples gives {0, -1}, an empty range.
    const CursorTimes &cursors = diagram.cursors();
    if (cursors.count() < 2)
        return {0, qint64(diagram.recording().sampleCount()) - 1};
    // The cursors may have been set in either order, so the pair is sorted: samples 900 and 400
    // give {400, 900}.
    const qint64 a = cursors.lastSample(1);
    const qint64 b = cursors.lastSample(0);
    return {qMin(a, b), qMax(a, b)};
}

void SampleExportAction::exportSamples()
{
    if (!m_diagram->hasRecording())
        return;
    const QString suggested =
        RecentFolders::folder(RecentFolders::Recordings) + QLatin1Char('/') + m_recordingName();
    QString fileName = QFileDialog::getSaveFileName(m_window, tr("Export Samples"), suggested,
                                                    tr("CSV file (*.csv)"));
    if (fileName.isEmpty())
        return;
    exportTo(ensureSuffix(fileName, QStringLiteral("csv")));
}

void SampleExportAction::exportTo(const QString &fileName)
{
    // Read after the dialog has closed, so the cursors count as they stand at the moment of
    // writing.
    const auto [first, last] = range(*m_diagram);
    QString error;
    if (SampleExport::write(m_diagram->recording(), first, last, fileName, &error))
        return;
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                    tr("The samples were not exported.\n%1").arg(error), QMessageBox::Ok, m_window);
    box.exec();
}
