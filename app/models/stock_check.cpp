/*
 * Turns the server's JSON for stock counts into list rows, detail lines and sheet lines, and a
 * sheet line back into the JSON item that is sent. Status and approval codes go through two tables
 * that hold code and label side by side, so parsing and display stay in step. A list row comes
 * from StockCheckRow::fromJson, and withStateOf later lays the state of a detail answer over a
 * copy of it. Detail lines feed StockCheckSummary::of, which leaves it to hasDiff what counts as a
 * difference. Sheet lines keep the typed text, and actualValue reads the number from it anew at
 * each call.
 */
#include "stock_check.h"

#include "app/models/biz_extra.h"
#include "app/models/customer.h"
#include "erp_core/util/json_readers.h"
#include "erp_core/util/number_text.h"

#include <QJsonArray>

#include <cmath>
#include <cstddef>

namespace {
// The code is converted as Latin-1 and the label as UTF-8, so Chinese text may stand in the label
// but not in the code.
template <typename E> struct CodeInfo {
    E value;
    const char *code;
    const char *label;
};

// In declared order: the first code that equals the text wins; the last entry is the fallback.
const CodeInfo<StockCheckStatus> kStatuses[] = {
    {StockCheckStatus::draft, "draft", "草稿"},           {StockCheckStatus::pending, "pending", "进行中"},
    {StockCheckStatus::submitted, "submitted", "待审核"}, {StockCheckStatus::completed, "completed", "已完成"},
    {StockCheckStatus::cancelled, "cancelled", "已取消"}, {StockCheckStatus::unknown, "", "未知"}};

// The unknown entry has to stay last here too: infoOf and parseCode find their fallback by
// position, not by value.
const CodeInfo<StockCheckApproval> kApprovals[] = {{StockCheckApproval::none, "none", "无需审批"},
                                                   {StockCheckApproval::pending, "pending", "待审批"},
                                                   {StockCheckApproval::approved, "approved", "已批准"},
                                                   {StockCheckApproval::unknown, "", "—"}};

// The table is taken by reference to the array, so N is deduced and a new entry needs no size
// changed elsewhere. A value without an entry gets the last one, so the returned reference is
// valid in either case.
template <typename E, std::size_t N> const CodeInfo<E> &infoOf(const CodeInfo<E> (&table)[N], E value)
{
    for (const CodeInfo<E> &i : table)
        if (i.value == value)
            return i;
    return table[N - 1];
}

template <typename E, std::size_t N> E parseCode(const CodeInfo<E> (&table)[N], const QString &text)
{
    const QString code = text.trimmed();
    // Stops before the last entry, so the fallback's own code is not compared; a text that matches
    // nothing, the empty one included, reaches it through the return below.
    for (std::size_t i = 0; i + 1 < N; ++i)
        if (code == QLatin1String(table[i].code))
            return table[i].value;
    return table[N - 1].value;
}

// QJsonObject::value gives undefined for an absent key, so absent and null are treated alike. A 0,
// a false or an empty text does count as held.
bool holds(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return !v.isUndefined() && !v.isNull();
}

QJsonObject objectAt(const QJsonObject &o, const char *key)
{
    return lenient::_obj(o.value(QLatin1String(key)));
}

// The fallback is a value already looked up, not a key, because it may sit in another object, such
// as the "name" of the nested warehouse.
QString textOr(const QJsonObject &o, const char *key, const QJsonValue &fallback)
{
    return lenient::_strOr(o.value(QLatin1String(key)), fallback);
}

// The value of key when it holds one (not null), else that of the other key.
QJsonValue valueOr(const QJsonObject &o, const char *key, const char *other)
{
    return holds(o, key) ? o.value(QLatin1String(key)) : o.value(QLatin1String(other));
}

// The status text of a count: its workflow's when not empty, else the top-level one.
QString statusTextOf(const QJsonObject &json, const QJsonObject &workflow)
{
    const QString inner = lenient::_str(workflow.value(QLatin1String("status")));
    return inner.isEmpty() ? lenient::_str(json.value(QLatin1String("status"))) : inner;
}
} // namespace

