/*
 * Paints a table placeholder from two numbers, the row count and the row height, with one looping
 * animation as its clock. Show and hide events start and stop the animation; each value it
 * produces schedules a repaint, and painting reads that value back through barOpacity(). The size
 * hint uses the same two numbers, so their setters refresh both geometry and pixels.
 */
#include "erp_skeleton.h"

#include "erp_ui/tokens/erp_theme.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace {
constexpr int headerHeight = 12 + 12 + 12;
constexpr int barHeight = 12;
} // namespace

ErpSkeleton::ErpSkeleton(int rows, qreal rowHeight, QWidget *parent)
    : QWidget(parent)
    , m_rows(qMax(0, rows))
    , m_rowHeight(qMax<qreal>(0, rowHeight))
    , m_pulse(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // One loop covers the rise and the fall, so the peak sits at its midpoint, and equal ends let
    // the loops join without a jump.
    m_pulse->setStartValue(0.0);
    m_pulse->setKeyValueAt(0.5, 1.0);
    m_pulse->setEndValue(0.0);
    m_pulse->setDuration(2 * pulseMs);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void ErpSkeleton::setRows(int rows)
{
    m_rows = qMax(0, rows);
    updateGeometry();
    update();
}

void ErpSkeleton::setRowHeight(qreal h)
{
    m_rowHeight = qMax<qreal>(0, h);
    updateGeometry();
    update();
}

bool ErpSkeleton::isPulsing() const
{
    return m_pulse->state() == QAbstractAnimation::Running;
}

qreal ErpSkeleton::barOpacity() const
{
    const qreal t = m_pulse->currentValue().isValid() ? m_pulse->currentValue().toReal() : 0.0;
    return 0.35 + 0.35 * t;
}

QSize ErpSkeleton::sizeHint() const
{
    // Rounded up so that a fractional total does not clip the last row: 3 rows of 12.5 give 36 +
    // 38 = 74.
    return QSize(400, headerHeight + int(std::ceil(m_rows * m_rowHeight)));
}

void ErpSkeleton::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (m_pulse->state() != QAbstractAnimation::Running)
        m_pulse->start();
}

void ErpSkeleton::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    m_pulse->stop(); // nothing ticks for a skeleton nobody sees
}

void ErpSkeleton::paintEvent(QPaintEvent *)
{
    const QColor border = ErpTheme::semantic().borderColor;
    const QColor bar = erpWithOpacity(border, barOpacity());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The side insets and the three gaps come off first: a width of 400 leaves 316, so a unit is
    // 39.5 and the first bar 118.5. Below 84 the bars get no width instead of a negative one.
    const qreal inner = qMax<qreal>(0, width() - 2 * 12 - 3 * 20);
    const qreal unit = inner / 8.0;
    auto drawBars = [&](qreal top, qreal height) {
        qreal x = 12;
        const qreal y = top + (height - barHeight) / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(bar);
        for (int share : {3, 2, 2, 1}) {
            p.drawRoundedRect(QRectF(x, y, unit * share, barHeight), 4, 4);
            x += unit * share + 20;
        }
    };
    drawBars(0, headerHeight);
    qreal y = headerHeight;
    for (int r = 0; r < m_rows; ++r) {
        p.fillRect(QRectF(0, y, width(), 1), border);
        drawBars(y, m_rowHeight);
        y += m_rowHeight;
    }
}
