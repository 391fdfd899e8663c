#pragma once

#include "erp_core/api/erp_api_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>

#include <optional>

// The warehouse options every stock list asks for before its first page: GET "/master/warehouses" with
// "per_page" "100". Answers the records of the list, or none when the request failed (the lists then keep
// the options they had and say nothing). Each list reads the records as its own option type.
inline constexpr int kStockWarehouseLimit = 100;
QCoro::Task<std::optional<QList<QJsonObject>>> fetchStockWarehouses(ErpApiClient &api);
