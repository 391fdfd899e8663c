/*
 * Picks a colour for a status code and draws a small rounded label in a given colour, either as a
 * widget or straight onto another painter. The size hints and paintEvent go through the static
 * sizeOf and paint, which share one font, so the space a layout reserves matches what is drawn.
 */
#include "cloud_status_tag.h"

#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPainter>

namespace {
QFont tagFont()
{
    return ErpText::caption().withWeight(600).font();
}
} // namespace

QColor cloudStatusColor(const QString &status)
{
    // No code stands in two lists, so the order of the checks does not matter; a new code should
    // keep to one list. "shipped" gives green, while "Shipped" matches none and gets the brand
    // colour.
    static const QStringList waiting{QStringLiteral("pending"), QStringLiteral("awaiting_pay")};
    static const QStringList done{QStringLiteral("replied"), QStringLiteral("paid"),     QStringLiteral("accepted"),
                                  QStringLiteral("shipped"), QStringLiteral("received"), QStringLiteral("completed")};
    static const QStringList ended{QStringLiteral("rejected"), QStringLiteral("cancelled"), QStringLiteral("closed"),
                                   QStringLiteral("expired"),  QStringLiteral("draft"),     QStringLiteral("inactive")};
    if (waiting.contains(status))
        return QColor::fromRgba(0xFFB45309);
    if (done.contains(status))
        return QColor::fromRgba(0xFF15803D);
    if (ended.contains(status))
        return QColor::fromRgba(0xFF9AA3AF);
    return ErpTheme::brand();
}

CloudStatusTag::CloudStatusTag(const QString &label, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CloudStatusTag::setTag(const QString &label, const QColor &color)
{
    m_label = label;
    m_color = color;
    // The size depends on the label and the size policy is fixed, so the layout must ask again;
    // otherwise a longer label would be drawn in the old width.
    updateGeometry();
    update();
}

QSize CloudStatusTag::sizeOf(const QString &label)
{
    const QFontMetrics fm(tagFont());
    // A label 40 px wide in a font 15 px high gives a tag of 56 by 19.
    return QSize(fm.horizontalAdvance(label) + 16, fm.height() + 4);
}

QRect CloudStatusTag::paint(QPainter &p, const QPoint &topLeft, const QString &label, const QColor &color)
{
    const QRect r(topLeft, sizeOf(label));
    // Painted cards go on using the same painter, so its pen, brush, font and hints are put back
    // at the end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(erpWithOpacity(color, 0.12));
    p.drawRoundedRect(QRectF(r), 4, 4);
    p.setFont(tagFont());
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, label);
    p.restore();
    return r;
}

void CloudStatusTag::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, QPoint(0, 0), m_label, m_color);
}
