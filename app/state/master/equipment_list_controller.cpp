/*
 * Pages through device records kept as raw JSON. fetchPage() sends the query, and the paged base
 * class gets rows, identities and page figures from the answer through the parsing overrides. The
 * writes only return the client's result and leave the held rows alone.
 */
#include "equipment_list_controller.h"

#include "app/models/barcode_combo.h"
#include "erp_core/util/json_readers.h"

#include <QJsonArray>
#include <QJsonDocument>

EquipmentListController::EquipmentListController(ErpApiClient &api, QObject *parent)
    : PaginatedListController<QJsonObject>(api, parent)
{
}

QCoro::Task<ApiResult> EquipmentListController::fetchPage(int page)
{
    ApiQuery query;
    query.insert(QStringLiteral("page"), QString::number(page));
    query.insert(QStringLiteral("per_page"), QString::number(kPerPage));
    const QString search = m_search.trimmed();
    if (!search.isEmpty())
        query.insert(QStringLiteral("search"), search);
    return api().get(QStringLiteral("/equipment"), query);
}

QCoro::Task<ApiResult> EquipmentListController::save(std::optional<QString> id, QJsonObject body)
{
    if (id)
        return api().put(QStringLiteral("/equipment/") + ErpApiClient::encodePathSegment(*id), body);
    // A create is not idempotent; the false keeps it from being sent twice.
    return api().post(QStringLiteral("/equipment"), body, false);
}

QCoro::Task<ApiResult> EquipmentListController::remove(QString id)
{
    return api().del(QStringLiteral("/equipment/") + ErpApiClient::encodePathSegment(id));
}

QList<QJsonObject> EquipmentListController::parseItem(const QJsonObject &body) const
{
    const QJsonValue items = body.value(QStringLiteral("items"));
    // The records at the top; any other envelope as the client reads lists.
    if (items.isArray() && !items.toArray().isEmpty())
        return catalog_readers::objectsOf(items);
    return ErpApiClient::extractList(body);
}

qint64 EquipmentListController::idOf(const QJsonObject &item) const
{
    // No id field is read: two copies must agree in every field to count as one device.
    // QJsonObject keeps its keys sorted, so the order in which the server wrote them does not
    // matter.
    return qint64(qHash(QJsonDocument(item).toJson(QJsonDocument::Compact)));
}

ApiPagination EquipmentListController::parsePagination(const QJsonObject &body) const
{
    ApiPagination paging;
    const auto total = jsonIntOrNull(body.value(QStringLiteral("total")));
    paging.total = total ? int(*total) : count();
    const auto last = jsonIntOrNull(body.value(QStringLiteral("last_page")));
    paging.lastPage = last ? int(*last) : 1;
    return paging;
}
