/*
 * Sends one request and trims its answer to the cap before the subclass's take() gets the rows.
 */
#include "capped_list_controller.h"

CappedListController::CappedListController(ErpApiClient &api, QString path, QObject *parent)
    : WholeListController(api, parent)
    , m_path(std::move(path))
{
}

QCoro::Task<ApiResult> CappedListController::fetch()
{
    ApiQuery query;
    query.insert(QStringLiteral("per_page"), QString::number(kPerPage));
    return api().get(m_path, query);
}

void CappedListController::take(const QJsonObject &body)
{
    const QList<QJsonObject> all = ErpApiClient::extractList(body);
    const int total = ErpApiClient::extractPagination(body).total;
    // 250 rows sent exceed the cap by themselves; 200 rows with a total of 350 do so by the total.
    setCapped(all.size() > kPerPage || total > qMin<qsizetype>(all.size(), kPerPage));
    take(all.mid(0, kPerPage));
}
