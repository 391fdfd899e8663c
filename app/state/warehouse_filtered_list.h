#pragma once

#include "app/models/stock_warehouse.h"
#include "app/state/paginated_list_controller.h"
#include "app/state/stock_warehouse_lookup.h"

#include <QPointer>

#include <optional>

// A server-paged stock list narrowed by one warehouse: the warehouse options are read once before the first page
// (a failure there says nothing and leaves none), and another warehouse (or none) reloads the list at once.
template <typename T> class WarehouseFilteredList : public PaginatedListController<T>
{
public:
    using PaginatedListController<T>::PaginatedListController;

    std::optional<qint64> warehouseId() const { return m_warehouseId; }
    QList<StockWarehouse> warehouses() const { return m_warehouses; }

    // The same id (or none) by value does nothing.
    void setWarehouse(std::optional<qint64> id)
    {
        if (id == m_warehouseId)
            return;
        m_warehouseId = id;
        this->refresh();
    }

protected:
    QCoro::Task<void> onBeforeLoad() override
    {
        QPointer<PaginatedListBase> self(this);
        ErpApiClient &client = this->api();
        const auto records = co_await fetchStockWarehouses(client);
        if (!self || this->isDisposed() || !records)
            co_return;
        QList<StockWarehouse> list;
        for (const QJsonObject &o : *records)
            list.append(StockWarehouse::fromJson(o));
        m_warehouses = list;
        this->notify();
    }

    void resetWarehouse() { m_warehouseId.reset(); }

private:
    std::optional<qint64> m_warehouseId;
    QList<StockWarehouse> m_warehouses;
};
