#pragma once

#include "app/models/purchase.h"
#include "app/state/list/paginated_list_controller.h"

#include <QDate>

#include <optional>
#include <utility>

// The store's purchase orders, server-paged, with a keyword, a status filter and a date range, and the two
// actions of an order. Usable on its own: the purchase list and the purchase picker of a return each make
// one. confirm and cancel answer the client's result unchanged, neither reload nor notify, and are sent once
// (no automatic retry): after a time-out or a network failure the outcome is unknown, so the caller
// refreshes to see what the server holds.
class PurchaseListController : public PaginatedListController<Purchase>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;
    using Range = std::pair<QDate, QDate>; // first and last day

    explicit PurchaseListController(ErpApiClient &api, QObject *parent = nullptr);

    // As typed, untrimmed; sent trimmed.
    QString keyword() const { return m_keyword; }
    PurchaseFilter status() const { return m_status; }
    std::optional<Range> range() const { return m_range; }

    // A keyword of blanks counts as a filter, though it sends no "search".
    bool hasFilter() const { return !m_keyword.isEmpty() || m_status != PurchaseFilter::all || m_range.has_value(); }
    // Over every row loaded so far.
    PurchaseSummary summary() const { return PurchaseSummary::of(items()); }

    // page, per_page, then only the filters that are set.
    ApiQuery queryOf(int page) const;

    // Another keyword reloads after the debounce; the same one does nothing.
    void search(const QString &keyword);
    // Stores the keyword and reloads at once, changed or not.
    QCoro::Task<void> searchNow(QString keyword);
    // Another filter reloads at once; the same one does nothing.
    void setStatus(PurchaseFilter filter);
    // Always reloads, also for the range already set.
    void setRange(std::optional<Range> range);
    // No keyword, all statuses, no range; always reloads.
    QCoro::Task<void> clearFilters();

    // PUT "/purchases/{id}/confirm" with an empty object.
    QCoro::Task<ApiResult> confirm(qint64 id);
    // PUT "/purchases/{id}/cancel" with "cancel_reason" when the trimmed reason is not empty.
    QCoro::Task<ApiResult> cancel(qint64 id, QString reason);

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    RecordReader recordReader() const override;
    qint64 idOf(const Purchase &item) const override { return item.id; }

private:
    QString m_keyword;
    PurchaseFilter m_status = PurchaseFilter::all;
    std::optional<Range> m_range;
};
