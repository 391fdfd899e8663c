/*
 * Maps a status kind to a fixed colour and paints a label in tints of it. Size and drawing are
 * static functions that take what they need as arguments, so the widget and painted table cells
 * share one look; the widget adds the stored state and places the badge within its own area.
 */
#include "erp_status_badge.h"

#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
QFont badgeFont(bool dense)
{
    return ErpText::micro().withWeight(600).withSize(dense ? 10 : 11).font();
}
} // namespace

QColor erpStatusColor(ErpStatusKind kind, std::optional<QColor> custom)
{
    switch (kind) {
    case ErpStatusKind::draft: return QColor::fromRgba(0xFF6B7480);
    case ErpStatusKind::pending: return QColor::fromRgba(0xFFB45309);
    case ErpStatusKind::active: return QColor::fromRgba(0xFF2563EB);
    case ErpStatusKind::done: return QColor::fromRgba(0xFF15803D);
    case ErpStatusKind::voided: return QColor::fromRgba(0xFF9AA3AF);
    case ErpStatusKind::custom: return custom.value_or(QColor::fromRgba(0xFF6B7480));
    }
    // Reached only by a value outside the enum, which gets the same grey as a draft.
    return QColor::fromRgba(0xFF6B7480);
}

ErpStatusBadge::ErpStatusBadge(const QString &label, ErpStatusKind kind, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_kind(kind)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ErpStatusBadge::setLabel(const QString &label)
{
    m_label = label;
    updateGeometry();
    update();
}

void ErpStatusBadge::setKind(ErpStatusKind kind)
{
    m_kind = kind;
    update();
}

void ErpStatusBadge::setColor(std::optional<QColor> color)
{
    m_color = std::move(color);
    update();
}

void ErpStatusBadge::setDense(bool dense)
{
    m_dense = dense;
    updateGeometry();
    update();
}

QSize ErpStatusBadge::badgeSize(const QString &label, bool dense)
{
    const int inset = dense ? 6 : 8;
    // A label 30 wide gives 30 + 16 + 1 = 47 by 22, or 43 by 18 when dense. The insets must match
    // those in paintBadge(), or the text loses room.
    return QSize(QFontMetrics(badgeFont(dense)).horizontalAdvance(label) + 2 * inset + 1, dense ? 18 : 22);
}

QSize ErpStatusBadge::sizeHint() const
{
    return badgeSize(m_label, m_dense);
}

void ErpStatusBadge::paintBadge(QPainter *p, const QRect &rect, const QString &label, const QColor &c, bool dense)
{
    // The painter belongs to the caller, which may go on drawing with it, so its pen, brush, font
    // and hints are restored at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(erpWithOpacity(c, 0.28), 1));
    p->setBrush(erpWithOpacity(c, 0.12));
    p->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p->setFont(badgeFont(dense));
    p->setPen(c);
    const int inset = dense ? 6 : 8;
    p->drawText(rect.adjusted(inset, 0, -inset, 0), Qt::AlignCenter | Qt::TextSingleLine, label);
    p->restore();
}

void ErpStatusBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QSize s = sizeHint();
    // Kept at the left and centred vertically: in a height of 40 the normal badge starts at 9. A
    // narrower widget reduces the width, not the height.
    const QRect r(QPoint(0, (height() - s.height()) / 2), QSize(qMin(width(), s.width()), s.height()));
    paintBadge(&p, r, m_label, color(), m_dense);
}
