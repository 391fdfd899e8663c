#pragma once

#include "app/models/debt.h"
#include "app/state/list/paginated_list_controller.h"

#include <optional>

// The receivables ("/customer-debts") or the payables ("/supplier-debts") page by page, with a keyword and a
// status filter, the side's figures over all its debts, and the registration of a full or partial payment.
// settle answers the client's result unchanged and is sent once (no automatic retry); its caller refreshes.
class DebtListController : public PaginatedListController<DebtRow>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;

    DebtListController(ErpApiClient &api, bool isReceivable, QObject *parent = nullptr);

    bool isReceivable() const { return m_receivable; }
    // As typed, untrimmed; sent trimmed.
    QString keyword() const { return m_keyword; }
    std::optional<DebtStatus> status() const { return m_status; }
    DebtSummary summary() const { return m_summary; }
    // A keyword of blanks counts, though it sends no "keyword".
    bool hasFilter() const { return !m_keyword.isEmpty() || m_status.has_value(); }

    // page, per_page, then the filters that are set.
    ApiQuery queryOf(int page) const;

    // Another keyword reloads after the debounce; the same one (compared untrimmed) does nothing.
    void search(const QString &keyword);
    // Stores the keyword and reloads at once.
    QCoro::Task<void> searchNow(QString keyword);
    // Another status reloads at once; none is every status.
    void setStatus(std::optional<DebtStatus> status);
    // No keyword, every status; always reloads.
    QCoro::Task<void> clearFilters();

    // POST ".../{id}/payment" with "amount", "payment_method" when not empty, "remark" trimmed when not empty.
    QCoro::Task<ApiResult> settle(qint64 id, QString method, QString remark, double amount);

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    // Every page's answer also replaces the summary, when its "data" is an object.
    QList<DebtRow> parseItem(const QJsonObject &body) const override;
    qint64 idOf(const DebtRow &row) const override { return row.id; }

private:
    QString path() const;

    bool m_receivable;
    QString m_keyword;
    std::optional<DebtStatus> m_status;
    // Written by parseItem, which the base calls for the answer it takes.
    mutable DebtSummary m_summary;
};
