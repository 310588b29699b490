#include "recordingview.h"

#include "compactgraph.h"
#include "readoutformat.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTableWidget>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace {

// How close to a cursor line, in pixels, a left press grabs it.
constexpr int GrabDistance = 5;

} // namespace

RecordingView::RecordingView(QCustomPlot *plot, QTableWidget *table, const QColor (&colors)[6],
                             QObject *parent)
    : QObject(parent), m_plot(plot), m_table(table)
{
    std::copy(std::begin(colors), std::end(colors), m_colors);
    m_plot->installEventFilter(this);
    // Moves without a button show where a cursor line can be grabbed.
    m_plot->setMouseTracking(true);
    setupTable();
}

// ---------------------------------------------------------------- plot

const QColor (&RecordingView::standardColors())[6]
{
    static const QColor colors[6] = {Qt::red,     Qt::blue,    Qt::darkGreen,
                                     Qt::magenta, Qt::darkRed, Qt::darkRed};
    return colors;
}

void RecordingView::setupPlot()
{
    QCustomPlot *plot = m_plot;
    plot->axisRect(0)->setAutoMargins(QCP::msNone);
    plot->axisRect(0)->setMargins(QMargins(40, 100, 40, 50));

    for (int i = 0; i < 4; ++i)
        addChannelGraph(i);

    plot->xAxis->setRange(0, 120000);
    plot->yAxis->setRange(0, 101);

    // Placeholder: four flat lines until a recording arrives, sharing one vector.
    const QVector<double> zeros(120000, 0.0);
    const auto pyramid = std::make_shared<const MinMaxPyramid>(zeros.constData(), zeros.size());
    for (int i = 0; i < 4; ++i)
        static_cast<CompactGraph *>(plot->graph(i))->setValues(zeros, pyramid);

    plot->axisRect(0)->setupFullAxesBox(true);
    plot->xAxis->setLabel(QStringLiteral("t0: "));
    plot->xAxis->setLabelColor(m_colors[5]);

    plot->legend->setVisible(true);
    QFont legendFont = plot->window()->font();
    legendFont.setPointSize(8);
    plot->legend->setFont(legendFont);
    plot->legend->setSelectedFont(legendFont);

    plot->setInteractions(QCP::iRangeDrag);
    plot->setSelectionRectMode(QCP::srmZoom);
}

QCPGraph *RecordingView::addChannelGraph(int channel)
{
    // Draws straight from the recording's values, at any length.
    auto *graph = new CompactGraph(m_plot->xAxis, m_plot->yAxis);
    graph->setName(QStringLiteral("P%1").arg(channel + 1));
    graph->setPen(QPen(m_colors[channel]));
    if (channel == 0)
        graph->setBrush(QBrush(QColor(0, 0, 255, 20), Qt::SolidPattern));
    return graph;
}

void RecordingView::setRecording(Recording &&recording, const QString &timeAxisLabel)
{
    clearCursors();
    m_recording = std::move(recording);
    m_loaded = true;
    showSamples();
    for (int i = 0; i < 4; ++i) {
        // A copy of the summaries shares their blocks and the samples.
        const auto &statistics = m_recording.statistics[i];
        m_statistics[i] = statistics && statistics->sampleCount() == m_recording.values[i].size()
                              ? *statistics
                              : MeasurementStatistics(m_recording.values[i]);
    }
    m_plot->xAxis->setRange(0, double(m_recording.du) * 1000);
    m_plot->xAxis->setLabel(timeAxisLabel);
    updateMeasurement();
    m_plot->replot(QCustomPlot::rpRefreshHint);
}

void RecordingView::showSamples()
{
    // The graphs share the recording's values with the readout and the statistics.
    for (int k = 0; k < 4; ++k)
        static_cast<CompactGraph *>(m_plot->graph(k))
            ->setValues(m_recording.values[k], m_recording.pyramid[k]);
}

// ---------------------------------------------------------------- view controls

void RecordingView::fitView(double keyUpper, double valueUpper)
{
    clearCursors();
    m_plot->xAxis->setRange(0, keyUpper);
    m_plot->yAxis->setRange(0, valueUpper);
    m_plot->replot(QCustomPlot::rpRefreshHint);
}

