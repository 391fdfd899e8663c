#pragma once

#include "app/models/purchase_budget.h"
#include "app/state/list/action_outcome.h"
#include "app/state/list/paginated_list_controller.h"

#include <QPointer>

#include <optional>

namespace erp_detail {
class Pulse;
}

// The monthly purchase budgets, server-paged with a year and a month filter, beside the current month's
// status. A save and a removal reload the list and then the status before they answer, so whoever waits
// on them sees the figures the server holds after the write.
class PurchaseBudgetListController : public PaginatedListController<PurchaseBudget>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;

    explicit PurchaseBudgetListController(ErpApiClient &api, QObject *parent = nullptr);
    ~PurchaseBudgetListController() override;

    std::optional<int> year() const { return m_year; }
    // Kept and shown without a year, but sent only with one.
    std::optional<int> month() const { return m_month; }
    bool hasFilter() const { return m_year || m_month; }
    // The last status read successfully; never cleared.
    std::optional<BudgetStatus> currentStatus() const { return m_status; }
    bool statusLoading() const { return m_statusLoading; }

    ApiQuery queryOf(int page) const;

    // Another value reloads at once; the same one does nothing. Neither touches the other filter.
    void setYear(std::optional<int> year);
    void setMonth(std::optional<int> month);
    // This year, every month; always reloads.
    void onlyThisYear();
    // Both filters cleared; always reloads.
    QCoro::Task<void> clearFilters();

    // The list's first load, then the current month's status.
    QCoro::Task<void> loadWithStatus();

    // POST "/purchase-budgets": creates the month's budget or replaces its amount. Answers a refusal at once, else
    // once the list and the status have been read again (an answer that never came as an unknown outcome).
    QCoro::Task<WriteAnswer> saveBudget(int year, int month, double amount);
    // DELETE "/purchase-budgets/{id}", then as a save.
    QCoro::Task<WriteAnswer> remove(qint64 id);
    // Reads the current month's status. Asked for while a read runs, it runs once more after that one and
    // answers when that second read is in, so a status read after a write never shows pre-write figures.
    // A failure keeps the last status and is not reported.
    QCoro::Task<void> loadCurrentStatus();

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    RecordReader recordReader() const override;
    qint64 idOf(const PurchaseBudget &item) const override { return item.id; }

private:
    QCoro::Task<void> readAgain();
    void takeStatus(const QJsonObject &body);

    std::optional<int> m_year;
    std::optional<int> m_month;
    std::optional<BudgetStatus> m_status;
    bool m_statusLoading = false;
    bool m_statusAgain = false;
    quint64 m_statusStarted = 0;  // reads begun
    quint64 m_statusFinished = 0; // reads ended
    erp_detail::Pulse *m_statusPulse = nullptr;
};
