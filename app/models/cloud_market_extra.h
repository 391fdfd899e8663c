#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The records of the market's list pages (favourites, and the pages built on the market's list frame).

// One favourite product of the store.
struct CloudFavoriteItem {
    qint64 id = 0;             // the favourite's own id, used to remove it
    qint64 cloudProductId = 0; // the market product, used to put it into the cart
    QString name;
    double wholesalePrice = 0;
    bool available = false;
    std::optional<QString> spec;
    std::optional<QString> unit;
    std::optional<QString> seller;
    std::optional<QString> imageUrl;
    double minOrderQty = 1;
    std::optional<QString> unavailableReason;
    double availableQty = 0;
    std::optional<QString> createdAt;

    // The quantity a cart addition sends: the minimum order quantity when above 0, else 1.
    double cartQuantity() const { return minOrderQty > 0 ? minOrderQty : 1; }

    static CloudFavoriteItem fromJson(const QJsonObject &map);
};

// One freight template of the store's shop: how a buyer is charged for delivery (by weight, by pieces or a fixed
// amount), free from an order amount upwards when freeAmount is above 0.
struct CloudFreightItem {
    qint64 id = 0;
    QString name;
    QString chargeType; // "weight", "qty" or "fixed"
    QString chargeTypeLabel;
    double firstWeight = 0; // kilograms for "weight", pieces for "qty"
    double firstFee = 0;
    double extraWeight = 0;
    double extraFee = 0;
    double fixedFee = 0;
    double freeAmount = 0;
    bool isActive = false;
    qint64 sort = 0;
    QStringList shipProvinces;

    // "固定 ¥6.00"; "首kg 1.0 → ¥10.00，续kg 1.0 → ¥5.00"; "首件 2.0 → ¥8.00".
    QString ruleText() const;

    static CloudFreightItem fromJson(const QJsonObject &map);
};

// One coupon: received by the store (buyer), offered by a shop to receive, or issued by the store's shop
// (seller).
struct CloudCouponItem {
    qint64 id = 0;
    QString name;
    QString type; // "amount" or "discount"
    QString typeLabel;
    double value = 0; // yuan off, or the price ratio in tenths (8.5 折)
    double minAmount = 0;
    QString status;
    QString statusLabel;
    bool usable = false;
    double maxDiscount = 0;
    std::optional<QString> startAt;
    std::optional<QString> endAt;
    qint64 couponId = 0;
    bool received = false;
    qint64 totalQty = 0;
    qint64 receivedQty = 0;
    qint64 usedQty = 0;
    qint64 perUserLimit = 0;
    bool allowSample = false;

    bool isDiscount() const { return type == QLatin1String("discount"); }
    // "8.5 折"; "¥10"; "¥5.50".
    QString faceValue() const;

    // A "start_at" or "end_at" that is not a text reads as absent, so one odd row never fails the list.
    static CloudCouponItem fromJson(const QJsonObject &map);
};

// One price inquiry of the market: sent by the store to another shop (buyer), or received by the store's shop
// (seller).
struct CloudInquiryItem {
    qint64 id = 0;
    QString productName;
    double quantity = 0;
    QString status;
    QString statusLabel;
    std::optional<QString> seller;
    std::optional<QString> buyer;
    std::optional<QString> message;
    std::optional<QString> replyContent;
    std::optional<QString> createdAt;
    bool canReply = false;
    bool canClose = false;

    static CloudInquiryItem fromJson(const QJsonObject &map);
};

// One sample request of the market: asked by the store of another shop (buyer), or by a buyer of the store's shop
// (seller).
struct CloudSampleItem {
    qint64 id = 0;
    QString sampleNo;
    QString productName;
    double quantity = 0;
    double payableAmount = 0;
    QString status;
    QString statusLabel;
    std::optional<QString> buyer;
    double unitPrice = 0;
    double paidAmount = 0;
    std::optional<QString> receiverName;
    std::optional<QString> receiverPhone;
    std::optional<QString> receiverAddress;
    std::optional<QString> expressNo;
    std::optional<QString> createdAt;
    bool canCancel = false;
    bool canConfirm = false;
    bool canDecide = false;
    bool canShip = false;

    // "应付 ¥12.00（已付 ¥5.00）", empty when nothing is payable.
    QString amountText() const;
    static CloudSampleItem fromJson(const QJsonObject &map);
};

// One order another business placed with the store's shop on the market (the seller's sales orders).
struct CloudSalesOrder {
    struct Line {
        QString name;
        QString spec;
        double quantity = 0;
        double subtotal = 0;
    };
    qint64 id = 0;
    QString orderNo;
    QString status;
    QString statusLabel; // the status when none is given
    double amount = 0;
    QString buyer; // "-" when none
    QString createdAt;
    bool canAccept = false; // only the JSON true
    bool canShip = false;
    QList<Line> lines;
    QString receiverName;
    QString receiverPhone;
    QString receiverAddress;
    QString expressNo;
    QString deliveryMethod;

    bool pickup() const { return deliveryMethod == QLatin1String("pickup"); }
    // The receiver box's text, empty when the box does not show.
    QString receiverText() const;
    static CloudSalesOrder fromJson(const QJsonObject &map);
};

// The store's own shop on the market, as the seller's shop settings read it.
struct CloudShopInfo {
    QString shopName;
    QString intro;
    qint64 onSaleCount = 0;
    qint64 orderCount = 0;
    double avgScore = 0;
    qint64 reviewCount = 0;

    // "暂无" without reviews, else "4.5（12）".
    QString ratingText() const;
    static CloudShopInfo fromJson(const QJsonObject &map);
};
