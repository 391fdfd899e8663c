#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The records of the market page: the products on offer, the lines of the server-side cart and the store's
// market orders, with the payment code and the payment status of an order.

// One product on offer by another firm.
struct CloudProductItem {
    qint64 id = 0;
    QString name;
    double wholesalePrice = 0;
    double minOrderQty = 1;
    double availableQty = 0;
    std::optional<QString> spec;
    std::optional<QString> unit;
    std::optional<QString> imageUrl;
    std::optional<QString> seller;

    // "¥" and the price with two decimals, no group separators.
    QString priceText() const;
    bool soldOut() const { return !(availableQty > 0); }

    static CloudProductItem fromJson(const QJsonObject &map);
};

// One line of the cart.
struct CloudCartItem {
    qint64 id = 0; // sent back as "cloud_cart_id"
    QString name;
    double price = 0;
    double quantity = 0;
    double subtotal = 0;
    bool onSale = false;
    bool isSoldOut = false;
    bool belowMin = false;
    std::optional<QString> spec;
    std::optional<QString> seller;

    bool blocked() const { return !onSale || isSoldOut || belowMin; }
    // Why the line cannot be checked out ("商品已下架", "已售罄", "低于起订量"), empty when it can.
    QString blockReason() const;

    static CloudCartItem fromJson(const QJsonObject &map);
};

// The cart as one answer gives it.
struct CloudCart {
    QList<CloudCartItem> items;
    double totalAmount = 0;

    static CloudCart fromBody(const QJsonObject &body);
};

// One market purchase order of the store.
struct CloudOrderItem {
    qint64 id = 0;
    QString orderNo;
    QString statusLabel;
    double amount = 0;
    qint64 itemCount = 0;
    bool canPay = false;
    std::optional<QString> seller;
    std::optional<QString> createdAt;

    static CloudOrderItem fromJson(const QJsonObject &map);
};

namespace cloud {
// A quantity with no decimals when whole, else two; no group separators.
QString quantityText(double value);
// "¥" and the amount with two decimals, no group separators.
QString priceText(double value);

// The cart's count an answer carries ("cart_count"; 0 when absent or below 0).
int cartCountOf(const QJsonObject &body);
// The payment code of an answer: "qr_svg", else "qr_data_url" (none without either text).
std::optional<QString> payCodeOf(const QJsonObject &body);
// A pay-status answer that says paid: "paid" exactly true, or a "status" text reading "SUCCESS" in upper case.
bool isPaidAnswer(const QJsonObject &body);
} // namespace cloud
