/*
 * Models stock warnings: low-stock rows, expiring batches with their summary and paging, and the
 * alert rules that can be edited. The fromJson functions read the server's objects through lenient
 * readers, and ExpiryPage builds its batches through ExpiryBatch. Optional numbers keep "not set"
 * apart from 0 in both directions: doubleOrNone reads them and orNull writes them back. Status and
 * filter functions map enum values to codes and labels.
 */
#include "stock_alert.h"

#include "app/models/biz_extra.h"
#include "app/models/customer.h"

#include <QJsonArray>

namespace {
// Only a missing or null value gives none. Anything else goes through the lenient reader and
// yields a number, so a limit of 0 stays a set limit.
std::optional<double> doubleOrNone(const QJsonValue &v)
{
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return lenient::_dbl(v);
}

// Writes none as an explicit null, so the key remains in the request.
QJsonValue orNull(const std::optional<double> &v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}
} // namespace

LowStockRow LowStockRow::fromJson(const QJsonObject &map)
{
    const QJsonObject product = lenient::_obj(map.value(QLatin1String("product")));
    LowStockRow row;
    row.productId = lenient::_int(map.value(QLatin1String("product_id")));
    row.warehouseId = lenient::_int(map.value(QLatin1String("warehouse_id")));
    row.productName = lenient::_strOr(map.value(QLatin1String("product_name")), product.value(QLatin1String("name")));
    row.sku = lenient::_strOr(map.value(QLatin1String("product_sku")), product.value(QLatin1String("spec")));
    row.warehouseName = lenient::_str(map.value(QLatin1String("warehouse_name")));
    row.quantity = lenient::_dbl(map.value(QLatin1String("quantity")));
    row.purchasePrice = lenient::_dbl(map.value(QLatin1String("purchase_price")));
    return row;
}

int expiryStatusCode(ExpiryStatus status)
{
    switch (status) {
    case ExpiryStatus::normal: return 0;
    case ExpiryStatus::nearExpiry: return 1;
    case ExpiryStatus::expired: return 2;
    case ExpiryStatus::unknown: break;
    }
    // -1 lies outside the codes 0 to 2 that expiryStatusParse looks for, so unknown never shares a
    // code with a real status.
    return -1;
}

QString expiryStatusLabel(ExpiryStatus status)
{
    switch (status) {
    case ExpiryStatus::normal: return QStringLiteral("正常");
    case ExpiryStatus::nearExpiry: return QStringLiteral("临期");
    case ExpiryStatus::expired: return QStringLiteral("已过期");
    case ExpiryStatus::unknown: break;
    }
    return QStringLiteral("未知");
}

ExpiryStatus expiryStatusParse(const QJsonValue &value)
{
    const qint64 code = lenient::_int(value);
    // Matching goes through expiryStatusCode, so the numbers are kept in one place. A code such as
    // 7 matches none and reads as unknown.
    for (ExpiryStatus s : {ExpiryStatus::normal, ExpiryStatus::nearExpiry, ExpiryStatus::expired})
        if (code == expiryStatusCode(s))
            return s;
    return ExpiryStatus::unknown;
}

QString expiryFilterCode(ExpiryFilter filter)
{
    switch (filter) {
    case ExpiryFilter::warning: return QStringLiteral("warning");
    case ExpiryFilter::near: return QStringLiteral("near");
    case ExpiryFilter::expired: return QStringLiteral("expired");
    case ExpiryFilter::all: break;
    }
    return QStringLiteral("all");
}

QString expiryFilterLabel(ExpiryFilter filter)
{
    switch (filter) {
    case ExpiryFilter::warning: return QStringLiteral("需处理");
    case ExpiryFilter::near: return QStringLiteral("仅临期");
    case ExpiryFilter::expired: return QStringLiteral("仅已过期");
    case ExpiryFilter::all: break;
    }
    return QStringLiteral("全部批次");
}

const QList<ExpiryFilter> &expiryFilters()
{
    // The order here is the order callers receive, with the unrestricted filter last.
    static const QList<ExpiryFilter> filters{ExpiryFilter::warning, ExpiryFilter::near, ExpiryFilter::expired,
                                             ExpiryFilter::all};
    return filters;
}

ExpiryBatch ExpiryBatch::fromJson(const QJsonObject &map)
{
    ExpiryBatch b;
    b.batchId = lenient::_int(map.value(QLatin1String("batch_id")));
    b.productName = lenient::_str(map.value(QLatin1String("product_name")));
    b.batchNo = lenient::_str(map.value(QLatin1String("batch_no")));
    const QString date = lenient::_str(map.value(QLatin1String("expire_date")));
    // An empty date leaves the member at its default instead of storing an empty text.
    if (!date.isEmpty())
        b.expireDate = date;
    const QJsonValue days = map.value(QLatin1String("days_left"));
    // 0 is a real value meaning due today, so a missing count must stay unset; daysLeftLabel then
    // shows a dash instead of "今天到期".
    if (!days.isUndefined() && !days.isNull())
        b.daysLeft = lenient::_int(days);
    b.quantity = lenient::_dbl(map.value(QLatin1String("quantity")));
    b.costPrice = lenient::_dbl(map.value(QLatin1String("cost_price")));
    b.supplierName = lenient::_str(map.value(QLatin1String("supplier_name")));
    b.warehouseName = lenient::_str(map.value(QLatin1String("warehouse_name")));
    b.status = expiryStatusParse(map.value(QLatin1String("status")));
    return b;
}

