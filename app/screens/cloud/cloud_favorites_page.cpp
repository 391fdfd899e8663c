/*
 * Shows the store's favourites as painted cards and runs the two actions on them. config() gives
 * the list frame its fetch, its parser and three card callbacks; layoutOf() is the shared source
 * of geometry, so height, painting and click areas agree. A click starts addToCart() or
 * confirmRemove(), coroutines that note the favourite's id in m_adding or m_removing while the
 * request runs. paintCard() and buttonsOf() read those sets to disable the button. The page may be
 * destroyed during a wait, so a QPointer is tested before members are used again.
 */
#include "cloud_favorites_page.h"

#include "app/models/cloud_market.h"
#include "app/models/cloud_readers.h"
#include "app/screens/cloud/cloud_card_paint.h"
#include "app/screens/cloud/cloud_status_tag.h"
#include "app/screens/list/remote_image_cache.h"
#include "app/state/list/action_outcome.h"
#include "app/state/cloud/cloud_page_controllers.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPainter>
#include <QPointer>
#include <QPushButton>

using namespace cloud_paint;

namespace {
// A missing and an empty reason both fall back to the general text, so the pill has words in it.
// layoutOf() measures this text and paintCard() paints it; both must take it from here or the
// pill's size would not fit.
QString unavailableText(const CloudFavoriteItem &f)
{
    return f.unavailableReason && !f.unavailableReason->isEmpty() ? *f.unavailableReason : QStringLiteral("不可购买");
}
const QString kAddLabel = QStringLiteral("加入购物车");
const QString kRemoveLabel = QStringLiteral("取消收藏");
const QColor kGrey = QColor::fromRgba(0xFF9AA3AF);
} // namespace

// config() runs before m_flows, m_images and the two sets are constructed, so it must do no more
// with the page pointer than store it in callbacks.
CloudFavoritesPage::CloudFavoritesPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : CloudListScaffold(api, config(this, api), parent)
    , m_flows(new CloudFavoritesController(api, this))
    , m_images(new RemoteImageCache(kThumb, this))
{
    setObjectName(QStringLiteral("cloudFavoritesPage"));
    // Cards are painted, not widgets of their own, so a change in the cache repaints the whole
    // viewport. The empty qOverload picks the update() without arguments.
    connect(m_images, &RemoteImageCache::changed, cards()->viewport(), qOverload<>(&QWidget::update));
}

CloudFavoritesPage::Config CloudFavoritesPage::config(CloudFavoritesPage *self, ErpApiClient &api)
{
    Config c;
    c.area = QStringLiteral("cloudFavorite");
    c.title = QStringLiteral("我的收藏");
    c.breadcrumbs = {QStringLiteral("首页"), QStringLiteral("采购管理"), QStringLiteral("我的收藏")};
    // The status is not the favourites' business.
    c.fetch = cloudPagedFetch(api, QStringLiteral("/cloud-market/favorites"), kPerPage, CloudStatusQuery::ignored);
    c.parse = &CloudFavoriteItem::fromJson;
    // The rect goes in with a height of 0 because the height is what is being asked for.
    c.card.height = [](const CloudFavoriteItem &f, int width) { return layoutOf(f, QRect(0, 0, width, 0)).height; };
    c.card.paint = [self](QPainter &p, const QRect &rect, const CloudFavoriteItem &f, const CloudPage &, int hovered) {
        self->paintCard(p, rect, f, hovered);
    };
    c.card.buttons = [self](const CloudFavoriteItem &f, const QRect &rect) { return self->buttonsOf(f, rect); };
    c.emptyTitle = QStringLiteral("还没有收藏任何商品");
    c.emptyHint = QStringLiteral("在云市场浏览商品时，点击右上角爱心即可收藏");
    c.emptyIcon = QStringLiteral("favorite_border");
    return c;
}

// Stacks the lines downwards with y. A line without text keeps its null rect and takes no space,
// and paintCard() tests that rect instead of the text.
CloudFavoritesPage::CardLayout CloudFavoritesPage::layoutOf(const CloudFavoriteItem &f, const QRect &rect)
{
    CardLayout l;
    l.head = productHead(rect, kThumb, f.name);
    const int x = l.head.textLeft;
    const int w = l.head.textWidth;
    const QFontMetrics small(smallFont());
    const QFontMetrics price(priceFont());
    // QRect::bottom() is the last row inside the rect, so the 1 steps past it and the 4 is the
    // gap.
    int y = l.head.name.bottom() + 1 + 4;
    if (cloud::hasText(f.spec)) {
        l.spec = QRect(x, y, w, small.height());
        y += small.height() + 4;
    }
    l.price = QRect(x, y, w, price.height());
    y += price.height() + 4;
    if (cloud::hasText(f.seller)) {
        l.seller = QRect(x, y, w, small.height());
        y += small.height() + 4;
    }
    const int row = 28;
    const int removeW = buttonWidth(kRemoveLabel, true);
    // right() is also inclusive, hence the 1. In a rect 300 wide at x 0 a button of 80 starts at
    // 220 - kInset and its last pixel is 299 - kInset.
    l.remove = QRect(rect.right() - kInset - removeW + 1, y + 2, removeW, row);
    // One rect serves both cases: the cart button, or the pill centred in the button row. A pill
    // 20 high in the row of 28 stands 4 lower than the button would.
    if (f.available)
        l.add = QRect(x, y + 2, buttonWidth(kAddLabel, false), row);
    else
        l.add = QRect(QPoint(x, y + 2 + (row - CloudStatusTag::sizeOf(unavailableText(f)).height()) / 2),
                      CloudStatusTag::sizeOf(unavailableText(f)));
    y += 2 + row;
    // The taller of the text column and the picture decides, so short text cannot cut off the
    // picture. Subtracting the top makes this a height, not a position.
    l.height = qMax(y, l.head.thumb.bottom() + 1) + kInset - rect.top();
    return l;
}

