#include "referencecontrols.h"

#include "quotedtext.h"
#include "recordingplot.h"
#include "recordingreader.h"
#include "referencedialog.h"
#include "referencerecording.h"
#include "resourcefolder.h"
#include "templateprocedure.h"
#include "templatereference.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QTextEdit>
#include <QToolBar>

#include <chrono>
#include <system_error>
#include <utility>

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

ReferenceControls::~ReferenceControls()
{
    // A read under way is waited for (its result goes nowhere): it uses this object's files.
    if (m_read.valid())
        m_read.wait();
}

void ReferenceControls::sync()
{
    QTextDocument *doc = m_editor->document();
    const ReferenceSettings settings = TemplateProcedure::of(doc).reference;
    if (settings.isEmpty()) {
        dropRead();
        m_loadedSource.clear();
        m_failedSource.clear();
        m_diagram->setReference(nullptr);
        return;
    }
    QString why;
    const QString source = TemplateReference::source(doc, &why);
    if (!source.isEmpty() && source == m_loadedSource && m_diagram->reference())
        return;
    if (!source.isEmpty() && source == m_readingSource && m_read.valid())
        return;
    if (!source.isEmpty() && source == std::exchange(m_failedSource, QString()))
        return;
    m_loadedSource.clear();
    const QString left =
        tr("The reference recording %1 was left out: %2").arg(QuotedText::shortened(settings.file));
    // A read of another file still under way ends unseen: its result is not this procedure's.
    dropRead();
    if (source.isEmpty()) {
        m_diagram->setReference(nullptr, left.arg(why));
        return;
    }
    m_readingSource = source;
    m_diagram->setReference(nullptr, tr("the reference recording is still being read"));
    const QString name = settings.file;
    const auto read = [source, name, left] {
        Read read;
        Recording recording;
        QString reason;
        if (RecordingReader::readFile(source, &recording, &reason))
            read.reference = ReferenceRecording::make(std::move(recording), name);
        else
            read.why = left.arg(reason);
        return read;
    };
    try {
        m_read = std::async(std::launch::async, [this, read] {
            Read done = read();
            QMetaObject::invokeMethod(this, &ReferenceControls::finishRead, Qt::QueuedConnection);
            return done;
        });
    } catch (const std::system_error &) {
        // No thread to be had: read here, as the window did before it read in the background.
        m_read = std::async(std::launch::deferred, read);
        settle();
    }
}

void ReferenceControls::dropRead()
{
    if (m_read.valid())
        m_read.wait();
    m_read = std::future<Read>();
    m_readingSource.clear();
}

void ReferenceControls::settle()
{
    if (!m_read.valid())
        return;
    m_read.wait();
    finishRead();
}

void ReferenceControls::finishRead()
{
    // Settled already, or the notice of a read that a newer one replaced: that one's own notice
    // is still to come.
    if (!m_read.valid() || m_read.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    const Read read = m_read.get();
    const QString source = std::exchange(m_readingSource, QString());
    if (read.reference)
        m_loadedSource = source;
    else
        m_failedSource = source; // judged without it now; read again at the next change
    m_diagram->setReference(read.reference, read.why);
    emit changed();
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
        dropRead();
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
