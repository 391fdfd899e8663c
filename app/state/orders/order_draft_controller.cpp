/*
 * Keeps one sale or purchase order while it is being edited and turns it into the request that
 * saves it. Options supply a default warehouse and partner, scanned or searched products become
 * lines, and the totals are worked out from the lines and the discount whenever they are asked
 * for. Lines are identified by product, unit and pack rate together. Edits that can lower the
 * subtotal pull the discount back under it. A collected payment fixes the pay method until the
 * order is saved.
 */
#include "order_draft_controller.h"

#include "app/models/biz_extra.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_core/scan/erp_barcode_api.h"
#include "erp_core/util/json_readers.h"

#include <QPointer>

#include <cmath>

// Pairs of code and label, built once on the first call. The code is what the request carries;
// "wechat" is also compared literally in this class, so it must stay the same in each place.
const QList<OrderPayMethod> &orderPayMethods()
{
    static const QList<OrderPayMethod> methods{
        {QStringLiteral("cash"), QStringLiteral("现金")},      {QStringLiteral("wechat"), QStringLiteral("微信")},
        {QStringLiteral("alipay"), QStringLiteral("支付宝")},  {QStringLiteral("bank"), QStringLiteral("银行转账")},
        {QStringLiteral("card"), QStringLiteral("刷卡")},      {QStringLiteral("check"), QStringLiteral("支票")},
        {QStringLiteral("mixed"), QStringLiteral("混合支付")},
    };
    return methods;
}

namespace {
const QString kPiece = QStringLiteral("件");

// A failed answer gives an empty list, and records without a positive id are dropped, since 0
// counts as no choice in validate().
QList<OrderOption> optionsOf(const ApiResult &r)
{
    QList<OrderOption> out;
    if (!r.ok())
        return out;
    for (const QJsonObject &o : ErpApiClient::extractList(r.value())) {
        const OrderOption option = OrderOption::fromJson(o);
        if (option.id > 0)
            out.append(option);
    }
    return out;
}

ApiQuery optionQuery()
{
    return ApiQuery{{QStringLiteral("per_page"), QStringLiteral("200")}};
}

// The second field is used only when the first yields no number; a price of 0 is a price and stops
// the search.
std::optional<double> priceOf(const QJsonObject &product, const char *first, const char *second)
{
    if (auto p = jsonDoubleOrNull(product.value(QLatin1String(first))))
        return p;
    return jsonDoubleOrNull(product.value(QLatin1String(second)));
}

// The stock a new sale line keeps: "instock" as given, or the sum of the "stock" list to 4 decimals.
std::optional<double> lineStockOf(const QJsonObject &product)
{
    if (const auto instock = jsonDoubleOrNull(product.value(QLatin1String("instock"))))
        return instock;
    if (const auto sum = orderProductStock(product))
        return orderRound4(*sum);
    return std::nullopt;
}

QString refusedWhilePaid()
{
    return QStringLiteral("微信已收款，这笔收款会随单据保存；不能更换收款方式或重新收款");
}
} // namespace

