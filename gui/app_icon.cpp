/*
 * Paints the application's icon with QPainter, a filled disc carrying a white ring and a short
 * diagonal stroke, at 16, 22, 32 and 48 pixels. Each fill colour has its own QIcon in a
 * function-local static, so each is painted only on its first call.
 */
#include "gui/app_icon.h"

#include <QPainter>
#include <QPixmap>

namespace qor::qt {

namespace {

QIcon draw_icon(const QColor& fill) {
    QIcon result;
    for (int size : {16, 22, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(fill);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
        // The pen scales with the pixmap: 2 pixels wide at 16, 6 at 48.
        painter.setPen(QPen(Qt::white, size / 8.0));
        // Arc angles are in sixteenths of a degree, so 360 * 16 draws a full ring.
        painter.drawArc(QRectF(size * 0.25, size * 0.25, size * 0.5, size * 0.5), 0, 360 * 16);
        painter.drawLine(QPointF(size * 0.6, size * 0.6), QPointF(size * 0.8, size * 0.8));
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

}  // namespace

QIcon app_icon() {
    static const QIcon icon = draw_icon(QColor(0x1E, 0x6F, 0xC8));
    return icon;
}

QIcon app_icon_disconnected() {
    static const QIcon icon = draw_icon(QColor(0x8A, 0x8F, 0x96));
    return icon;
}

}  // namespace qor::qt
