/*
 * Stacks a header, a one-pixel gap and a body host in one layout, and paints the frame and the
 * divider behind them. updateHeader brings title and subtitle to the labels, opens or closes the
 * gap and reapplies the padding, whose top inset depends on the header. paintEvent takes the
 * divider's place from the header's geometry, so the gap and the line must keep the same
 * thickness.
 */
#include "erp_card.h"

#include "erp_elided_label.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int border = 1;
}

ErpCard::ErpCard(QWidget *parent)
    : ErpCard(QString(), QString(), parent)
{
}

ErpCard::ErpCard(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_subtitle(subtitle)
{
    auto *outer = new QVBoxLayout(this);
    // Keeps the children off the painted border. The header's margins subtract that pixel again,
    // so its text starts 16 pixels from the card's left edge.
    outer->setContentsMargins(border, border, border, border);
    outer->setSpacing(0);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("erpCardHeader"));
    auto *hl = new QVBoxLayout(m_header);
    hl->setContentsMargins(16 - border, 12 - border, 16 - border, 8);
    hl->setSpacing(0);
    m_titleLabel = new ErpElidedLabel(QString(), m_header);
    m_titleLabel->setObjectName(QStringLiteral("erpCardTitle"));
    m_titleLabel->setTextStyle(ErpText::titleSmall());
    m_subtitleLabel = new ErpElidedLabel(QString(), m_header);
    m_subtitleLabel->setObjectName(QStringLiteral("erpCardSubtitle"));
    m_subtitleLabel->setTextStyle(ErpText::micro());
    m_subtitleLabel->setColorRole(ErpColorRole::faint);
    hl->addWidget(m_titleLabel);
    hl->addWidget(m_subtitleLabel);
    outer->addWidget(m_header);
    // The divider is painted under the header (paintEvent), on the header's bottom edge + 1 pixel of space.
    outer->addSpacing(border);

    auto *bodyHost = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(bodyHost);
    m_bodyLayout->setSpacing(0);
    outer->addWidget(bodyHost, 1);
    updateHeader();
}

void ErpCard::setTitle(const QString &title)
{
    m_title = title;
    updateHeader();
}

void ErpCard::setSubtitle(const QString &subtitle)
{
    m_subtitle = subtitle;
    updateHeader();
}

void ErpCard::updateHeader()
{
    m_titleLabel->setText(m_title);
    m_subtitleLabel->setText(m_subtitle);
    m_header->setVisible(hasHeader());
    // Without a title the subtitle is hidden too, but its text is kept for when a title is set.
    m_subtitleLabel->setVisible(hasHeader() && !m_subtitle.isEmpty());
    if (auto *outer = qobject_cast<QVBoxLayout *>(layout())) {
        // Item 1 is the gap the constructor adds after the header; anything inserted before it
        // would break this lookup. The new size counts only once the layout is invalidated.
        if (auto *spacer = outer->itemAt(1)->spacerItem())
            spacer->changeSize(0, hasHeader() ? border : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        outer->invalidate();
    }
    setPadding(m_padding);
    update();
}

void ErpCard::setPadding(const QMargins &padding)
{
    // With 16 all round, left, right and bottom become 15. The top becomes 15 without a header and
    // stays 16 with one, since the header then lies between the body and the border.
    m_padding = padding;
    // The border takes the first pixel of the inset.
    const QMargins inner(qMax(0, padding.left() - border), qMax(0, padding.top() - (hasHeader() ? 0 : border)),
                         qMax(0, padding.right() - border), qMax(0, padding.bottom() - border));
    m_bodyLayout->setContentsMargins(inner);
}

void ErpCard::setBody(QWidget *body)
{
    // Setting the same body again must stop here, or it would be deleted and then added.
    if (m_body == body)
        return;
    if (m_body) {
        m_bodyLayout->removeWidget(m_body);
        delete m_body;
    }
    m_body = body;
    if (body)
        m_bodyLayout->addWidget(body, 1);
}

void ErpCard::paintEvent(QPaintEvent *)
{
    const ErpThemeData &t = ErpTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(t.semantic.borderColor, border));
    p.setBrush(t.surfaceContainerLowest);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    if (hasHeader()) {
        // bottom() is the last row inside the header: one that starts at 1 and is 40 high ends at
        // 40, and the line fills row 41, which is the gap.
        const int y = m_header->geometry().bottom() + 1;
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(QRect(border, y, width() - 2 * border, border), t.semantic.borderColor);
    }
}
