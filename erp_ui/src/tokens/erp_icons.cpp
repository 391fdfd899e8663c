#include "erp_icons.h"

#include "erp_theme.h"

#include <QPainter>
#include <QSvgRenderer>

namespace {
// 24 × 24 line drawings, stroke 2, drawn in the colour substituted for COLOR.
const char *svgBody(ErpIconName name)
{
    switch (name) {
    case ErpIconName::checkCircle: return R"(<circle cx="12" cy="12" r="9"/><path d="M8 12.5l2.8 2.8L16.5 9.5"/>)";
    case ErpIconName::error: return R"(<circle cx="12" cy="12" r="9"/><path d="M12 7.5v5.5M12 16.2v.3"/>)";
    case ErpIconName::warning:
        return R"(<path d="M12 3.5L2.8 19.5h18.4z" stroke-linejoin="round"/><path d="M12 10v4.5M12 17.2v.3"/>)";
    case ErpIconName::info: return R"(<circle cx="12" cy="12" r="9"/><path d="M12 11v5.5M12 7.7v.3"/>)";
    case ErpIconName::add: return R"(<path d="M12 5v14M5 12h14"/>)";
    case ErpIconName::check: return R"(<path d="M5 12.5l4.5 4.5L19 7.5"/>)";
    case ErpIconName::close: return R"(<path d="M6 6l12 12M18 6L6 18"/>)";
    case ErpIconName::chevronLeft: return R"(<path d="M15 5.5L8.5 12l6.5 6.5"/>)";
    case ErpIconName::chevronRight: return R"(<path d="M9 5.5l6.5 6.5L9 18.5"/>)";
    case ErpIconName::trendingUp: return R"(<path d="M3 17l6-6 4 4 8-8"/><path d="M15 7h6v6"/>)";
    case ErpIconName::trendingDown: return R"(<path d="M3 7l6 6 4-4 8 8"/><path d="M15 17h6v-6"/>)";
    case ErpIconName::cloudOff:
        return R"(<path d="M8.5 8.2A5.5 5.5 0 0 0 6.5 18.5h10.8M19.4 17.6A4 4 0 0 0 17 10.1a6 6 0 0 0-6.4-4.4"/><path d="M3 3l18 18"/>)";
    case ErpIconName::inbox:
        return R"(<path d="M4 13.5l2.5-8h11l2.5 8v5.5H4z" stroke-linejoin="round"/><path d="M4 13.5h4.5l1.2 2.5h4.6l1.2-2.5H20"/>)";
    case ErpIconName::calendar:
        return R"(<rect x="3.5" y="5" width="17" height="15.5" rx="2"/><path d="M3.5 10h17M8 3v4M16 3v4"/>)";
    case ErpIconName::dateRange:
        return R"(<rect x="3.5" y="5" width="17" height="15.5" rx="2"/><path d="M3.5 10h17M8 3v4M16 3v4M7.5 14.5h3M13.5 14.5h3"/>)";
    case ErpIconName::search: return R"(<circle cx="10.5" cy="10.5" r="6.5"/><path d="M15.5 15.5L20.5 20.5"/>)";
    case ErpIconName::searchOff:
        return R"(<circle cx="10.5" cy="10.5" r="6.5"/><path d="M15.5 15.5L20.5 20.5M8 8l5 5M13 8l-5 5"/>)";
    case ErpIconName::refresh: return R"(<path d="M19.5 12a7.5 7.5 0 1 1-2.2-5.3"/><path d="M19.5 4.5v4.5H15"/>)";
    case ErpIconName::history:
        return R"(<path d="M4.5 12a7.5 7.5 0 1 0 2.2-5.3L4.5 9"/><path d="M4.5 4.5V9H9M12 8v4.5l3 2"/>)";
    case ErpIconName::download: return R"(<path d="M12 4v11M7 10.5l5 5 5-5M5 19.5h14"/>)";
    }
    return "";
}

QByteArray svgFor(ErpIconName name, const QColor &color)
{
    return QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke=")") +
           color.name(QColor::HexRgb).toLatin1() + R"(" stroke-opacity=")" +
           QByteArray::number(color.alphaF(), 'f', 3) + R"(" stroke-width="2" stroke-linecap="round">)" +
           svgBody(name) + "</svg>";
}
} // namespace

QPixmap ErpIcons::pixmap(ErpIconName name, const QColor &color, int size, qreal dpr)
{
    QPixmap pm(QSize(size, size) * dpr);
    pm.fill(Qt::transparent);
    pm.setDevicePixelRatio(dpr);
    QSvgRenderer renderer(svgFor(name, color));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, size, size));
    return pm;
}

QIcon ErpIcons::icon(ErpIconName name, const QColor &color)
{
    QIcon icon;
    for (int s : {16, 18, 20, 24, 32, 48}) {
        icon.addPixmap(pixmap(name, color, s, 1.0), QIcon::Normal);
        icon.addPixmap(pixmap(name, color, s, 2.0), QIcon::Normal);
        icon.addPixmap(pixmap(name, ErpTheme::semantic().textFaint, s, 1.0), QIcon::Disabled);
    }
    return icon;
}

void erpPaintIcon(QPainter *painter, const QIcon &icon, const QRect &rect, const QColor &color)
{
    if (icon.isNull() || rect.isEmpty())
        return;
    // Line icons are one colour: use the icon as a mask and fill it with the wanted colour.
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap pm = icon.pixmap(rect.size(), dpr);
    if (pm.isNull())
        return;
    QPixmap tinted(pm.size());
    tinted.setDevicePixelRatio(pm.devicePixelRatio());
    tinted.fill(Qt::transparent);
    {
        QPainter tp(&tinted);
        tp.drawPixmap(0, 0, pm);
        tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tp.fillRect(tinted.rect(), color);
    }
    painter->drawPixmap(rect, tinted);
}
