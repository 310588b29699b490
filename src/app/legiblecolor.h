#ifndef LEGIBLECOLOR_H
#define LEGIBLECOLOR_H

#include <QColor>

// A text colour kept readable on a given background: the same hue, made lighter on a dark
// background or darker on a light one until it stands out as well as body text should (a
// contrast ratio of 4.5 : 1 by the WCAG formula). Colours that already do are kept as they are.
class LegibleColor
{
public:
    static constexpr double MinimumContrast = 4.5;

    static QColor against(const QColor &color, const QColor &background);
    // Whether light text is what reads on this background.
    static bool isDark(const QColor &background);
    // The WCAG contrast ratio of two colours, 1 to 21.
    static double contrast(const QColor &a, const QColor &b);

private:
    LegibleColor() = delete;
};

#endif // LEGIBLECOLOR_H
