/*
 * Reads one warehouse option, its id and name, from JSON.
 */
#include "stock_warehouse.h"

#include "app/models/biz_extra.h"

StockWarehouse StockWarehouse::fromJson(const QJsonObject &map)
{
    return {lenient::_int(map.value(QLatin1String("id"))), lenient::_str(map.value(QLatin1String("name")))};
}
