/*
 * Reads both option lists in one request and publishes them through a single changed(), numbering
 * each read so that only the newest one writes state.
 */
#include "user_options_controller.h"

#include "erp_core/api/erp_api_client.h"

#include <QJsonObject>
#include <QPointer>

UserOptionsController::UserOptionsController(ErpApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

QCoro::Task<void> UserOptionsController::load()
{
    QPointer<UserOptionsController> self(this);
    const quint64 seq = ++m_seq;
    m_loading = true;
    const ApiResult result = co_await m_api.get(QStringLiteral("/system/user-options"));
    // The controller may be destroyed during the wait, so self is tested before m_seq. A first
    // read holding 1 leaves once m_seq is 2.
    if (!self || seq != m_seq)
        co_return;
    m_loading = false;
    if (result.ok()) {
        m_error.reset();
        const QJsonObject body = result.value();
        m_departments = ErpOption::listFrom(body.value(QStringLiteral("departments")));
        m_positions = ErpOption::listFrom(body.value(QStringLiteral("positions")));
    } else {
        m_error = result.userMessage();
    }
    Q_EMIT changed();
}
