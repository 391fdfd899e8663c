#pragma once

#include "app/models/product.h"
#include "app/screens/list/erp_data_table.h"

#include <QList>

// The columns of the products list on the shared table: the name is the flexible column (it takes the spare width
// and gives up width first), the row's chevron is its action column, and a click anywhere on a row opens it.
namespace product_columns {
enum Column { position, name, barcode, category, spec, stock, cost, retail, status, open, count };

QList<ErpColumn<Product>> all();
// The colour of a row's stock: red when sold out, amber at or below its alert, the table's text colour above it.
QColor stockColor(const Product &product);
} // namespace product_columns
