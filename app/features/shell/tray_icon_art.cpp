/*
 * Paints the tray icons as vector paths on a 24-unit grid, scaled to each pixmap size;
 * trayIconImage bundles several sizes so the desktop can pick the closest.
 */
#include "tray_icon_art.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace norv {
namespace {

QColor colourOf(TrayIcon icon)
{
    switch (icon) {
    case TrayIcon::connected: return QColor(0x22, 0xc5, 0x5e);
    case TrayIcon::connecting: return QColor(0xf5, 0x9e, 0x0b);
    case TrayIcon::blocked: return QColor(0xdc, 0x26, 0x26);
    case TrayIcon::error: return QColor(0xf9, 0x73, 0x16);
    case TrayIcon::disconnected: break;
    }
    return QColor(0x94, 0x9a, 0xa5);
}

QPainterPath shield(qreal size)
{
    // Grid units become pixels through s; at size 48, s is 2, so the shield's top point lands at
    // (24, 4).
    const qreal s = size / 24.0;
    QPainterPath path;
    path.moveTo(12 * s, 2 * s);
    path.lineTo(20 * s, 5 * s);
    path.cubicTo(20 * s, 13 * s, 17 * s, 19 * s, 12 * s, 22 * s);
    path.cubicTo(7 * s, 19 * s, 4 * s, 13 * s, 4 * s, 5 * s);
    path.closeSubpath();
    return path;
}

QPixmap draw(TrayIcon icon, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = colourOf(icon);
    const qreal s = size / 24.0;
    const QPainterPath outline = shield(size);
    // Off and connecting get only an outline; the other states are filled so their white mark
    // stands out.
    if (icon == TrayIcon::disconnected || icon == TrayIcon::connecting) {
        painter.setPen(QPen(colour, 2 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(outline);
    } else {
        painter.fillPath(outline, colour);
    }
    painter.setPen(QPen(Qt::white, 2.2 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (icon) {
    case TrayIcon::connected:
        painter.drawPolyline(QPolygonF({{8.5 * s, 12 * s}, {11 * s, 14.5 * s}, {15.5 * s, 9.5 * s}}));
        break;
    case TrayIcon::blocked: painter.drawLine(QPointF(8 * s, 12 * s), QPointF(16 * s, 12 * s)); break;
    case TrayIcon::error:
        painter.drawLine(QPointF(12 * s, 7.5 * s), QPointF(12 * s, 13 * s));
        painter.drawPoint(QPointF(12 * s, 16.5 * s));
        break;
    case TrayIcon::connecting:
        // The arc uses sixteenths of a degree: it starts at twelve o'clock and sweeps 270 degrees
        // clockwise, leaving the quarter gap. It is drawn in the state colour rather than white.
        painter.setPen(QPen(colour, 2.2 * s, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(QRectF(8.5 * s, 8 * s, 7 * s, 7 * s), 90 * 16, -270 * 16);
        break;
    case TrayIcon::disconnected: break;
    }
    return pixmap;
}

} // namespace

QIcon trayIconImage(TrayIcon icon)
{
    QIcon result;
    for (const int size : {16, 22, 24, 32, 48, 64})
        result.addPixmap(draw(icon, size));
    return result;
}

} // namespace norv