void RecordingView::resetView(double keyUpper)
{
    clearCursors();
    m_plot->xAxis->setRange(0, keyUpper);
    m_plot->yAxis->setRange(0, 101);
    m_plot->replot(QCustomPlot::rpRefreshHint);
}

void RecordingView::setLegendVisible(bool visible)
{
    m_plot->legend->setVisible(visible);
    m_plot->replot(QCustomPlot::rpRefreshHint);
}

// ---------------------------------------------------------------- cursors

long RecordingView::sampleAt(double key) const
{
    // Clamp in floating point first: a press far outside would overflow a long. A cursor may
    // stand anywhere in the declared length, also past the samples a short file holds.
    const long lastKey = long(m_recording.du) * 1000 - 1;
    long sample = 0;
    if (key >= double(lastKey))
        sample = lastKey;
    else if (key > 0)
        sample = long(key);
    return std::max(sample, 0L);
}

void RecordingView::showVals(QMouseEvent *event)
{
    if (!m_loaded)
        return;
    const double mouseX = m_plot->xAxis->pixelToCoord(event->pos().x());
    if (event->button() == Qt::LeftButton) {
        clearCursors();
        m_plot->replot(QCustomPlot::rpRefreshHint);
    } else if (event->button() == Qt::RightButton) {
        addCursor(mouseX);
        m_plot->replot(QCustomPlot::rpRefreshHint);
    }
}

void RecordingView::addCursor(double key)
{
    Cursor cursor;
    cursor.key = key;
    cursor.sample = sampleAt(key);
    cursor.line = new QCPItemStraightLine(m_plot);
    cursor.texts[0] = new QCPItemText(m_plot);
    for (int i = 1; i < 5; ++i)
        cursor.texts[i] = new QCPItemText(m_plot);
    placeCursor(cursor);
    m_cursors.append(cursor);
    updateMeasurement();
}

void RecordingView::placeCursor(Cursor &cursor)
{
    cursor.line->point1->setCoords(cursor.key, 0);
    cursor.line->point2->setCoords(cursor.key, 101);
    for (int i = 0; i < 4; ++i)
        getAmplitude(i, cursor.sample, cursor.texts[i + 1], "value");
    getAmplitude(4, cursor.sample, cursor.texts[0], "tcursor");
}

QString RecordingView::getAmplitude(long i, long mouseIntX, QCPItemText *pText,
                                    const std::string &mode)
{
    QString sValueUnit;
    QString unit;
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
    const double yTextpos = uppery + (38 - 7 * i) * stretchfac;
    pText->setClipToAxisRect(false);
    pText->position->setCoords(xTextpos, yTextpos);
    pText->setText(sValueUnit);
    pText->setFont(QFont(m_plot->window()->font().family(), 8));
    pText->setColor(m_colors[i]);
    return sValueUnit;
}

QString RecordingView::getTimeUnit(long mouseIntX, int tb)
{
    return MeasurementTable::timeText(mouseIntX, tb);
}

void RecordingView::clearCursors()
{
    m_plot->clearItems();
    m_cursors.clear();
    m_dragged = -1;
    updateMeasurement();
}

void RecordingView::dropDeletedCursors()
{
    // Anything may call clearItems() on the plot; a cursor whose items are gone is gone.
    for (int k = m_cursors.size() - 1; k >= 0; --k) {
        const Cursor &c = m_cursors.at(k);
        if (!c.line || std::any_of(std::begin(c.texts), std::end(c.texts),
                                   [](const QPointer<QCPItemText> &t) { return t.isNull(); })) {
            m_cursors.remove(k);
            if (m_dragged == k)
                m_dragged = -1;
        }
    }
}

int RecordingView::cursorCount() const
{
    return int(std::count_if(m_cursors.cbegin(), m_cursors.cend(),
                             [](const Cursor &c) { return !c.line.isNull(); }));
}

