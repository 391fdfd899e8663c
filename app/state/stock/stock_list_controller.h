#pragma once

#include "app/models/stock_overview.h"
#include "app/state/list/warehouse_filtered_list.h"

#include <QCoroTask>
#include <QJsonObject>

#include <optional>

// The stock overview's list: one row per product and warehouse, server-paged, narrowed on the server by a
// keyword and a warehouse and on the client by the view. The warehouse options are read once, before the
// first page; a failure there leaves them as they were and says nothing.
class StockListController : public WarehouseFilteredList<StockRow>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;

    explicit StockListController(ErpApiClient &api, QObject *parent = nullptr);

    // As typed; sent trimmed, and only when something is left.
    QString keyword() const { return m_keyword; }
    StockViewFilter view() const { return m_view; }

    // A keyword as typed (blanks count), a warehouse, or a view other than all.
    bool hasFilter() const { return !m_keyword.isEmpty() || warehouseId() || m_view != StockViewFilter::all; }
    // The loaded rows that pass the view, in loaded order.
    QList<StockRow> visibleItems() const;
    // Over every loaded row, whatever the view.
    StockPageSummary summary() const { return StockPageSummary::of(items()); }

    // The query of one page: page, per_page, then only the filters that are set.
    ApiQuery queryOf(int page) const;

    // Another keyword (compared as typed) reloads after the debounce; the same one does nothing.
    void search(const QString &keyword);
    // Stores the keyword and reloads at once.
    QCoro::Task<void> searchNow(QString keyword);
    // Another view redraws; nothing is sent.
    void setView(StockViewFilter view);
    // No keyword, no warehouse, view all, and a reload.
    QCoro::Task<void> clearFilters();

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    RecordReader recordReader() const override;
    qint64 idOf(const StockRow &item) const override { return item.id; }

private:
    QString m_keyword;
    StockViewFilter m_view = StockViewFilter::all;
};
