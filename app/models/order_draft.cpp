/*
 * Supplies an order draft with its per-kind texts and paths, its rounding and the arithmetic of
 * its lines. An OrderLine is a value: copyWith gives an edited copy, and subtotal and exceedsStock
 * are worked out from the current fields on each call, so nothing needs refreshing after an edit.
 */
#include "order_draft.h"

#include "app/models/biz_extra.h"
#include "erp_core/util/json_readers.h"

#include <QJsonArray>

#include <cmath>

QString orderKindTitle(OrderKind kind)
{
    return kind == OrderKind::sale ? QStringLiteral("新建销售单") : QStringLiteral("新建采购单");
}

QString orderKindPartnerLabel(OrderKind kind)
{
    return kind == OrderKind::sale ? QStringLiteral("客户") : QStringLiteral("供应商");
}

QString orderKindPartnerPath(OrderKind kind)
{
    return kind == OrderKind::sale ? QStringLiteral("/customers") : QStringLiteral("/suppliers");
}

QString orderKindPostPath(OrderKind kind)
{
    return kind == OrderKind::sale ? QStringLiteral("/sales") : QStringLiteral("/purchases");
}

namespace {
double roundTo(double value, int decimals)
{
    // A NaN or an infinity comes back unchanged, so the result is finite only when the input is.
    if (!std::isfinite(value))
        return value;
    return QString::number(value, 'f', decimals).toDouble();
}
} // namespace

double orderRound2(double value)
{
    return roundTo(value, 2);
}

double orderRound4(double value)
{
    return roundTo(value, 4);
}

qint64 orderIdOf(const QJsonValue &value)
{
    if (value.isDouble())
        return wholeNumber(value.toDouble()).value_or(0);
    if (value.isString())
        return parseIntegerText(value.toString().trimmed(), false).value_or(0);
    return 0;
}

OrderOption OrderOption::fromJson(const QJsonObject &json)
{
    return OrderOption{orderIdOf(json.value(QLatin1String("id"))), lenient::_str(json.value(QLatin1String("name")))};
}

double OrderLine::subtotal() const
{
    return orderRound2(quantity * unitPrice);
}

bool OrderLine::exceedsStock() const
{
    // The quantity is turned into pieces first: 3 boxes at a rate of 12 are 36 pieces, which
    // exceeds a stock of 35 but not one of 36. An unknown stock is never exceeded.
    return stock && quantity * unitRate > *stock;
}

OrderLine OrderLine::copyWith(std::optional<double> newQuantity, std::optional<double> newUnitPrice) const
{
    OrderLine copy = *this;
    // Only an absent argument keeps the old value; a given 0 is stored as 0.
    if (newQuantity)
        copy.quantity = *newQuantity;
    if (newUnitPrice)
        copy.unitPrice = *newUnitPrice;
    return copy;
}

std::optional<double> orderProductStock(const QJsonObject &product)
{
    if (const auto instock = jsonDoubleOrNull(product.value(QLatin1String("instock"))))
        return instock;
    const QJsonValue stock = product.value(QLatin1String("stock"));
    if (!stock.isArray())
        return std::nullopt;
    // An empty list gives a known stock of 0, which is not the same as none: against a line stock
    // of 0, one piece already exceeds.
    double sum = 0;
    for (const QJsonValue &entry : stock.toArray())
        if (entry.isObject())
            sum += jsonDouble(entry.toObject().value(QLatin1String("quantity")));
    return sum;
}
