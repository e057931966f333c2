#include "app/ui/programicon.h"

#include <QPainter>
#include <QPixmap>

namespace vork {

namespace {

QPixmap drawn(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    // The controller box, its front panel, two status lights, four reader dots and the antenna.
    p.setPen(QPen(QColor(0x1b, 0x2f, 0x42), 2));
    p.setBrush(QColor(0x2f, 0x4f, 0x6f));
    p.drawRoundedRect(QRectF(6, 14, 52, 38), 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xcf, 0xe3, 0xf3));
    p.drawRoundedRect(QRectF(12, 20, 28, 14), 2, 2);
    p.setBrush(QColor(0x5e, 0xcb, 0x5e));
    p.drawEllipse(QPointF(48, 24), 3, 3);
    p.setBrush(QColor(0xf0, 0xc0, 0x40));
    p.drawEllipse(QPointF(48, 32), 3, 3);
    p.setBrush(QColor(0xe8, 0xee, 0xf4));
    for (const int x : {16, 26, 36, 46})
        p.drawEllipse(QPointF(x, 44), 3, 3);
    p.setBrush(QColor(0x1b, 0x2f, 0x42));
    p.drawRect(QRectF(44, 4, 3, 10));
    p.drawEllipse(QPointF(45.5, 5), 3, 3);
    return pm;
}

} // namespace

QIcon programIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(drawn(size));
    return icon;
}

} // namespace vork
