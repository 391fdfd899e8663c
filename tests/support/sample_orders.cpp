// The sample business's order entry: the option lists of the order page (the warehouses of the catalogue and the
// store's suppliers; the customers come from sample_customers.cpp) and the creation of sale and purchase orders. A new
// order is checked the way the server checks it (known warehouse and partner, lines, a total that adds up, a WeChat
// payment number for a sale paid by WeChat) and answered with its number.
#include "fake_server.h"
#include "sample_business.h"

#include <QDate>
#include <QJsonArray>

#include <cmath>

namespace SampleBusiness {

namespace {

struct Orders {
    QJsonArray warehouses;
    QJsonArray suppliers;
    QList<QJsonObject> sales;
    QList<QJsonObject> purchases;
};

QJsonObject partner(qint64 id, const QString &name, const QString &nameUg, const QString &phone)
{
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"name_ug", nameUg.isEmpty() ? QJsonValue() : QJsonValue(nameUg)},
                       {"phone", phone},
                       {"status", true}};
}

void seed(Orders &o)
{
    // The catalogue's two warehouses, by the same ids and names.
    o.warehouses = QJsonArray{QJsonObject{{"id", 1}, {"name", "米东总仓"}, {"code", "WH-01"}, {"is_default", true}},
                              QJsonObject{{"id", 2}, {"name", "旗舰店前仓"}, {"code", "WH-02"}, {"is_default", false}}};
    o.suppliers = QJsonArray{partner(1, "新疆果业集团", "شىنجاڭ مېۋە گۇرۇھى", "0991-3661200"),
                             partner(2, "乌苏啤酒乌鲁木齐经销部", "", "0991-5873301"),
                             partner(3, "天润乳业", "تيەنرۇن سۈت", "0991-3960021"),
                             partner(4, "喀什疆果果农合作社", "قەشقەر باغۋەنلەر كوپىراتىپى", "0998-2827716"),
                             partner(5, "伊犁茶厂", "ئىلى چاي زاۋۇتى", "0999-8032145")};
}

FakeResponse list(const QJsonArray &rows)
{
    return FakeResponse::json(QJsonObject{
        {"data", rows},
        {"meta", QJsonObject{{"current_page", 1}, {"last_page", 1}, {"per_page", 200}, {"total", rows.size()}}}});
}

// The warehouses as the server pages them: the rows under "data"."items" (the till's shift page reads only that
// shape; the order entry reads either).
FakeResponse pagedList(const QJsonArray &rows)
{
    return FakeResponse::json(QJsonObject{
        {"data",
         QJsonObject{
             {"items", rows}, {"current_page", 1}, {"last_page", 1}, {"per_page", 200}, {"total", rows.size()}}}});
}

FakeResponse fieldError(const QString &field, const QString &message)
{
    return FakeResponse::json(QJsonObject{{"message", message}, {"errors", QJsonObject{{field, QJsonArray{message}}}}},
                              422);
}

bool holds(const QJsonArray &rows, const QJsonValue &id)
{
    if (!id.isDouble())
        return false;
    for (const QJsonValue &row : rows)
        if (row.toObject().value("id").toInteger() == id.toInteger())
            return true;
    return false;
}

qint64 cents(double v)
{
    return std::llround(v * 100);
}

// The refusal of an order body, if any; the sum of its lines otherwise.
std::optional<FakeResponse> checkLines(const QJsonObject &body, double &sum)
{
    const QJsonArray items = body.value("items").toArray();
    if (items.isEmpty())
        return fieldError("items", "请至少添加一个商品");
    sum = 0;
    for (int i = 0; i < items.size(); ++i) {
        const QJsonObject item = items.at(i).toObject();
        const QString at = QStringLiteral("items.%1.").arg(i);
        if (!item.value("product_id").isDouble() || item.value("product_id").toInteger() <= 0)
            return fieldError(at + "product_id", "商品不存在");
        if (!item.value("quantity").isDouble() || item.value("quantity").toDouble() <= 0)
            return fieldError(at + "quantity", "数量必须大于 0");
        if (!item.value("unit_price").isDouble() || item.value("unit_price").toDouble() < 0)
            return fieldError(at + "unit_price", "单价不能为负");
        sum += item.value("subtotal").toDouble();
    }
    const double discount = body.value("discount").toDouble();
    if (cents(sum - discount) != cents(body.value("total_amount").toDouble()))
        return fieldError("total_amount", "单据金额与明细合计不符，请刷新后重试");
    return std::nullopt;
}

QString orderNumber(const char *prefix, qsizetype n)
{
    return QString::fromLatin1(prefix) + QDate::currentDate().toString("yyyyMMdd") +
           QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

// A new sale or purchase, checked the way the server checks it.
// An enabled customer of the sample's customer list.
bool knownCustomer(const std::weak_ptr<State> &weak, const QJsonValue &id)
{
    auto state = weak.lock();
    if (!state || !state->customer || !id.isDouble())
        return false;
    const QJsonObject c = state->customer(id.toInteger());
    return !c.isEmpty() && c.value("status").toInt() != 0;
}

FakeResponse create(Orders &o, const std::weak_ptr<State> &weak, const FakeRequest &r, bool sale)
{
    const QJsonObject body = r.json();
    if (!holds(o.warehouses, body.value("warehouse_id")))
        return fieldError("warehouse_id", "仓库不存在");
    const QString partnerKey = sale ? QStringLiteral("customer_id") : QStringLiteral("supplier_id");
    if (sale ? !knownCustomer(weak, body.value(partnerKey)) : !holds(o.suppliers, body.value(partnerKey)))
        return fieldError(partnerKey, sale ? "客户不存在" : "供应商不存在");
    double sum = 0;
    if (auto refused = checkLines(body, sum))
        return *refused;
    if (sale && body.value("payment_method").toString() == QLatin1String("wechat") &&
        body.value("received_amount").toDouble() > 0 && body.value("out_trade_no").toString().isEmpty())
        return fieldError("out_trade_no", "微信收款单号缺失");
    if (!sale && body.value("paid_amount").toDouble() > body.value("total_amount").toDouble() + 0.001)
        return fieldError("paid_amount", "已付金额不能超过采购金额");
    QList<QJsonObject> &kept = sale ? o.sales : o.purchases;
    QJsonObject order = body;
    order.insert("id", (sale ? 5000 : 800) + kept.size() + 1);
    order.insert(sale ? "sale_no" : "purchase_no", orderNumber(sale ? "XS" : "CG", kept.size() + 1));
    order.insert("status", sale ? "completed" : "pending");
    kept.append(order);
    return FakeResponse::json(QJsonObject{{"message", sale ? "销售单已创建" : "采购单已创建"}, {"data", order}}, 201);
}

} // namespace

void installOrders(FakeServer &server, std::weak_ptr<State> weak)
{
    auto orders = std::make_shared<Orders>();
    seed(*orders);

    server.on("GET", "/warehouses",
              signedIn(weak, [orders](const FakeRequest &) { return pagedList(orders->warehouses); }));
    server.on("GET", "/suppliers", signedIn(weak, [orders](const FakeRequest &) { return list(orders->suppliers); }));
    server.on("POST", "/sales",
              signedIn(weak, [orders, weak](const FakeRequest &r) { return create(*orders, weak, r, true); }));
    server.on("POST", "/purchases",
              signedIn(weak, [orders, weak](const FakeRequest &r) { return create(*orders, weak, r, false); }));
}

} // namespace SampleBusiness
