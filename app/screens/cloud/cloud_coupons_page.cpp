/*
 * Serves two views from one class: the seller's coupons with an on/off switch, and the buyer's own
 * coupons below a section of coupons to receive. Both draw the same ticket through coupon_ticket,
 * whose layout is used for measuring, painting and pressing alike. Requests go through m_flows;
 * its taken signal rebuilds the offer cards and its changed signal refreshes what the section
 * shows. The sets m_receiving and m_toggling block a coupon from the press until the server's
 * state has been read again.
 */
#include "cloud_coupons_page.h"

#include "app/models/cloud_readers.h"
#include "app/screens/cloud/cloud_card_paint.h"
#include "app/screens/cloud/cloud_coupon_form_dialog.h"
#include "app/screens/cloud/cloud_status_tag.h"
#include "app/screens/list/list_page_parts.h"
#include "app/state/list/action_outcome.h"
#include "app/state/cloud/cloud_page_controllers.h"
#include "erp_core/util/number_text.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace cloud_paint;

namespace {
const QColor kTeal = QColor::fromRgba(0xFF0E7C6B);
const QColor kGrey = QColor::fromRgba(0xFF9AA3AF);
constexpr int kSwitchW = 36;
constexpr int kSwitchH = 20;

QFont faceFont()
{
    return ErpText::money(std::nullopt, 20, 700).font();
}

QString countsText(const CloudCouponItem &c)
{
    return QStringLiteral("已领 %1 / 已用 %2").arg(c.receivedQty).arg(c.usedQty);
}

// Room for the counts, a gap and the switch. If the text measures 100, the width is 150 and the
// switch starts at 114; paintCard ends the text 8 before that, at 106, so 6 of the 14 pixels are
// slack.
QSize sellerTrailing(const CloudCouponItem &c)
{
    const QFontMetrics small(smallFont());
    // A few pixels of slack: the painter's metrics may round wider than these.
    return QSize(small.horizontalAdvance(countsText(c)) + 14 + kSwitchW, qMax(kSwitchH, small.height()));
}

// The knob's side shows the state even when disabled, as only the track colour gives way to the
// faint one.
void paintSwitch(QPainter &p, const QRect &r, bool on, bool enabled)
{
    const ErpThemeData &th = ErpTheme::current();
    QColor track = on ? kTeal : th.semantic.borderColor;
    if (!enabled)
        track = erpWithOpacity(th.text, 0.12);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    p.drawRoundedRect(QRectF(r), r.height() / 2.0, r.height() / 2.0);
    const qreal d = r.height() - 4;
    // With the 36 by 20 switch the knob is 16 wide. It starts at 2 when off and at 18 when on,
    // ending at 34, so both positions keep a margin of 2.
    const qreal x = on ? r.right() - d - 1 : r.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, r.top() + 2, d, d));
    p.restore();
}
} // namespace