QString stockCheckStatusCode(StockCheckStatus status)
{
    return QString::fromLatin1(infoOf(kStatuses, status).code);
}

QString stockCheckStatusLabel(StockCheckStatus status)
{
    return QString::fromUtf8(infoOf(kStatuses, status).label);
}

StockCheckStatus parseStockCheckStatus(const QString &text)
{
    return parseCode(kStatuses, text);
}

// Kept by hand beside kStatuses: a status added to the enum is not offered until it is listed here
// as well.
QList<StockCheckStatus> stockCheckStatusChoices()
{
    return {StockCheckStatus::draft, StockCheckStatus::pending, StockCheckStatus::submitted,
            StockCheckStatus::completed, StockCheckStatus::cancelled};
}

QString stockCheckApprovalCode(StockCheckApproval approval)
{
    return QString::fromLatin1(infoOf(kApprovals, approval).code);
}

QString stockCheckApprovalLabel(StockCheckApproval approval)
{
    return QString::fromUtf8(infoOf(kApprovals, approval).label);
}

StockCheckApproval parseStockCheckApproval(const QString &text)
{
    return parseCode(kApprovals, text);
}

QList<StockCheckAction> stockCheckActions(StockCheckStatus status, StockCheckApproval approval)
{
    switch (status) {
    case StockCheckStatus::draft: return {StockCheckAction::cancel};
    case StockCheckStatus::pending: return {StockCheckAction::cancel, StockCheckAction::submit};
    case StockCheckStatus::submitted:
        if (approval == StockCheckApproval::pending)
            return {StockCheckAction::cancel, StockCheckAction::reject, StockCheckAction::approveDiff};
        // Reached with approval none, approved or unknown. A row whose answer had no workflow
        // object has approval unknown, so it is offered the plain approve step.
        return {StockCheckAction::cancel, StockCheckAction::approve};
    // The states without steps are named instead of covered by a default, so a compiler that
    // checks enum switches can point out a status added later.
    case StockCheckStatus::completed:
    case StockCheckStatus::cancelled:
    case StockCheckStatus::unknown: break;
    }
    return {};
}

StockCheckRow StockCheckRow::fromJson(const QJsonObject &json)
{
    const QJsonObject warehouse = objectAt(json, "warehouse");
    const QJsonObject op = objectAt(json, "operator");
    const bool hasWorkflow = json.value(QLatin1String("workflow")).isObject();
    const QJsonObject workflow = objectAt(json, "workflow");

    StockCheckRow row;
    row.id = lenient::_int(json.value(QLatin1String("id")));
    row.checkNo = textOr(json, "check_no", json.value(QLatin1String("code")));
    // Tests for the key alone, unlike holds: a "warehouse_id" sent as null is read as it stands,
    // and the nested warehouse's id is used when the key is absent.
    row.warehouseId =
        lenient::_int(json.contains(QLatin1String("warehouse_id")) ? json.value(QLatin1String("warehouse_id"))
                                                                   : warehouse.value(QLatin1String("id")));
    row.warehouseName = textOr(json, "warehouse_name", warehouse.value(QLatin1String("name")));
    row.operatorName = textOr(json, "operator_name", op.value(QLatin1String("name")));
    row.status = parseStockCheckStatus(statusTextOf(json, workflow));
    row.approval = hasWorkflow
                       ? parseStockCheckApproval(lenient::_str(workflow.value(QLatin1String("approval_status"))))
                       : StockCheckApproval::unknown;
    // The workflow's mark wins whenever it is not null, even when it is false; "is_frozen" is
    // consulted only without it.
    row.frozen = lenient::custBool(holds(workflow, "frozen") ? workflow.value(QLatin1String("frozen"))
                                                             : json.value(QLatin1String("is_frozen")));
    row.itemCount = lenient::_int(json.value(QLatin1String("item_count")));
    row.createdAt = lenient::_str(json.value(QLatin1String("created_at")));
    row.notes = lenient::_str(valueOr(json, "notes", "remark"));
    return row;
}

