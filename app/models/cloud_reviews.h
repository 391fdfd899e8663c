#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The market's reviews of orders: those the store wrote about orders it bought (buyer), those buyers wrote about
// orders from the store's shop (seller), and the store's completed orders that still await its review.

// One review of a market order.
struct CloudReviewItem {
    qint64 id = 0;
    double avgScore = 0;
    std::optional<QString> seller;
    std::optional<QString> buyer;
    std::optional<QString> content;
    std::optional<QString> replyContent;
    std::optional<QString> createdAt;
    QStringList images; // the text form of each element of "images" when it is a list
    bool canReply = false;
    bool isHidden = false;
    // Kept with the record; no screen shows them.
    QString orderNo;
    qint64 orderId = 0;
    qint64 productScore = 0;
    qint64 shippingScore = 0;
    qint64 serviceScore = 0;
    std::optional<QString> repliedAt;

    static CloudReviewItem fromJson(const QJsonObject &map);
};

// One completed market order of the store that awaits its review.
struct CloudPendingReview {
    qint64 orderId = 0;
    QString orderNo;
    double amount = 0;
    std::optional<QString> seller;
    std::optional<QString> firstProduct;
    qint64 itemCount = 0;
    std::optional<QString> completedAt;

    // "first_product", else the order number.
    QString productLine() const;
    // The seller (nothing when none), an ideographic space and the amount: "喀什疆果源供应链　¥912.50".
    QString sellerLine() const;

    static CloudPendingReview fromJson(const QJsonObject &map);
};
