#include "stock_warehouse_lookup.h"

QCoro::Task<std::optional<QList<QJsonObject>>> fetchStockWarehouses(ErpApiClient &api)
{
    ApiQuery query; // built before the co_await: GCC 12 cannot take a braced map inside one
    query.insert(QStringLiteral("per_page"), QString::number(kStockWarehouseLimit));
    const ApiResult result = co_await api.get(QStringLiteral("/master/warehouses"), query);
    if (!result.ok())
        co_return std::nullopt;
    co_return ErpApiClient::extractList(result.value());
}
