/*
 * Shows an optional day in a box that paints its own border and takes clicks and keys like a
 * button. Each change of the day, the clear button's included, goes through setDate(), which keeps
 * the text, its look and the clear button in step with m_date and emits changed. The box never
 * picks a day itself: it emits pickRequested and waits for its owner to call setDate().
 */
#include "crm_date_box.h"

#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

CrmDateBox::CrmDateBox(const QString &name, bool clearable, QWidget *parent)
    : QWidget(parent)
    , m_clearable(clearable)
{
    setObjectName(name);
    setFixedHeight(ErpMetrics::fieldHeight);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 8, 0);
    row->setSpacing(6);
    m_text = new QLabel;
    m_text->setObjectName(name + QStringLiteral("Text"));
    row->addWidget(m_text, 1);
    m_clear = erpIconButton(QStringLiteral("close"), QStringLiteral("清除日期"), this);
    m_clear->setObjectName(name + QStringLiteral("Clear"));
    m_clear->setFixedSize(24, 24);
    connect(m_clear, &QToolButton::clicked, this, [this] { setDate(std::nullopt); });
    row->addWidget(m_clear);
    auto *icon = new QLabel;
    icon->setPixmap(
        ErpIcons::pixmap(QStringLiteral("calendar_today"), ErpTheme::semantic().textFaint, 15, devicePixelRatioF()));
    row->addWidget(icon);
    // m_date is already empty, so this emits nothing; it only fills in the text and hides the
    // clear button.
    setDate(std::nullopt);
}

QString CrmDateBox::text() const
{
    return m_text->text();
}

void CrmDateBox::setDate(std::optional<QDate> date)
{
    // Compared before m_date is overwritten, so setting the same day again refreshes the look
    // without emitting changed.
    const bool differs = date != m_date;
    m_date = date;
    const ErpSemanticColors &c = ErpTheme::semantic();
    if (m_date) {
        m_text->setText(m_date->toString(QStringLiteral("yyyy-MM-dd")));
        m_text->setFont(ErpText::mono(12).font());
        m_text->setStyleSheet(QString());
        QPalette pal = m_text->palette();
        pal.setColor(QPalette::WindowText, ErpTheme::current().text);
        m_text->setPalette(pal);
    } else {
        m_text->setText(QStringLiteral("未安排"));
        m_text->setFont(ErpText::bodySmall().font());
        QPalette pal = m_text->palette();
        pal.setColor(QPalette::WindowText, c.textFaint);
        m_text->setPalette(pal);
    }
    m_clear->setVisible(m_clearable && m_date.has_value());
    if (differs)
        Q_EMIT changed();
}

void CrmDateBox::mouseReleaseEvent(QMouseEvent *e)
{
    // Only a release inside the box counts, so dragging off before letting go cancels the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        Q_EMIT pickRequested();
    QWidget::mouseReleaseEvent(e);
}

void CrmDateBox::keyPressEvent(QKeyEvent *e)
{
    // Returning without the base handler leaves the key accepted, so Enter does not travel on to
    // the dialog and press its default button.
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        Q_EMIT pickRequested();
        return;
    }
    QWidget::keyPressEvent(e);
}

void CrmDateBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor border = hasFocus() ? ErpTheme::brand() : ErpTheme::semantic().borderColor;
    p.setPen(QPen(border, 1));
    p.setBrush(Qt::NoBrush);
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the line inside the widget:
    // at width 200 the path runs from 0.5 to 199.5 and the stroke from 0 to 200.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), ErpMetrics::smallRadius, ErpMetrics::smallRadius);
}
