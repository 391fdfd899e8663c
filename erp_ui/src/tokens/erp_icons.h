#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

// Icons of one rounded set (Material Icons, drawn from its font by ligature name, e.g. "warehouse").
namespace ErpIcons {
// The font family, or an empty text when the icon font is not installed (icons then draw nothing).
QString family();
void paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color);
QPixmap pixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio = 1.0);
QIcon icon(const QString &name, const QColor &color, int size = 18);
} // namespace ErpIcons
