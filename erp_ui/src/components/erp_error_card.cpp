/*
 * Shows a failure in the middle of a card: the constructor stacks an icon, a wrapping message and
 * a retry button in one column and hands that column to the card as its body. The setters
 * afterwards only pass values to the message label. A click leaves the card as the retry signal,
 * so whoever listens does the retrying and decides what becomes of the card.
 */
#include "erp_error_card.h"

#include "erp_text_label.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
class CloudOffIcon : public QWidget
{
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Fetched at each paint, so the icon follows the theme's faint colour and the pixel ratio
        // of that moment.
        p.drawPixmap(0, 0,
                     ErpIcons::pixmap(ErpIconName::cloudOff, ErpTheme::semantic().textFaint, 36, devicePixelRatioF()));
    }
};
} // namespace

ErpErrorCard::ErpErrorCard(const QString &message, QWidget *parent)
    : ErpCard(parent)
{
    setPadding(16);
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addStretch(1);
    auto *icon = new CloudOffIcon(body);
    icon->setFixedSize(36, 36);
    col->addWidget(icon, 0, Qt::AlignHCenter);
    col->addSpacing(12);
    m_message = new ErpTextLabel(message, ErpText::bodySmall(), ErpColorRole::onSurface, body);
    m_message->setObjectName(QStringLiteral("erpErrorMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    // Centred between stretches rather than by the layout's alignment: an aligned item is measured at the
    // column's width and drawn at its own, so a text narrower than the card would be cut to fewer lines.
    auto *messageRow = new QHBoxLayout;
    messageRow->setContentsMargins(0, 0, 0, 0);
    messageRow->addStretch(1);
    // The factor 1000 against 1 and 1 gives the text nearly the whole row until it reaches its
    // maximum width. What is left then goes to the two stretches: a limit of 380 in a row of 500
    // leaves 60 on each side.
    messageRow->addWidget(m_message, 1000);
    messageRow->addStretch(1);
    col->addLayout(messageRow);
    col->addSpacing(12);
    m_retry = new QPushButton(QStringLiteral("重试"), body);
    m_retry->setObjectName(QStringLiteral("erpErrorRetry"));
    erpSetButtonKind(m_retry, ErpButtonKind::outlined);
    col->addWidget(m_retry, 0, Qt::AlignHCenter);
    col->addStretch(1);
    setBody(body);
    connect(m_retry, &QPushButton::clicked, this, &ErpErrorCard::retry);
}

void ErpErrorCard::setMessage(const QString &message)
{
    m_message->setText(message);
}

void ErpErrorCard::setMessageColor(ErpColorRole role)
{
    m_message->setColorRole(role);
}

void ErpErrorCard::setMessageMaxWidth(int width)
{
    m_message->setMaximumWidth(width);
}

QString ErpErrorCard::message() const
{
    return m_message->text();
}