QString StockCheckRow::statusText() const
{
    return completedAwaitingApproval() ? QStringLiteral("已完成·待审批") : stockCheckStatusLabel(status);
}

std::optional<StockCheckRow> StockCheckRow::withStateOf(const QJsonObject &detailAnswer) const
{
    const QJsonValue data = detailAnswer.value(QLatin1String("data"));
    // The answer may wrap the detail in "data" or be the detail itself.
    const QJsonObject d = data.isObject() ? data.toObject() : detailAnswer;
    const QJsonObject workflow = objectAt(d, "workflow");
    // Has to come before the state is copied: fromJson would read a missing status as unknown, and
    // that would overwrite the good state the row already has.
    if (statusTextOf(d, workflow).trimmed().isEmpty())
        return std::nullopt;
    const StockCheckRow read = fromJson(d);
    // Starts from a copy of this row, so the id, names, item count and notes stay those of the
    // list; the detail supplies the state fields and nothing else.
    StockCheckRow out = *this;
    out.status = read.status;
    out.approval = read.approval;
    // A detail that says nothing of the freeze leaves the mark as it was.
    if (holds(workflow, "frozen") || holds(d, "is_frozen"))
        out.frozen = read.frozen;
    return out;
}

StockCheckItem StockCheckItem::fromJson(const QJsonObject &json)
{
    const QJsonObject product = objectAt(json, "product");
    StockCheckItem item;
    item.productName = textOr(json, "product_name", product.value(QLatin1String("name")));
    item.sku = textOr(json, "product_sku", product.value(QLatin1String("spec")));
    // The second key is used when the first is absent or null, not when it is 0: a
    // "system_quantity" of 0 beside a "stock_quantity" of 5 gives 0.
    item.bookQuantity = lenient::_dbl(valueOr(json, "system_quantity", "stock_quantity"));
    item.countedQuantity = lenient::_dbl(valueOr(json, "actual_quantity", "count_quantity"));
    return item;
}

namespace {
// Elements that are not objects are dropped, so the result can be shorter than the array and its
// indexes need not match.
QList<StockCheckItem> itemsOf(const QJsonArray &list)
{
    QList<StockCheckItem> out;
    for (const QJsonValue &v : list)
        if (v.isObject())
            out.append(StockCheckItem::fromJson(v.toObject()));
    return out;
}
} // namespace

QList<StockCheckItem> StockCheckItem::parseItems(const QJsonObject &answer)
{
    const QJsonValue d = holds(answer, "data") ? answer.value(QLatin1String("data")) : QJsonValue(answer);
    if (d.isObject()) {
        const QJsonObject o = d.toObject();
        // The order of the keys is their priority. A list without any object does not end the
        // search: with "items" empty and two objects in "details", the two details are returned.
        for (const char *key : {"items", "details", "lines"}) {
            const QJsonValue v = o.value(QLatin1String(key));
            if (!v.isArray())
                continue;
            const QList<StockCheckItem> lines = itemsOf(v.toArray());
            if (!lines.isEmpty())
                return lines;
        }
    }
    // An object that got this far had no usable list and gives an empty result, as does a "data"
    // that is neither object nor list.
    return d.isArray() ? itemsOf(d.toArray()) : QList<StockCheckItem>{};
}

bool StockCheckItem::hasDiff() const
{
    const double d = difference();
    // The tolerance keeps tiny rounding differences out: 10.00005 counted against 10 is no
    // difference, 9.5 against 10 is one. NaN does not count as one either.
    return !std::isnan(d) && std::fabs(d) > 0.0001;
}

StockCheckSummary StockCheckSummary::of(const QList<StockCheckItem> &items)
{
    StockCheckSummary s;
    for (const StockCheckItem &item : items) {
        if (!item.hasDiff())
            continue;
        ++s.withDiff;
        // hasDiff has already ruled out zero and NaN, so what is not above 0 is a shortage and
        // withDiff equals surpluses plus shortages. Book 10, 10, 5 counted as 12, 10, 4 gives
        // withDiff 2, one surplus and one shortage.
        if (item.difference() > 0)
            ++s.surpluses;
        else
            ++s.shortages;
    }
    return s;
}

