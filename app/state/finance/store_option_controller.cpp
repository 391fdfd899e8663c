/*
 * Reads the stores for a form, letting one request run at a time and replacing the held list only
 * when an answer succeeds.
 */
#include "store_option_controller.h"

#include <QPointer>

StoreOptionController::StoreOptionController(ErpApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

QCoro::Task<void> StoreOptionController::load()
{
    if (m_loading)
        co_return;
    QPointer<StoreOptionController> self(this);
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();
    const ApiResult result = co_await m_api.get(QStringLiteral("/stores"));
    if (!self)
        co_return;
    m_loading = false;
    if (result.ok()) {
        // Built aside and moved in whole, so the old stores stay readable until the new list is
        // complete.
        QList<StoreOption> stores;
        for (const QJsonObject &o : ErpApiClient::extractList(result.value())) {
            const StoreOption s = StoreOption::fromJson(o);
            // Drops records whose id is zero or negative.
            if (s.id > 0)
                stores.append(s);
        }
        m_stores = std::move(stores);
    } else {
        m_error = result.userMessage();
    }
    Q_EMIT changed();
}
