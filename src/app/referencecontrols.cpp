#include "referencecontrols.h"

#include "recordingplot.h"
#include "recordingreader.h"
#include "referencedialog.h"
#include "resourcefolder.h"
#include "templateprocedure.h"
#include "templatereference.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QTextEdit>
#include <QToolBar>

ReferenceControls::ReferenceControls(QMainWindow *window, QToolBar *bar, RecordingPlot *diagram,
                                     QTextEdit *editor)
    : QObject(window), m_window(window), m_diagram(diagram), m_editor(editor)
{
    setObjectName(QStringLiteral("referenceControls"));
    m_action = new QAction(tr("Reference..."), window);
    m_action->setObjectName(QStringLiteral("actionReference"));
    m_action->setToolTip(tr("A known good run to judge every recording against, with a "
                            "tolerance band per channel"));
    window->addAction(m_action);
    bar->addAction(m_action);
    connect(m_action, &QAction::triggered, this, &ReferenceControls::editReference);
}

void ReferenceControls::sync()
{
    QTextDocument *doc = m_editor->document();
    const ReferenceSettings settings = TemplateProcedure::of(doc).reference;
    if (settings.isEmpty()) {
        m_loadedSource.clear();
        m_diagram->setReference(nullptr);
        return;
    }
    QString why;
    const QString source = TemplateReference::source(doc, &why);
    if (!source.isEmpty() && source == m_loadedSource && m_diagram->reference())
        return;
    m_loadedSource.clear();
    Recording recording;
    if (!TemplateReference::load(doc, &recording, &why)) {
        m_diagram->setReference(nullptr, why);
        return;
    }
    m_loadedSource = source;
    m_diagram->setReference(ReferenceRecording::make(std::move(recording), settings.file));
}

void ReferenceControls::editReference()
{
    QTextDocument *doc = m_editor->document();
    TestProcedure procedure = TemplateProcedure::of(doc);
    QStringList units;
    for (const std::string &unit : m_diagram->recording().u)
        units << QString::fromStdString(unit);
    ReferenceDialog dialog(procedure.reference, units, ResourceFolder::folderOf(doc), m_window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const ReferenceSettings chosen = dialog.reference();
    if (!dialog.chosenFile().isEmpty()) {
        // Read before it becomes the reference, so a file the reader refuses is refused here.
        Recording recording;
        QString why;
        if (!RecordingReader::readFile(dialog.chosenFile(), &recording, &why)) {
            QMessageBox::information(m_window, QStringLiteral("error"),
                                     tr("%1 cannot be the reference.\n%2")
                                         .arg(QFileInfo(dialog.chosenFile()).fileName(), why));
            return;
        }
        TemplateReference::choose(doc, dialog.chosenFile());
        m_loadedSource = TemplateReference::source(doc, &why);
        m_diagram->setReference(
            ReferenceRecording::make(std::move(recording), dialog.chosenFile()));
        procedure = TemplateProcedure::of(doc);
    }
    ReferenceSettings next = chosen;
    if (!next.isEmpty())
        next.file = procedure.reference.file;
    if (next == TemplateProcedure::of(doc).reference)
        return;
    procedure.reference = next;
    TemplateProcedure::set(doc, procedure);
    // The reference is part of the report: it is saved with the template.
    doc->setModified(true);
    emit changed();
}
