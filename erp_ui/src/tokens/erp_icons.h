#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

// The icons the kit itself draws, by meaning.
enum class ErpIconName {
    checkCircle,
    error,
    warning,
    info,
    add,
    check,
    close,
    chevronLeft,
    chevronRight,
    trendingUp,
    trendingDown,
    cloudOff,
    inbox,
    calendar,
    dateRange,
    search,
    searchOff,
    refresh,
    history,
    download,
};

// Icons of one rounded set (Material Icons, drawn from its font by ligature name, e.g. "warehouse").
namespace ErpIcons {
// The font family, or an empty text when the icon font is not installed (icons then draw nothing).
QString family();
QString nameOf(ErpIconName name);
// The icon face at a pixel size, one font per size and thread: a copy shares the loaded font, where a fresh font
// would look it up again at every icon drawn.
QFont glyphFont(int pixelSize);

void paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color);
QPixmap pixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio = 1.0);
// In one colour (normal) and the faint colour (disabled).
QIcon icon(const QString &name, const QColor &color, int size = 18);

QPixmap pixmap(ErpIconName name, const QColor &color, int size, qreal devicePixelRatio = 1.0);
QIcon icon(ErpIconName name, const QColor &color);
} // namespace ErpIcons

// Paints a one-colour icon into rect in color, whatever colour it was drawn in.
void erpPaintIcon(QPainter *painter, const QIcon &icon, const QRect &rect, const QColor &color);
