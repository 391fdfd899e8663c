#pragma once

#include "app/models/sales_return.h"
#include "app/state/list/paginated_list_controller.h"

#include <QCoroTask>

// The sales returns page's list: server-paged returns narrowed by a keyword and a range of return days, and the
// server's figures for the same filter, read before every first page (and once more before the first load).
// The figures of a superseded refresh are dropped with its page; a failed or malformed figures answer leaves
// them as they were.
class SalesReturnListController : public PaginatedListController<SalesReturnRow>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;

    explicit SalesReturnListController(ErpApiClient &api, QObject *parent = nullptr);

    QString keyword() const { return m_keyword; }
    QString dateFrom() const { return m_dateFrom; }
    QString dateTo() const { return m_dateTo; }
    SalesReturnStats stats() const { return m_stats; }
    // A figures answer has been taken once (until then they are no zeros to show).
    bool statsLoaded() const { return m_statsLoaded; }
    bool hasFilter() const { return !m_keyword.trimmed().isEmpty() || !m_dateFrom.isEmpty() || !m_dateTo.isEmpty(); }

    // keyword (trimmed), date_from and date_to, each only when set.
    ApiQuery filterQuery() const;

    // Another text (as typed) reloads after the debounce; the same one does nothing.
    void setKeyword(const QString &text);
    // Days as "yyyy-MM-dd"; reloads.
    void setRange(const QString &from, const QString &to);
    // Only with a filter set: none of them, and a reload.
    void clearFilters();

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    QCoro::Task<void> onBeforeLoad() override;
    QCoro::Task<void> beforeFirstPage(quint64 seq) override;
    QList<SalesReturnRow> parseItem(const QJsonObject &body) const override;
    qint64 idOf(const SalesReturnRow &item) const override { return item.id; }

private:
    // GET "/sales-returns/stats" with the filter of now; the figures are taken while keep() holds.
    QCoro::Task<void> loadStats(std::function<bool()> keep);

    QString m_keyword;
    QString m_dateFrom;
    QString m_dateTo;
    SalesReturnStats m_stats;
    bool m_statsLoaded = false;
};