namespace coupon_ticket {

QString thresholdText(const CloudCouponItem &c)
{
    return c.minAmount > 0 ? QStringLiteral("满 ") + QString::number(c.minAmount, 'f', 0) + QStringLiteral(" 可用")
                           : QStringLiteral("无门槛");
}

// The cap matters only to a discount coupon that has one; other coupons show their type in this
// row instead.
QString capText(const CloudCouponItem &c)
{
    if (c.isDiscount() && c.maxDiscount > 0)
        return QStringLiteral("最高优惠 ¥") + fixedText(c.maxDiscount, 2);
    return c.typeLabel;
}

// The trailing size is passed in because that corner holds a switch, a tag or a button depending
// on the card. Callers must give the same size for measuring and painting, or the painted ticket
// no longer fits its height. The height of rect is ignored.
Layout layoutOf(const CloudCouponItem &c, const QRect &rect, const QSize &trailingSize)
{
    Layout l;
    const QFontMetrics name(nameFont());
    const QFontMetrics small(smallFont());
    const QFontMetrics face(faceFont());
    const int x = rect.left() + kStubWidth + kInset;
    const int w = qMax(0, rect.right() - kInset - x + 1);
    int y = rect.top() + kInset;
    l.name = QRect(x, y, w, name.height());
    y += name.height() + 4;
    l.cap = QRect(x, y, w, small.height());
    y += small.height() + 4;
    // A coupon without an end takes no row here. Its validity rect stays invalid, which tells
    // paint to skip the line.
    if (c.endAt && !c.endAt->isEmpty()) {
        l.validity = QRect(x, y, w, small.height());
        y += small.height() + 4;
    }
    l.trailing = QRect(QPoint(rect.right() - kInset - trailingSize.width() + 1, y), trailingSize);
    y += trailingSize.height();
    const int stubContent = face.height() + 4 + small.height() + 2 * kInset;
    // The ticket is as high as the taller of its two sides, so the stub can be placed only after
    // the text column is complete.
    l.height = qMax(y + kInset - rect.top(), stubContent);
    l.stub = QRect(rect.left(), rect.top(), kStubWidth, l.height);
    // Centres the two stub lines as one block. With a height of 100 and lines of 24 and 16, the
    // block is 44 high and starts 28 below the top.
    const int top = rect.top() + (l.height - face.height() - 4 - small.height()) / 2;
    l.face = QRect(rect.left() + 4, top, kStubWidth - 8, face.height());
    l.threshold = QRect(rect.left() + 4, top + face.height() + 4, kStubWidth - 8, small.height());
    return l;
}

void paint(QPainter &p, const Layout &l, const CloudCouponItem &c)
{
    const ErpThemeData &th = ErpTheme::current();
    // The layout does not keep the full rect, so it is rebuilt from the trailing corner, which
    // ends one inset before the right edge. For a card 400 wide starting at 0 that corner ends at
    // 399 less the inset, and the sum is 400 again.
    const QRect whole(l.stub.topLeft(), QSize(l.trailing.right() + kInset - l.stub.left() + 1, l.height));
    card(p, whole, th.semantic.borderColor);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // The stub is filled as a plain rectangle, so the clip rounds its outer corners to match the
    // card. It is dropped again by restore before any text is drawn.
    clip.addRoundedRect(QRectF(whole).adjusted(0.5, 0.5, -0.5, -0.5), ErpMetrics::cardRadius, ErpMetrics::cardRadius);
    p.setClipPath(clip);
    p.fillRect(l.stub, erpWithOpacity(kTeal, 0.10));
    p.restore();
    drawLine(p, l.face, c.faceValue(), faceFont(), kTeal, Qt::AlignHCenter);
    drawLine(p, l.threshold, thresholdText(c), smallFont(), th.semantic.textMuted, Qt::AlignHCenter);
    drawLine(p, l.name, c.name, nameFont(), th.text);
    drawLine(p, l.cap, capText(c), smallFont(), th.semantic.textMuted);
    // A valid rect means layoutOf found a non-empty end, so the dereference below needs no test of
    // its own.
    if (l.validity.isValid())
        drawLine(p, l.validity, QStringLiteral("有效期至 ") + *c.endAt, smallFont(), th.semantic.textFaint);
}

} // namespace coupon_ticket

// One coupon on offer as a real widget, unlike the painted cards of the list. The button exists
// only while the coupon is not yet received, so the other methods test m_receive before using it.
CouponOfferCard::CouponOfferCard(const CloudCouponItem &coupon, QWidget *parent)
    : QWidget(parent)
    , m_coupon(coupon)
{
    setObjectName(QStringLiteral("cloudCouponOffer_%1").arg(coupon.couponId));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (!coupon.received) {
        m_receive = new QPushButton(QStringLiteral("领取"), this);
        m_receive->setObjectName(QStringLiteral("cloudCouponReceive_%1").arg(coupon.couponId));
        m_receive->setProperty("tonal", true);
        // The button is exactly as large as the trailing corner of the layout, so a resize has to
        // move it but never to size it.
        m_receive->setFixedSize(trailingSize());
        connect(m_receive, &QPushButton::clicked, this, [this] { emit receiveClicked(m_coupon); });
    }
}

QSize CouponOfferCard::trailingSize() const
{
    if (m_coupon.received)
        return CloudStatusTag::sizeOf(QStringLiteral("已领取"));
    return QSize(buttonWidth(QStringLiteral("领取"), false), 28);
}

// Measured with the layout and trailing size that paintEvent uses, so the ticket gets just the
// height it needs.
int CouponOfferCard::heightForWidth(int width) const
{
    return coupon_ticket::layoutOf(m_coupon, QRect(0, 0, width, 0), trailingSize()).height;
}

