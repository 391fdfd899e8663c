/*
 * Fetches the summary for a period of days and passes on requests for a single day's ledger.
 * setDays() stores the period and refresh() sends it. A refresh may start while another runs; the
 * number from m_seq then decides which answer is kept. dailyLedger() takes no number and changes
 * no member, so it can run beside a refresh without overtaking it.
 */
#include "finance_overview_controller.h"

#include "app/models/biz_extra.h"
#include "erp_core/api/erp_api_client.h"

#include <QPointer>

#include <algorithm>

FinanceOverviewController::FinanceOverviewController(ErpApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

void FinanceOverviewController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

QCoro::Task<void> FinanceOverviewController::refresh()
{
    QPointer<FinanceOverviewController> self(this);
    m_loading = true;
    m_error.reset();
    notify();
    const int mine = ++m_seq;
    const QString path = QStringLiteral("/finance/summary");
    const ApiQuery query{{QStringLiteral("days"), QString::number(m_days)}};
    const ApiResult result = co_await m_api.get(path, query);
    // An overtaken refresh returns without clearing m_loading, since the newer one is still
    // awaited.
    if (!self || m_disposed || mine != m_seq)
        co_return;
    m_loading = false;
    if (result.ok()) {
        const QJsonObject body = result.value();
        const QJsonValue data = body.value(QLatin1String("data"));
        // The figures are read from "data" when it is an object, otherwise from the body itself.
        m_data = FinanceOverview::fromJson(data.isObject() ? data.toObject() : body);
    } else {
        m_error = result.userMessage();
    }
    notify();
}

QCoro::Task<void> FinanceOverviewController::setDays(int days)
{
    // Clamped before the comparison: with 90 days shown, asking for 120 gives 90 again and sends
    // nothing.
    const int clamped = std::clamp(days, kMinDays, kMaxDays);
    if (clamped == m_days)
        co_return;
    m_days = clamped;
    co_await refresh();
}

QCoro::Task<ApiResult> FinanceOverviewController::dailyLedger(QDate day)
{
    const QString path = QStringLiteral("/finance/daily-ledger");
    const ApiQuery query{{QStringLiteral("date"), DateTimeRangeValue::fmt(day)}};
    ApiResult result = co_await m_api.get(path, query);
    co_return result;
}

void FinanceOverviewController::dispose()
{
    m_disposed = true;
}
