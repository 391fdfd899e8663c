#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The small line icons of the kit, drawn from built-in SVG in any colour. Pages may pass any QIcon to the
// building blocks; these cover what the kit itself shows and the common page actions.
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

class ErpIcons
{
public:
    // A pixmap of size × size logical pixels for the given device pixel ratio.
    static QPixmap pixmap(ErpIconName name, const QColor &color, int size, qreal devicePixelRatio = 1.0);
    // An icon in one colour (normal) and the faint colour (disabled).
    static QIcon icon(ErpIconName name, const QColor &color);
};

// Paints a one-colour (line) icon into rect in color, whatever colour it was drawn in.
class QPainter;
void erpPaintIcon(QPainter *painter, const QIcon &icon, const QRect &rect, const QColor &color);