void CouponOfferCard::setBusy(bool busy)
{
    if (m_receive)
        m_receive->setEnabled(!busy);
}

void CouponOfferCard::resizeEvent(QResizeEvent *)
{
    // The trailing corner hangs on the right edge, so the button must follow each change of width.
    if (m_receive)
        m_receive->move(coupon_ticket::layoutOf(m_coupon, rect(), trailingSize()).trailing.topLeft());
}

void CouponOfferCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const coupon_ticket::Layout l = coupon_ticket::layoutOf(m_coupon, rect(), trailingSize());
    coupon_ticket::paint(p, l, m_coupon);
    // For a received coupon the tag is painted where the button would otherwise stand.
    if (m_coupon.received)
        CloudStatusTag::paint(p, l.trailing.topLeft(), QStringLiteral("已领取"), kGrey);
}

// config runs during the base's construction, before m_seller and m_flows are set. That is why the
// view is passed to it as an argument; its callbacks read the members only when called later.
CloudCouponsPage::CloudCouponsPage(bool sellerView, ErpApiClient &api, ErpSession &, QWidget *parent)
    : CloudListScaffold(api, config(this, sellerView, api), parent)
    , m_seller(sellerView)
    , m_flows(new CloudCouponsController(api, this))
{
    setObjectName(sellerView ? QStringLiteral("cloudShopCouponsPage") : QStringLiteral("cloudCouponsPage"));
    if (m_seller) {
        // A create action is the kit's named filled button, as on every other list page.
        auto *add = erpButton(QStringLiteral("新建优惠券"), QStringLiteral("add"), ErpButtonKind::filled,
                              QStringLiteral("cloudShopCouponAdd"), nullptr);
        connect(add, &QPushButton::clicked, this, [this] { create(); });
        setPageActions({add});
    } else {
        // One "刷新" (and F5) reads both halves of the page: the buyer's coupons and those to receive.
        setAlsoOnRefresh([this] { loadOffers(); });
        // The section has to exist before the signals are connected, since their slots fill it,
        // and the connections must be in place before the first load so that its result is not
        // missed.
        buildOffers();
        connect(m_flows, &CloudCouponsController::taken, this, &CloudCouponsPage::takeOffers);
        connect(m_flows, &CloudCouponsController::changed, this, &CloudCouponsPage::syncOffers);
        loadOffers();
    }
}

CloudCouponsPage::Config CloudCouponsPage::config(CloudCouponsPage *self, bool seller, ErpApiClient &api)
{
    Config c;
    c.area = seller ? QStringLiteral("cloudShopCoupon") : QStringLiteral("cloudCoupon");
    c.title = seller ? QStringLiteral("店铺优惠券") : QStringLiteral("我的优惠券");
    c.breadcrumbs = {QStringLiteral("首页"), QStringLiteral("采购管理"),
                     seller ? QStringLiteral("店铺优惠券管理") : QStringLiteral("我的优惠券")};
    if (seller) {
        // The filters below select by status, so this read keeps the default handling of the
        // status, unlike the buyer's.
        c.fetch = cloudPagedFetch(api, QStringLiteral("/cloud-market/shop-coupons"), kPerPage);
        c.filters = {{QStringLiteral("all"), QStringLiteral("全部")},
                     {QStringLiteral("active"), QStringLiteral("进行中")},
                     {QStringLiteral("inactive"), QStringLiteral("已停用")}};
        c.emptyTitle = QStringLiteral("还没有发放过优惠券");
        c.emptyHint = QStringLiteral("点击右上角新建优惠券，吸引买家下单");
    } else {
        // The buyer's own coupons are never asked for by status.
        c.fetch =
            cloudPagedFetch(api, QStringLiteral("/cloud-market/coupons/mine"), kPerPage, CloudStatusQuery::ignored);
        c.emptyTitle = QStringLiteral("还没有领取优惠券");
        c.emptyHint = QStringLiteral("下方可领取其他店铺发放的优惠券");
    }
    c.emptyIcon = QStringLiteral("confirmation_number");
    c.parse = &CloudCouponItem::fromJson;
    c.card.height = [seller](const CloudCouponItem &item, int width) {
        // Must pick the same trailing size as paintCard does, otherwise the row height and the
        // painted ticket drift apart.
        const QSize trailing = seller ? sellerTrailing(item) : CloudStatusTag::sizeOf(item.statusLabel);
        return coupon_ticket::layoutOf(item, QRect(0, 0, width, 0), trailing).height;
    };
    c.card.paint = [self](QPainter &p, const QRect &rect, const CloudCouponItem &item, const CloudPage &, int) {
        self->paintCard(p, rect, item);
    };
    c.card.buttons = [self](const CloudCouponItem &item, const QRect &rect) { return self->buttonsOf(item, rect); };
    // The own coupons' heading stands only over coupons of one's own.
    c.onLoaded = [self](const CloudPage &) {
        if (!self->m_seller)
            self->syncOffers();
    };
    return c;
}

