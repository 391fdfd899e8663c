/*
 * Turns the JSON of partner lists and partner statements into plain values, each reader copying
 * fields one by one with tolerant helpers. CustomerStatement::fromJson is the outermost reader: it
 * builds the movements, whose reader builds their goods lines, and the partner when one is given.
 * Amounts, totals and balances are taken as sent and never recalculated or checked against each
 * other here.
 */
#include "partner_statement.h"

#include "app/models/biz_extra.h"

using lenient::_dbl;
using lenient::_first;
using lenient::_int;
using lenient::_str;

QString statement_kind::labelOf(const QString &kind)
{
    return kind == customer ? QStringLiteral("客户") : QStringLiteral("供应商");
}

StatementPartnerRow StatementPartnerRow::fromJson(const QJsonObject &m)
{
    StatementPartnerRow r;
    // The choice goes by presence, not by whether the value reads: a null "id" with "customer_id"
    // 7 gives 7, while an unreadable "id" beside the same "customer_id" gives 0.
    r.id = _int(_first(m, {QLatin1String("id"), QLatin1String("customer_id"), QLatin1String("supplier_id")}));
    r.name = _str(m.value(QLatin1String("name")));
    r.phone = _str(_first(m, {QLatin1String("phone"), QLatin1String("mobile")}));
    r.balance = _dbl(_first(m, {QLatin1String("balance"), QLatin1String("remaining")}));
    r.amount = _dbl(m.value(QLatin1String("amount")));
    r.paidAmount = _dbl(_first(m, {QLatin1String("paid_amount"), QLatin1String("paid")}));
    return r;
}

StatementItemLine StatementItemLine::fromJson(const QJsonObject &m)
{
    StatementItemLine l;
    l.name = _str(_first(m, {QLatin1String("name"), QLatin1String("product_name")}));
    l.size = _str(m.value(QLatin1String("spec")));
    // When both keys carry a value the short "qty" wins; likewise "unit_price" goes before "price"
    // and "amount" before "total".
    l.quantity = _dbl(_first(m, {QLatin1String("qty"), QLatin1String("quantity")}));
    l.unitPrice = _dbl(_first(m, {QLatin1String("unit_price"), QLatin1String("price")}));
    l.amount = _dbl(_first(m, {QLatin1String("amount"), QLatin1String("total")}));
    return l;
}

StatementLine StatementLine::fromJson(const QJsonObject &m)
{
    StatementLine l;
    l.date = _str(m.value(QLatin1String("date")));
    l.documentNo = _str(_first(m, {QLatin1String("no"), QLatin1String("order_no")}));
    l.summary = _str(_first(m, {QLatin1String("summary"), QLatin1String("remark")}));
    l.debit = _dbl(m.value(QLatin1String("debit")));
    l.credit = _dbl(m.value(QLatin1String("credit")));
    // The running balance belongs to the order in which the lines were sent, so sorting or
    // filtering them leaves balances that no longer follow from line to line.
    l.balance = _dbl(m.value(QLatin1String("balance")));
    l.items = lenient::_records<StatementItemLine>(m.value(QLatin1String("items")));
    return l;
}

StatementPartner StatementPartner::fromJson(const QJsonObject &m)
{
    StatementPartner p;
    p.id = _int(m.value(QLatin1String("id")));
    p.name = _str(m.value(QLatin1String("name")));
    p.phone = _str(_first(m, {QLatin1String("phone"), QLatin1String("mobile")}));
    // The second key is "debt" here, but "remaining" in StatementPartnerRow.
    p.balance = _dbl(_first(m, {QLatin1String("balance"), QLatin1String("debt")}));
    return p;
}

CustomerStatement CustomerStatement::fromJson(const QJsonObject &m)
{
    CustomerStatement s;
    s.opening = _dbl(_first(m, {QLatin1String("opening"), QLatin1String("opening_balance")}));
    // The plain "debit" and "credit" stand for period totals at this level; inside a movement the
    // same keys hold that one line's amounts.
    s.debitTotal = _dbl(_first(m, {QLatin1String("debit_total"), QLatin1String("debit")}));
    s.creditTotal = _dbl(_first(m, {QLatin1String("credit_total"), QLatin1String("credit")}));
    s.closing = _dbl(_first(m, {QLatin1String("closing"), QLatin1String("closing_balance")}));
    // "items" at this level is the last name tried for the movements, whereas within a movement it
    // holds the goods lines.
    s.lines = lenient::_records<StatementLine>(
        _first(m, {QLatin1String("lines"), QLatin1String("rows"), QLatin1String("items")}));
    s.from = _str(m.value(QLatin1String("from")));
    s.to = _str(m.value(QLatin1String("to")));
    s.receivable = _dbl(m.value(QLatin1String("receivable")));
    s.received = _dbl(_first(m, {QLatin1String("received"), QLatin1String("paid")}));
    // The partner stays empty unless an object was sent, so a statement without one can be told
    // from a partner whose fields are all 0 or empty.
    const QJsonValue partner = m.value(QLatin1String("partner"));
    if (partner.isObject())
        s.partner = StatementPartner::fromJson(partner.toObject());
    return s;
}
