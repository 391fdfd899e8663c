#include "capped_list_controller.h"

#include <QPointer>

CappedListController::CappedListController(ErpApiClient &api, QString path, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_path(std::move(path))
{
}

QCoro::Task<void> CappedListController::load()
{
    QPointer<CappedListController> self(this);
    if (m_loading)
        co_return;
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();
    ApiQuery query;
    query.insert(QStringLiteral("per_page"), QString::number(kPerPage));
    const ApiResult result = co_await m_api.get(m_path, query);
    if (!self)
        co_return;
    m_loading = false;
    m_answered = true;
    if (result.ok()) {
        const QList<QJsonObject> all = ErpApiClient::extractList(result.value());
        const int total = ErpApiClient::extractPagination(result.value()).total;
        m_capped = all.size() > kPerPage || total > qMin<qsizetype>(all.size(), kPerPage);
        take(all.mid(0, kPerPage));
        m_succeeded = true;
        Q_EMIT changed();
        co_return;
    }
    m_error = result.userMessage();
    const QString message = *m_error;
    const bool held = heldCount() > 0;
    Q_EMIT changed();
    if (self && held)
        Q_EMIT reloadFailed(message);
}
