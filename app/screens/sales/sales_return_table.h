#pragma once

#include "app/models/sales_return.h"
#include "app/screens/list/erp_data_table.h"

// The sales returns as their page lists them: the sale's number, the customer, the warehouse, the sale's amount,
// the refund (a full or a part return) and the receivable it cancelled, and the time. Rows have no action.
class SalesReturnTable : public ErpDataTable<SalesReturnRow>
{
public:
    enum Column { Number, Customer, Warehouse, Total, Refund, DebtOffset, ReturnedAt };

    explicit SalesReturnTable(QWidget *parent = nullptr);

    static QList<ErpColumn<SalesReturnRow>> columns();
};
