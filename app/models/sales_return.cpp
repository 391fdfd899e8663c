/*
 * Reads sales-return rows and their totals from JSON and derives what a row shows. The const
 * methods work on the stored fields alone, so they also answer for a default row.
 */
#include "sales_return.h"

#include "app/models/barcode_combo.h"
#include "app/models/biz_extra.h"

#include <cmath>

using catalog_readers::_double;
using catalog_readers::_int;
using lenient::_str;

SalesReturnRow SalesReturnRow::fromJson(const QJsonObject &map)
{
    SalesReturnRow r;
    r.id = _int(map.value(QLatin1String("id")));
    r.orderNo = _str(map.value(QLatin1String("order_no")));
    r.customerName = _str(map.value(QLatin1String("customer_name")));
    r.customerPhone = _str(map.value(QLatin1String("customer_phone")));
    r.warehouseName = _str(map.value(QLatin1String("warehouse_name")));
    r.totalAmount = _double(map.value(QLatin1String("total_amount")));
    r.refundAmount = _double(map.value(QLatin1String("refund_amount")));
    r.debtOffset = _double(map.value(QLatin1String("debt_offset")));
    r.returnedAt = _str(map.value(QLatin1String("returned_at")));
    return r;
}

bool SalesReturnRow::isFullReturn() const
{
    // The tolerance absorbs rounding in doubles: 100 against 99.995 is a full return, 99.98 is
    // not. Without the test above 0, an empty row with both amounts 0 would count as full.
    return totalAmount > 0 && std::abs(totalAmount - refundAmount) < 0.01;
}

QString SalesReturnRow::shownNumber() const
{
    return orderNo.isEmpty() ? QStringLiteral("#") + QString::number(id) : orderNo;
}

QString SalesReturnRow::displayCustomer() const
{
    const QString name = customerName.trimmed();
    return name.isEmpty() ? QStringLiteral("散客") : name;
}

SalesReturnStats SalesReturnStats::fromJson(const QJsonObject &map)
{
    // Filled by position, so the order must follow the members; swapping the two amounts would
    // still compile.
    return {_int(map.value(QLatin1String("count"))), _double(map.value(QLatin1String("total_amount"))),
            _double(map.value(QLatin1String("debt_offset")))};
}