// Shared by paintCard and buttonsOf, so the area that reacts to a press is the switch as drawn.
QRect CloudCouponsPage::switchRect(const CloudCouponItem &c, const QRect &rect)
{
    const QRect t = coupon_ticket::layoutOf(c, rect, sellerTrailing(c)).trailing;
    return QRect(t.right() - kSwitchW + 1, t.center().y() - kSwitchH / 2, kSwitchW, kSwitchH);
}

void CloudCouponsPage::paintCard(QPainter &p, const QRect &rect, const CloudCouponItem &c)
{
    const QSize trailing = m_seller ? sellerTrailing(c) : CloudStatusTag::sizeOf(c.statusLabel);
    const coupon_ticket::Layout l = coupon_ticket::layoutOf(c, rect, trailing);
    coupon_ticket::paint(p, l, c);
    if (!m_seller) {
        CloudStatusTag::paint(p, l.trailing.topLeft(), c.statusLabel, cloudStatusColor(c.status));
        return;
    }
    const QRect sw = switchRect(c, rect);
    drawLine(p, QRect(l.trailing.left(), l.trailing.top(), sw.left() - 8 - l.trailing.left(), l.trailing.height()),
             countsText(c), smallFont(), ErpTheme::semantic().textMuted, Qt::AlignRight);
    // The switch shows the status last read from the server, not the one just asked for; while a
    // request runs it is only greyed.
    paintSwitch(p, sw, c.status == QLatin1String("active"), !m_toggling.contains(c.id));
}

// The buyer's cards offer nothing to press. On the seller's, the switch is disabled while its
// coupon is in m_toggling. The coupon is captured by value, so the action does not depend on the
// list's item.
QList<CardButton> CloudCouponsPage::buttonsOf(const CloudCouponItem &c, const QRect &rect)
{
    if (!m_seller)
        return {};
    return {CardButton{switchRect(c, rect), [this, c] { toggle(c); }, !m_toggling.contains(c.id)}};
}

// Builds the fixed parts of the section once. The offer cards come later from takeOffers, and the
// closing syncOffers call sets which parts show at the start.
void CloudCouponsPage::buildOffers()
{
    const ErpThemeData &th = ErpTheme::current();
    m_section = new QWidget;
    auto *col = new QVBoxLayout(m_section);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    m_offersTitle = erpLabel(QStringLiteral("可领取的优惠券"), ErpText::label().withWeight(600), th.text, m_section);
    m_offersTitle->setObjectName(QStringLiteral("cloudCouponOffersTitle"));
    col->addWidget(m_offersTitle);
    m_offersRing = new ErpBusyRing(20, 2, ErpTheme::brand(), m_section);
    m_offersRing->setObjectName(QStringLiteral("cloudCouponOffersRing"));
    col->addWidget(m_offersRing, 0, Qt::AlignHCenter);

    m_offersErrorRow = new QWidget(m_section);
    m_offersErrorRow->setObjectName(QStringLiteral("cloudCouponOffersError"));
    auto *errorRow = new QHBoxLayout(m_offersErrorRow);
    errorRow->setContentsMargins(0, 0, 0, 0);
    m_offersErrorText = erpLabel(QString(), ErpText::bodySmall(), th.semantic.dangerColor, m_offersErrorRow);
    m_offersErrorText->setWordWrap(true);
    errorRow->addWidget(m_offersErrorText, 1);
    auto *retry = new QPushButton(QStringLiteral("重试"), m_offersErrorRow);
    retry->setObjectName(QStringLiteral("cloudCouponOffersRetry"));
    connect(retry, &QPushButton::clicked, this, [this] { loadOffers(); });
    errorRow->addWidget(retry);
    col->addWidget(m_offersErrorRow);

    m_offerList = new QVBoxLayout;
    m_offerList->setContentsMargins(0, 0, 0, 0);
    m_offerList->setSpacing(8);
    col->addLayout(m_offerList);
    m_mineTitle = erpLabel(QStringLiteral("我已领取"), ErpText::label().withWeight(600), th.text, m_section);
    m_mineTitle->setObjectName(QStringLiteral("cloudCouponMineTitle"));
    col->addWidget(m_mineTitle);
    // The frame gets this outer widget as its header, while syncOffers shows and hides only the
    // section within it.
    auto *holder = new QWidget;
    auto *holderCol = new QVBoxLayout(holder);
    holderCol->setContentsMargins(0, 0, 0, 0);
    holderCol->addWidget(m_section);
    m_section->setObjectName(QStringLiteral("cloudCouponOffers"));
    setHeader(holder);
    syncOffers();
}

