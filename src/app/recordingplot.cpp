/*
 * Draws one recording on a QCustomPlot and keeps everything shown there in step with it: channel
 * graphs, axis titles, time cursors with their texts, a procedure's limits and a reference run.
 * setupPlot() has to come first, as it makes the graphs, overlays and tickers the other methods
 * work on; setRecording() then supplies the samples and statistics behind the readouts, the
 * measurement and judge(). Keys on the x axis are sample numbers, and msPerKey() converts wherever
 * times in milliseconds come in or go out. Cursor times and their plot items lie in two parallel
 * lists that must change together, each change being announced by cursorsChanged().
 */
#include "recordingplot.h"

#include "compactgraph.h"
#include "procedureoverlay.h"
#include "qcpdocumentobject.h"
#include "readoutformat.h"
#include "referencecomparison.h"
#include "referenceoverlay.h"
#include "timeaxisticker.h"

#include <qcustomplot.h>

#include <algorithm>
#include <memory>

RecordingPlot::RecordingPlot(QCustomPlot *plot, const QColor (&colors)[6], QObject *parent)
    : QObject(parent), m_plot(plot)
{
    // A copy, so the caller's array need not outlive the constructor call.
    std::copy(std::begin(colors), std::end(colors), m_colors);
}

const QColor (&RecordingPlot::standardColors())[6]
{
    static const QColor colors[6] = {Qt::red,     Qt::blue,    Qt::darkGreen,
                                     Qt::magenta, Qt::darkRed, Qt::darkRed};
    return colors;
}

// ---------------------------------------------------------------- plot

void RecordingPlot::setupPlot(Placeholder placeholder)
{
    QCustomPlot *plot = m_plot;
    // Automatic margins would overwrite the fixed ones. The 100 pixels on top make room for the
    // five readout lines that getAmplitude() places above the axis rect.
    plot->axisRect(0)->setAutoMargins(QCP::msNone);
    plot->axisRect(0)->setMargins(QMargins(40, 100, 40, 50));

    // Made in channel order, because the other methods reach channel i as graph(i) and cast it to
    // CompactGraph without a check.
    for (int i = 0; i < 4; ++i)
        addChannelGraph(i);
    // Over the graphs, so a limit line stays visible across a noisy channel.
    m_overlay = new ProcedureOverlay(plot);
    // Under the graphs, so the run stays on top of its reference.
    m_referenceOverlay = new ReferenceOverlay(plot);

    plot->xAxis->setRange(0, 120000);
    plot->yAxis->setRange(0, 101);

    if (placeholder == FlatLines) {
        // Sharing one vector.
        const QVector<double> zeros(120000, 0.0);
        // The summary is built once over the zeros and serves all four graphs.
        const auto pyramid = std::make_shared<const MinMaxPyramid>(zeros.constData(), zeros.size());
        for (int i = 0; i < 4; ++i)
            static_cast<CompactGraph *>(plot->graph(i))->setValues(zeros, pyramid);
    }

    plot->axisRect(0)->setupFullAxesBox(true);
    m_keyAxisLabel = QStringLiteral("t0: ");
    plot->xAxis->setLabel(m_keyAxisLabel);
    plot->xAxis->setLabelColor(m_colors[5]);
    // Kept before anything replaces it, since setTimeAxis(false) puts this ticker back. The time
    // ticker made next also marks the plot as set up: while it is null, setTimeAxis() does
    // nothing.
    m_sampleTicker = plot->xAxis->ticker();
    m_timeTicker.reset(new TimeAxisTicker);
    // The time unit follows the visible span, and the title names it.
    connect(plot->xAxis, QOverload<const QCPRange &>::of(&QCPAxis::rangeChanged), this, [this] {
        // With sample numbers the titles do not depend on the visible range, so there is nothing
        // to renew.
        if (m_timeAxis)
            updateAxisTitles();
    });

    plot->legend->setVisible(true);
    QFont legendFont = plot->window()->font();
    legendFont.setPointSize(8);
    plot->legend->setFont(legendFont);
    plot->legend->setSelectedFont(legendFont);

    plot->setInteractions(QCP::iRangeDrag);
    plot->setSelectionRectMode(QCP::srmZoom);
}

QCPGraph *RecordingPlot::addChannelGraph(int channel)
{
    // Draws straight from the recording's values, at any length.
    auto *graph = new CompactGraph(m_plot->xAxis, m_plot->yAxis);
    graph->setName(QStringLiteral("P%1").arg(channel + 1));
    graph->setPen(QPen(m_colors[channel]));
    // Only the first channel is filled. An alpha of 20 out of 255 lets the grid and the other
    // graphs show through.
    if (channel == 0)
        graph->setBrush(QBrush(QColor(0, 0, 255, 20), Qt::SolidPattern));
    return graph;
}

