#pragma once

#include <QJsonObject>
#include <QString>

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