QList<CloudCouponItem> CloudCouponsPage::offers() const
{
    return m_flows->offers();
}

bool CloudCouponsPage::offersLoading() const
{
    return m_flows->loading();
}

QList<CouponOfferCard *> CloudCouponsPage::offerCards() const
{
    // The cards are found as children of the section, so no separate list has to be kept. The
    // seller's view has no section and gets an empty list.
    return m_section ? m_section->findChildren<CouponOfferCard *>() : QList<CouponOfferCard *>{};
}

// Derives the section's whole appearance from the controller and m_receiving, so it can be called
// after any change and in any order. While loading only the ring shows, after a failure only the
// error row, and otherwise the cards.
void CloudCouponsPage::syncOffers()
{
    if (!m_section)
        return;
    // Nothing at all while there is nothing to offer and nothing to say.
    const bool loading = m_flows->loading();
    const std::optional<QString> error = m_flows->error();
    const bool shown = loading || !m_flows->offers().isEmpty() || error;
    erpSetShown(m_section, shown);
    erpSetShown(m_offersRing, loading);
    erpSetShown(m_offersErrorRow, !loading && error.has_value());
    m_offersErrorText->setText(error.value_or(QString()));
    for (CouponOfferCard *card : offerCards()) {
        erpSetShown(card, !loading && !error);
        card->setBusy(m_receiving.contains(card->coupon().couponId));
    }
    // This heading lies inside the section, so it is seen only when the section shows and the
    // buyer has coupons of their own.
    erpSetShown(m_mineTitle, controller().count() > 0);
}

// Touches no widget itself; the controller's signals bring the outcome to takeOffers and
// syncOffers.
QCoro::Task<void> CloudCouponsPage::loadOffers()
{
    return m_flows->load();
}

void CloudCouponsPage::takeOffers()
{
    // Deleted at once and not deferred, so the next offerCards() call finds just the new ones. New
    // cards start with their buttons enabled, and syncOffers then applies m_receiving to them.
    qDeleteAll(offerCards());
    for (const CloudCouponItem &c : m_flows->offers()) {
        auto *card = new CouponOfferCard(c, m_section);
        connect(card, &CouponOfferCard::receiveClicked, this, [this](const CloudCouponItem &c) { receive(c); });
        m_offerList->addWidget(card);
    }
}