void RecordingView::moveCursor(int index, double key)
{
    dropDeletedCursors();
    if (index < 0 || index >= m_cursors.size())
        return;
    Cursor &cursor = m_cursors[index];
    cursor.key = key;
    cursor.sample = sampleAt(key);
    placeCursor(cursor);
    updateMeasurement();
    // Drags send many moves; one repaint per pass of the event loop is enough.
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

int RecordingView::cursorNear(const QPoint &pos) const
{
    const QRect area = m_plot->axisRect(0)->rect();
    if (pos.y() < area.top() - GrabDistance || pos.y() > area.bottom() + GrabDistance)
        return -1;
    int nearest = -1;
    double best = GrabDistance + 0.5;
    // The most recent cursor wins a tie: it is drawn on top.
    for (int k = m_cursors.size() - 1; k >= 0; --k) {
        const Cursor &c = m_cursors.at(k);
        if (c.line.isNull())
            continue;
        const double distance = std::fabs(m_plot->xAxis->coordToPixel(c.key) - pos.x());
        if (distance < best) {
            best = distance;
            nearest = k;
        }
    }
    return nearest;
}

bool RecordingView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_plot || !m_loaded)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        dropDeletedCursors();
        m_dragged = cursorNear(mouse->pos());
        if (m_dragged < 0)
            return false; // the plot's own handling: clear, pan or zoom
        m_plot->setCursor(Qt::SplitHCursor);
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_dragged >= 0) {
            moveCursor(m_dragged, m_plot->xAxis->pixelToCoord(mouse->pos().x()));
            return true;
        }
        if (mouse->buttons() == Qt::NoButton) {
            if (cursorNear(mouse->pos()) >= 0)
                m_plot->setCursor(Qt::SplitHCursor);
            else
                m_plot->unsetCursor();
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_dragged < 0 || mouse->button() != Qt::LeftButton)
            return false;
        moveCursor(m_dragged, m_plot->xAxis->pixelToCoord(mouse->pos().x()));
        m_dragged = -1;
        m_plot->unsetCursor();
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------- measurement

void RecordingView::setupTable()
{
    const QStringList rows = MeasurementTable::rowTitles();
    const QStringList columns = MeasurementTable::columnTitles();
    m_table->setRowCount(rows.size());
    m_table->setColumnCount(columns.size());
    m_table->setHorizontalHeaderLabels(columns);
    const QVector<QColor> colors = measurementColors();
    for (int r = 0; r < rows.size(); ++r) {
        auto *header = new QTableWidgetItem(rows.at(r));
        header->setForeground(colors.at(r));
        QFont bold = header->font();
        bold.setBold(true);
        header->setFont(bold);
        m_table->setVerticalHeaderItem(r, header);
        for (int c = 0; c < columns.size(); ++c) {
            auto *cell = new QTableWidgetItem;
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(r, c, cell);
        }
    }
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The time difference carries its frequency too.
    m_table->horizontalHeader()->setSectionResizeMode(MeasurementTable::ColumnDelta,
                                                      QHeaderView::ResizeToContents);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // All five rows always show.
    m_table->setMinimumHeight(m_table->horizontalHeader()->sizeHint().height() +
                              rows.size() * m_table->verticalHeader()->defaultSectionSize() +
                              2 * m_table->frameWidth());
}

QVector<QColor> RecordingView::measurementColors() const
{
    return {m_colors[4], m_colors[0], m_colors[1], m_colors[2], m_colors[3]};
}

MeasurementTable RecordingView::measurement() const
{
    MeasurementTable::Channel channels[4];
    for (int i = 0; i < 4; ++i)
        channels[i] = {&m_statistics[i], m_recording.e[i],
                       QString::fromStdString(m_recording.u[i])};
    const int n = m_cursors.size();
    const int a = n >= 1 ? int(m_cursors.at(n - 1).sample) : -1;
    const int b = n >= 2 ? int(m_cursors.at(n - 2).sample) : -1;
    return MeasurementTable::measure(channels, m_recording.tb, a, b);
}

void RecordingView::updateMeasurement()
{
    dropDeletedCursors();
    const MeasurementTable table = measurement();
    for (int r = 0; r < MeasurementTable::RowCount; ++r)
        for (int c = 0; c < MeasurementTable::ColumnCount; ++c) {
            QTableWidgetItem *cell = m_table->item(r, c);
            const QString text = table.text(r, c);
            if (cell->text() != text)
                cell->setText(text);
        }
    const bool measurable = m_loaded && !m_cursors.isEmpty();
    if (measurable != m_measurable) {
        m_measurable = measurable;
        emit measurableChanged(measurable);
    }
}
