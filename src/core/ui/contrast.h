#pragma once

#include <QColor>
#include <QList>

namespace vork {

// Contrast of two colours as the accessibility guidelines measure it: 1 (none) to 21.
double contrastRatio(const QColor &a, const QColor &b);

// A colour for a focus frame drawn over these backgrounds: the first of the candidates that
// stands out by at least minimum against every one of them, else the one that stands out most.
QColor frameColorAgainst(const QList<QColor> &backgrounds, const QList<QColor> &candidates, double minimum = 3.0);

} // namespace vork
