/*
 * Redraws a report's diagrams and refills its tables from one recording, using a plot that is
 * never shown. The constructor loads the recording into that plot, setReference() and judge() add
 * what the checks need, and apply() then walks the document. The one RecordingPlot is set to each
 * picture's state in turn, so its view and cursors after apply() are those of the last item
 * handled. judge() has to come before apply() for its result to reach the document.
 */
#include "diagramredraw.h"

#include "checksreport.h"
#include "diagramstate.h"
#include "measurementreport.h"
#include "qcpdocumentobject.h"
#include "readoutformat.h"
#include "recordingplot.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <qcustomplot.h>

namespace {

// Never shown: it draws only onto the pictures it records, each at its own size. Its screen
// buffers (one pixmap per group of layers, filled on every change of layers and on every
// replot) are kept at a single pixel, where they would otherwise take the widget's 640 x 480.
struct OffscreenPlot : QCustomPlot
{
    OffscreenPlot() { setViewport(QRect(0, 0, 1, 1)); }
};

} // namespace

// The order of plot and diagram matters: the diagram is built on the plot's address, and members
// are destroyed in reverse, so the plot outlives it.
struct DiagramRedraw::Private
{
    OffscreenPlot plot;
    RecordingPlot diagram{&plot, RecordingPlot::standardColors()};
    QString caption;
    TestProcedure procedure;
    ProcedureResult result;
};

DiagramRedraw::DiagramRedraw(Recording &&recording, const QString &name, const QString &version)
    : d(new Private)
{
    // The caption and the axis label read the recording, so both are made before it is moved into
    // the diagram.
    d->caption =
        MeasurementReport::caption(name, ReadoutFormat::startTime(recording.ts),
                                   recording.samplesMissing(), recording.declaredSamples());
    const QString label = ReadoutFormat::timeAxisLabel(recording.ts, version);
    d->diagram.setupPlot(RecordingPlot::NoPlaceholder);
    d->diagram.setRecording(std::move(recording), label);
}

DiagramRedraw::~DiagramRedraw()
{
    delete d;
}

void DiagramRedraw::setReference(std::shared_ptr<const ReferenceRecording> reference,
                                 const QString &whyNone)
{
    d->diagram.setReference(std::move(reference), whyNone);
}

ProcedureResult DiagramRedraw::judge(const TestProcedure &procedure)
{
    // Both are kept because apply() fills the checks tables from them.
    d->procedure = procedure;
    d->result = d->diagram.judge(procedure);
    return d->result;
}

int DiagramRedraw::apply(QTextDocument *doc, QString *errorString)
{
    // Positions are gathered first, since changing a format while walking would disturb the
    // fragments being iterated. They stay valid because only formats change, never the text's
    // length.
    QVector<int> positions;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().objectType() != QCPDocumentObject::PlotTextFormat)
                continue;
            // Neighbouring diagrams with equal formats share one fragment, one character each, so
            // a fragment of length 2 at position 10 gives 10 and 11.
            for (int i = 0; i < fragment.length(); ++i)
                positions.append(fragment.position() + i);
        }
    }

    RecordingPlot &diagram = d->diagram;
    for (const int position : positions) {
        QTextCursor cursor(doc);
        cursor.setPosition(position);
        // Selecting exactly this character makes the cursor read its format and, further down,
        // replace only that.
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        const DiagramPicture old = QCPDocumentObject::picture(cursor.charFormat());
        if (old.isNull())
            continue;

        DiagramState state;
        if (old.hasState()) {
            state = old.state();
        } else {
            state.timeFromMs = 0;
            // Keys count samples, so the end is the count times the milliseconds per key: 5000
            // samples at 2 ms end at 10000.
            state.timeToMs = diagram.recording().sampleCount() * diagram.msPerKey();
            state.valueFrom = 0;
            state.valueTo = 101;
            state.legend = true;
        }
        diagram.showState(state);

        const QSizeF size = old.size();
        const QTextCharFormat format =
            diagram.recordDiagram(qRound(size.width()), qRound(size.height()), errorString);
        // A picture that could not be recorded ends the run before its old format is overwritten
        // and before any table is touched.
        if (QCPDocumentObject::picture(format).isNull())
            return -1;
        cursor.setCharFormat(format);
    }

    const QVector<QTextTable *> tables = MeasurementReport::tables(doc);
    for (QTextTable *table : tables) {
        // The cursors must be placed first, because measurement() takes its values from the
        // diagram as it stands.
        diagram.showCursorTimes(MeasurementReport::cursorTimes(table));
        MeasurementReport::refill(table, d->caption, diagram.measurement());
    }
    const QVector<QTextTable *> checks = ChecksReport::tables(doc);
    for (QTextTable *table : checks)
        ChecksReport::refill(table, d->procedure, d->result);
    return positions.size() + tables.size() + checks.size();
}
