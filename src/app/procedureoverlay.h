#ifndef PROCEDUREOVERLAY_H
#define PROCEDUREOVERLAY_H

#include <QColor>
#include <QVector>
#include <qcustomplot.h>

// Draws a test procedure's windows as light shaded spans and its limits as dashed lines in the
// channel's colour across their window, in the diagram's coordinates (keys, percent of full
// scale). A layerable, not plot items: clearing the cursors (which clears the plot's items)
// leaves it, and it is drawn into the report's diagrams like the graphs.
class ProcedureOverlay : public QCPLayerable
{
    Q_OBJECT

public:
    struct Span
    {
        double fromKey;
        double toKey;
    };
    struct Limit
    {
        double fromKey;
        double toKey;
        double value; // percent of full scale
        QColor color;
    };

    explicit ProcedureOverlay(QCustomPlot *plot);

    void setShapes(const QVector<Span> &spans, const QVector<Limit> &limits);
    void clear() { setShapes({}, {}); }
    const QVector<Span> &spans() const { return m_spans; }
    const QVector<Limit> &limits() const { return m_limits; }

protected:
    QRect clipRect() const override;
    void applyDefaultAntialiasingHint(QCPPainter *painter) const override;
    void draw(QCPPainter *painter) override;

private:
    QVector<Span> m_spans;
    QVector<Limit> m_limits;
};

#endif // PROCEDUREOVERLAY_H
