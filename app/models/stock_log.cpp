/*
 * Reads stock movements from JSON and derives their signed quantity text, the name of their source
 * document and the totals over a list. The kind sent as text is first mapped to a StockLogType,
 * and both the prefix in signedQuantity and the direction in StockLogSummary::of follow from that
 * type alone. Parsing walks stockLogFilterTypes and compares against stockLogTypeCode, so a new
 * kind must be added to both to be recognised.
 */
#include "stock_log.h"

#include "app/models/biz_extra.h"
#include "erp_core/util/number_text.h"

#include <QHash>

#include <cmath>

QString stockLogTypeCode(StockLogType type)
{
    switch (type) {
    case StockLogType::stockIn: return QStringLiteral("in");
    case StockLogType::out: return QStringLiteral("out");
    case StockLogType::transfer: return QStringLiteral("transfer");
    case StockLogType::unknown: return QString();
    }
    // Reached only with a value outside the enumerators, such as one made by a cast; it gives that
    // case a defined result.
    return QString();
}

QString stockLogTypeLabel(StockLogType type)
{
    switch (type) {
    case StockLogType::stockIn: return QStringLiteral("入库");
    case StockLogType::out: return QStringLiteral("出库");
    case StockLogType::transfer: return QStringLiteral("调拨");
    case StockLogType::unknown: return QStringLiteral("其他");
    }
    return QString();
}

StockLogType stockLogTypeParse(const QString &text)
{
    const QString code = text.trimmed().toLower();
    // The unknown kind is not in this list, so its empty code is not compared and an empty text
    // falls through to the return below. " OUT " becomes "out" and matches.
    for (StockLogType t : stockLogFilterTypes())
        if (code == stockLogTypeCode(t))
            return t;
    return StockLogType::unknown;
}

const QList<StockLogType> &stockLogFilterTypes()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const QList<StockLogType> types{StockLogType::stockIn, StockLogType::out, StockLogType::transfer};
    return types;
}

StockLogRow StockLogRow::fromJson(const QJsonObject &map)
{
    const QJsonObject product = lenient::_obj(map.value(QLatin1String("product")));
    const QJsonObject warehouse = lenient::_obj(map.value(QLatin1String("warehouse")));
    StockLogRow row;
    row.id = lenient::_int(map.value(QLatin1String("id")));
    row.type = stockLogTypeParse(lenient::_str(map.value(QLatin1String("type"))));
    row.quantity = lenient::_dbl(map.value(QLatin1String("quantity")));
    // The flat field comes first and the nested product's is the fallback; the SKU and the
    // warehouse name below follow the same order.
    row.productName = lenient::_strOr(map.value(QLatin1String("product_name")), product.value(QLatin1String("name")));
    row.productSku = lenient::_strOr(map.value(QLatin1String("product_sku")), product.value(QLatin1String("spec")));
    row.warehouseName =
        lenient::_strOr(map.value(QLatin1String("warehouse_name")), warehouse.value(QLatin1String("name")));
    row.referenceType = lenient::_str(map.value(QLatin1String("reference_type")));
    row.notes = lenient::_str(map.value(QLatin1String("notes")));
    row.createdAt = lenient::_str(map.value(QLatin1String("created_at")));
    return row;
}

QString StockLogRow::signedQuantity() const
{
    const QString digits = quantityText(quantity);
    switch (type) {
    case StockLogType::stockIn: return QLatin1Char('+') + digits;
    // U+2212 lies outside Latin-1, so it needs a QChar where the plus sign can do with a
    // QLatin1Char.
    case StockLogType::out: return QChar(0x2212) + digits;
    case StockLogType::transfer:
    case StockLogType::unknown: break;
    }
    return digits;
}

QString StockLogRow::referenceLabel() const
{
    // "stock_check" and "check" share one label on purpose of display: both read as a count.
    static const QHash<QString, QString> labels{
        {QStringLiteral("purchase"), QStringLiteral("采购单")},
        {QStringLiteral("sale"), QStringLiteral("销售单")},
        {QStringLiteral("adjustment"), QStringLiteral("手工调整")},
        {QStringLiteral("stock_check"), QStringLiteral("盘点")},
        {QStringLiteral("check"), QStringLiteral("盘点")},
        {QStringLiteral("transfer"), QStringLiteral("调拨")},
        {QStringLiteral("return"), QStringLiteral("退货")},
        {QStringLiteral("sale_return"), QStringLiteral("销售退货")},
        {QStringLiteral("pos"), QStringLiteral("POS 收银")},
        {QStringLiteral("h5"), QStringLiteral("H5 订单")},
    };
    // The type is passed as its own default, so a text without an entry is returned as sent. The
    // lookup is case-sensitive: "Sale" stays "Sale".
    return labels.value(referenceType, referenceType);
}

StockLogSummary StockLogSummary::of(const QList<StockLogRow> &rows)
{
    StockLogSummary s;
    // One movement in of 5, one out of 2 and one transfer of 3 give counts of 1, 1 and 1 and a net
    // change of 5 - 2 = 3.
    for (const StockLogRow &row : rows) {
        switch (row.type) {
        case StockLogType::stockIn:
            ++s.inCount;
            s.netChange += row.quantity;
            break;
        case StockLogType::out:
            ++s.outCount;
            s.netChange -= row.quantity;
            break;
        case StockLogType::transfer:
        case StockLogType::unknown: ++s.otherCount; break;
        }
    }
    // Sums of decimal quantities drift by a few ulps; what balances out is shown as +0.00, never as -0.00.
    if (std::fabs(s.netChange) < 1e-9)
        s.netChange = 0;
    return s;
}
