#pragma once

#include "app/models/stock_alert.h"
#include "app/screens/list/erp_data_table.h"

#include <QWidget>

class ErpPagedListBody;
class ListIdFilterBox;
class ListPageScaffold;
class LowStockController;

// The products short of stock as the low-stock tab lists them; rows out of stock are tinted.
class LowStockTable : public ErpDataTable<LowStockRow>
{
public:
    enum Column { Product, Warehouse, Quantity, Status, Price };

    explicit LowStockTable(QWidget *parent = nullptr);
    static QList<ErpColumn<LowStockRow>> columns();
    // The danger colour at 4 % for a row out of stock.
    static std::optional<QColor> rowTint(const LowStockRow &row);
};

// The tab "库存不足": three figures, the warehouse filter with the count, and the table of the short products.
// The page owns the controller and starts its first load.
class LowStockTab : public QWidget
{
    Q_OBJECT
public:
    explicit LowStockTab(LowStockController &list, QWidget *parent = nullptr);

    ErpPagedListBody *listBody() const { return m_body; }
    LowStockTable *table() const { return m_table; }

private:
    void rebuild();

    LowStockController &m_list;
    ListPageScaffold *m_parts = nullptr;
    ListIdFilterBox *m_warehouse = nullptr;
    LowStockTable *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
