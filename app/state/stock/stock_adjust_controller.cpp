/*
 * Offers products and warehouses to choose from and posts one stock adjustment. Both pickers share
 * options(), which differs just by path and leaves out unusable entries; adjust() hands the
 * server's answer back unchanged.
 */
#include "stock_adjust_controller.h"

#include "app/models/biz_extra.h"

StockAdjustOption StockAdjustOption::fromJson(const QJsonObject &json)
{
    // The id's text form read as an integer, the way the lenient reader reads a text.
    return StockAdjustOption{lenient::_int(QJsonValue(lenient::_str(json.value(QLatin1String("id"))))),
                             lenient::_str(json.value(QLatin1String("name")))};
}

StockAdjustController::StockAdjustController(ErpApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

// Being static, with the client pointer and the path passed by value, the coroutine holds nothing
// of the controller. It can finish after the controller is gone, provided the client still lives.
QCoro::Task<std::optional<QList<StockAdjustOption>>> StockAdjustController::options(ErpApiClient *api, QString path)
{
    ApiQuery query;
    query.insert(QStringLiteral("per_page"), QString::number(kOptionLimit));
    const ApiResult result = co_await api->get(path, query);
    // None stands for a failed read, while an empty list means that the answer held no usable
    // entry.
    if (!result.ok())
        co_return std::nullopt;
    QList<StockAdjustOption> options;
    for (const QJsonObject &o : ErpApiClient::extractList(result.value())) {
        const StockAdjustOption option = StockAdjustOption::fromJson(o);
        // An unreadable id arrives as 0, so this test drops it along with entries that have no
        // name.
        if (option.id >= 1 && !option.name.isEmpty())
            options.append(option);
    }
    co_return options;
}

QCoro::Task<std::optional<QList<StockAdjustOption>>> StockAdjustController::products()
{
    return options(&m_api, QStringLiteral("/products"));
}

QCoro::Task<std::optional<QList<StockAdjustOption>>> StockAdjustController::warehouses()
{
    return options(&m_api, QStringLiteral("/master/warehouses"));
}

// The quantity is a change and not a new level: -3 lowers the stock by 3. No argument is checked
// before sending.
QCoro::Task<ApiResult> StockAdjustController::adjust(qint64 productId, qint64 warehouseId, double quantity,
                                                     QString reason)
{
    const QJsonObject body{{QStringLiteral("product_id"), QJsonValue(productId)},
                           {QStringLiteral("warehouse_id"), QJsonValue(warehouseId)},
                           {QStringLiteral("quantity"), quantity},
                           {QStringLiteral("reason"), reason}};
    // Sent once: the stock may have moved, and a second send would move it twice.
    return m_api.post(QStringLiteral("/stock/adjust"), body, false);
}
