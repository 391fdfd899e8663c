/*
 * Sends three GET requests side by side and turns their answers into the dashboard's figures, the
 * trend and the low-stock count. load() marks the controller busy and signals, waits for all three
 * answers, then takes them in one pass, so a single closing changed() covers everything. The
 * answers are judged separately: a trend or a count that fails does not hold back the day's
 * figures. The number taken from m_seq and the disposed flag decide after the wait whether the
 * answers may still be stored.
 */
#include "dashboard_controller.h"

#include "erp_core/api/erp_api_client.h"
#include "erp_core/util/json_readers.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>

#include <algorithm>
#include <cmath>

DashboardController::DashboardController(ErpApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

double DashboardController::num(const QJsonValue &v)
{
    // A real JSON number skips the text path, so it is never rounded or reparsed. Text is trimmed
    // first, and what the parser turns down counts as 0.
    if (v.isDouble())
        return v.toDouble();
    if (v.isNull() || v.isUndefined())
        return 0;
    QString text;
    if (v.isString())
        text = v.toString();
    else if (v.isBool())
        text = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return parseDecimalText(text.trimmed()).value_or(0);
}

void DashboardController::dispose()
{
    m_disposed = true;
}

QCoro::Task<void> DashboardController::load()
{
    // The controller may be destroyed while the requests run. The pointer then turns null, which
    // is the only thing that can be tested without touching a member.
    QPointer<DashboardController> self(this);
    if (m_loading || m_disposed)
        co_return; // one load at a time: the page's refresh is disabled meanwhile
    const quint64 seq = ++m_seq;
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();

    ErpApiClient *api = &m_api;
    // A QCoro task starts when it is called, so all three requests are on their way before the
    // first wait. Waiting for them in turn takes about as long as the slowest, not the sum.
    auto dashboardTask = api->get(QStringLiteral("/dashboard"));
    auto trendTask = api->get(QStringLiteral("/dashboard/trend"), {{QStringLiteral("days"), QStringLiteral("7")}});
    auto lowTask = api->get(QStringLiteral("/stock/low"), {{QStringLiteral("per_page"), QStringLiteral("1")}});
    const ApiResult dashboardAnswer = co_await dashboardTask;
    const ApiResult trend = co_await trendTask;
    const ApiResult low = co_await lowTask;
    // self has to come first: the test stops there for a destroyed controller, before m_disposed
    // or m_seq is read.
    if (!self || m_disposed || seq != m_seq)
        co_return;

    m_loading = false;
    const bool firstLoad = !m_loadedOnce;
    m_loadedOnce = true;
    std::optional<QString> reloadFailure;
    // The day's figures are one record: an answer without it (an empty 204) is a failure, never zeros.
    const ApiResult dashboard = apiRecord(dashboardAnswer);
    if (!dashboard.ok()) {
        // Never show zeros as if they were the takings: without figures the page shows the failure.
        if (firstLoad || m_error)
            m_error = dashboard.userMessage();
        else
            reloadFailure = dashboard.userMessage();
    } else {
        const QJsonObject d = dashboard.value();
        m_figuresRead = true;
        m_todaySales = num(d.value(QStringLiteral("today_sales")));
        m_todayTrend = num(d.value(QStringLiteral("today_trend")));
        // The fraction is dropped and the size tested before the cast, because casting a double
        // outside the range of qint64 is undefined. 41.9 becomes 41, while 1e13 or a NaN fails the
        // comparison and gives none.
        const double orders = std::trunc(num(d.value(QStringLiteral("today_orders"))));
        m_todayOrders = std::fabs(orders) < shownLimit ? std::optional<qint64>(qint64(orders)) : std::nullopt;
        // The presence of the key decides, not its value: a "receivable_amount" of null is taken
        // and counts as 0, and "receivable" is read only when the first key is absent.
        const QJsonValue receivable = d.contains(QStringLiteral("receivable_amount"))
                                          ? d.value(QStringLiteral("receivable_amount"))
                                          : d.value(QStringLiteral("receivable"));
        m_receivable = num(receivable);
        m_monthSales = num(d.value(QStringLiteral("month_sales")));
        m_error.reset();
    }
    if (trend.ok()) {
        QJsonObject t = trend.value();
        // The series may come bare or wrapped in "data"; after this step both look the same.
        if (t.value(QStringLiteral("data")).isObject())
            t = t.value(QStringLiteral("data")).toObject();
        m_trend.clear();
        const QJsonValue sales = t.value(QStringLiteral("sales"));
        if (sales.isArray())
            for (const QJsonValue &v : sales.toArray())
                m_trend << num(v);
        // One value out of range refuses the whole series, and the absolute value makes -1e13
        // count as well as 1e13.
        if (std::any_of(m_trend.cbegin(), m_trend.cend(), [](double v) { return std::fabs(v) >= shownLimit; })) {
            // A day beyond what can be drawn: the trend is refused, not drawn off the scale.
            m_trend.clear();
            m_trendLoaded = false;
            m_trendError = QStringLiteral("数据格式错误：销售趋势中的金额超出可显示的范围");
        } else {
            m_trendLoaded = true;
            m_trendError.reset();
        }
    } else {
        // Only the message is set, so points from an earlier read stay in m_trend.
        m_trendError = trend.userMessage();
    }
    // A failed request leaves the previous count, or none if no count has come yet.
    if (low.ok())
        m_lowStock = ErpApiClient::extractPagination(low.value()).total;
    if (reloadFailure)
        Q_EMIT reloadFailed(*reloadFailure);
    // A slot of reloadFailed may have deleted or disposed the controller, so both are tested
    // again.
    if (self && !m_disposed)
        Q_EMIT changed();
}
