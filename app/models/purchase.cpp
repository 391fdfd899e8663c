/*
 * Models purchase orders for a list: status codes with their labels and permitted actions, the
 * list's filters, the order record and its totals. The code() switch is the single table of status
 * texts; parsing, label lookup and the filters all go through it. An order keeps both the code as
 * sent and the status parsed from it, since the label follows the former while the action rules
 * take the latter.
 */
#include "purchase.h"

#include "app/utils/money_sum.h"

#include "app/models/biz_extra.h"
#include "app/utils/time_text.h"

#include <QJsonArray>

using lenient::_dbl;
using lenient::_int;
using lenient::_str;

namespace purchase_status {

const QList<PurchaseStatus> &known()
{
    // Unknown is left out on purpose: its code is empty, so as a member it would make labelOf
    // match an empty text. A new status must be added here as well as to the switches, or parse
    // will not recognise it.
    static const QList<PurchaseStatus> members{PurchaseStatus::draft,     PurchaseStatus::pending,
                                               PurchaseStatus::completed, PurchaseStatus::cancelled,
                                               PurchaseStatus::refunded,  PurchaseStatus::returned};
    return members;
}

QString code(PurchaseStatus status)
{
    switch (status) {
    case PurchaseStatus::draft: return QStringLiteral("draft");
    case PurchaseStatus::pending: return QStringLiteral("pending");
    case PurchaseStatus::completed: return QStringLiteral("completed");
    case PurchaseStatus::cancelled: return QStringLiteral("cancelled");
    case PurchaseStatus::refunded: return QStringLiteral("refunded");
    case PurchaseStatus::returned: return QStringLiteral("returned");
    case PurchaseStatus::unknown: break;
    }
    return QString();
}

QString label(PurchaseStatus status)
{
    switch (status) {
    case PurchaseStatus::draft: return QStringLiteral("草稿");
    case PurchaseStatus::pending: return QStringLiteral("待入库");
    case PurchaseStatus::completed: return QStringLiteral("已完成");
    case PurchaseStatus::cancelled: return QStringLiteral("已取消");
    case PurchaseStatus::refunded: return QStringLiteral("已退款");
    case PurchaseStatus::returned: return QStringLiteral("已退货");
    case PurchaseStatus::unknown: break;
    }
    return QStringLiteral("未知状态");
}

PurchaseStatus parse(const QString &text)
{
    // Trimming affects this local copy only; the order's own statusCode keeps its blanks.
    const QString t = text.trimmed();
    // An order without a status thus becomes a draft, which canConfirm and canCancel both accept.
    if (t.isEmpty())
        return PurchaseStatus::draft;
    // The comparison is case-sensitive, so "Draft" ends as unknown and offers neither action.
    for (PurchaseStatus s : known())
        if (code(s) == t)
            return s;
    return PurchaseStatus::unknown;
}

bool canConfirm(PurchaseStatus status)
{
    return status == PurchaseStatus::draft || status == PurchaseStatus::pending;
}

bool canCancel(PurchaseStatus status)
{
    // A completed order can still be cancelled though no longer confirmed; closed and unknown ones
    // can be neither.
    return canConfirm(status) || status == PurchaseStatus::completed;
}

bool isClosed(PurchaseStatus status)
{
    return status == PurchaseStatus::cancelled || status == PurchaseStatus::refunded ||
           status == PurchaseStatus::returned;
}

} // namespace purchase_status

