/*
 * Reads supplier inquiries, their lines and quotations from JSON, answers questions about them,
 * and writes the bodies sent back. A status code is parsed once into the enum, and the label, hint
 * and permission functions work from that; the code is kept beside it so that a badge can still
 * show one the client does not know. The detail compares its quotations by position, and the
 * functions that return a whole quotation build on those positions. Reading turns absent dates
 * into empty optionals, and the payload leaves such a date out again.
 */
#include "inquiry.h"

#include "app/models/biz_extra.h"
#include "app/utils/time_text.h"

#include <QJsonArray>

#include <iterator>

using lenient::_dbl;
using lenient::_int;
using lenient::_str;

namespace {

// One row of the status table. The unknown row has to stay last, because infoOf falls back on the
// last row for a status it cannot find.
struct StatusInfo {
    InquiryStatus status;
    const char *code;
    const char *label;
    const char *hint;
};

// clang-format off
const StatusInfo kStatuses[] = {
    {InquiryStatus::draft, "draft", "草稿", "还没发给供应商"},
    {InquiryStatus::sent, "sent", "已发送", "等供应商报价"},
    {InquiryStatus::received, "received", "已收报价", "可以比价并选定"},
    {InquiryStatus::ordered, "ordered", "已转采购", "已生成采购单"},
    {InquiryStatus::closed, "closed", "已关闭", "不再跟进"},
    {InquiryStatus::unknown, "", "未知", ""},
};
// clang-format on

const StatusInfo &infoOf(InquiryStatus status)
{
    for (const StatusInfo &info : kStatuses)
        if (info.status == status)
            return info;
    return kStatuses[std::size(kStatuses) - 1];
}

// Folds an empty text into "no value", so callers need only test the optional to see whether a
// date was given.
std::optional<QString> nonEmpty(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// A nested "supplier" or "product" is an object or absent; anything else counts as absent.
QJsonObject nested(const QJsonObject &json, const char *key)
{
    return json.value(QLatin1String(key)).toObject();
}

// Builds one T for each object in the array through T::fromJson. A value that is not an array
// gives an empty list, and elements that are not objects are dropped, so a position in the result
// can differ from the one in the answer.
template <typename T> QList<T> objectsOf(const QJsonValue &value)
{
    QList<T> out;
    for (const QJsonValue &v : value.toArray())
        if (v.isObject())
            out.append(T::fromJson(v.toObject()));
    return out;
}

} // namespace

InquiryStatus parseInquiryStatus(const QString &code)
{
    const QString trimmed = code.trimmed();
    // The unknown row is passed over, so its empty code is never a match; an empty or blank code
    // reaches the return below instead.
    for (const StatusInfo &info : kStatuses)
        if (info.status != InquiryStatus::unknown && trimmed == QLatin1String(info.code))
            return info.status;
    return InquiryStatus::unknown;
}

QString inquiryStatusCode(InquiryStatus status)
{
    return QString::fromUtf8(infoOf(status).code);
}

QString inquiryStatusLabel(InquiryStatus status)
{
    return QString::fromUtf8(infoOf(status).label);
}

QString inquiryStatusHint(InquiryStatus status)
{
    return QString::fromUtf8(infoOf(status).hint);
}

QList<InquiryStatus> inquiryStatusChoices()
{
    // Listed by hand, not taken from the table: a new status has to be added here too before the
    // filter offers it.
    return {InquiryStatus::draft, InquiryStatus::sent, InquiryStatus::received, InquiryStatus::ordered,
            InquiryStatus::closed};
}

bool canReceiveQuotation(InquiryStatus status)
{
    // An unknown status passes this test, which is why canDecideInquiry excludes it separately.
    return status != InquiryStatus::ordered && status != InquiryStatus::closed;
}

bool canDecideInquiry(InquiryStatus status)
{
    return canReceiveQuotation(status) && status != InquiryStatus::unknown;
}

QString inquiryStatusBadgeText(InquiryStatus status, const QString &code)
{
    // A code of blanks counts as empty here and falls through to the label.
    if (status == InquiryStatus::unknown && !code.trimmed().isEmpty())
        return code.trimmed();
    return inquiryStatusLabel(status);
}

InquiryRow InquiryRow::fromJson(const QJsonObject &json)
{
    InquiryRow r;
    r.id = _int(json.value("id"));
    r.inquiryNo = _str(json.value("inquiry_no"));
    r.title = _str(json.value("title"));
    r.expectedDate = nonEmpty(_str(json.value("expected_date")));
    // Stored before the status is parsed from it, so the enum and the text kept for the badge come
    // from the same trimmed code.
    r.statusCode = _str(json.value("status")).trimmed();
    r.status = parseInquiryStatus(r.statusCode);
    r.quantity = _dbl(json.value("quantity"));
    r.amount = _dbl(json.value("amount"));
    r.supplierName = _str(nested(json, "supplier").value("name"));
    r.notes = _str(json.value("notes"));
    r.createdAt = _str(json.value("created_at"));
    return r;
}

QString InquiryRow::dateOnly() const
{
    // A time with a zone falls on the local calendar's day, which may not be the one it was written on.
    if (const QString local = localTimeText(createdAt, QStringLiteral("yyyy-MM-dd")); local != createdAt)
        return local;
    // Reached when the conversion handed the text back unchanged: "2024-11-05 09:30" gives
    // "2024-11-05", and a text shorter than ten characters is returned whole.
    return createdAt.size() >= 10 ? createdAt.left(10) : createdAt;
}

InquiryDetail InquiryRow::toDetail() const
{
    // Items and quotations stay empty in this copy, so until the full inquiry replaces it the
    // total quantity is 0 and there is no lowest or fastest quotation.
    InquiryDetail d;
    d.inquiryNo = inquiryNo;
    d.title = title;
    d.expectedDate = expectedDate;
    d.status = status;
    d.statusCode = statusCode;
    d.notes = notes;
    return d;
}

InquiryLine InquiryLine::fromJson(const QJsonObject &json)
{
    const QJsonObject product = nested(json, "product");
    InquiryLine l;
    l.productId = _int(json.value("product_id"));
    l.productName = _str(product.value("name"));
    l.spec = _str(product.value("spec"));
    l.unit = _str(product.value("unit"));
    l.quantity = _dbl(json.value("quantity"));
    l.unitPrice = _dbl(json.value("unit_price"));
    return l;
}

InquiryQuotation InquiryQuotation::fromJson(const QJsonObject &json)
{
    const QJsonObject supplier = nested(json, "supplier");
    InquiryQuotation q;
    q.id = _int(json.value("id"));
    q.supplierId = _int(json.value("supplier_id"));
    // An id of 0 counts as not sent. With supplier_id 0 and an embedded supplier whose id is 7,
    // the quotation gets 7.
    if (q.supplierId == 0)
        q.supplierId = _int(supplier.value("id"));
    q.supplierName = _str(supplier.value("name"));
    q.totalAmount = _dbl(json.value("total_amount"));
    q.deliveryDays = _int(json.value("delivery_days"));
    q.status = _str(json.value("status"));
    q.submittedAt = nonEmpty(_str(json.value("submitted_at")));
    q.notes = _str(json.value("notes"));
    return q;
}

QString InquiryQuotation::statusLabel() const
{
    // Acceptance is tested first, so a chosen quotation never reads as waiting, even without a
    // total or a submission time.
    if (isAccepted())
        return QStringLiteral("已选定");
    if (!isFilled())
        return QStringLiteral("等报价");
    return QStringLiteral("待定");
}

InquiryDetail InquiryDetail::fromJson(const QJsonObject &json)
{
    InquiryDetail d;
    d.inquiryNo = _str(json.value("inquiry_no"));
    d.title = _str(json.value("title"));
    d.expectedDate = nonEmpty(_str(json.value("expected_date")));
    d.statusCode = _str(json.value("status")).trimmed();
    d.status = parseInquiryStatus(d.statusCode);
    d.notes = _str(json.value("notes"));
    d.items = objectsOf<InquiryLine>(json.value("items"));
    d.quotations = objectsOf<InquiryQuotation>(json.value("quotations"));
    return d;
}

QList<InquiryQuotation> InquiryDetail::filledQuotations() const
{
    QList<InquiryQuotation> out;
    for (const InquiryQuotation &q : quotations)
        if (q.isFilled())
            out.append(q);
    return out;
}

std::optional<int> InquiryDetail::lowestIndex() const
{
    std::optional<int> best;
    for (int i = 0; i < quotations.size(); ++i) {
        const InquiryQuotation &q = quotations.at(i);
        // The negated form also skips a total that is NaN, which a test for "<= 0" would let
        // through.
        if (!(q.totalAmount > 0))
            continue;
        // The strict comparison keeps the earlier one on a tie: totals 0, 120, 95, 95 give
        // position 2.
        if (!best || q.totalAmount < quotations.at(*best).totalAmount)
            best = i;
    }
    return best;
}

std::optional<int> InquiryDetail::fastestIndex() const
{
    std::optional<int> best;
    for (int i = 0; i < quotations.size(); ++i) {
        const InquiryQuotation &q = quotations.at(i);
        // Delivery days alone do not show that a supplier has quoted, so both conditions are
        // needed. An unfilled quotation with 2 days, then filled ones with 0, 5 and 3 days, give
        // position 3.
        if (!q.isFilled() || q.deliveryDays <= 0)
            continue;
        if (!best || q.deliveryDays < quotations.at(*best).deliveryDays)
            best = i;
    }
    return best;
}

std::optional<InquiryQuotation> InquiryDetail::lowestQuotation() const
{
    // The condition asks whether there is a position at all, so position 0 counts as found.
    if (const auto i = lowestIndex())
        return quotations.at(*i);
    return std::nullopt;
}

std::optional<InquiryQuotation> InquiryDetail::fastestQuotation() const
{
    if (const auto i = fastestIndex())
        return quotations.at(*i);
    return std::nullopt;
}

double InquiryDetail::totalQuantity() const
{
    // Quantities are added whatever their units: lines of 2 and 3.5 give 5.5, and no lines give 0.
    double sum = 0.0;
    for (const InquiryLine &l : items)
        sum += l.quantity;
    return sum;
}

InquiryOptionItem InquiryOptionItem::fromJson(const QJsonObject &json)
{
    InquiryOptionItem o;
    o.id = _int(json.value("id"));
    o.name = _str(json.value("name"));
    const QString spec = _str(json.value("spec"));
    QString contact;
    const QJsonValue person = json.value("contact_person");
    // The phone is read only when contact_person is missing or null; an empty contact_person does
    // not bring it in.
    if (!person.isNull() && !person.isUndefined())
        contact = _str(person);
    else
        contact = _str(json.value("phone"));
    // A spec wins over the contact, except when it is empty or the literal text "null".
    o.extra = (!spec.isEmpty() && spec != QLatin1String("null")) ? spec : contact;
    return o;
}

QString InquiryOptionItem::label() const
{
    if (extra.isEmpty())
        return name;
    return name + QStringLiteral("（") + extra + QStringLiteral("）");
}

QJsonObject InquiryDraftLine::toJson() const
{
    return QJsonObject{{"product_id", productId}, {"quantity", quantity}};
}

QJsonObject InquiryPayload::toJson() const
{
    QJsonObject o;
    o.insert("title", title.trimmed());
    // Without a date the key is left out altogether, whereas title and notes are sent even when
    // empty.
    if (expectedDate && !expectedDate->isEmpty())
        o.insert("expected_date", *expectedDate);
    o.insert("notes", notes.trimmed());
    // An empty list still goes out as an empty array, so supplier_ids and items are both always
    // present in the body.
    QJsonArray suppliers;
    for (qint64 id : supplierIds)
        suppliers.append(id);
    o.insert("supplier_ids", suppliers);
    QJsonArray lines;
    for (const InquiryDraftLine &l : items)
        lines.append(l.toJson());
    o.insert("items", lines);
    return o;
}

QJsonObject QuotationLineInput::toJson() const
{
    // Rounding goes through text and back, so the body carries a number, not a string: 12.3456
    // becomes "12.35" and then 12.35.
    return QJsonObject{{"product_id", productId}, {"unit_price", QString::number(unitPrice, 'f', 2).toDouble()}};
}
