/*
 * Reads the stock rows of an overview from JSON, sorts them into views by quantity and sums up a
 * list of them. StockRow::fromJson notes in quantityReadable whether the quantity could be read,
 * and stockViewAccepts relies on that mark. StockPageSummary::of counts through the same function,
 * so its figures agree with what the views let through.
 */
#include "stock_overview.h"

#include "app/utils/money_sum.h"

#include "app/models/biz_extra.h"
#include "erp_core/util/json_readers.h"

namespace {
// Tells a missing value from a 0, so that a price sent as 0 is kept and not replaced by the
// product's.
bool present(const QJsonValue &v)
{
    return !v.isNull() && !v.isUndefined();
}

} // namespace

StockRow StockRow::fromJson(const QJsonObject &json)
{
    const QJsonObject product = lenient::_obj(json.value(QLatin1String("product")));
    const QJsonObject warehouse = lenient::_obj(json.value(QLatin1String("warehouse")));
    const QJsonObject category = lenient::_obj(product.value(QLatin1String("category")));

    StockRow row;
    row.id = lenient::_int(json.value(QLatin1String("id")));
    row.productId = lenient::_int(json.value(QLatin1String("product_id")));
    row.warehouseId = lenient::_int(json.value(QLatin1String("warehouse_id")));
    const QJsonValue quantity = json.value(QLatin1String("quantity"));
    row.quantity = lenient::_dbl(quantity);
    // An absent or null quantity counts as readable. A value that is there but that jsonNum cannot
    // read is marked, which keeps the row out of the negative and zero views whatever number _dbl
    // gave it.
    row.quantityReadable = !present(quantity) || jsonNum(quantity).has_value();
    row.productName = lenient::_strOr(json.value(QLatin1String("product_name")), product.value(QLatin1String("name")));
    row.sku = lenient::_strOr(json.value(QLatin1String("product_sku")), product.value(QLatin1String("spec")));
    row.warehouseName =
        lenient::_strOr(json.value(QLatin1String("warehouse_name")), warehouse.value(QLatin1String("name")));
    const QJsonValue purchase = json.value(QLatin1String("purchase_price"));
    // A "purchase_price" of 0 beside a "cost_price" of 12 stays 0; the product's price is used
    // when the row's is absent or null.
    row.purchasePrice = lenient::_dbl(present(purchase) ? purchase : product.value(QLatin1String("cost_price")));
    const QJsonValue sale = json.value(QLatin1String("sale_price"));
    row.salePrice = lenient::_dbl(present(sale) ? sale : product.value(QLatin1String("retail_price")));
    row.totalValue = lenient::_dbl(json.value(QLatin1String("total_value")));
    row.categoryName = lenient::_str(category.value(QLatin1String("name")));
    // The other way round from the names above: the product's unit comes first, the row's own is
    // the fallback.
    row.unit = lenient::_strOr(product.value(QLatin1String("unit")), json.value(QLatin1String("unit")));
    return row;
}

QString stockViewFilterLabel(StockViewFilter view)
{
    switch (view) {
    case StockViewFilter::all: return QStringLiteral("全部");
    case StockViewFilter::negative: return QStringLiteral("负库存");
    case StockViewFilter::zero: return QStringLiteral("零库存");
    }
    return QString();
}

const QList<StockViewFilter> &stockViewFilters()
{
    static const QList<StockViewFilter> all{StockViewFilter::all, StockViewFilter::negative, StockViewFilter::zero};
    return all;
}

bool stockViewAccepts(StockViewFilter view, const StockRow &row)
{
    switch (view) {
    // Does not ask for a readable quantity, so a row with an unreadable one still appears under
    // this view.
    case StockViewFilter::all: return true;
    case StockViewFilter::negative: return row.quantityReadable && row.quantity < 0;
    case StockViewFilter::zero: return row.quantityReadable && row.quantity == 0;
    }
    return false;
}

StockPageSummary StockPageSummary::of(const QList<StockRow> &rows)
{
    StockPageSummary s;
    s.rows = int(rows.size());
    MoneySum value;
    for (const StockRow &row : rows) {
        // Adds the value of each row, whatever its quantity or whether that was readable.
        value += row.totalValue;
        // A row cannot be both negative and zero; positive and unreadable ones add to neither
        // count. Quantities -1, 0 and 4 give 3 rows, 1 negative and 1 zero.
        if (stockViewAccepts(StockViewFilter::negative, row))
            ++s.negativeCount;
        else if (stockViewAccepts(StockViewFilter::zero, row))
            ++s.zeroCount;
    }
    s.stockValue = value.value();
    return s;
}
