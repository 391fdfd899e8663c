#pragma once

#include "erp_core/api/erp_api_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// A picker entry of the stock adjustment: the id read from the text form of "id" (0 when unreadable), the name as
// text.
struct StockAdjustOption {
    qint64 id = 0;
    QString name;
    static StockAdjustOption fromJson(const QJsonObject &json);
};

// The reads and the write of one stock adjustment: the products and the warehouses its pickers offer (the first
// 200 of each, entries without an id or a name left out) and the adjustment itself, sent once through
// "/stock/adjust".
class StockAdjustController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kOptionLimit = 200;

    StockAdjustController(ErpApiClient &api, QObject *parent);

    // None when the list failed to read.
    QCoro::Task<std::optional<QList<StockAdjustOption>>> products();
    QCoro::Task<std::optional<QList<StockAdjustOption>>> warehouses();
    // quantity > 0 raises the stock, < 0 lowers it.
    QCoro::Task<ApiResult> adjust(qint64 productId, qint64 warehouseId, double quantity, QString reason);

private:
    static QCoro::Task<std::optional<QList<StockAdjustOption>>> options(ErpApiClient *api, QString path);

    ErpApiClient &m_api;
};
