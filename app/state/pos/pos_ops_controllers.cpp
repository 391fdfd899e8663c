/*
 * Keeps the held orders and the staff shift in step with the server. Each load() draws a number
 * from m_issued, and its answer is applied only when that number is above m_applied, so
 * overlapping loads cannot put older data over newer. Writes refuse a repeat while one is running,
 * and when their outcome is unknown they load again before reporting it. The coroutines check a
 * QPointer after a request before touching members, since the controller may be gone by then.
 */
#include "pos_ops_controllers.h"

#include "app/utils/money_sum.h"

#include "app/models/barcode_combo.h"
#include "app/state/list/action_outcome.h"
#include "erp_core/api/erp_api_client.h"

#include <QJsonArray>
#include <QPointer>

namespace {
std::chrono::milliseconds &pollKnob()
{
    // Created on the first call and shared by all hold controllers; the reference returned lets
    // the setter below change this same value.
    static std::chrono::milliseconds interval = PosHoldController::kPollInterval;
    return interval;
}
} // namespace

std::chrono::milliseconds PosHoldController::pollInterval()
{
    return pollKnob();
}

void PosHoldController::setPollIntervalForTests(std::chrono::milliseconds interval)
{
    pollKnob() = interval;
}

PosHoldController::PosHoldController(ErpApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

int PosHoldController::staleCountAt(const QDateTime &now) const
{
    int n = 0;
    for (const PosHold &h : m_items)
        n += h.isStaleAt(now) ? 1 : 0;
    return n;
}

double PosHoldController::totalAmount() const
{
    MoneySum sum;
    for (const PosHold &h : m_items)
        sum += h.totalAmount;
    return sum.value();
}

QString PosHoldController::holdPath(const QString &holdKey)
{
    return QStringLiteral("/pos/holds/") + ErpApiClient::encodePathSegment(holdKey);
}

QCoro::Task<void> PosHoldController::load()
{
    QPointer<PosHoldController> self(this);
    const int number = ++m_issued;
    // A count and not a flag: loads may overlap, and the first to end must not make the others
    // look finished.
    ++m_running;
    m_error.reset();
    Q_EMIT changed();
    const ApiResult result = co_await m_api.get(QStringLiteral("/pos/holds"));
    if (!self)
        co_return;
    --m_running;
    // With loads 1 and 2 running and 2 answering first, m_applied becomes 2 and the late answer 1
    // is dropped, its error included. A failed load advances m_applied too, so an older success
    // arriving after it is also dropped.
    if (number > m_applied) {
        m_applied = number;
        if (result.ok()) {
            QList<PosHold> list;
            for (const QJsonObject &o : catalog_readers::objectsOf(result.value().value(QLatin1String("data"))))
                list.append(PosHold::fromJson(o));
            // Orders released after this load was asked for are gone, whatever it says.
            list.removeIf([this, number](const PosHold &h) { return m_released.value(h.holdKey, 0) >= number; });
            m_items = list;
            m_loaded = true;
            m_error.reset();
        } else {
            m_error = result.userMessage();
        }
        // An entry of 3 hides its order from loads 1 to 3. Once load 4 is applied, any answer
        // still to be applied has a higher number, so the entry can no longer match and is erased.
        for (auto it = m_released.begin(); it != m_released.end();)
            it = it.value() < m_applied ? m_released.erase(it) : std::next(it);
    }
    Q_EMIT changed();
}

QCoro::Task<std::optional<QString>> PosHoldController::release(QString holdKey)
{
    QPointer<PosHoldController> self(this);
    // The guard is per key: other held orders can be released at the same time.
    if (m_releasing.contains(holdKey))
        co_return QStringLiteral("这张挂单正在处理，请稍候");
    m_releasing.insert(holdKey);
    Q_EMIT changed();
    const ApiResult result = co_await m_api.del(holdPath(holdKey));
    if (!self)
        co_return result.ok() ? std::nullopt : std::optional<QString>(result.userMessage());
    m_releasing.remove(holdKey);
    if (!result.ok()) {
        Q_EMIT changed();
        if (!result.error->outcomeUnknown())
            co_return result.userMessage();
        // Whether it went is open: what the server holds now is read again.
        co_await load();
        // After the reload only the local result is used and no member, so self needs no second
        // check.
        co_return outcomeUnknownMessage(*result.error, QStringLiteral("已刷新挂单列表"));
    }
    // Stamps the key with the newest load number asked for so far. If load 5 is the newest, loads
    // up to 5 may have been answered before the delete and leave this order out; load 6 is asked
    // for afterwards and is believed.
    m_released.insert(holdKey, m_issued);
    m_items.removeIf([&holdKey](const PosHold &h) { return h.holdKey == holdKey; });
    Q_EMIT changed();
    co_return std::nullopt;
}

ShiftController::ShiftController(ErpApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

double ShiftController::liveAmount() const
{
    return m_status.shift ? m_status.shift->effectiveSalesAmount() : 0;
}

double ShiftController::historyTotal() const
{
    MoneySum sum;
    for (const StaffShift &s : m_history)
        sum += s.effectiveSalesAmount();
    return sum.value();
}

QCoro::Task<void> ShiftController::load()
{
    QPointer<ShiftController> self(this);
    const int number = ++m_issued;
    ++m_running;
    m_error.reset();
    Q_EMIT changed();
    ApiQuery historyQuery;
    historyQuery.insert(QStringLiteral("per_page"), QString::number(kHistoryLimit));
    ApiQuery warehouseQuery;
    warehouseQuery.insert(QStringLiteral("per_page"), QString::number(kWarehouseLimit));
    // All three in flight at once: a task runs from the moment it is made.
    auto statusTask = m_api.get(QStringLiteral("/attendance/shift-status"));
    auto historyTask = m_api.get(QStringLiteral("/attendance/shift-history"), historyQuery);
    auto warehouseTask = m_api.get(QStringLiteral("/warehouses"), warehouseQuery);
    // The waits stand in a row, but the requests already run side by side, so this takes about as
    // long as the slowest. Nothing is applied until all three have ended, and no member is touched
    // in between, so one check of self is enough.
    const ApiResult status = co_await std::move(statusTask);
    const ApiResult history = co_await std::move(historyTask);
    const ApiResult warehouses = co_await std::move(warehouseTask);
    if (!self)
        co_return;
    --m_running;
    if (number > m_applied) {
        m_applied = number;
        const QJsonValue data = status.value().value(QLatin1String("data"));
        if (status.ok() && data.isObject()) {
            m_status = ShiftStatus::fromJson(data.toObject());
            m_statusLoaded = true;
        } else {
            // A status that does not read hides whether a shift is open: never taken as "none open".
            m_error = status.ok() ? QStringLiteral("数据格式错误：班次状态不是对象") : status.userMessage();
        }
        // History and warehouses are judged apart from the status: a failed part keeps its earlier
        // list and sets its own error, without holding back the others.
        m_historyError.reset();
        if (history.ok()) {
            QList<StaffShift> list;
            for (const QJsonObject &o : catalog_readers::dataItems(history.value()))
                list.append(StaffShift::fromJson(o));
            m_history = list;
            m_historyLoaded = true;
        } else {
            m_historyError = history.userMessage();
        }
        m_warehousesError.reset();
        if (warehouses.ok()) {
            QList<StockWarehouseOption> list;
            for (const QJsonObject &o : catalog_readers::dataItems(warehouses.value()))
                list.append(StockWarehouseOption::fromJson(o));
            m_warehouses = list;
            m_warehousesLoaded = true;
        } else {
            m_warehousesError = warehouses.userMessage();
        }
    }
    // Set even when the answer failed or was dropped, so it says only that a load has ended; the
    // flags of the three parts tell which data has arrived.
    m_loaded = true;
    Q_EMIT changed();
}

QCoro::Task<std::optional<QString>> ShiftController::openShift(qint64 warehouseId, double startCash, double startWechat,
                                                               double startAlipay)
{
    QJsonObject body{{QStringLiteral("warehouse_id"), warehouseId},
                     {QStringLiteral("start_cash"), startCash},
                     {QStringLiteral("start_wechat"), startWechat},
                     {QStringLiteral("start_alipay"), startAlipay}};
    // This is no coroutine itself but hands on the task of save(), which takes path and body by
    // value and so outlives these locals.
    return save(QStringLiteral("/attendance/shift/open"), body);
}

QCoro::Task<std::optional<QString>> ShiftController::closeShift(double cashBalance, double onlineBalance, QString notes)
{
    QJsonObject body{{QStringLiteral("cash_balance"), cashBalance},
                     {QStringLiteral("online_balance"), onlineBalance},
                     {QStringLiteral("successor_id"), QJsonValue::Null},
                     {QStringLiteral("notes"), notes}};
    return save(QStringLiteral("/attendance/shift/close"), body);
}

QCoro::Task<std::optional<QString>> ShiftController::save(QString path, QJsonObject body)
{
    QPointer<ShiftController> self(this);
    // One flag covers both opening and closing, so neither can start while the other runs.
    if (m_saving)
        co_return QStringLiteral("上一个操作还在进行，请稍候");
    m_saving = true;
    m_lastSaveUnknown = false;
    Q_EMIT changed();
    const ApiResult result = co_await m_api.post(path, body, false);
    if (!self)
        co_return result.ok() ? std::nullopt : std::optional<QString>(result.userMessage());
    // A clear refusal ends here without a reload; a success and an unknown outcome both go on to
    // read the state again.
    if (!result.ok() && !result.error->outcomeUnknown()) {
        m_saving = false;
        Q_EMIT changed();
        co_return result.userMessage();
    }
    m_lastSaveUnknown = !result.ok();
    // Saving lasts until the state after the write is on screen, so the action is not offered over old data.
    co_await load();
    // The reload waited as well, so the controller may have been destroyed since the first check.
    if (!self)
        co_return std::nullopt;
    m_saving = false;
    Q_EMIT changed();
    if (result.ok())
        co_return std::nullopt;
    co_return outcomeUnknownMessage(*result.error, QStringLiteral("已刷新班次状态"));
}
