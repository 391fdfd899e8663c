#pragma once

#include "app/models/stock_transfer.h"
#include "app/state/list/row_action_guard.h"
#include "app/state/list/warehouse_filtered_list.h"

#include <QCoroTask>
#include <QJsonObject>

#include <optional>

// The transfer orders: server-paged, narrowed on the server by a status and a source warehouse. The warehouse
// options are read once, before the first page (a failure there leaves them as they were and says nothing);
// they feed the source filter, both pickers of the new order and the rule that a transfer needs two of them.
//
// Confirming and cancelling are sent once. Their order is busy from the press until a first page read after
// the answer has landed, so that its buttons are not offered again over rows that may no longer be true.
class TransferListController : public WarehouseFilteredList<StockTransfer>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;

    explicit TransferListController(ErpApiClient &api, QObject *parent = nullptr);

    // None: every state.
    std::optional<TransferStatus> status() const { return m_status; }
    // The source warehouse is the list's warehouse filter.
    std::optional<qint64> fromWarehouseId() const { return warehouseId(); }
    // A transfer needs a source and another warehouse to go to.
    bool canTransfer() const { return warehouses().size() >= 2; }
    bool hasFilter() const { return m_status.has_value() || warehouseId().has_value(); }

    // Over every loaded order: the sum of their quantities, and how many are pending.
    double loadedQuantity() const;
    int pendingCount() const;

    // The query of one page: page, per_page, then only the filters that are set (unknown is never sent).
    ApiQuery queryOf(int page) const;

    // Another status (or none) reloads at once; the same one does nothing.
    void setStatus(std::optional<TransferStatus> status);
    // Another source warehouse (or none) reloads at once; the same one does nothing.
    void setFromWarehouse(std::optional<qint64> id) { setWarehouse(id); }
    // No status, no source warehouse, and a reload.
    QCoro::Task<void> clearFilters();
    // "刷新": the warehouse options once more when they failed, then the first page.
    QCoro::Task<void> reload();

    // POST "/stock-transfers", sent once; the answer as it is. The list is not read again.
    QCoro::Task<ApiResult> create(TransferPayload payload);
    // PUT "/stock-transfers/<id>/confirm" (or "/cancel") with an empty object, sent once. None on success, after
    // the list has been read again; else the message to show. A refusal leaves the list as it is; an answer
    // that never came reads the list again and says that the outcome is unknown.
    QCoro::Task<std::optional<QString>> confirm(qint64 id);
    QCoro::Task<std::optional<QString>> cancel(qint64 id);

    // An order whose confirm or cancel runs, or whose outcome the list does not show yet.
    bool isBusy(qint64 id) const { return m_steps.isBusy(id); }

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    RecordReader recordReader() const override;
    qint64 idOf(const StockTransfer &item) const override { return item.id; }

private:
    QCoro::Task<std::optional<QString>> act(qint64 id, QString action);

    std::optional<TransferStatus> m_status;
    RowActionGuard m_steps{*this};
};