OrderDraftController::OrderDraftController(ErpApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

QCoro::Task<void> OrderDraftController::loadOptions(QString partnerPath)
{
    QPointer<OrderDraftController> self(this);
    Q_EMIT changed();
    // Both in flight at once: a task runs from the moment it is made.
    auto warehousesTask = m_api.get(QStringLiteral("/warehouses"), optionQuery());
    auto partnersTask = m_api.get(partnerPath, optionQuery());
    // Awaiting the warehouses first does not hold up the partners, whose request is already
    // running. Both answers are in before any member is touched, so one check of self covers them.
    const ApiResult warehouses = co_await std::move(warehousesTask);
    const ApiResult partners = co_await std::move(partnersTask);
    if (!self)
        co_return;
    m_warehouses = optionsOf(warehouses);
    m_partners = optionsOf(partners);
    // One message is kept. When both requests fail, the warehouse failure is the one shown.
    if (!warehouses.ok())
        m_optionsError = QStringLiteral("仓库加载失败：") + warehouses.userMessage();
    else if (!partners.ok())
        m_optionsError = QStringLiteral("往来单位加载失败：") + partners.userMessage();
    else
        m_optionsError.reset();
    // Fills in only what is not chosen yet, so loading the options again keeps the user's
    // warehouse and partner.
    if (!warehouseId && !m_warehouses.isEmpty())
        warehouseId = m_warehouses.first().id;
    if (!partnerId && !m_partners.isEmpty())
        partnerId = m_partners.first().id;
    Q_EMIT changed();
}

QCoro::Task<QList<QJsonObject>> OrderDraftController::searchProducts(QString keyword)
{
    ApiQuery query{{QStringLiteral("search"), keyword}, {QStringLiteral("per_page"), QStringLiteral("30")}};
    if (warehouseId)
        query.insert(QStringLiteral("warehouse_id"), QString::number(*warehouseId));
    // The client may outlive this draft; the answer is read without touching it.
    const ApiResult r = co_await m_api.get(QStringLiteral("/products"), query);
    // A failed search looks the same to the caller as one that found nothing.
    if (!r.ok())
        co_return QList<QJsonObject>{};
    QList<QJsonObject> found = ErpApiClient::extractList(r.value());
    co_return found;
}

std::optional<OrderPackUnit> OrderDraftController::packOf(const ErpScanHit &hit)
{
    // Written as a negated comparison so that NaN is refused too; infinity passes it and is caught
    // by isfinite. A rate of 12 gives a pack, a rate of 1 means a single piece and gives none.
    if (!hit.unitRate || !(*hit.unitRate > 1) || !std::isfinite(*hit.unitRate))
        return std::nullopt;
    return OrderPackUnit{hit.unitName.value_or(QString()), *hit.unitRate};
}

// Adds one unit of a product, or one pack when a pack with a rate above 1 is given. A product
// without a positive id is ignored without a signal.
void OrderDraftController::addProduct(const QJsonObject &product, bool purchase, std::optional<OrderPackUnit> pack)
{
    const qint64 id = orderIdOf(product.value(QLatin1String("id")));
    if (id <= 0)
        return;
    const QJsonValue unitValue = product.value(QLatin1String("unit"));
    QString unit = unitValue.isString() && !unitValue.toString().isEmpty() ? unitValue.toString() : kPiece;
    double rate = 1;
    if (pack && pack->rate > 1) {
        rate = pack->rate;
        if (!pack->unitName.isEmpty())
            unit = pack->unitName;
    }
    // A box of 12 and a single piece of the same product have different keys and so stay on
    // separate lines.
    const OrderLineKey key{id, unit, rate};
    // A repeated scan only raises the quantity. It returns before any price is worked out, so the
    // product's current price does not replace the one on the line.
    if (const qsizetype at = indexOf(key); at >= 0) {
        m_lines[at] = m_lines.at(at).copyWith(m_lines.at(at).quantity + 1);
        Q_EMIT changed();
        return;
    }
    // Purchases start from the cost price and sales from the retail price, each with one fallback,
    // then 0.
    const double piecePrice = (purchase ? priceOf(product, "cost_price", "retail_price")
                                        : priceOf(product, "retail_price", "wholesale_price"))
                                  .value_or(0);
    OrderLine line;
    line.productId = id;
    line.name = lenient::_str(product.value(QLatin1String("name")));
    const QJsonValue barcode = product.value(QLatin1String("barcode"));
    if (!barcode.isUndefined() && !barcode.isNull())
        line.barcode = lenient::_str(barcode);
    line.unit = unit;
    line.unitRate = rate;
    line.quantity = 1;
    // Product prices are per piece, the line's price is per unit sold: a piece at 2.5 in a box of
    // 12 gives 30.
    line.unitPrice = piecePrice * rate;
    // Stock is kept on sale lines only; purchase lines leave it unset.
    if (!purchase)
        line.stock = lineStockOf(product);
    m_lines.append(line);
    Q_EMIT changed();
}

qsizetype OrderDraftController::indexOf(const OrderLineKey &key) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (m_lines.at(i).key() == key)
            return i;
    return -1;
}

