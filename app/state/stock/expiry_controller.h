#pragma once

#include "app/models/stock_alert.h"
#include "app/state/list/warehouse_filtered_list.h"

// The batches near or past expiry, server-paged, narrowed by a filter (always sent), a warehouse and a keyword;
// each answer's page object holds the batches, the paging and the summary of both counts.
//
// The summary is taken only from an answer the list takes: one that a newer request superseded (another filter,
// warehouse or keyword) changes neither rows nor figures.
class ExpiryController : public WarehouseFilteredList<ExpiryBatch>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;

    explicit ExpiryController(ErpApiClient &api, QObject *parent = nullptr);

    ExpiryFilter filter() const { return m_filter; }
    QString keyword() const { return m_keyword; }
    // All zero until an answer brings one; never reset by a filter change or a failure.
    ExpirySummary summary() const { return m_summary; }
    bool hasFilter() const;

    // page, per_page, filter, then warehouse_id and keyword only when set.
    ApiQuery queryOf(int page) const;

    // Another filter reloads at once; the same one does nothing.
    void setFilter(ExpiryFilter filter);
    // The text trimmed; another keyword reloads after the debounce.
    void search(const QString &text);
    // Back to "需处理", every warehouse and no keyword, and a reload.
    QCoro::Task<void> clearFilters();

    // Over every loaded batch: how many are expired, and the stock they tie up.
    int loadedExpired() const;
    double loadedTiedCost() const;

    // The page object of an answer: its "data" when present and not null, else the answer; none when not an object.
    static std::optional<QJsonObject> pageObjectOf(const QJsonObject &body);

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    QList<ExpiryBatch> parseItem(const QJsonObject &body) const override;
    qint64 idOf(const ExpiryBatch &item) const override { return item.batchId; }
    ApiPagination parsePagination(const QJsonObject &body) const override;
    void takeFirstPage(const QJsonObject &body) override;
    int takeNextPage(const QJsonObject &body) override;

private:
    void takeSummary(const QJsonObject &body);

    ExpiryFilter m_filter = ExpiryFilter::warning;
    QString m_keyword;
    ExpirySummary m_summary;
};
