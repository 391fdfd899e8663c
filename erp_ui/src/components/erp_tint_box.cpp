/*
 * Paints a rounded rectangle behind the widget's children; each setter stores its value and
 * schedules a repaint.
 */
#include "erp_tint_box.h"

#include <QPainter>

ErpTintBox::ErpTintBox(const QColor &fill, qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(radius)
{
}

void ErpTintBox::setFill(const QColor &fill)
{
    m_fill = fill;
    update();
}

void ErpTintBox::setBorder(std::optional<QColor> border)
{
    m_border = border;
    update();
}

void ErpTintBox::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void ErpTintBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(m_border ? QPen(*m_border, 1) : QPen(Qt::NoPen));
    p.setBrush(m_fill);
    // The pen is centred on the edge, so the rectangle moves in by half its width: 100 wide runs
    // 0.5 to 99.5 and the line stays inside.
    const QRectF r = m_border ? QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5) : QRectF(rect());
    p.drawRoundedRect(r, m_radius, m_radius);
}
