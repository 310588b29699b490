#ifndef TIMEAXISTICKER_H
#define TIMEAXISTICKER_H

#include <QString>
#include <qcustomplot.h>

// Ticks of the diagram's key axis (samples) at round times of the recording: in ms, s, min or h,
// whichever the visible span suits, so a tick label reads "1.5" under the axis title "Time (s)".
class TimeAxisTicker : public QCPAxisTicker
{
public:
    struct Unit
    {
        QString name;  // "ms", "s", "min", "h"
        double ms = 1; // milliseconds per unit
    };

    // The unit for a visible span of spanMs milliseconds.
    static Unit unitFor(double spanMs);

    void setMsPerKey(double msPerKey) { m_msPerKey = msPerKey > 0 ? msPerKey : 1; }
    double msPerKey() const { return m_msPerKey; }

protected:
    double getTickStep(const QCPRange &range) override;
    QString getTickLabel(double tick, const QLocale &locale, QChar formatChar,
                         int precision) override;

private:
    double m_msPerKey = 1;
    Unit m_unit;
    int m_decimals = 0;
};

#endif // TIMEAXISTICKER_H