namespace purchase_filter {

const QList<PurchaseFilter> &all()
{
    // Refunded and returned have no filter of their own.
    static const QList<PurchaseFilter> members{PurchaseFilter::all, PurchaseFilter::pending, PurchaseFilter::draft,
                                               PurchaseFilter::completed, PurchaseFilter::cancelled};
    return members;
}

QString code(PurchaseFilter filter)
{
    switch (filter) {
    case PurchaseFilter::all: break;
    // Borrowing the status code keeps the filter's text identical to the one parse recognises.
    case PurchaseFilter::pending: return purchase_status::code(PurchaseStatus::pending);
    case PurchaseFilter::draft: return purchase_status::code(PurchaseStatus::draft);
    case PurchaseFilter::completed: return purchase_status::code(PurchaseStatus::completed);
    case PurchaseFilter::cancelled: return purchase_status::code(PurchaseStatus::cancelled);
    }
    return QString();
}

QString label(PurchaseFilter filter)
{
    switch (filter) {
    case PurchaseFilter::all: break;
    case PurchaseFilter::pending: return purchase_status::label(PurchaseStatus::pending);
    case PurchaseFilter::draft: return purchase_status::label(PurchaseStatus::draft);
    case PurchaseFilter::completed: return purchase_status::label(PurchaseStatus::completed);
    case PurchaseFilter::cancelled: return purchase_status::label(PurchaseStatus::cancelled);
    }
    return QStringLiteral("全部");
}

} // namespace purchase_filter

QString Purchase::statusLabel() const
{
    // After fromJson an empty code means the parsed status is draft, so the order shows "草稿".
    if (statusCode.isEmpty())
        return purchase_status::label(status);
    // The label can differ from the parsed status: " pending" with a leading blank parses as
    // pending and may be confirmed, yet shows as sent because labelOf does not trim.
    return labelOf(statusCode).value_or(statusCode);
}

std::optional<QString> Purchase::labelOf(const QString &code)
{
    for (PurchaseStatus s : purchase_status::known())
        if (purchase_status::code(s) == code)
            return purchase_status::label(s);
    return std::nullopt;
}

// The final cut limits whatever text comes back to the ten characters of a plain date.
QString Purchase::dateOnly() const
{
    // A time with a zone counts by the local day it falls on ("…T20:00:00Z" is the next morning here).
    return localTimeText(createdAt, QStringLiteral("yyyy-MM-dd")).left(10);
}

Purchase Purchase::fromJson(const QJsonObject &json)
{
    Purchase p;
    p.id = _int(json.value(QStringLiteral("id")));
    p.orderNo = _str(json.value(QStringLiteral("order_no")));
    // The flat name when its text is not empty, else the name of the nested record (none unless an object).
    p.supplierName =
        lenient::_strOr(json.value(QStringLiteral("supplier_name")),
                        lenient::_obj(json.value(QStringLiteral("supplier"))).value(QStringLiteral("name")));
    p.warehouseName =
        lenient::_strOr(json.value(QStringLiteral("warehouse_name")),
                        lenient::_obj(json.value(QStringLiteral("warehouse"))).value(QStringLiteral("name")));
    p.totalAmount = _dbl(json.value(QStringLiteral("total_amount")));
    p.paidAmount = _dbl(json.value(QStringLiteral("paid_amount")));
    p.debtAmount = _dbl(json.value(QStringLiteral("debt_amount")));
    p.freight = _dbl(json.value(QStringLiteral("freight")));
    // The presence of "item_count" decides, even when its value is null or unreadable; the "items"
    // list is counted only when that key is missing altogether. With neither, the count stays 0.
    if (json.contains(QStringLiteral("item_count")))
        p.itemCount = _int(json.value(QStringLiteral("item_count")));
    else if (const QJsonValue items = json.value(QStringLiteral("items")); items.isArray())
        p.itemCount = items.toArray().size();
    p.statusCode = _str(json.value(QStringLiteral("status")));
    // Parsed from the stored code, so statusCode has to be filled first.
    p.status = purchase_status::parse(p.statusCode);
    p.createdAt = _str(json.value(QStringLiteral("created_at")));
    return p;
}

// Debt is summed from each row's own debt amount, not derived as total minus paid, so the three
// totals need not agree when the rows do not.
PurchaseSummary PurchaseSummary::of(const QList<Purchase> &rows)
{
    PurchaseSummary s;
    s.count = int(rows.size());
    MoneySum total, paid, debt;
    for (const Purchase &p : rows) {
        total += p.totalAmount;
        paid += p.paidAmount;
        debt += p.debtAmount;
    }
    s.totalAmount = total.value();
    s.paidAmount = paid.value();
    s.debtAmount = debt.value();
    return s;
}
