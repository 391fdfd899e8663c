/*
 * Reads transfer orders from the server's JSON and builds the JSON body of a new order. Reading
 * starts at StockTransfer::fromJson, which hands the status to transferStatusParse and the lines
 * to TransferItem::fromJson; writing starts at TransferPayload::toJson, which asks its lines for
 * their own objects. Parsing and filtering share one list of states, and the codes come from
 * transferStatusCode alone.
 */
#include "stock_transfer.h"

#include "app/models/biz_extra.h"
#include "app/utils/time_text.h"

#include <QJsonArray>

QString transferStatusCode(TransferStatus status)
{
    switch (status) {
    case TransferStatus::pending: return QStringLiteral("pending");
    case TransferStatus::completed: return QStringLiteral("completed");
    case TransferStatus::cancelled: return QStringLiteral("cancelled");
    case TransferStatus::unknown: break;
    }
    return QString();
}

QString transferStatusLabel(TransferStatus status)
{
    switch (status) {
    case TransferStatus::pending: return QStringLiteral("待确认");
    case TransferStatus::completed: return QStringLiteral("已完成");
    case TransferStatus::cancelled: return QStringLiteral("已取消");
    case TransferStatus::unknown: break;
    }
    return QStringLiteral("未知");
}

TransferStatus transferStatusParse(const QString &text)
{
    // A state is recognised only if transferFilterStatuses lists it, so a new state needs an entry
    // there as well as a code, or it parses as unknown.
    const QString code = text.trimmed();
    for (TransferStatus s : transferFilterStatuses())
        if (code == transferStatusCode(s))
            return s;
    return TransferStatus::unknown;
}

const QList<TransferStatus> &transferFilterStatuses()
{
    static const QList<TransferStatus> statuses{TransferStatus::pending, TransferStatus::completed,
                                                TransferStatus::cancelled};
    return statuses;
}

TransferItem TransferItem::fromJson(const QJsonObject &map)
{
    return {lenient::_dbl(map.value(QLatin1String("quantity")))};
}

StockTransfer StockTransfer::fromJson(const QJsonObject &map)
{
    // The flat name is tried first and the name inside the related object is the fallback. The
    // lambda holds map by reference and is used only within this call.
    const auto warehouseName = [&map](const char *objectKey, const char *nameKey) {
        return lenient::_strOr(map.value(QLatin1String(nameKey)),
                               lenient::_obj(map.value(QLatin1String(objectKey))).value(QLatin1String("name")));
    };
    StockTransfer t;
    t.id = lenient::_int(map.value(QLatin1String("id")));
    t.transferNo = lenient::_str(map.value(QLatin1String("transfer_no")));
    t.fromWarehouseName = warehouseName("from_warehouse", "from_warehouse_name");
    t.toWarehouseName = warehouseName("to_warehouse", "to_warehouse_name");
    // The text is kept beside the parsed state because parsing turns each unlisted code into the
    // same unknown, after which the original could not be told.
    t.statusCode = lenient::_str(map.value(QLatin1String("status"))).trimmed();
    t.status = transferStatusParse(t.statusCode);
    const QJsonValue items = map.value(QLatin1String("items"));
    if (items.isArray())
        for (const QJsonValue &v : items.toArray())
            if (v.isObject())
                t.items.append(TransferItem::fromJson(v.toObject()));
    t.createdAt = lenient::_str(map.value(QLatin1String("created_at")));
    return t;
}

double StockTransfer::totalQuantity() const
{
    double sum = 0;
    for (const TransferItem &item : items)
        sum += item.quantity;
    return sum;
}

QString StockTransfer::dateOnly() const
{
    // The pattern yields exactly 10 characters, so left(10) keeps a formatted day whole and only
    // shortens a longer text.
    return localTimeText(createdAt, QStringLiteral("yyyy-MM-dd")).left(10);
}

QString StockTransfer::shownNumber() const
{
    // With id 42 and no number this shows "#42".
    return transferNo.isEmpty() ? QStringLiteral("#") + QString::number(id) : transferNo;
}

QJsonObject TransferLine::toJson() const
{
    return QJsonObject{{QStringLiteral("product_id"), productId},
                       {QStringLiteral("variant_id"), variantId},
                       {QStringLiteral("quantity"), quantity},
                       {QStringLiteral("cost_price"), costPrice}};
}

QJsonObject TransferPayload::toJson() const
{
    // The array is filled before it goes into the object, which takes its own copy; lines appended
    // later would not be sent. An order without lines sends an empty list, not a missing key.
    QJsonArray lines;
    for (const TransferLine &line : items)
        lines.append(line.toJson());
    return QJsonObject{{QStringLiteral("from_warehouse_id"), fromWarehouseId},
                       {QStringLiteral("to_warehouse_id"), toWarehouseId},
                       {QStringLiteral("items"), lines}};
}
