/*
 * Asks the server for one page of products and turns the answer into options; a failure gives an
 * empty list with its message instead.
 */
#include "product_option_lookup.h"

#include "erp_core/api/erp_api_client.h"

QCoro::Task<ProductOptionList> fetchProductOptions(ErpApiClient &api, int limit)
{
    ApiQuery query;
    query.insert(QStringLiteral("per_page"), QString::number(limit));
    const ApiResult result = co_await api.get(QStringLiteral("/products"), query);
    ProductOptionList list;
    if (!result.ok()) {
        list.error = result.userMessage();
        co_return list;
    }
    const QJsonObject body = result.value();
    for (const QJsonObject &o : ErpApiClient::extractList(body))
        list.items.append(ProductOption::fromJson(o));
    // Can exceed the item count: with a limit of 50 and 120 products it is 120.
    list.total = ErpApiClient::extractPagination(body).total;
    co_return list;
}
