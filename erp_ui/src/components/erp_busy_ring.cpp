#include "erp_busy_ring.h"

#include "erp_text_label.h"
#include "erp_ui/tokens/erp_style.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPainter>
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
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spin->setStartValue(0);
    m_spin->setEndValue(360);
    m_spin->setDuration(900);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void ErpBusyRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, m_stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const qreal inset = m_stroke / 2 + 0.5;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const int angle = m_spin->currentValue().toInt();
    p.drawArc(r, -angle * 16, 270 * 16);
}

void ErpBusyRing::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    m_spin->start();
}

void ErpBusyRing::hideEvent(QHideEvent *e)
{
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
                                  int ringSize)
{
    column->addWidget(erpDivider(Qt::Horizontal, parent));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(sideInset, 12, sideInset, 12);
    row->setSpacing(8);
    row->addStretch(1);
    const ErpDialogButtons b = erpAddDialogButtons(row, parent, submitLabel, ringSize);
    column->addLayout(row);
    return b;
}

QProgressBar *erpProgressLine(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(ErpMetrics::progressHeight);
    bar->hide();
    return bar;
}
