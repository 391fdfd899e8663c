/*
 * Searches products for a picker and lets just the latest search count. Each call takes a new
 * number from m_seq and compares it again once its answer is there.
 */
#include "product_pick_search.h"

#include "erp_core/api/erp_api_client.h"

#include <QPointer>

ProductPickSearch::ProductPickSearch(ErpApiClient &api, int limit, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_limit(limit)
{
}

QCoro::Task<ProductPickSearch::Answer> ProductPickSearch::search(QString text)
{
    QPointer<ProductPickSearch> self(this);
    const quint64 seq = ++m_seq;
    m_loading = true;
    ApiQuery query{{QStringLiteral("per_page"), QString::number(m_limit)}};
    const QString typed = text.trimmed();
    if (!typed.isEmpty())
        query.insert(QStringLiteral("search"), typed);
    ErpApiClient &api = m_api;
    const ApiResult result = co_await api.get(QStringLiteral("/products"), query);
    // An overtaken search leaves m_loading alone, because the flag now belongs to the newer
    // search, which is still to clear it.
    if (!self || seq != m_seq)
        co_return Answer{};
    m_loading = false;
    Answer answer;
    answer.current = true;
    if (result.ok())
        answer.products = ErpApiClient::extractList(result.value());
    else
        answer.failure = result.userMessage();
    co_return answer;
}