// The old cursors go first, while their recording is still in place for whoever hears of it. The
// new cursor scale must be set before msPerKey() feeds the ticker and the titles. Both signals
// come after samples, statistics and axes have changed, so a receiver can call measurement() or
// judge() at once.
void RecordingPlot::setRecording(Recording &&recording, const QString &timeAxisLabel)
{
    clearCursors();
    m_recording = std::move(recording);
    m_loaded = true;
    // A time base the device never writes still needs a key for every time.
    m_cursors.setScale(m_recording.tb > 0 ? m_recording.tb : 1, long(m_recording.du) * 1000 - 1);
    showSamples();
    for (int i = 0; i < 4; ++i) {
        // A copy of the summaries shares their blocks and the samples.
        const auto &statistics = m_recording.statistics[i];
        // Statistics that came with the recording are taken only if they cover exactly as many
        // samples as the channel has. Missing ones, or ones of another length, are replaced by new
        // ones computed from the values.
        m_statistics[i] = statistics && statistics->sampleCount() == m_recording.values[i].size()
                              ? *statistics
                              : MeasurementStatistics(m_recording.values[i]);
    }
    m_timeTicker->setMsPerKey(msPerKey());
    // The length comes from du and not from the number of samples, so a file that ends early
    // leaves the right part of the diagram empty. A du of 120 gives keys up to 120000, one more
    // than the 119999 handed to setScale().
    m_plot->xAxis->setRange(0, double(m_recording.du) * 1000);
    m_keyAxisLabel = timeAxisLabel;
    updateAxisTitles();
    emit cursorsChanged();
    emit recordingChanged();
    m_plot->replot(QCustomPlot::rpRefreshHint);
}

void RecordingPlot::showSamples()
{
    // The graphs share the recording's values with the readout and the statistics.
    for (int k = 0; k < 4; ++k)
        static_cast<CompactGraph *>(m_plot->graph(k))
            ->setValues(m_recording.values[k], m_recording.pyramid[k]);
}

// ---------------------------------------------------------------- view

void RecordingPlot::fitView(double keyUpper, double valueUpper)
{
    // Readout texts get their height from the value range at the time they are placed. Cursors
    // left standing would keep the height of the old range, so they go before it changes.
    clearCursors();
    m_plot->xAxis->setRange(0, keyUpper);
    m_plot->yAxis->setRange(0, valueUpper);
    m_plot->replot(QCustomPlot::rpRefreshHint);
}

void RecordingPlot::resetView(double keyUpper)
{
    clearCursors();
    m_plot->xAxis->setRange(0, keyUpper);
    m_plot->yAxis->setRange(0, 101);
    m_plot->replot(QCustomPlot::rpRefreshHint);
}

void RecordingPlot::setLegendVisible(bool visible)
{
    m_plot->legend->setVisible(visible);
    m_plot->replot(QCustomPlot::rpRefreshHint);
}

void RecordingPlot::setTimeAxis(bool on)
{
    if (!m_timeTicker)
        return; // not set up yet
    m_timeAxis = on;
    // Both key axes, so the top axis's ticks stand over the bottom one's.
    const QSharedPointer<QCPAxisTicker> ticker =
        on ? m_timeTicker.staticCast<QCPAxisTicker>() : m_sampleTicker;
    m_plot->xAxis->setTicker(ticker);
    m_plot->xAxis2->setTicker(ticker);
    // The value axis's title needs room left of its tick labels; off, the usual 40 pixels.
    QMargins margins = m_plot->axisRect(0)->margins();
    // A label font 15 pixels high gives 40 + 15 + 8 = 63 pixels. The margin is computed from the
    // fixed 40 each time, so repeated calls do not add up.
    margins.setLeft(on ? 40 + QFontMetrics(m_plot->yAxis->labelFont()).height() + 8 : 40);
    m_plot->axisRect(0)->setMargins(margins);
    updateAxisTitles();
}

