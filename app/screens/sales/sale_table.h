#pragma once

#include "app/models/sale.h"
#include "app/screens/list/erp_data_table.h"
#include "erp_ui/components/erp_status_badge.h"

// The badge of a sale's status, in the table and the detail alike.
ErpStatusKind saleStatusKind(SaleStatus status);
QColor saleStatusColor(SaleStatus status);

// The table of the sales page: thirteen columns of fixed width (1330 in all), the customer column taking
// whatever width is left beyond them; narrower, the table keeps its width and scrolls sideways. A click
// anywhere on a row opens its sale.
class SaleTable : public ErpDataTable<Sale>
{
public:
    static constexpr int kFixedWidth = 1330;
    static constexpr int kCustomerColumn = 2;

    explicit SaleTable(QWidget *parent = nullptr);

    static QList<ErpColumn<Sale>> saleColumns();
    // The margin rate of a sale with a positive total ("23.4%"), else none.
    static std::optional<QString> marginText(const Sale &sale);
};
