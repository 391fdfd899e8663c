/*
 * Paints a turning three-quarter ring, as a widget or as a button's icon, and builds dialog button
 * rows and a loading bar. paintRing does the drawing for both forms; the angle comes from a
 * QVariantAnimation, which the widget owns and runs only while shown, whereas spinnerIcon reads
 * one supplied by its caller. The dialog helpers place a hidden ring inside the submit button, and
 * showing that ring starts it.
 */
#include "erp_busy_ring.h"

#include "erp_text_label.h"
#include "erp_ui/tokens/erp_style.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVariantAnimation>

ErpBusyRing::ErpBusyRing(int diameter, qreal stroke, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_stroke(stroke)
    , m_color(color)
    , m_spin(new QVariantAnimation(this))
{
    setFixedSize(diameter, diameter);
    // Mouse events pass to the widget beneath, so a ring laid over a button does not take its
    // clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spin->setStartValue(0);
    m_spin->setEndValue(360);
    m_spin->setDuration(900);
    // -1 repeats without end; 360 degrees looks the same as 0, so the restart is not seen.
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void ErpBusyRing::paintRing(QPainter &p, const QRectF &rect, qreal stroke, const QColor &color, int angle)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Half of the pen's width falls outside the arc's line, so the arc is pulled in to stay within
    // rect: a stroke of 2 gives 1.5 on each side.
    const qreal inset = stroke / 2 + 0.5;
    // drawArc counts in sixteenths of a degree, counter-clockwise; the negated start makes a
    // growing angle turn the ring clockwise.
    p.drawArc(rect.adjusted(inset, inset, -inset, -inset), -angle * 16, 270 * 16);
    p.restore();
}

void ErpBusyRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintRing(p, QRectF(rect()), m_stroke, m_color, m_spin->currentValue().toInt());
}

namespace {
// Draws the ring at the animation's angle in the middle of whatever rect the icon is asked for.
class SpinnerIconEngine : public QIconEngine
{
public:
    SpinnerIconEngine(int diameter, qreal stroke, QColor color, QVariantAnimation *turn)
        : m_diameter(diameter)
        , m_stroke(stroke)
        , m_color(color)
        , m_turn(turn)
    {
    }
    void paint(QPainter *p, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        const QRectF ring(rect.x() + (rect.width() - m_diameter) / 2.0, rect.y() + (rect.height() - m_diameter) / 2.0,
                          m_diameter, m_diameter);
        ErpBusyRing::paintRing(*p, ring, m_stroke, m_color, m_turn ? m_turn->currentValue().toInt() : 0);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        // A new pixmap has undefined content, so it must be filled before the ring is drawn.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    // Copies of the icon follow the same animation and so turn together.
    QIconEngine *clone() const override { return new SpinnerIconEngine(m_diameter, m_stroke, m_color, m_turn); }

private:
    int m_diameter;
    qreal m_stroke;
    QColor m_color;
    // The engine does not own the animation. If that is destroyed first, this reads as null and
    // the ring is drawn at angle 0.
    QPointer<QVariantAnimation> m_turn;
};
} // namespace

QIcon ErpBusyRing::spinnerIcon(int diameter, qreal stroke, const QColor &color, QVariantAnimation *turn)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new SpinnerIconEngine(diameter, stroke, color, turn));
}

void ErpBusyRing::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    m_spin->start();
}

void ErpBusyRing::hideEvent(QHideEvent *e)
{
    // A hidden ring needs no ticks or repaints; showEvent starts it again.
    m_spin->stop();
    QWidget::hideEvent(e);
}

ErpDialogButtons erpAddDialogButtons(QBoxLayout *row, QWidget *parent, const QString &submitLabel, int ringSize)
{
    ErpDialogButtons b;
    b.cancel = new QPushButton(QStringLiteral("取消"), parent);
    erpSetButtonKind(b.cancel, ErpButtonKind::text);
    b.cancel->setAutoDefault(false);
    row->addWidget(b.cancel);
    b.submit = new QPushButton(submitLabel, parent);
    erpSetButtonKind(b.submit, ErpButtonKind::filled);
    b.submit->setAutoDefault(false);
    // Fixed while the label is still there, so that clearing the label for the ring does not
    // shrink the button.
    b.submit->setMinimumWidth(b.submit->sizeHint().width());
    auto *ringHost = new QHBoxLayout(b.submit);
    ringHost->setContentsMargins(0, 0, 0, 0);
    b.ring = new ErpBusyRing(ringSize, 2, Qt::white, b.submit);
    ringHost->addWidget(b.ring, 0, Qt::AlignCenter);
    b.ring->hide();
    row->addWidget(b.submit);
    return b;
}

ErpDialogButtons erpAddDialogFoot(QBoxLayout *column, QWidget *parent, const QString &submitLabel, int sideInset,
                                  int ringSize, QWidget *leading)
{
    column->addWidget(erpDivider(Qt::Horizontal, parent));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(sideInset, 12, sideInset, 12);
    row->setSpacing(8);
    if (leading) {
        // The row belongs to no widget until column takes it below, so the leading widget gets its
        // parent here.
        leading->setParent(parent);
        row->addWidget(leading);
    }
    row->addStretch(1);
    const ErpDialogButtons b = erpAddDialogButtons(row, parent, submitLabel, ringSize);
    column->addLayout(row);
    return b;
}

QProgressBar *erpProgressLine(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    // Equal minimum and maximum of 0 make QProgressBar show a moving busy bar instead of a
    // percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(ErpMetrics::progressHeight);
    bar->hide();
    return bar;
}
