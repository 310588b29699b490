#ifndef REFERENCEOVERLAY_H
#define REFERENCEOVERLAY_H

#include "referencerecording.h"
#include "testprocedure.h"

#include <QColor>
#include <QString>
#include <qcustomplot.h>

#include <memory>

// Draws a reference run under the recording: per channel a dashed, lighter line in the
// channel's colour and its tolerance band as a light fill, in the diagram's coordinates (keys
// of the run, percent of the run's full scale). Like the channel graphs it draws per pixel
// column through the reference's min/max pyramid, so a replot costs the same at any length,
// on screen and in the report's vector pictures. Sits on a layer under the graphs.
class ReferenceOverlay : public QCPLayerable
{
    Q_OBJECT

public:
    struct Channel
    {
        bool shown = false;
        QColor color;
        double runFullScale = 0;
        ToleranceBand band;
    };

    explicit ReferenceOverlay(QCustomPlot *plot);

    // The reference, whose time t lies on the run's time t + shiftMs; msPerKey is the run's.
    void setReference(std::shared_ptr<const ReferenceRecording> reference, double shiftMs,
                      double msPerKey, const Channel (&channels)[4]);
    void clear();
    bool isShown() const { return bool(m_reference); }

    // The reference line's pen and the band's brush of a channel colour, for the legend too.
    static QPen linePen(const QColor &color);
    static QBrush bandBrush(const QColor &color);

protected:
    QRect clipRect() const override;
    void applyDefaultAntialiasingHint(QCPPainter *painter) const override;
    void draw(QCPPainter *painter) override;

private:
    void drawChannel(QCPPainter *painter, int channel) const;

    std::shared_ptr<const ReferenceRecording> m_reference;
    double m_shiftMs = 0;
    double m_msPerKey = 1;
    Channel m_channels[4];
};

// A legend entry for a channel's reference: its dashed line over its band, and a text.
class ReferenceLegendItem : public QCPAbstractLegendItem
{
    Q_OBJECT

public:
    ReferenceLegendItem(QCPLegend *legend, const QColor &color, bool band, const QString &text);

protected:
    void draw(QCPPainter *painter) override;
    QSize minimumOuterSizeHint() const override;

private:
    QColor m_color;
    bool m_band;
    QString m_text;
};

#endif // REFERENCEOVERLAY_H
