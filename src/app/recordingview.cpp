/*
 * Turns mouse events on the diagram into cursor changes and shows the resulting measurement in a
 * table. An event filter sees the plot's events first: a left press near a cursor line starts a
 * drag, which keeps the following moves and the left release from the plot, while other events
 * pass through. Positions are not stored here; RecordingPlot adds, moves or clears the cursors,
 * and its cursorsChanged() signal leads back to updateMeasurement(). m_dragged is the index of the
 * cursor in hand, negative when there is none.
 */
#include "recordingview.h"

#include "diagramkeys.h"
#include "measurementtable.h"
#include "recordingplot.h"
#include "tablecopy.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTableWidget>
#include <qcustomplot.h>

#include <cmath>

namespace {

// How close to a cursor line, in pixels, a left press grabs it.
constexpr int GrabDistance = 5;

} // namespace

RecordingView::RecordingView(RecordingPlot *diagram, QTableWidget *table, QObject *parent)
    : QObject(parent), m_diagram(diagram), m_table(table)
{
    QCustomPlot *plot = m_diagram->plot();
    // As a filter this runs before the plot's own handlers, so a grabbed line can keep the plot
    // from zooming or panning.
    plot->installEventFilter(this);
    // Moves without a button show where a cursor line can be grabbed.
    plot->setMouseTracking(true);
    setupTable();
    new DiagramKeys(m_diagram, this);
    new TableCopy(m_table);
    connect(m_diagram, &RecordingPlot::cursorsChanged, this, &RecordingView::updateMeasurement);
}

void RecordingView::showVals(QMouseEvent *event)
{
    if (!m_diagram->hasRecording())
        return;
    QCustomPlot *plot = m_diagram->plot();
    if (event->button() == Qt::LeftButton) {
        m_diagram->clearCursors();
        // clearCursors() and addCursor() do not repaint, so both branches do it themselves.
        plot->replot(QCustomPlot::rpRefreshHint);
    } else if (event->button() == Qt::RightButton) {
        m_diagram->addCursor(plot->xAxis->pixelToCoord(event->pos().x()));
        plot->replot(QCustomPlot::rpRefreshHint);
    }
}

// ---------------------------------------------------------------- dragging

int RecordingView::cursorNear(const QPoint &pos) const
{
    const QCustomPlot *plot = m_diagram->plot();
    const QRect area = plot->axisRect(0)->rect();
    // Above and below the axis rect only the grab distance is allowed, so a press on the readout
    // texts or the axis labels does not take hold of a line.
    if (pos.y() < area.top() - GrabDistance || pos.y() > area.bottom() + GrabDistance)
        return -1;
    const CursorTimes &cursors = m_diagram->cursors();
    int nearest = -1;
    // The half pixel allows for lines that fall between pixels: a press at x 100 grabs a line at
    // 105.4 but not one at 105.5.
    double best = GrabDistance + 0.5;
    // The most recent cursor wins a tie: it is drawn on top.
    for (int k = cursors.count() - 1; k >= 0; --k) {
        const double distance = std::fabs(plot->xAxis->coordToPixel(cursors.at(k).key) - pos.x());
        // Strictly less, so that of two equally near lines the one met first, the newer, stays
        // chosen.
        if (distance < best) {
            best = distance;
            nearest = k;
        }
    }
    return nearest;
}

bool RecordingView::eventFilter(QObject *watched, QEvent *event)
{
    QCustomPlot *plot = m_diagram->plot();
    if (watched != plot || !m_diagram->hasRecording())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // Every left press decides anew, so an index left from an earlier drag cannot survive it.
        m_dragged = cursorNear(mouse->pos());
        if (m_dragged < 0)
            return false; // the plot's own handling: clear, pan or zoom
        plot->setCursor(Qt::SplitHCursor);
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_dragged >= 0) {
            // This emits cursorsChanged(), so the table is already up to date when the call
            // returns.
            m_diagram->moveCursor(m_dragged, plot->xAxis->pixelToCoord(mouse->pos().x()));
            return true;
        }
        // The pointer shape changes only while no button is held, which leaves it alone during the
        // plot's own pan or zoom. The move is still passed on.
        if (mouse->buttons() == Qt::NoButton) {
            if (cursorNear(mouse->pos()) >= 0)
                plot->setCursor(Qt::SplitHCursor);
            else
                plot->unsetCursor();
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Releasing another button during a drag does not end it.
        if (m_dragged < 0 || mouse->button() != Qt::LeftButton)
            return false;
        // The release may lie beyond the last move that was reported, so the cursor is set once
        // more before the drag ends.
        m_diagram->moveCursor(m_dragged, plot->xAxis->pixelToCoord(mouse->pos().x()));
        m_dragged = -1;
        plot->unsetCursor();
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
    const QVector<QColor> colors = m_diagram->measurementColors();
    for (int r = 0; r < rows.size(); ++r) {
        auto *header = new QTableWidgetItem(rows.at(r));
        // The colours must be at least as many as the row titles, since at() requires a valid
        // index.
        header->setForeground(colors.at(r));
        QFont bold = header->font();
        bold.setBold(true);
        header->setFont(bold);
        m_table->setVerticalHeaderItem(r, header);
        for (int c = 0; c < columns.size(); ++c) {
            // Every cell gets its item here, once; updateMeasurement() only changes texts and uses
            // item(r, c) without a null check.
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

// Runs on every cursor change, also when the last cursor has gone, so that the table does not keep
// old numbers.
void RecordingView::updateMeasurement()
{
    // A cursor that went away mid-drag ends the drag.
    if (m_dragged >= m_diagram->cursors().count())
        m_dragged = -1;
    const MeasurementTable table = m_diagram->measurement();
    for (int r = 0; r < MeasurementTable::RowCount; ++r)
        for (int c = 0; c < MeasurementTable::ColumnCount; ++c) {
            QTableWidgetItem *cell = m_table->item(r, c);
            const QString text = table.text(r, c);
            if (cell->text() != text)
                cell->setText(text);
        }
    const bool measurable = m_diagram->hasRecording() && !m_diagram->cursors().isEmpty();
    // Reported only when it flips: the first cursor on a recording turns it on, a second one sends
    // nothing, and clearing them all turns it off.
    if (measurable != m_measurable) {
        m_measurable = measurable;
        emit measurableChanged(measurable);
    }
}
