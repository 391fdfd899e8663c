#pragma once

#include "app/models/stock_warehouse.h"
#include "app/state/list/paginated_list_controller.h"
#include "app/state/stock/stock_warehouse_lookup.h"

#include <QPointer>

#include <optional>

// A server-paged stock list narrowed by one warehouse: the warehouse options (read as W, StockWarehouse or
// StockWarehouseOption) are read before the first page, and another warehouse (or none) reloads the list at once.
// A failed read of the options leaves those shown as they were, loads the list all the same and sets
// warehousesFailed() until a later read answers (a page must not then claim there are none).
template <typename T, typename W = StockWarehouse> class WarehouseFilteredList : public PaginatedListController<T>
{
public:
    using PaginatedListController<T>::PaginatedListController;

    std::optional<qint64> warehouseId() const { return m_warehouseId; }
    QList<W> warehouses() const { return m_warehouses; }
    bool warehousesFailed() const { return m_warehousesFailed; }

    // The same id (or none) by value does nothing.
    void setWarehouse(std::optional<qint64> id)
    {
        if (id == m_warehouseId)
            return;
        m_warehouseId = id;
        this->refresh();
    }

protected:
    QCoro::Task<void> onBeforeLoad() override { return loadWarehouses(); }

    QCoro::Task<void> loadWarehouses()
    {
        QPointer<PaginatedListBase> self(this);
        ErpApiClient &client = this->api();
        const auto records = co_await fetchStockWarehouses(client);
        if (!self || this->isDisposed())
            co_return;
        m_warehousesFailed = !records;
        if (records) {
            QList<W> list;
            for (const QJsonObject &o : *records)
                list.append(W::fromJson(o));
            m_warehouses = list;
        }
        this->notify();
    }

    void resetWarehouse() { m_warehouseId.reset(); }

private:
    std::optional<qint64> m_warehouseId;
    QList<W> m_warehouses;
    bool m_warehousesFailed = false;
};
