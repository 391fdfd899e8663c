/*
 * Draws a single line of text and shortens it with an ellipsis when the width is too small.
 * Setters that can change the size tell the parent layout and repaint, while colour and alignment
 * setters just repaint. Painting goes through a static helper that needs no widget, so other
 * painters get the same cut and direction.
 */
#include "erp_elided_label.h"

#include <QFontMetrics>
#include <QPainter>

ErpElidedLabel::ErpElidedLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ErpElidedLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void ErpElidedLabel::setTextStyle(const ErpTextStyle &style)
{
    m_style = style;
    updateGeometry();
    update();
}

void ErpElidedLabel::setColorRole(ErpColorRole role)
{
    m_role = role;
    update();
}

void ErpElidedLabel::setColor(const QColor &color)
{
    m_role = ErpColorRole::custom;
    m_color = color;
    update();
}

QColor ErpElidedLabel::color() const
{
    // A colour carried by the text style applies while the role is still onSurface; any other
    // role, custom included, overrides it.
    if (m_style.color && m_role == ErpColorRole::onSurface)
        return *m_style.color;
    return erpColor(m_role, m_color);
}

void ErpElidedLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

Qt::LayoutDirection ErpElidedLabel::textDirection() const
{
    return m_text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

QString ErpElidedLabel::displayedText() const
{
    // Uses the same font, elide mode and width as paintEvent, so the answer matches what is on
    // screen.
    return QFontMetrics(m_style.font()).elidedText(m_text, Qt::ElideRight, width());
}

QSize ErpElidedLabel::sizeHint() const
{
    const QFontMetrics fm(m_style.font());
    return QSize(fm.horizontalAdvance(m_text) + 1, qMax(fm.height(), m_style.lineHeightPx()));
}

QSize ErpElidedLabel::minimumSizeHint() const
{
    const QFontMetrics fm(m_style.font());
    // Room for two ellipses is enough to shrink to, but a shorter text asks for no more than its
    // own hint: with a 12 px ellipsis, a text hinted at 9 px gets 9, not 24.
    return QSize(qMin(sizeHint().width(), fm.horizontalAdvance(QStringLiteral("…")) * 2),
                 qMax(fm.height(), m_style.lineHeightPx()));
}

void ErpElidedLabel::paintLine(QPainter *p, const QRect &rect, const QString &text, const QFont &font,
                               const QColor &color, Qt::Alignment alignment)
{
    const QFontMetrics fm(font);
    const QString shown = fm.elidedText(text, Qt::ElideRight, rect.width());
    p->save();
    p->setFont(font);
    p->setPen(color);
    // The paragraph direction follows the text; AlignAbsolute keeps it on the named side.
    p->setLayoutDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    p->drawText(rect, int(alignment | Qt::AlignAbsolute) | Qt::TextSingleLine, shown);
    p->restore();
}

void ErpElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintLine(&p, rect(), m_text, m_style.font(), color(), m_alignment);
}