// The pointer leads into m_lines, so it must not be kept across a call that changes the lines.
// Null when no line has the key.
const OrderLine *OrderDraftController::line(const OrderLineKey &key) const
{
    const qsizetype at = indexOf(key);
    return at < 0 ? nullptr : &m_lines.at(at);
}

// A quantity of 0 or less removes the line. NaN, infinity or an unknown key changes nothing and
// sends no signal.
void OrderDraftController::setQuantity(const OrderLineKey &key, double quantity)
{
    const qsizetype at = indexOf(key);
    if (at < 0 || !std::isfinite(quantity))
        return;
    if (quantity > 0)
        m_lines[at] = m_lines.at(at).copyWith(quantity);
    else
        m_lines.removeAt(at);
    // After the line has changed, because the limit is the new subtotal.
    clampDiscount();
    Q_EMIT changed();
}

void OrderDraftController::setPrice(const OrderLineKey &key, double unitPrice)
{
    const qsizetype at = indexOf(key);
    if (at < 0 || !std::isfinite(unitPrice) || unitPrice < 0)
        return;
    m_lines[at] = m_lines.at(at).copyWith(std::nullopt, unitPrice);
    clampDiscount();
    Q_EMIT changed();
}

void OrderDraftController::remove(const OrderLineKey &key)
{
    const qsizetype at = indexOf(key);
    if (at >= 0)
        m_lines.removeAt(at);
    clampDiscount();
    Q_EMIT changed();
}

// Keeps the discount from exceeding the subtotal after an edit. With a discount of 30, a subtotal
// falling from 100 to 20 lowers the discount to 20 and the total to 0. Raising the subtotal again
// does not bring the old discount back.
void OrderDraftController::clampDiscount()
{
    const double sub = subtotal();
    if (m_discount > sub)
        m_discount = orderRound2(std::max(0.0, sub));
}

void OrderDraftController::setDiscount(double value)
{
    if (!std::isfinite(value))
        return;
    const double sub = subtotal();
    // Held between 0 and the subtotal: with a subtotal of 50, 60 becomes 50 and -5 becomes 0.
    m_discount = orderRound2(value < 0 ? 0 : (value > sub ? sub : value));
    Q_EMIT changed();
}

void OrderDraftController::setReceived(double value)
{
    if (!std::isfinite(value))
        return;
    // Not limited to the total, since the customer may hand over more; change() is derived from
    // the excess.
    m_received = value < 0 ? 0 : orderRound2(value);
    Q_EMIT changed();
}

std::optional<QString> OrderDraftController::setPayMethod(const QString &code)
{
    // Comes before the payment check, so choosing the current method again is accepted even when
    // money has been collected.
    if (code == m_payMethod)
        return std::nullopt;
    if (m_payment)
        return refusedWhilePaid();
    m_payMethod = code;
    Q_EMIT changed();
    return std::nullopt;
}

void OrderDraftController::setCollectedPayment(OrderCollectedPayment payment)
{
    m_payMethod = QStringLiteral("wechat");
    // The amount is read before payment is moved from on the next statement; keep this order.
    m_received = orderRound2(std::max(0.0, payment.amount));
    m_payment = std::move(payment);
    Q_EMIT changed();
}

// Does not drop a collected payment: while one is held it answers the refusal message, and without
// one there is nothing to do.
std::optional<QString> OrderDraftController::forgetPayment()
{
    if (m_payment)
        return refusedWhilePaid();
    return std::nullopt;
}

double OrderDraftController::subtotal() const
{
    double sum = 0;
    for (const OrderLine &l : m_lines)
        sum += l.subtotal();
    return sum;
}

double OrderDraftController::total() const
{
    const double t = subtotal() - m_discount;
    return t < 0 ? 0 : orderRound2(t);
}

