#pragma once

#include "app/models/cloud_market_extra.h"
#include "app/screens/list/cloud_list_scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

class CloudCouponsController;
class ErpApiClient;
class ErpSession;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ErpBusyRing;
struct CouponFormResult;
class FormOutcome;

// The coupon card of the market: a pale teal stub with the face value and the threshold at the left; the name,
// the cap (or the type), the end of validity and a part of the card's own (trailing) at the right.
namespace coupon_ticket {
inline constexpr int kStubWidth = 92;
struct Layout {
    QRect stub;
    QRect face;
    QRect threshold;
    QRect name;
    QRect cap;
    QRect validity; // empty without an end
    QRect trailing; // at the lower right, trailingSize large
    int height = 0;
};
Layout layoutOf(const CloudCouponItem &c, const QRect &rect, const QSize &trailingSize);
// "满 200 可用" or "无门槛".
QString thresholdText(const CloudCouponItem &c);
// "最高优惠 ¥20.00" for a capped discount, else the type's label.
QString capText(const CloudCouponItem &c);
void paint(QPainter &p, const Layout &l, const CloudCouponItem &c);
} // namespace coupon_ticket

// One coupon a shop offers, in the section of coupons to receive: the ticket with "领取", or "已领取" once taken.
// Names: "cloudCouponOffer_<couponId>", its button "cloudCouponReceive_<couponId>".
class CouponOfferCard : public QWidget
{
    Q_OBJECT
public:
    CouponOfferCard(const CloudCouponItem &coupon, QWidget *parent = nullptr);
    const CloudCouponItem &coupon() const { return m_coupon; }
    QPushButton *receiveButton() const { return m_receive; }
    void setBusy(bool busy);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return QSize(320, heightForWidth(320)); }

Q_SIGNALS:
    void receiveClicked(const CloudCouponItem &coupon);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QSize trailingSize() const;
    CloudCouponItem m_coupon;
    QPushButton *m_receive = nullptr;
};

// "cloud.coupons" (the buyer: "我的优惠券", the coupons received, with the coupons shops offer above them) and
// "cloud.shopCoupons" (the seller: "店铺优惠券", the shop's coupons by state, each switched on or off, and new ones
// through the coupon form), on the market's list frame.
//
// Names: those of the frame with the area "cloudCoupon" (buyer) or "cloudShopCoupon" (seller), whose one "刷新"
// reads the buyer's coupons and the offers alike; the buyer's section parts "cloudCouponOffers",
// "cloudCouponOffersTitle", "cloudCouponOffersRing", "cloudCouponOffersError", "cloudCouponOffersRetry",
// "cloudCouponMineTitle"; the seller's create button "cloudShopCouponAdd" ("新建优惠券").
class CloudCouponsPage : public CloudListScaffold<CloudCouponItem>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;

    CloudCouponsPage(bool sellerView, ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    bool sellerView() const { return m_seller; }
    QList<CloudCouponItem> offers() const;
    bool offersLoading() const;
    QList<CouponOfferCard *> offerCards() const;
    bool isToggling(qint64 id) const { return m_toggling.contains(id); }
    bool isReceiving(qint64 couponId) const { return m_receiving.contains(couponId); }

    // Where a card's switch stands (seller) inside the card's rect.
    static QRect switchRect(const CloudCouponItem &c, const QRect &rect);

    QCoro::Task<void> loadOffers();
    QCoro::Task<void> receive(CloudCouponItem coupon);
    QCoro::Task<void> toggle(CloudCouponItem coupon);
    QCoro::Task<void> create();

private:
    static Config config(CloudCouponsPage *self, bool seller, ErpApiClient &api);
    void paintCard(QPainter &p, const QRect &rect, const CloudCouponItem &c);
    QList<CardButton> buttonsOf(const CloudCouponItem &c, const QRect &rect);
    void buildOffers();
    void syncOffers();
    void takeOffers();
    QCoro::Task<FormOutcome> send(CouponFormResult result);
    static QCoro::Task<FormOutcome> sendFrom(QPointer<CloudCouponsPage> self, CouponFormResult result);

    bool m_seller;
    CloudCouponsController *m_flows;
    QSet<qint64> m_toggling;
    QSet<qint64> m_receiving;
    QWidget *m_section = nullptr;
    QLabel *m_offersTitle = nullptr;
    ErpBusyRing *m_offersRing = nullptr;
    QWidget *m_offersErrorRow = nullptr;
    QLabel *m_offersErrorText = nullptr;
    QVBoxLayout *m_offerList = nullptr;
    QLabel *m_mineTitle = nullptr;
};
