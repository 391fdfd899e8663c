/*
 * Shows the store's conversations as hand-painted cards and opens one when its card is pressed.
 * config hands the list frame its fetch, parse, height, paint and press callbacks. A card's texts
 * come from textsOf, and layoutOf places them; the same layout serves both measuring and painting,
 * so the two must go on sharing it. Opening a card suspends until the conversation page is left
 * and then reloads the list.
 */
#include "cloud_chats_page.h"

#include "app/models/cloud_readers.h"
#include "app/screens/cloud/cloud_card_paint.h"
#include "app/screens/cloud/cloud_chat_detail_page.h"
#include "app/screens/cloud/cloud_status_tag.h"
#include "app/utils/initial_text.h"
#include "erp_ui/layout/erp_page_route.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPainter>
#include <QPointer>

using namespace cloud_paint;

namespace {
const QColor kSellerInk = QColor::fromRgba(0xFF15803D);
const QColor kBuyerInk = QColor::fromRgba(0xFF0369A1);
constexpr int kBadgeHeight = 18;

QFont badgeFont()
{
    QFont f = ErpText::caption().font();
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    return f;
}
} // namespace

// config runs while the base class is still being constructed, before m_api is set. It may store
// the page pointer in callbacks but must not use the page's members itself.
CloudChatsPage::CloudChatsPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : CloudListScaffold(api, config(this, api), parent)
    , m_api(api)
{
    setObjectName(QStringLiteral("cloudChatsPage"));
}

CloudChatsPage::Config CloudChatsPage::config(CloudChatsPage *self, ErpApiClient &api)
{
    Config c;
    c.area = QStringLiteral("cloudChat");
    c.title = QStringLiteral("消息中心");
    c.breadcrumbs = {QStringLiteral("首页"), QStringLiteral("采购管理"), c.title};
    c.fetch = cloudPagedFetch(api, QStringLiteral("/cloud-market/chats"), kPerPage, CloudStatusQuery::ignored);
    c.parse = &CloudChatItem::fromJson;
    c.emptyTitle = QStringLiteral("暂无会话");
    c.emptyHint = QStringLiteral("在云市场商品详情点击「联系卖家」即可发起对话");
    c.emptyIcon = QStringLiteral("forum");
    // Only the width matters to the height, so an empty rect at the origin gives the same result
    // as the card's real place in the list.
    c.card.height = [](const CloudChatItem &i, int width) { return layoutOf(i, QRect(0, 0, width, 0)).height; };
    c.card.paint = [](QPainter &p, const QRect &rect, const CloudChatItem &i, const CloudPage &, int hovered) {
        paintCard(p, rect, i, hovered);
    };
    // The whole card opens its conversation.
    c.card.buttons = [self](const CloudChatItem &i, const QRect &rect) {
        // This one button has index 0 and covers the card, which is why paintCard compares hovered
        // with 0 to strengthen the border.
        return QList<CardButton>{CardButton{rect, [self, i] { self->open(i); }, true}};
    };
    return c;
}

CloudChatsPage::CardTexts CloudChatsPage::textsOf(const CloudChatItem &i)
{
    CardTexts t;
    t.initial = initialText(i.peer);
    t.role = i.storeSells() ? QStringLiteral("我是卖家") : QStringLiteral("我是买家");
    t.roleColor = i.storeSells() ? kSellerInk : kBuyerInk;
    t.preview = i.lastMessagePreview.value_or(QStringLiteral("（暂无消息）"));
    t.time = i.lastMessageAt.value_or(QString());
    // 99 stays "99" and 100 becomes "99+". Zero or less leaves the badge empty, which layoutOf
    // takes as the sign to reserve no room for it.
    if (i.unread > 99)
        t.badge = QStringLiteral("99+");
    else if (i.unread > 0)
        t.badge = QString::number(i.unread);
    return t;
}

