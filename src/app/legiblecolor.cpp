#include "legiblecolor.h"

#include <algorithm>
#include <cmath>

namespace {

double luminance(const QColor &color)
{
    auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

} // namespace

bool LegibleColor::isDark(const QColor &background)
{
    return luminance(background) < 0.18;
}

double LegibleColor::contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor LegibleColor::against(const QColor &color, const QColor &background)
{
    if (contrast(color, background) >= MinimumContrast)
        return color;
    const bool darkBackground = isDark(background);
    QColor shade = color.toHsl();
    // Towards white on a dark background, towards black on a light one, in small steps so the
    // hue stays recognisable as long as possible.
    for (int step = 0; step < 40 && contrast(shade, background) < MinimumContrast; ++step) {
        const double lightness = shade.lightnessF() + (darkBackground ? 0.025 : -0.025);
        shade.setHslF(std::max(0.0, shade.hslHueF()), shade.hslSaturationF(),
                      qBound(0.0, lightness, 1.0));
    }
    return shade.toRgb();
}