namespace {
// A product id: a JSON number truncated, a whole decimal text read; anything else 0.
qint64 idOf(const QJsonValue &v)
{
    return v.isDouble() || v.isString() ? lenient::_int(v) : 0;
}

// Leaves productId at 0 for the caller to set, since fromStock and fromPicked find it differently.
// Both arguments are the same object when the data has no nested product.
StockCheckLine lineOf(const QJsonObject &product, const QJsonObject &outer)
{
    StockCheckLine line;
    line.name = lenient::_str(product.value(QLatin1String("name")));
    if (line.name.isEmpty())
        line.name = lenient::_str(outer.value(QLatin1String("product_name")));
    line.spec = lenient::_str(product.value(QLatin1String("spec")));
    line.unit = lenient::_str(product.value(QLatin1String("unit")));
    line.barcode = lenient::_str(product.value(QLatin1String("barcode")));
    // The outer "quantity" wins whenever it reads as a number, 0 included; "stock_qty" fills in
    // only when it does not.
    line.bookQuantity = jsonDoubleOrNull(outer.value(QLatin1String("quantity")))
                            .value_or(jsonDoubleOrNull(product.value(QLatin1String("stock_qty"))).value_or(0));
    return line;
}
} // namespace

std::optional<StockCheckLine> StockCheckLine::fromStock(const QJsonObject &entry)
{
    const bool inner = entry.value(QLatin1String("product")).isObject();
    const QJsonObject product = inner ? entry.value(QLatin1String("product")).toObject() : entry;
    qint64 id = idOf(product.value(QLatin1String("id")));
    // A stock row without its product object: its own "id" is the row's, "product_id" the product's.
    if (!inner && holds(entry, "product_id"))
        id = idOf(entry.value(QLatin1String("product_id")));
    // idOf gives 0 for what it cannot read, so this one test turns away missing, unreadable and
    // negative ids before they could become the line's key.
    if (id <= 0)
        return std::nullopt;
    StockCheckLine line = lineOf(product, entry);
    line.productId = id;
    return line;
}

// Does not look at "product_id", unlike fromStock: for {"id": 7, "product_id": 3} fromStock gives
// product 3, this gives 7.
std::optional<StockCheckLine> StockCheckLine::fromPicked(const QJsonObject &data)
{
    const QJsonValue p = data.value(QLatin1String("product"));
    const QJsonObject product = p.isObject() ? p.toObject() : data;
    const qint64 id = idOf(product.value(QLatin1String("id")));
    if (id <= 0)
        return std::nullopt;
    StockCheckLine line = lineOf(product, data);
    line.productId = id;
    return line;
}

// An empty result has two causes, blank text and unreadable text; countBlank and countUnreadable
// tell them apart.
std::optional<double> StockCheckLine::actualValue() const
{
    const QString t = counted.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return parseDecimalText(t);
}

double StockCheckLine::diff() const
{
    // With a book quantity of 8, a typed "5" gives -3 and a blank gives 8 - 8 = 0.
    return actualValue().value_or(bookQuantity) - bookQuantity;
}

// Rule out countUnreadable() before calling this: unreadable text yields no value, just like a
// blank, and would go out as the book quantity.
QJsonObject StockCheckLine::toItem() const
{
    QJsonObject item{{QStringLiteral("product_id"), QJsonValue(productId)},
                     {QStringLiteral("actual_quantity"), actualValue().value_or(bookQuantity)}};
    const QString reason = remark.trimmed();
    if (!reason.isEmpty())
        item.insert(QStringLiteral("remark"), reason);
    return item;
}

QString stockCheckSignedText(double difference)
{
    // Compares with exact zero, not with the tolerance of hasDiff, so a difference of 0.00005
    // still gets a sign.
    if (difference == 0)
        return QStringLiteral("0");
    // The sign is written here and the size passed through fabs, so quantityText does not add a
    // second minus.
    return (difference > 0 ? QStringLiteral("+") : QStringLiteral("-")) + quantityText(std::fabs(difference));
}