void RecordingPlot::setKeyAxisLabel(const QString &label)
{
    // Until a recording is there, the axis keeps the bare label from setupPlot(); setRecording()
    // brings its own.
    if (!m_loaded)
        return;
    m_keyAxisLabel = label;
    updateAxisTitles();
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void RecordingPlot::updateAxisTitles()
{
    if (!m_timeAxis) {
        m_plot->xAxis->setLabel(m_keyAxisLabel);
        m_plot->yAxis->setLabel(QString());
        return;
    }
    // The visible span in milliseconds chooses the unit: 5000 visible keys at 2 ms per key make
    // 10000 ms.
    const TimeAxisTicker::Unit unit =
        TimeAxisTicker::unitFor(m_plot->xAxis->range().size() * msPerKey());
    m_plot->xAxis->setLabel(tr("Time (%1) from %2").arg(unit.name, m_keyAxisLabel));
    m_plot->yAxis->setLabel(tr("% of full scale"));
}

DiagramState RecordingPlot::diagramState() const
{
    DiagramState state = DiagramState::fromPlot(m_plot, msPerKey(), m_cursors.timesMs());
    // fromPlot() is not told which kind of key axis is on, so it is added here.
    state.timeAxis = m_timeAxis;
    return state;
}

void RecordingPlot::showState(const DiagramState &state)
{
    const double scale = msPerKey();
    // A state holds times, not keys, so it also fits a recording with another sample interval:
    // 10000 ms is key 5000 at 2 ms per key and key 10000 at 1 ms. The ranges are set before the
    // cursors, whose texts are placed by the value range.
    m_plot->xAxis->setRange(state.timeFromMs / scale, state.timeToMs / scale);
    m_plot->yAxis->setRange(state.valueFrom, state.valueTo);
    m_plot->legend->setVisible(state.legend);
    setTimeAxis(state.timeAxis);
    showCursorTimes(state.cursorTimesMs);
}

void RecordingPlot::showCursorTimes(const QVector<double> &timesMs)
{
    clearCursors();
    const double scale = msPerKey();
    // The samples really present set the limit, not the nominal length. Without samples this is -1
    // and no time passes the test below.
    const double lastKey = double(m_recording.sampleCount()) - 1;
    for (const double time : timesMs) {
        const double key = time / scale;
        if (key >= 0 && key <= lastKey)
            addCursor(key);
    }
}

QTextCharFormat RecordingPlot::recordDiagram(int width, int height, QString *errorString) const
{
    return QCPDocumentObject::generatePlotFormat(m_plot, width, height, diagramState(),
                                                 errorString);
}

// ---------------------------------------------------------------- cursors

void RecordingPlot::addCursor(double key)
{
    // placeReadout() looks the cursor up by index in both lists, so both must have grown before it
    // is called.
    m_cursors.append(key);
    Readout readout;
    readout.line = new QCPItemStraightLine(m_plot);
    // When destroyed() goes out, Qt has already cleared the QPointer to the line. This plain
    // pointer still tells which line it was; it is for comparing only and must not be
    // dereferenced.
    readout.lineObject = readout.line;
    for (auto &text : readout.texts)
        text = new QCPItemText(m_plot);
    // Whoever clears the plot's items takes the cursor with its line.
    connect(readout.line, &QObject::destroyed, this, &RecordingPlot::lineDestroyed);
    m_readouts.append(readout);
    placeReadout(m_readouts.size() - 1);
    emit cursorsChanged();
}

void RecordingPlot::moveCursor(int index, double key)
{
    // If move() reports false, nothing is placed, announced or repainted.
    if (!m_cursors.move(index, key))
        return;
    placeReadout(index);
    emit cursorsChanged();
    // Drags send many moves; one repaint per pass of the event loop is enough.
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void RecordingPlot::clearCursors()
{
    // Forget them before the items go, so their lines' destruction finds nothing to remove.
    const bool had = !m_cursors.isEmpty();
    m_cursors.clear();
    m_readouts.clear();
    // This deletes every item on the plot, not just those made for cursors.
    m_plot->clearItems();
    // Sent only if there were cursors, and after lists and items are both empty, so a receiver
    // never sees half of the change.
    if (had)
        emit cursorsChanged();
}

// Reached with a match only when something other than clearCursors() deletes a line. The argument
// is compared by address alone, as the object is already in its destructor. Removing the same
// index from both lists keeps them parallel.
void RecordingPlot::lineDestroyed(QObject *line)
{
    for (int k = 0; k < m_readouts.size(); ++k) {
        if (m_readouts.at(k).lineObject == line) {
            m_readouts.remove(k);
            m_cursors.remove(k);
            emit cursorsChanged();
            return;
        }
    }
}

void RecordingPlot::placeReadout(int index)
{
    const Readout &readout = m_readouts.at(index);
    const CursorTimes::Cursor &cursor = m_cursors.at(index);
    // The items belong to the plot and may be gone while the readout still exists, so each pointer
    // is tested before use.
    if (readout.line) {
        // A straight line runs on endlessly through its two points. The heights 0 and 101 only
        // make it vertical; it crosses the axis rect at any value range.
        readout.line->point1->setCoords(cursor.key, 0);
        readout.line->point2->setCoords(cursor.key, 101);
    }
    // Two numberings meet here: channel i is text i + 1, because the time comes first in the
    // array, while getAmplitude() knows the time as 4. The line stands at the cursor's key, the
    // texts at its sample.
    for (int i = 0; i < 4; ++i)
        if (readout.texts[i + 1])
            getAmplitude(i, cursor.sample, readout.texts[i + 1], "value");
    if (readout.texts[0])
        getAmplitude(4, cursor.sample, readout.texts[0], "tcursor");
}

// The index i chooses the text's row and colour as well as the channel. With "value" it must be 0
// to 3, as there are four statistics; 4 is for "tcursor". Any other mode gives an empty text.
QString RecordingPlot::getAmplitude(long i, long mouseIntX, QCPItemText *pText,
                                    const std::string &mode)
{
    QString sValueUnit;
    if (mode == "value") {
        // The sample at the cursor's own key, so value and time text agree. Past the last line
        // of a file that ends early there is none, and no number is made up.
        const MeasurementStatistics &samples = m_statistics[i];
        if (samples.hasSample(int(mouseIntX)))
            sValueUnit = ReadoutFormat::value(
                ReadoutFormat::toUnit(samples.sample(int(mouseIntX)), m_recording.e[i]),
                m_recording.u[i]);
        else
            sValueUnit = ReadoutFormat::noSample();
    }
    if (mode == "tcursor")
        sValueUnit = getTimeUnit(mouseIntX, m_recording.tb);

    pText->setPositionAlignment(Qt::AlignTop | Qt::AlignLeft);
    pText->position->setType(QCPItemPosition::ptPlotCoords);
    const double uppery = m_plot->yAxis->range().upper;
    const double lowery = m_plot->yAxis->range().lower;
    const double dY = uppery - lowery;
    const double stretchfac = dY / 100;
    const double xTextpos = double(mouseIntX);
    // The rows are spaced in parts of the visible range, so they keep their place on the screen at
    // any zoom. For a range of 0 to 101 the factor is 1.01: channel 0 stands at 101 + 38 * 1.01 =
    // 139.38, the time at 101 + 10 * 1.01 = 111.1.
    const double yTextpos = uppery + (38 - 7 * i) * stretchfac;
    // The texts lie above the axis rect and would vanish if clipped to it.
    pText->setClipToAxisRect(false);
    pText->position->setCoords(xTextpos, yTextpos);
    pText->setText(sValueUnit);
    pText->setFont(QFont(m_plot->window()->font().family(), 8));
    pText->setColor(m_colors[i]);
    return sValueUnit;
}

QString RecordingPlot::getTimeUnit(long mouseIntX, int tb)
{
    return MeasurementTable::timeText(mouseIntX, tb);
}

// ---------------------------------------------------------------- measurement

QVector<QColor> RecordingPlot::measurementColors() const
{
    // One colour per table row, in row order; RecordingView looks them up by row number.
    return {m_colors[4], m_colors[0], m_colors[1], m_colors[2], m_colors[3]};
}

// The entries point at m_statistics instead of copying it, so they are meant for use within the
// calling method: the next setRecording() changes what they point to.
void RecordingPlot::channels(MeasurementTable::Channel (&out)[4]) const
{
    for (int i = 0; i < 4; ++i)
        out[i] = {&m_statistics[i], m_recording.e[i], QString::fromStdString(m_recording.u[i])};
}

MeasurementTable RecordingPlot::measurement() const
{
    MeasurementTable::Channel measured[4];
    channels(measured);
    return MeasurementTable::measure(measured, m_recording.tb, int(m_cursors.lastSample(0)),
                                     int(m_cursors.lastSample(1)));
}

void RecordingPlot::setReference(std::shared_ptr<const ReferenceRecording> reference,
                                 const QString &whyNone)
{
    m_reference = std::move(reference);
    m_referenceWhyNone = whyNone;
}

void RecordingPlot::showReference(const TestProcedure &procedure,
                                  const ReferenceComparison *comparison)
{
    QCPLegend *legend = m_plot->legend;
    // Old entries go before any early return, so none stays behind when no reference is shown.
    // Counting down keeps the remaining indexes valid while entries are removed.
    for (int i = legend->itemCount() - 1; i >= 0; --i)
        if (qobject_cast<ReferenceLegendItem *>(legend->item(i)))
            legend->removeItem(i);
    if (!m_referenceOverlay)
        return;
    if (!m_loaded || !comparison || !comparison->isAligned() || !m_reference) {
        m_referenceOverlay->clear();
        return;
    }
    ReferenceOverlay::Channel shown[4];
    bool unbanded = false;
    for (int i = 0; i < 4; ++i) {
        shown[i].shown = m_plot->graph(i)->visible();
        shown[i].color = m_colors[i];
        shown[i].runFullScale = m_recording.e[i];
        shown[i].band = procedure.reference.bands[i];
        // Which line is which: a channel with a band by name, the others together.
        if (shown[i].shown && !shown[i].band.isEmpty())
            legend->addItem(new ReferenceLegendItem(legend, m_colors[i], true,
                                                    tr("P%1 reference ± band").arg(i + 1)));
        // Hidden channels get no entry. With bands on P1 and P2 and none on P3 and P4, the legend
        // gains two named entries and a single grey one.
        unbanded = unbanded || (shown[i].shown && shown[i].band.isEmpty());
    }
    if (unbanded)
        legend->addItem(new ReferenceLegendItem(legend, Qt::darkGray, false, tr("reference")));
    m_referenceOverlay->setReference(m_reference, comparison->shiftMs(), msPerKey(), shown);
}

ProcedureResult RecordingPlot::judge(const TestProcedure &procedure)
{
    MeasurementTable::Channel measured[4];
    channels(measured);
    // None when the procedure has no reference: its deviation checks say so themselves.
    std::unique_ptr<ReferenceComparison> comparison;
    // Three cases: no reference asked for leaves the comparison null; one asked for but not at
    // hand gives a comparison that carries only the reason; otherwise the run is really compared.
    // In the second case showReference() clears the overlay, as m_reference is null.
    if (!procedure.reference.isEmpty() && !m_reference) {
        comparison = std::make_unique<ReferenceComparison>(
            m_referenceWhyNone.isEmpty() ? tr("the reference recording was not loaded")
                                         : m_referenceWhyNone);
    } else if (!procedure.reference.isEmpty()) {
        MeasurementTable::Channel reference[4];
        m_reference->channels(reference);
        comparison = std::make_unique<ReferenceComparison>(
            measured, msPerKey(), reference, m_reference->msPerSample(), procedure.reference);
    }
    const ProcedureResult result =
        m_loaded ? procedure.evaluate(measured, msPerKey(), comparison.get()) : ProcedureResult();
    showReference(procedure, comparison.get());
    if (!m_overlay)
        return result;
    QVector<ProcedureOverlay::Span> spans;
    QVector<ProcedureOverlay::Limit> limits;
    for (const WindowResult &window : result.windows)
        if (window.found)
            spans.append({double(window.first), double(window.last)});
    // Both sizes bound the loop, since a result made without a recording need not have an entry
    // for each check.
    for (int i = 0; i < procedure.checks.size() && i < result.checks.size(); ++i) {
        const ProcedureCheck &check = procedure.checks.at(i);
        const int w = procedure.windowIndex(check.window);
        // The clamp keeps the array index within the four channels: a channel of 7 would read
        // entry 3.
        const double fullScale = m_recording.e[qBound(0, check.channel, 3)];
        // Only a limit on a level of the channel itself has a place on its axis.
        static const QVector<int> levels = {WindowMeasurement::Min,     WindowMeasurement::Max,
                                            WindowMeasurement::Mean,    WindowMeasurement::Rms,
                                            WindowMeasurement::AtStart, WindowMeasurement::AtEnd};
        // The test for a negative index must stay first, as at(w) needs a valid one. A full scale
        // of zero is skipped because the limit is divided by it below.
        if (w < 0 || !result.windows.at(w).found || fullScale == 0 ||
            !levels.contains(check.measurement))
            continue;
        const WindowResult &window = result.windows.at(w);
        // Either limit may be absent. One that is set is converted to percent of full scale, the
        // unit of the value axis: 2.5 on a full scale of 10 is drawn at 25, across the check's
        // window.
        for (const auto &limit : {check.lower, check.upper})
            if (limit)
                limits.append({double(window.first), double(window.last), *limit / fullScale * 100,
                               m_colors[qBound(0, check.channel, 3)]});
    }
    // Also called with empty lists, so that a procedure without windows or limits does not leave
    // the previous one's on the plot.
    m_overlay->setShapes(spans, limits);
    return result;
}