// The coupon must be taken by value. The signal passes a reference into the card, and takeOffers
// deletes that card during the reload below, while the id is still needed at the end.
QCoro::Task<void> CloudCouponsPage::receive(CloudCouponItem coupon)
{
    QPointer<CloudCouponsPage> self(this);
    if (m_receiving.contains(coupon.couponId))
        co_return;
    // Inserted before the first wait, so a second press already finds the id and stops.
    m_receiving.insert(coupon.couponId);
    syncOffers();
    const ApiResult result = co_await m_flows->receive(coupon.couponId);
    if (!self)
        co_return;
    // A clear refusal means nothing was taken, so the button is freed at once and no list is read
    // again.
    if (!result.ok() && !result.error->outcomeUnknown()) {
        m_receiving.remove(coupon.couponId);
        syncOffers();
        ErpToast::snack(this, result.userMessage());
        co_return;
    }
    // Taken, or perhaps taken (no clear answer): the button stays off until the offers are read again and show
    // what the server holds, so that a second press never takes the coupon twice.
    ErpToast::snack(this, result.ok() ? QStringLiteral("领取成功")
                                      : outcomeUnknownMessage(*result.error, QStringLiteral("已刷新可领优惠券")));
    // Not awaited: the buyer's own list and the offers are read side by side, and only the offers
    // decide when the button is freed.
    reload();
    co_await loadOffers();
    if (!self)
        co_return;
    m_receiving.remove(coupon.couponId);
    syncOffers();
}

// Follows the same pattern as receive: lock the id, send, then unlock at once on a clear refusal
// or after the reload otherwise. The coupon's copy keeps its id and old status available across
// the waits.
QCoro::Task<void> CloudCouponsPage::toggle(CloudCouponItem coupon)
{
    QPointer<CloudCouponsPage> self(this);
    if (m_toggling.contains(coupon.id))
        co_return;
    m_toggling.insert(coupon.id);
    // The list cannot know that m_toggling changed, so each change is followed by a repaint to
    // grey the switch or bring it back.
    cards()->viewport()->update();
    const ApiResult result = co_await m_flows->toggle(coupon.id);
    if (!self)
        co_return;
    if (!result.ok() && !result.error->outcomeUnknown()) {
        m_toggling.remove(coupon.id);
        cards()->viewport()->update();
        ErpToast::snack(this, result.userMessage());
        co_return;
    }
    // coupon.status is the state before the press, so "active" here means the coupon has just been
    // switched off.
    if (!result.ok())
        ErpToast::snack(this, outcomeUnknownMessage(*result.error, QStringLiteral("已刷新优惠券列表")));
    else
        ErpToast::snack(this,
                        coupon.status == QLatin1String("active") ? QStringLiteral("已停用") : QStringLiteral("已启用"));
    // The switch shows the new state only from the list read again; until then it cannot be flipped back.
    co_await reload();
    if (!self)
        co_return;
    m_toggling.remove(coupon.id);
    cards()->viewport()->update();
}

// Returns a success or a clear refusal to the form as it is. Only an unknown outcome reloads the
// list here, because create() reloads after a success.
QCoro::Task<FormOutcome> CloudCouponsPage::send(CouponFormResult result)
{
    QPointer<CloudCouponsPage> self(this);
    const ApiResult answer = co_await m_flows->create(result.toJson());
    if (!self || answer.ok() || !answer.error->outcomeUnknown())
        co_return FormOutcome::of(answer);
    // The coupon may exist: the list shows what the server holds, and the form offers no second create.
    co_await reload();
    // The page may have gone during the reload, but this line uses only the answer held by the
    // coroutine, so no further check is needed.
    co_return FormOutcome::unknown(outcomeUnknownMessage(*answer.error, QStringLiteral("已刷新优惠券列表")));
}

// The form calls this through a guarded pointer, because the page may be gone by the time it is
// submitted. In that case nothing is sent and the form stays open.
QCoro::Task<FormOutcome> CloudCouponsPage::sendFrom(QPointer<CloudCouponsPage> self, CouponFormResult result)
{
    if (!self)
        co_return FormOutcome::stay();
    const FormOutcome outcome = co_await self->send(std::move(result));
    co_return outcome;
}

QCoro::Task<void> CloudCouponsPage::create()
{
    QPointer<CloudCouponsPage> self(this);
    auto *dialog = new CouponFormDialog(this);
    // The lambda is no coroutine itself. It passes the pointer and the result as arguments, which
    // sendFrom keeps in its own frame, so nothing depends on the lambda outliving the wait.
    dialog->setSave([self](CouponFormResult result) { return sendFrom(self, std::move(result)); });
    const bool saved = co_await erpAskAccepted(dialog);
    // A form closed without saving leaves the list as it is, and a page destroyed meanwhile must
    // not be touched.
    if (!self || !saved)
        co_return;
    ErpToast::snack(this, QStringLiteral("优惠券已创建"));
    co_await reload();
}
