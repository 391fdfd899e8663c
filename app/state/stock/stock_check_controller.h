#pragma once

#include "app/models/biz_extra.h"
#include "app/models/stock_check.h"
#include "app/state/list/warehouse_filtered_list.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>

#include <optional>

// The stock counts page's list: server-paged count documents narrowed by warehouse and status, the warehouse
// options of the page and of the create dialog (read once before the first page; a failure there is silent),
// the count's detail and creation, and its four workflow steps. The steps and the creation answer the client's
// result unchanged and neither notify nor reload: the caller reloads what the server now holds. They are sent
// once (not idempotent), so a lost answer is never sent again by the client.
class StockCheckController : public WarehouseFilteredList<StockCheckRow, StockWarehouseOption>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;

    explicit StockCheckController(ErpApiClient &api, QObject *parent = nullptr);

    std::optional<StockCheckStatus> status() const { return m_status; }
    bool hasFilter() const { return warehouseId() || m_status; }

    // The query of one page: page, per_page, and the filters that are set (an unknown status is not sent).
    ApiQuery queryOf(int page) const;

    // Another value (none included) is stored and the list reloads; the same one does nothing (as setWarehouse).
    void setStatus(std::optional<StockCheckStatus> status);
    // Both filters off, and the reload.
    QCoro::Task<void> clearFilters();

    // Over the rows loaded so far: counts holding their warehouse frozen (documents, not warehouses), counts
    // whose differences wait for approval, and counts waiting for review.
    int frozenCount() const;
    // The warehouses those frozen counts hold, each once (by id, else by name; a count naming neither is one).
    int frozenWarehouseCount() const;
    int pendingApprovalCount() const;
    int submittedCount() const;

    QCoro::Task<ApiResult> submit(qint64 id);
    QCoro::Task<ApiResult> approve(qint64 id);
    QCoro::Task<ApiResult> reject(qint64 id);
    QCoro::Task<ApiResult> cancel(qint64 id);
    QCoro::Task<ApiResult> run(StockCheckAction action, qint64 id);

    QCoro::Task<ApiResult> fetchDetail(qint64 id);
    // A new count: "warehouse_id", "status", "check_mode", "items" as given, and "notes" only when not empty.
    QCoro::Task<ApiResult> create(QString checkMode, QJsonArray items, QString notes, QString status,
                                  qint64 warehouseId);

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    RecordReader recordReader() const override;
    qint64 idOf(const StockCheckRow &item) const override { return item.id; }

private:
    QCoro::Task<ApiResult> step(qint64 id, const char *name);

    std::optional<StockCheckStatus> m_status;
};