void CloudFavoritesPage::paintCard(QPainter &p, const QRect &rect, const CloudFavoriteItem &f, int hovered)
{
    const ErpThemeData &th = ErpTheme::current();
    const ErpSemanticColors &sem = th.semantic;
    const CardLayout l = layoutOf(f, rect);
    card(p, rect, sem.borderColor);
    picture(p, l.head.thumb, m_images, f.imageUrl.value_or(QString()), QStringLiteral("image"),
            QStringLiteral("broken_image"));
    drawLines(p, l.head.nameLines, nameFont(), f.available ? th.text : sem.textMuted, l.head.name.left(),
              l.head.name.top(), l.head.name.width());
    // The rect is valid only if layoutOf() found text in the spec, which is what the dereference
    // relies on; the seller below works alike.
    if (l.spec.isValid())
        drawLine(p, l.spec, QStringLiteral("规格：") + *f.spec, smallFont(), sem.textMuted);

    priceLine(p, l.price, f.wholesalePrice, f.unit.value_or(QString()), f.minOrderQty);
    if (l.seller.isValid())
        drawLine(p, l.seller, *f.seller, smallFont(), sem.textMuted);

    if (f.available)
        button(p, l.add, kAddLabel, ButtonKind::tonal, !m_adding.contains(f.id), hovered == 0);
    else
        CloudStatusTag::paint(p, l.add.topLeft(), unavailableText(f), kGrey);
    // The hovered index counts the entries of buttonsOf(): removal is 1 behind the cart button,
    // but 0 when the product is unavailable and stands alone.
    button(p, l.remove, kRemoveLabel, ButtonKind::text, !m_removing.contains(f.id), hovered == (f.available ? 1 : 0),
           QStringLiteral("favorite_border"));
}

// The order here defines the hovered index in paintCard(), so change both together. The actions
// capture a copy of the favourite, not a reference into the list.
QList<CardButton> CloudFavoritesPage::buttonsOf(const CloudFavoriteItem &f, const QRect &rect)
{
    const CardLayout l = layoutOf(f, rect);
    QList<CardButton> out;
    if (f.available)
        out << CardButton{l.add, [this, f] { addToCart(f); }, !m_adding.contains(f.id)};
    out << CardButton{l.remove, [this, f] { confirmRemove(f); }, !m_removing.contains(f.id)};
    return out;
}

// The item comes by value, so the coroutine keeps its own copy across the wait. The busy mark uses
// the favourite's id, while the cart receives the product's id.
QCoro::Task<void> CloudFavoritesPage::addToCart(CloudFavoriteItem item)
{
    QPointer<CloudFavoritesPage> self(this);
    if (m_adding.contains(item.id))
        co_return;
    m_adding.insert(item.id);
    cards()->viewport()->update();
    const ApiResult result = co_await m_flows->addToCart(item.cloudProductId, item.minOrderQty);
    if (!self)
        co_return;
    // Cleared on success and failure alike, so the button can be used again.
    m_adding.remove(item.id);
    cards()->viewport()->update();
    ErpToast::snack(this, result.ok() ? QStringLiteral("已加入购物车") : result.userMessage());
}

QCoro::Task<void> CloudFavoritesPage::confirmRemove(CloudFavoriteItem item)
{
    QPointer<CloudFavoritesPage> self(this);
    if (m_removing.contains(item.id))
        co_return;
    auto *ask = new ErpConfirmDialog(
        kRemoveLabel, QStringLiteral("确定不再收藏「") + item.name + QStringLiteral("」吗？"), kRemoveLabel, this);
    ask->setObjectName(QStringLiteral("cloudFavoriteRemoveAsk"));
    ask->cancelButton()->setText(QStringLiteral("再想想"));
    const bool yes = co_await erpAskAccepted(ask);
    // The id is marked only after the answer, so two questions about one favourite could be open
    // together. The second look at m_removing stops the later yes from sending another removal.
    if (!self || !yes || m_removing.contains(item.id))
        co_return;
    m_removing.insert(item.id);
    cards()->viewport()->update();
    const ApiResult result = co_await m_flows->remove(item.id);
    if (!self)
        co_return;
    m_removing.remove(item.id);
    cards()->viewport()->update();
    if (result.ok()) {
        ErpToast::snack(this, QStringLiteral("已取消收藏"));
        co_await reload();
        co_return;
    }
    if (result.error->outcomeUnknown()) {
        // It may have gone: the list is read again before the removal is offered once more.
        ErpToast::snack(this, outcomeUnknownMessage(*result.error, QStringLiteral("已刷新收藏列表")));
        co_await reload();
        co_return;
    }
    ErpToast::snack(this, result.userMessage());
}