// change() and shortfall() mirror each other, and at most one is above 0. With a total of 70,
// receiving 100 gives change 30 and shortfall 0; receiving 50 gives change 0 and shortfall 20.
double OrderDraftController::change() const
{
    const double c = m_received - total();
    return c < 0 ? 0 : orderRound2(c);
}

double OrderDraftController::shortfall() const
{
    const double s = total() - m_received;
    return s < 0 ? 0 : orderRound2(s);
}

// Answers the first problem found, or none. save() does not call this, and requestBody() writes a
// missing warehouse or partner as 0, so the caller has to validate first.
std::optional<QString> OrderDraftController::validate() const
{
    if (!warehouseId || *warehouseId == 0)
        return QStringLiteral("请选择仓库");
    if (!partnerId || *partnerId == 0)
        return QStringLiteral("请选择往来单位");
    if (m_lines.isEmpty())
        return QStringLiteral("请至少添加一个商品");
    for (const OrderLine &l : m_lines)
        if (l.quantity <= 0)
            return QStringLiteral("数量必须大于 0");
    for (const OrderLine &l : m_lines)
        if (l.unitPrice < 0)
            return QStringLiteral("单价不能为负");
    return std::nullopt;
}

QJsonArray OrderDraftController::itemsPayload() const
{
    QJsonArray items;
    for (const OrderLine &l : m_lines) {
        // Quantity and price are both per line unit: two boxes at 30 go out as quantity 2 and
        // unit_price 30.
        QJsonObject o{{QStringLiteral("product_id"), l.productId},
                      {QStringLiteral("quantity"), l.quantity},
                      {QStringLiteral("unit_price"), l.unitPrice},
                      {QStringLiteral("subtotal"), l.subtotal()}};
        // The default piece unit is implied by leaving unit_name out.
        if (l.unit != kPiece)
            o.insert(QStringLiteral("unit_name"), l.unit);
        items.append(o);
    }
    return items;
}

QJsonObject OrderDraftController::requestBody(OrderKind kind, const QString &notes) const
{
    const bool sale = kind == OrderKind::sale;
    QJsonObject body;
    body.insert(QStringLiteral("warehouse_id"), warehouseId.value_or(0));
    body.insert(sale ? QStringLiteral("customer_id") : QStringLiteral("supplier_id"), partnerId.value_or(0));
    body.insert(QStringLiteral("items"), itemsPayload());
    // Already reduced by the discount, which is sent beside it only when above 0.
    body.insert(QStringLiteral("total_amount"), total());
    if (m_discount > 0)
        body.insert(QStringLiteral("discount"), m_discount);
    body.insert(QStringLiteral("notes"), notes.trimmed());
    if (!sale) {
        // A purchase reports no more than was owed: 100 entered against a total of 70 is sent as
        // 70. A sale sends the received amount in full below.
        body.insert(QStringLiteral("paid_amount"), std::clamp(m_received, 0.0, total()));
        return body;
    }
    body.insert(QStringLiteral("sale_type"), QStringLiteral("retail"));
    body.insert(QStringLiteral("payment_method"), m_payMethod);
    body.insert(QStringLiteral("received_amount"), m_received);
    // Ties the sale to the payment already collected. A wechat sale without a collected payment
    // carries no trade number, and the transaction id is added only when known.
    if (m_payMethod == QLatin1String("wechat") && m_payment) {
        body.insert(QStringLiteral("out_trade_no"), m_payment->outTradeNo);
        if (m_payment->transactionId)
            body.insert(QStringLiteral("transaction_id"), *m_payment->transactionId);
    }
    return body;
}

QCoro::Task<ApiResult> OrderDraftController::save(OrderKind kind, QString notes)
{
    // Built before the request starts, so edits made while it runs do not alter what is sent.
    // Nothing of the draft is touched after the await.
    const QJsonObject body = requestBody(kind, notes);
    // A save that reached the server must not be made twice: never sent again.
    ApiResult r = co_await m_api.post(orderKindPostPath(kind), body, false);
    co_return r;
}
