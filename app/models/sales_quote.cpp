/*
 * Turns quotation JSON into SalesQuote and QuoteItem values, writes lines back as request JSON,
 * and derives the texts and the due check for display. SalesQuote::fromJson drives the reading: it
 * hands the status code and label to quoteStatusParse and the objects under "items" to
 * QuoteItem::fromJson. The parser compares against the same code and label functions that produce
 * those texts, so both directions stay in step. The only shared state is one constant list of
 * statuses.
 */
#include "sales_quote.h"

#include "app/models/barcode_combo.h"
#include "app/models/biz_extra.h"
#include "erp_core/util/json_readers.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>

namespace quote_readers {
// A value jsonNum cannot read takes the fallback, so the caller decides what absence means: 1 for
// a unit rate, 0 for amounts.
double _double(const QJsonValue &v, double fallback)
{
    const std::optional<JsonNumber> n = jsonNum(v);
    return n ? n->toDouble() : fallback;
}
} // namespace quote_readers

using catalog_readers::_intOrNull;
using quote_readers::_double;

QString quoteStatusCode(QuoteStatus status)
{
    switch (status) {
    case QuoteStatus::open: return QStringLiteral("open");
    case QuoteStatus::converted: return QStringLiteral("converted");
    case QuoteStatus::cancelled: return QStringLiteral("cancelled");
    case QuoteStatus::expired: return QStringLiteral("expired");
    case QuoteStatus::unknown: break;
    }
    return QString();
}

QString quoteStatusLabel(QuoteStatus status)
{
    switch (status) {
    case QuoteStatus::open: return QStringLiteral("报价中");
    case QuoteStatus::converted: return QStringLiteral("已转单");
    case QuoteStatus::cancelled: return QStringLiteral("已作废");
    case QuoteStatus::expired: return QStringLiteral("已过期");
    case QuoteStatus::unknown: break;
    }
    return QStringLiteral("未知");
}

const QList<QuoteStatus> &quoteFilterStatuses()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. quoteStatusParse searches this list too: a state left out of it is neither offered
    // nor recognised.
    static const QList<QuoteStatus> statuses{QuoteStatus::open, QuoteStatus::converted, QuoteStatus::cancelled,
                                             QuoteStatus::expired};
    return statuses;
}

QuoteStatus quoteStatusParse(const QString &code, const std::optional<QString> &label)
{
    const QString c = code.trimmed().toLower();
    // The code wins over the label: " Open " becomes "open" and matches here. Unknown is not in
    // the list, so its empty code cannot match an empty status.
    for (QuoteStatus s : quoteFilterStatuses())
        if (c == quoteStatusCode(s))
            return s;
    if (!label || label->trimmed().isEmpty())
        return QuoteStatus::unknown;
    // Reached only when the code matched nothing: code "done" with label "已转单" gives converted.
    const QString l = label->trimmed();
    for (QuoteStatus s : quoteFilterStatuses())
        if (l == quoteStatusLabel(s))
            return s;
    return QuoteStatus::unknown;
}

QuoteItem QuoteItem::fromJson(const QJsonObject &map)
{
    QuoteItem i;
    i.productId = _intOrNull(map.value(QLatin1String("product_id")));
    i.productName = lenient::_str(map.value(QLatin1String("product_name")));
    i.spec = lenient::_str(map.value(QLatin1String("spec")));
    i.unitName = lenient::_str(map.value(QLatin1String("unit_name")));
    i.unitRate = _double(map.value(QLatin1String("unit_rate")), 1);
    i.quantity = _double(map.value(QLatin1String("quantity")), 0);
    i.unitPrice = _double(map.value(QLatin1String("unit_price")), 0);
    return i;
}

QJsonObject QuoteItem::toRequest() const
{
    // A line without a product still sends the "product_id" key, holding null, so the set of keys
    // is the same for every line.
    return QJsonObject{
        {QStringLiteral("product_id"), productId ? QJsonValue(*productId) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("product_name"), productName},
        {QStringLiteral("spec"), spec},
        {QStringLiteral("unit_name"), unitName},
        {QStringLiteral("unit_rate"), unitRate},
        {QStringLiteral("quantity"), quantity},
        {QStringLiteral("unit_price"), unitPrice}};
}

SalesQuote SalesQuote::fromJson(const QJsonObject &map)
{
    SalesQuote q;
    q.id = catalog_readers::_int(map.value(QLatin1String("id")));
    q.quoteNo = lenient::_str(map.value(QLatin1String("quote_no")));
    q.customerId = _intOrNull(map.value(QLatin1String("customer_id")));
    q.customerName = lenient::_str(map.value(QLatin1String("customer_name")));
    q.validUntil = catalog_readers::_strOrNull(map.value(QLatin1String("valid_until")));
    q.totalAmount = _double(map.value(QLatin1String("total_amount")), 0);
    // Trimmed but not lowered: " Void " is kept as "Void" for display, while quoteStatusParse
    // lowers its own copy.
    q.statusCode = lenient::_str(map.value(QLatin1String("status"))).trimmed();
    q.status = quoteStatusParse(q.statusCode, catalog_readers::_strOrNull(map.value(QLatin1String("status_label"))));
    const QJsonValue cancel = map.value(QLatin1String("can_cancel"));
    q.canCancel = cancel.isBool() && cancel.toBool();
    q.createdAt = lenient::_str(map.value(QLatin1String("created_at")));
    for (const QJsonObject &o : catalog_readers::objectsOf(map.value(QLatin1String("items"))))
        q.items.append(QuoteItem::fromJson(o));
    return q;
}

QString SalesQuote::displayCustomer() const
{
    const QString name = customerName.trimmed();
    return name.isEmpty() ? QStringLiteral("散客") : name;
}

bool SalesQuote::isPastDueOn(QDate today) const
{
    if (!validUntil || validUntil->isEmpty())
        return false;
    const QString text = *validUntil;
    QDateTime until;
    const QDate day = QDate::fromString(text, Qt::ISODate);
    // QDate's ISO reading can also accept a date followed by a time. The length test sends such
    // text to the other branch, which keeps the time and zone.
    if (day.isValid() && text.size() == 10)
        until = QDateTime(day, QTime(0, 0));
    else
        until = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!until.isValid())
        return false;
    // Compared with the start of today, strictly: valid until 2024-03-05 is not past due on the
    // 5th, but is on the 6th. Converting to local time first can move a zoned time to another day.
    return until.toLocalTime() < QDateTime(today, QTime(0, 0));
}

QString SalesQuote::shownNumber() const
{
    return quoteNo.isEmpty() ? QStringLiteral("#") + QString::number(id) : quoteNo;
}
