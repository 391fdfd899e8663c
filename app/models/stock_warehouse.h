#pragma once

#include <QJsonObject>
#include <QString>

// A warehouse option of the stock lists (overview, transfers, low-stock and expiry), read from
// "/master/warehouses". Read leniently: an unreadable id is 0, an absent name "".
struct StockWarehouse {
    qint64 id = 0;
    QString name;

    static StockWarehouse fromJson(const QJsonObject &map);
    bool operator==(const StockWarehouse &) const = default;
};