QString ExpiryBatch::daysLeftLabel() const
{
    if (!daysLeft)
        return QStringLiteral("—");
    // The sign is turned for display: -3 gives "已过期 3 天", while 5 gives "剩 5 天".
    if (*daysLeft < 0)
        return QStringLiteral("已过期 ") + QString::number(-*daysLeft) + QStringLiteral(" 天");
    if (*daysLeft == 0)
        return QStringLiteral("今天到期");
    return QStringLiteral("剩 ") + QString::number(*daysLeft) + QStringLiteral(" 天");
}

ExpirySummary ExpirySummary::fromJson(const QJsonObject &map)
{
    // Filled by position: the two counts first, then the two quantities, each pair with near
    // expiry before expired.
    return {lenient::_int(map.value(QLatin1String("near_expiry"))), lenient::_int(map.value(QLatin1String("expired"))),
            lenient::_dbl(map.value(QLatin1String("near_expiry_qty"))),
            lenient::_dbl(map.value(QLatin1String("expired_qty")))};
}

ExpiryPage ExpiryPage::fromJson(const QJsonObject &map)
{
    ExpiryPage p;
    const QJsonValue items = map.value(QLatin1String("items"));
    // Entries that are not objects are skipped, so the page can hold fewer batches than the server
    // listed. The total is read separately and is not adjusted.
    if (items.isArray())
        for (const QJsonValue &v : items.toArray())
            if (v.isObject())
                p.items.append(ExpiryBatch::fromJson(v.toObject()));
    p.total = lenient::_int(map.value(QLatin1String("total")));
    const qint64 page = lenient::_int(map.value(QLatin1String("page")));
    // Page 0 becomes 1, since pages count from 1. Only 0 is replaced; a negative number passes
    // through, as it does for the page size below.
    p.page = page == 0 ? 1 : page;
    const qint64 perPage = lenient::_int(map.value(QLatin1String("per_page")));
    p.perPage = perPage == 0 ? kDefaultPerPage : perPage;
    return p;
}

qint64 ExpiryPage::lastPage() const
{
    // Keeps a page size of 0 or less out of the division, and gives an empty result one page.
    if (perPage <= 0 || total <= 0)
        return 1;
    // Rounds up in whole numbers: 41 rows at 20 a page give 60 / 20 = 3, and 40 rows give 59 / 20
    // = 2.
    return std::max<qint64>(1, (total + perPage - 1) / perPage);
}

StockAlertRule StockAlertRule::fromJson(const QJsonObject &map)
{
    const QJsonObject product = lenient::_obj(map.value(QLatin1String("product")));
    // The category sits inside the product, so a rule without a product object has no category
    // name either.
    const QJsonObject category = lenient::_obj(product.value(QLatin1String("category")));
    StockAlertRule r;
    r.id = lenient::_int(map.value(QLatin1String("id")));
    r.productId = lenient::_int(map.value(QLatin1String("product_id")));
    r.productName = lenient::_str(product.value(QLatin1String("name")));
    r.categoryName = lenient::_str(category.value(QLatin1String("name")));
    r.minQuantity = lenient::_dbl(map.value(QLatin1String("min_quantity")));
    r.maxQuantity = doubleOrNone(map.value(QLatin1String("max_quantity")));
    const QJsonValue autoReorder = map.value(QLatin1String("auto_reorder"));
    // The two switches default in opposite ways: a missing or null "auto_reorder" reads as off,
    // while a missing or null "status" below reads as enabled.
    r.autoReorder = !autoReorder.isUndefined() && !autoReorder.isNull() && lenient::custBool(autoReorder);
    r.reorderQuantity = doubleOrNone(map.value(QLatin1String("reorder_quantity")));
    r.triggerDays = lenient::_int(map.value(QLatin1String("reorder_trigger_days")));
    const QJsonValue status = map.value(QLatin1String("status"));
    r.enabled = status.isUndefined() || status.isNull() || lenient::custBool(status);
    return r;
}

QString StockAlertRule::productLabel() const
{
    return productName.isEmpty() ? QStringLiteral("商品 #") + QString::number(productId) : productName;
}

QString StockAlertRule::scopeLabel() const
{
    // Without a product name the category is left out, and the label is the product id alone, such
    // as "商品 #7".
    if (productName.isEmpty())
        return productLabel();
    if (!categoryName.isEmpty())
        return productName + QStringLiteral(" · ") + categoryName;
    return productName;
}

QJsonObject StockAlertRuleDraft::toJson() const
{
    // Uses the keys StockAlertRule::fromJson reads, so a saved draft reads back into the same
    // fields. Two differ from their members: triggerDays goes out as "reorder_trigger_days" and
    // enabled as "status".
    return QJsonObject{{QStringLiteral("product_id"), productId},
                       {QStringLiteral("min_quantity"), minQuantity},
                       {QStringLiteral("max_quantity"), orNull(maxQuantity)},
                       {QStringLiteral("auto_reorder"), autoReorder},
                       {QStringLiteral("reorder_quantity"), orNull(reorderQuantity)},
                       {QStringLiteral("reorder_trigger_days"), triggerDays},
                       {QStringLiteral("status"), enabled}};
}
