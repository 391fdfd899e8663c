/*
 * Turns a chosen status and a page number into a request, and reads from the answer how many pages
 * there are. setStatus() stores the status before it refreshes, because fetchPage() hands m_status
 * to the supplied fetch at the moment of the call. cloudPagedFetch() builds such a fetch for the
 * usual page and status query.
 */
#include "cloud_list_controller.h"

#include "erp_core/util/json_readers.h"

#include <cmath>

CloudListBase::CloudListBase(ErpApiClient &api, QObject *parent)
    : PaginatedListBase(api, parent)
{
}

void CloudListBase::setStatus(const QString &status)
{
    if (status == m_status || isDisposed())
        return;
    m_status = status;
    // A load of the status before is superseded: its rows must not stand under this chip.
    refresh();
}

namespace {
QCoro::Task<ApiResult> noRequest()
{
    co_return ApiResult::failure(ApiErrorKind::unknown, QStringLiteral("列表未配置"));
}
} // namespace

QCoro::Task<ApiResult> CloudListBase::fetchPage(int page)
{
    // Calling an empty std::function would throw, so a list whose setFetch() was not called
    // answers with an ordinary failure.
    if (!m_fetch)
        return noRequest();
    return m_fetch(page, m_status);
}

int CloudListBase::lastPageOf(const QJsonObject &body)
{
    const QJsonValue v = body.value(QStringLiteral("last_page"));
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Bounded before the cast, because converting a double outside the range of int is
        // undefined. 3.9 gives 3 and 1e12 gives 1000000000.
        return std::isfinite(d) ? int(qBound(-1e9, std::trunc(d), 1e9)) : 1;
    }
    if (v.isString())
        return int(qBound(qint64(-1000000000), parseIntegerText(v.toString().trimmed(), false).value_or(1),
                          qint64(1000000000)));
    return 1;
}

CloudListBase::Fetch cloudPagedFetch(ErpApiClient &api, QString path, int perPage, CloudStatusQuery status)
{
    // The fetch outlives this call, so path and perPage are copied. The client is held by
    // reference and must outlive the fetch.
    return [&api, path, perPage, status](int page, const QString &chosen) {
        ApiQuery q{{QStringLiteral("page"), QString::number(page)},
                   {QStringLiteral("per_page"), QString::number(perPage)}};
        if (status == CloudStatusQuery::sent && chosen != QLatin1String("all"))
            q.insert(QStringLiteral("status"), chosen);
        return api.get(path, q);
    };
}

ApiPagination CloudListBase::parsePagination(const QJsonObject &body) const
{
    ApiPagination p;
    p.lastPage = lastPageOf(body);
    return p;
}
