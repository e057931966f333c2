#include "core/ui/contrast.h"

#include <algorithm>
#include <cmath>

namespace vork {

namespace {

double channel(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c)
{
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor frameColorAgainst(const QList<QColor> &backgrounds, const QList<QColor> &candidates, double minimum)
{
    QColor best;
    double bestWorst = -1;
    for (const QColor &candidate : candidates) {
        double worst = 21.0;
        for (const QColor &b : backgrounds)
            worst = std::min(worst, contrastRatio(candidate, b));
        if (worst >= minimum)
            return candidate;
        if (worst > bestWorst) {
            bestWorst = worst;
            best = candidate;
        }
    }
    return best;
}

} // namespace vork
