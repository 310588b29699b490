#include "diagramredraw.h"

#include "diagramstate.h"
#include "measurementreport.h"
#include "qcpdocumentobject.h"
#include "readoutformat.h"
#include "recordingview.h"

#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <qcustomplot.h>

#include <cmath>

struct DiagramRedraw::Private
{
    // The window's channel colours.
    const QColor colors[6] = {Qt::red,     Qt::blue,    Qt::darkGreen,
                              Qt::magenta, Qt::darkRed, Qt::darkRed};
    QCustomPlot plot;
    QTableWidget table; // the view's measurement table, never shown
    RecordingView view{&plot, &table, RecordingView::standardColors()};
    int sampleCount = 0;
    double msPerKey = 1;
    QString caption;

    // Cursors at the times that fall inside the recording.
    void placeCursors(const QVector<double> &timesMs)
    {
        view.clearCursors();
        for (const double time : timesMs) {
            const double key = time / msPerKey;
            if (key >= 0 && key <= sampleCount - 1)
                view.addCursor(key);
        }
    }
};

DiagramRedraw::DiagramRedraw(Recording &&recording, const QString &name, const QString &version)
    : d(new Private)
{
    d->caption = MeasurementReport::caption(name, ReadoutFormat::startTime(recording.ts));
    d->sampleCount = recording.sampleCount();
    // A time base the device never writes still needs a key for every time.
    d->msPerKey = recording.tb > 0 ? recording.tb : 1;
    const QString label = ReadoutFormat::timeAxisLabel(recording.ts, version);
    d->view.setupPlot();
    d->view.setRecording(std::move(recording), label);
}

DiagramRedraw::~DiagramRedraw()
{
    delete d;
}

int DiagramRedraw::apply(QTextDocument *doc, QString *errorString)
{
    QVector<int> positions;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().objectType() != QCPDocumentObject::PlotTextFormat)
                continue;
            for (int i = 0; i < fragment.length(); ++i)
                positions.append(fragment.position() + i);
        }
    }

    QCustomPlot *plot = &d->plot;
    for (const int position : positions) {
        QTextCursor cursor(doc);
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        const DiagramPicture old = QCPDocumentObject::picture(cursor.charFormat());
        if (old.isNull())
            continue;

        DiagramState state;
        if (old.hasState()) {
            state = old.state();
        } else {
            state.timeFromMs = 0;
            state.timeToMs = d->sampleCount * d->msPerKey;
            state.valueFrom = 0;
            state.valueTo = 101;
            state.legend = true;
        }
        plot->xAxis->setRange(state.timeFromMs / d->msPerKey, state.timeToMs / d->msPerKey);
        plot->yAxis->setRange(state.valueFrom, state.valueTo);
        plot->legend->setVisible(state.legend);
        d->placeCursors(state.cursorTimesMs);

        const QSizeF size = old.size();
        const QTextCharFormat format = QCPDocumentObject::generatePlotFormat(
            plot, qRound(size.width()), qRound(size.height()), d->msPerKey, errorString);
        if (QCPDocumentObject::picture(format).isNull())
            return -1;
        cursor.setCharFormat(format);
    }

    const QVector<QTextTable *> tables = MeasurementReport::tables(doc);
    for (QTextTable *table : tables) {
        d->placeCursors(MeasurementReport::cursorTimes(table));
        MeasurementReport::refill(table, d->caption, d->view.measurement());
    }
    return positions.size() + tables.size();
}