// Places three text rows beside the avatar: peer and time, role and product, preview and badge.
// Fixed items at the right edge are placed first and the text before them gets what is left, never
// less than zero. The height of the given rect is not read.
CloudChatsPage::CardLayout CloudChatsPage::layoutOf(const CloudChatItem &i, const QRect &rect)
{
    const CardTexts t = textsOf(i);
    CardLayout l;
    const QFontMetrics name(nameFont());
    const QFontMetrics small(smallFont());
    const QFontMetrics body(ErpText::bodySmall().font());
    const int top = rect.top() + kInset;
    // QRect::right() is the last pixel inside, so the 1 makes this the edge just past the content;
    // widths below are then plain differences.
    const int right = rect.right() - kInset + 1;
    l.avatar = QRect(rect.left() + kInset, top, kAvatar, kAvatar);
    const int x = l.avatar.right() + 1 + 12;

    int y = top;
    // Without a time the width is 0 and the 8 pixel gap goes too, so the peer's name runs to the
    // right edge.
    const int timeW = t.time.isEmpty() ? 0 : small.horizontalAdvance(t.time) + 2;
    l.time = QRect(right - timeW, y, timeW, name.height());
    l.peer = QRect(x, y, qMax(0, l.time.left() - (timeW ? 8 : 0) - x), name.height());
    y += name.height() + 4;

    const QSize tag = CloudStatusTag::sizeOf(t.role);
    const int row2 = qMax(tag.height(), small.height());
    l.role = QRect(QPoint(x, y + (row2 - tag.height()) / 2), tag);
    if (cloud::hasText(i.productName))
        l.product = QRect(l.role.right() + 1 + 8, y, qMax(0, right - l.role.right() - 1 - 8), row2);
    y += row2 + 4;

    int previewRight = right;
    if (!t.badge.isEmpty()) {
        // The badge is at least as wide as it is high. A digit 6 pixels wide would need 16 and
        // gets 18, a circle; a text of 20 gets 30, a pill.
        const int w = qMax(kBadgeHeight, QFontMetrics(badgeFont()).horizontalAdvance(t.badge) + 10);
        l.badge = QRect(right - w, y + (body.height() - kBadgeHeight) / 2, w, kBadgeHeight);
        previewRight = l.badge.left() - 8;
    }
    l.preview = QRect(x, y, qMax(0, previewRight - x), body.height());
    y += body.height();
    // A short text column still leaves room for the avatar. Subtracting the top makes the height
    // independent of the card's position.
    l.height = qMax(y, l.avatar.bottom() + 1) + kInset - rect.top();
    return l;
}

void CloudChatsPage::paintCard(QPainter &p, const QRect &rect, const CloudChatItem &i, int hovered)
{
    const ErpThemeData &th = ErpTheme::current();
    const ErpSemanticColors &sem = th.semantic;
    const CardTexts t = textsOf(i);
    const CardLayout l = layoutOf(i, rect);
    card(p, rect, hovered == 0 ? sem.borderStrong : sem.borderColor);

    // Save and restore keep the smoothing, pen and brush of the avatar from leaking into the text
    // drawn afterwards.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(erpWithOpacity(ErpTheme::brand(), 0.12));
    p.drawEllipse(QRectF(l.avatar));
    QFont initial = ErpText::titleMedium().font();
    initial.setWeight(QFont::DemiBold);
    p.setFont(initial);
    p.setPen(ErpTheme::brand());
    p.drawText(l.avatar, Qt::AlignCenter, t.initial);
    p.restore();

    drawLine(p, l.peer, i.peer, nameFont(), th.text);
    if (l.time.width() > 0)
        drawLine(p, l.time, t.time, smallFont(), sem.textMuted, Qt::AlignRight);
    CloudStatusTag::paint(p, l.role.topLeft(), t.role, t.roleColor);
    // The rect is valid only if layoutOf found a product name, so this test also guards the
    // dereference below.
    if (l.product.isValid())
        drawLine(p, l.product, *i.productName, smallFont(), sem.textMuted);
    drawLine(p, l.preview, t.preview, ErpText::bodySmall().font(), sem.textMuted);
    if (l.badge.isValid()) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ErpTheme::bad());
        p.drawRoundedRect(QRectF(l.badge), kBadgeHeight / 2.0, kBadgeHeight / 2.0);
        p.setFont(badgeFont());
        p.setPen(Qt::white);
        p.drawText(l.badge, Qt::AlignCenter, t.badge);
        p.restore();
    }
}

QCoro::Task<void> CloudChatsPage::open(CloudChatItem item)
{
    // The page can be destroyed while the conversation is open, so after the wait it is touched
    // only through this guarded pointer.
    QPointer<CloudChatsPage> self(this);
    auto *page = new CloudChatDetailPage(m_api, item.id, item.peer);
    co_await ErpPageRoute::push(this, page);
    // Whatever was read or written there, the inbox shows the server's counts and previews.
    if (self)
        self->reload();
}
