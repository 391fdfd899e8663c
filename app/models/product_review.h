#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace product_reviews {

// One customer review of a product.
struct ReviewRow {
    qint64 id = 0;
    std::optional<QString> productName;
    std::optional<QString> customerName;
    qint64 rating = 0; // stars
    std::optional<QString> content;
    QString status;      // "pending", "approved", "rejected" or another code
    QString statusLabel; // shown as it comes
    QString createdAt;   // shown as it comes
    bool canToggle = false;

    static ReviewRow fromJson(const QJsonObject &map);
};

// One page of reviews with the figures that come with it.
struct ReviewPage {
    QList<ReviewRow> items;
    qint64 lastPage = 1;
    double avgRating = 0;
    qint64 reviewCount = 0;

    // The object under "data" when there is one, else the body itself.
    static ReviewPage fromBody(const QJsonObject &body);
};

} // namespace product_reviews
