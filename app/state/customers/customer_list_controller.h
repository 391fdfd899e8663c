#pragma once

#include "app/models/customer.h"
#include "app/state/master/master_list_controllers.h"

#include <optional>

// The customers of "/master/customers", page by page: the master list's keyword and status, a type and a
// debt-only filter of its own, and what every list answer brings besides its rows (the totals over the
// filtered customers and the member level and credit level options of the form). The writes answer the
// client's result unchanged; the page refreshes after a success.
class CustomerListController : public MasterListController<Customer>
{
public:
    explicit CustomerListController(ErpApiClient &api, QObject *parent = nullptr);

    Customer parse(const QJsonObject &map) const override { return Customer::fromJson(map); }

    std::optional<CustomerType> type() const { return m_type; }
    // The master list's status read as the customers' filter.
    CustomerStatusFilter status() const;
    bool debtOnly() const { return m_debtOnly; }
    bool hasFilter() const override;

    // The totals and options of the last answer read (a failed one leaves them).
    CustomerSummary summary() const { return m_summary; }
    QList<CustomerOption> levels() const { return m_levels; }
    QList<CustomerOption> creditLevels() const { return m_creditLevels; }

    // page, per_page, search, type, status, debt_only: the filters in the order the server reads them.
    ApiQuery queryOf(int page) const override;

    // Another value reloads at once; the same one does nothing.
    void setType(std::optional<CustomerType> type);
    void setStatus(CustomerStatusFilter filter);
    void setDebtOnly(bool on);

    using MasterListBase::setActive;
    QCoro::Task<ApiResult> setActive(const Customer &customer, bool active);

protected:
    void clearOwnFilters() override;
    void takeFirstPage(const QJsonObject &body) override;
    int takeNextPage(const QJsonObject &body) override;

private:
    // The summary and the options of an answer whose "data" is an object; another answer leaves them.
    void readExtras(const QJsonObject &body);

    std::optional<CustomerType> m_type;
    bool m_debtOnly = false;
    CustomerSummary m_summary;
    QList<CustomerOption> m_levels;
    QList<CustomerOption> m_creditLevels;
};
