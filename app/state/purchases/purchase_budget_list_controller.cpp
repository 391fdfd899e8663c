/*
 * Reads purchase budgets page by page with the current month's status beside them, and saves or
 * removes single budgets. The filter setters change a field and then call refresh(); queryOf()
 * builds the page request from those fields. Both writes hand readAgain() to afterWrite(), so the
 * list is read first and the status after it. Status reads do not overlap: a caller arriving
 * during one sets a flag and waits on the pulse for the read that follows.
 */
#include "purchase_budget_list_controller.h"

#include "erp_core/util/coro_util.h"

#include <QCoroSignal>
#include <QDate>

// The pulse is a child of the controller and is deleted with it, which is why a waiter guards both
// pointers.
PurchaseBudgetListController::PurchaseBudgetListController(ErpApiClient &api, QObject *parent)
    : PaginatedListController<PurchaseBudget>(api, parent)
    , m_statusPulse(new erp_detail::Pulse(this))
{
}

PurchaseBudgetListController::~PurchaseBudgetListController() = default;

ApiQuery PurchaseBudgetListController::queryOf(int page) const
{
    ApiQuery q{{QStringLiteral("page"), QString::number(page)},
               {QStringLiteral("per_page"), QString::number(kPerPage)}};
    // Year 2024 with month 5 sends both; month 5 alone sends neither.
    if (m_year) {
        q.insert(QStringLiteral("year"), QString::number(*m_year));
        if (m_month)
            q.insert(QStringLiteral("month"), QString::number(*m_month));
    }
    return q;
}

QCoro::Task<ApiResult> PurchaseBudgetListController::fetchPage(int page)
{
    return api().get(QStringLiteral("/purchase-budgets"), queryOf(page));
}

PurchaseBudgetListController::RecordReader PurchaseBudgetListController::recordReader() const
{
    return erpRecordsOf<PurchaseBudget>;
}

void PurchaseBudgetListController::setYear(std::optional<int> year)
{
    if (year == m_year)
        return;
    m_year = year;
    refresh();
}

void PurchaseBudgetListController::setMonth(std::optional<int> month)
{
    if (month == m_month)
        return;
    m_month = month;
    refresh();
}

void PurchaseBudgetListController::onlyThisYear()
{
    // Taken from the local clock at each call, so the stored year does not move on by itself at
    // New Year.
    m_year = QDate::currentDate().year();
    m_month.reset();
    refresh();
}

QCoro::Task<void> PurchaseBudgetListController::clearFilters()
{
    m_year.reset();
    m_month.reset();
    return refresh();
}

QCoro::Task<void> PurchaseBudgetListController::loadWithStatus()
{
    // The controller may be destroyed while load() is suspended, so this is tested before any
    // member is touched again.
    QPointer<PurchaseBudgetListController> self(this);
    co_await load();
    if (!self || isDisposed())
        co_return;
    co_await loadCurrentStatus();
}

QCoro::Task<WriteAnswer> PurchaseBudgetListController::saveBudget(int year, int month, double amount)
{
    QPointer<PurchaseBudgetListController> self(this);
    const QJsonObject body{
        {QStringLiteral("year"), year}, {QStringLiteral("month"), month}, {QStringLiteral("budget_amount"), amount}};
    ApiResult result = co_await api().post(QStringLiteral("/purchase-budgets"), body, false);
    // With the controller gone there is no list to reload, so the answer is made from the result
    // alone.
    if (!self)
        co_return writeAnswerOf(result, QStringLiteral("已刷新采购预算"));
    WriteAnswer answer =
        co_await afterWrite(std::move(result), QStringLiteral("已刷新采购预算"), [this] { return readAgain(); });
    co_return answer;
}

QCoro::Task<WriteAnswer> PurchaseBudgetListController::remove(qint64 id)
{
    QPointer<PurchaseBudgetListController> self(this);
    ApiResult result = co_await api().del(QStringLiteral("/purchase-budgets/") + QString::number(id));
    if (!self)
        co_return writeAnswerOf(result, QStringLiteral("已刷新采购预算"));
    WriteAnswer answer =
        co_await afterWrite(std::move(result), QStringLiteral("已刷新采购预算"), [this] { return readAgain(); });
    co_return answer;
}

QCoro::Task<void> PurchaseBudgetListController::readAgain()
{
    QPointer<PurchaseBudgetListController> self(this);
    // Accepted or open: the answer waits for both reads, even when they fail.
    co_await refresh();
    if (self && !isDisposed())
        co_await loadCurrentStatus();
}

QCoro::Task<void> PurchaseBudgetListController::loadCurrentStatus()
{
    QPointer<PurchaseBudgetListController> self(this);
    if (isDisposed())
        co_return;
    if (m_statusLoading) {
        // The running read may have been sent before what the caller wants to see: one more follows it.
        m_statusAgain = true;
        // With the first read running, started is 1 and finished 0, so wanted is 2: the end of
        // read 1 wakes the loop, which goes on waiting until read 2 has ended. Several callers
        // arriving during one read share the same follow-up.
        const quint64 wanted = m_statusStarted + 1;
        QPointer<erp_detail::Pulse> pulse(m_statusPulse);
        while (self && pulse && m_statusFinished < wanted)
            co_await qCoro(pulse.data(), &erp_detail::Pulse::fired);
        co_return;
    }
    m_statusLoading = true;
    notify();
    do {
        // Cleared before the request goes out, so that a call arriving while it is in flight can
        // ask for another round.
        m_statusAgain = false;
        ++m_statusStarted;
        const ApiResult result = co_await api().get(QStringLiteral("/purchase-budgets/current-status"));
        if (!self)
            co_return;
        // Counted for a failed read too, otherwise its waiters would never reach their number.
        ++m_statusFinished;
        if (result.ok() && !isDisposed())
            takeStatus(result.value());
        // Fired after the counter and the status are set, so a woken waiter finds both up to date.
        Q_EMIT m_statusPulse->fired();
    } while (m_statusAgain && !isDisposed());
    m_statusLoading = false;
    notify();
}

// Reads the status from "data", or from the body itself when "data" is missing or null. Any other
// non-object, such as an array, leaves the last status in place.
void PurchaseBudgetListController::takeStatus(const QJsonObject &body)
{
    QJsonValue value = body.value(QStringLiteral("data"));
    if (value.isUndefined() || value.isNull())
        value = body;
    if (value.isObject())
        m_status = BudgetStatus::fromJson(value.toObject());
}
