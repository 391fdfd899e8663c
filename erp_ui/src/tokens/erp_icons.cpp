/*
 * Draws icons as glyphs of an icon font: the icon's name is written as text in that font, whose
 * ligatures replace the letters with one symbol. Everything meets in ErpIcons::paint, which takes
 * its font from glyphFont; pixmap calls it at once, while icon wraps it in a GlyphIconEngine that
 * draws when asked. The ErpIconName overloads translate to a name and go the same way.
 * erpPaintIcon stands apart and recolours a QIcon of whatever origin.
 */
#include "erp_icons.h"

#include "erp_theme.h"

#include <QFontDatabase>
#include <QHash>
#include <QIconEngine>
#include <QPainter>

namespace ErpIcons {

QString family()
{
    // Looked up on the first call and kept for the whole run, so the application object must exist
    // by then and a font installed later is not noticed. An empty result means the face is
    // missing, and paint then draws nothing.
    static const QString f = [] {
        const QString wanted = QStringLiteral("Material Icons");
        return QFontDatabase::families().contains(wanted) ? wanted : QString();
    }();
    return f;
}

QString nameOf(ErpIconName name)
{
    switch (name) {
    case ErpIconName::checkCircle: return QStringLiteral("check_circle");
    case ErpIconName::error: return QStringLiteral("error");
    case ErpIconName::warning: return QStringLiteral("warning");
    case ErpIconName::info: return QStringLiteral("info");
    case ErpIconName::add: return QStringLiteral("add");
    case ErpIconName::check: return QStringLiteral("check");
    case ErpIconName::close: return QStringLiteral("close");
    case ErpIconName::chevronLeft: return QStringLiteral("chevron_left");
    case ErpIconName::chevronRight: return QStringLiteral("chevron_right");
    case ErpIconName::trendingUp: return QStringLiteral("trending_up");
    case ErpIconName::trendingDown: return QStringLiteral("trending_down");
    case ErpIconName::cloudOff: return QStringLiteral("cloud_off");
    case ErpIconName::inbox: return QStringLiteral("inbox");
    case ErpIconName::calendar: return QStringLiteral("calendar_today");
    case ErpIconName::dateRange: return QStringLiteral("date_range");
    case ErpIconName::search: return QStringLiteral("search");
    case ErpIconName::searchOff: return QStringLiteral("search_off");
    case ErpIconName::refresh: return QStringLiteral("refresh");
    case ErpIconName::history: return QStringLiteral("history");
    case ErpIconName::download: return QStringLiteral("download");
    }
    return QString();
}

QFont glyphFont(int pixelSize)
{
    // Qt rejects a pixel size of zero or less. A rectangle 0.6 wide is cut to 0 by paint and
    // becomes 1 here.
    pixelSize = qMax(1, pixelSize);
    // One cache per thread, so no lock is needed; repeated paints at one size reuse the same font
    // instead of resolving it anew.
    thread_local QHash<int, QFont> fonts;
    if (const auto it = fonts.constFind(pixelSize); it != fonts.constEnd())
        return *it;
    QFont f(family());
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::NoFontMerging); // an unknown name must not fall back to drawing its letters
    fonts.insert(pixelSize, f);
    return f;
}

void paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color)
{
    // Without the face, the name itself would be drawn as letters.
    if (family().isEmpty() || name.isEmpty())
        return;
    painter.save();
    // The glyph follows the shorter side, so a 24 by 18 rectangle gets an 18 pixel glyph centred
    // in it.
    painter.setFont(glyphFont(int(qMin(rect.width(), rect.height()))));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, name);
    painter.restore();
}

QPixmap pixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio)
{
    // Size 16 at a ratio of 2 makes a 32 by 32 pixel image. Once the ratio is set, the painter
    // still works in units of 16, so the rectangle below stays unscaled.
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(p, QRectF(0, 0, size, size), name, color);
    return pm;
}

namespace {
// Draws the glyph on demand at whatever size and mode the icon is asked for (no pixmaps made up front).
class GlyphIconEngine : public QIconEngine
{
public:
    GlyphIconEngine(QString name, QColor color)
        : m_name(std::move(name))
        , m_color(color)
    {
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        // The namespace is needed: a plain paint would find this class's own method. The disabled
        // colour is read from the theme at each paint, while m_color stays as it was when the icon
        // was made.
        ErpIcons::paint(*painter, QRectF(rect), m_name,
                        mode == QIcon::Disabled ? ErpTheme::semantic().textFaint : m_color);
        painter->restore();
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // As in the free pixmap function, the image grows with the scale while the drawing
        // rectangle keeps the requested size.
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QIconEngine *clone() const override { return new GlyphIconEngine(m_name, m_color); }
    QString key() const override { return QStringLiteral("erp_glyph"); }

private:
    QString m_name;
    QColor m_color;
};
} // namespace

QIcon icon(const QString &name, const QColor &color, int size)
{
    Q_UNUSED(size); // drawn at the size it is shown at
    // QIcon takes ownership of the engine.
    return QIcon(new GlyphIconEngine(name, color));
}

QPixmap pixmap(ErpIconName name, const QColor &color, int size, qreal devicePixelRatio)
{
    return pixmap(nameOf(name), color, size, devicePixelRatio);
}

QIcon icon(ErpIconName name, const QColor &color)
{
    // The 18 has no effect, since the overload called ignores its size.
    return icon(nameOf(name), color, 18);
}

} // namespace ErpIcons

void erpPaintIcon(QPainter *painter, const QIcon &icon, const QRect &rect, const QColor &color)
{
    if (icon.isNull() || rect.isEmpty())
        return;
    // One-colour icons: use the icon as a mask and fill it with the wanted colour.
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Asked for at the target's pixel ratio, so the mask stays sharp on a dense screen.
    QPixmap pm = icon.pixmap(rect.size(), dpr);
    if (pm.isNull())
        return;
    QPixmap tinted(pm.size());
    tinted.setDevicePixelRatio(pm.devicePixelRatio());
    tinted.fill(Qt::transparent);
    {
        QPainter tp(&tinted);
        // The mask must be in place before the mode changes, because SourceIn keeps the new colour
        // only as far as the pixels already there are opaque: a half transparent edge pixel
        // becomes the wanted colour at half strength.
        tp.drawPixmap(0, 0, pm);
        tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // rect() counts device pixels while the painter uses logical units, so at a ratio of 2 the
        // fill reaches past the image and is clipped; no part is left untinted.
        tp.fillRect(tinted.rect(), color);
    }
    // The inner block has ended the painter on the tinted image before it is drawn. An icon may
    // return a smaller pixmap than asked for, which is stretched to fill the rectangle here.
    painter->drawPixmap(rect, tinted);
}
