// The lines of a new sale or purchase as the order-entry page sends them, checked the way the server checks them.
#include "fake_server.h"
#include "sample_business.h"

#include <QJsonArray>

#include <cmath>

namespace SampleBusiness {

// Turns the items of an order body into SampleOrderLine values, or into a 422 that names the
// failing field. sampleOrderLines() stops at the first fault it finds, so the caller gets either
// the full list or one error. The total is compared last, once the lines have been summed.
FakeResponse sampleFieldError(const QString &field, const QString &message)
{
    return FakeResponse::json(QJsonObject{{"message", message}, {"errors", QJsonObject{{field, QJsonArray{message}}}}},
                              422);
}

std::variant<QList<SampleOrderLine>, FakeResponse> sampleOrderLines(const State &state, const QJsonObject &body)
{
    const QJsonArray items = body.value("items").toArray();
    if (items.isEmpty())
        return sampleFieldError("items", "请至少添加一个商品");
    QList<SampleOrderLine> lines;
    double sum = 0;
    for (int i = 0; i < items.size(); ++i) {
        const QJsonObject item = items.at(i).toObject();
        // Positions count from 0: a bad quantity in the second item is reported as
        // "items.1.quantity".
        const QString at = QStringLiteral("items.%1.").arg(i);
        SampleOrderLine l;
        l.product = state.product ? state.product(item.value("product_id").toInteger()) : QJsonObject{};
        if (l.product.isEmpty())
            return sampleFieldError(at + "product_id", "商品不存在");
        l.productId = item.value("product_id").toInteger();
        if (!item.value("quantity").isDouble() || item.value("quantity").toDouble() <= 0)
            return sampleFieldError(at + "quantity", "数量必须大于 0");
        const QJsonValue price = item.contains("unit_price") ? item.value("unit_price") : item.value("price");
        if (!price.isDouble() || price.toDouble() < 0)
            return sampleFieldError(at + "unit_price", "单价不能为负");
        l.quantity = item.value("quantity").toDouble();
        l.unitPrice = price.toDouble();
        l.unitName = item.value("unit_name").toString(l.product.value("unit").toString());
        l.unitRate = samplePackRate(l.productId, l.unitName);
        // A subtotal sent with the item counts as it stands, in place of quantity times price.
        sum += item.contains("subtotal") ? item.value("subtotal").toDouble() : l.quantity * l.unitPrice;
        lines.append(l);
    }
    // Compares whole cents, since sums of doubles carry small errors: 0.1 + 0.2 differs from 0.3,
    // but both round to 30.
    const auto cents = [](double v) { return std::llround(v * 100); };
    if (body.contains("total_amount") &&
        cents(sum - body.value("discount").toDouble()) != cents(body.value("total_amount").toDouble()))
        return sampleFieldError("total_amount", "单据金额与明细合计不符，请刷新后重试");
    return lines;
}

} // namespace SampleBusiness
