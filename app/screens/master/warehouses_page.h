#pragma once

#include "app/screens/list/master_page_scaffold.h"

class ErpSession;

// "basic.warehouses": the first 20 warehouses (search reaches the rest) with their stock, four summary
// figures, and their create, edit, enable / disable and delete (refused while they hold stock). Parts are
// named "warehouse…"; the summary cards "warehouseTotalCard", "warehouseActiveCard", "warehouseSkuCard",
// "warehouseValueCard".
class WarehousesPage : public MasterPageScaffold<Warehouse, WarehouseListController>
{
    Q_OBJECT
public:
    WarehousesPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

private:
    static Config config();
};
