/*
 * Reads equipment records for display and carries them through the editor. Cards take their tags
 * from statusTag and warrantyTag; the editor starts from Form::of, checks its input with nameError
 * and priceError, and sends what body builds. The records stay JSON, and text() is the common way
 * to read a key. The current time is passed in by the caller, so results depend on the arguments
 * and the local time zone.
 */
#include "equipment.h"

#include "app/models/biz_extra.h"
#include "app/models/product.h"
#include "app/utils/time_text.h"
#include "erp_core/util/json_readers.h"

#include <cmath>

namespace equipment {

QString text(const QJsonObject &record, const char *key)
{
    return lenient::_str(record.value(QLatin1String(key)));
}

std::optional<Tag> statusTag(const QString &status)
{
    if (status.isEmpty())
        return std::nullopt;
    if (status == QLatin1String("active"))
        return Tag{QStringLiteral("使用中"), QColor(0xFF15803D)};
    if (status == QLatin1String("maintenance"))
        return Tag{QStringLiteral("维修中"), QColor(0xFFB45309)};
    if (status == QLatin1String("retired"))
        return Tag{QStringLiteral("已报废"), QColor(0xFFC62828)};
    return Tag{status, QColor(0xFF0369A1)};
}

QString editorStatus(const QString &status)
{
    if (status == QLatin1String("maintenance") || status == QLatin1String("repairing"))
        return QStringLiteral("maintenance");
    if (status == QLatin1String("retired") || status == QLatin1String("scrapped"))
        return QStringLiteral("retired");
    // Unknown codes end here as well. As body() sends the status on each save, saving such a
    // record replaces its code with "active".
    return QStringLiteral("active");
}

std::optional<QDateTime> parseDateTime(const QString &text)
{
    const auto t = parseServerTime(text);
    if (!t)
        return std::nullopt;
    // Converted before parseDate takes the day: 2025-03-04T20:00Z is 5 March for a shop at UTC+8.
    return t->toLocalTime();
}

std::optional<QDate> parseDate(const QString &text)
{
    const auto t = parseDateTime(text);
    if (!t)
        return std::nullopt;
    return t->date();
}

QString fmt(QDate date)
{
    return DateTimeRangeValue::fmt(date);
}

std::optional<Tag> warrantyTag(const QString &warrantyEnd, const QDateTime &now)
{
    const auto end = parseDateTime(warrantyEnd);
    if (!end)
        return std::nullopt;
    // Whole days cut toward zero: an end later today is still 0 days away.
    const qint64 days = now.msecsTo(*end) / (24 * 3600 * 1000);
    // An end 15 hours ago also divides to 0, so the expired tag appears once a full 24 hours have
    // passed since the end.
    if (days < 0)
        return Tag{QStringLiteral("已过保"), QColor(0xFF9AA3AF)};
    // An end 30 days and 23 hours away counts as 30 and still shows the countdown; the date form
    // starts at 31 whole days. left(10) takes the date part as the server wrote it.
    if (days > 30)
        return Tag{QStringLiteral("保至 ") + warrantyEnd.left(10), QColor(0xFF15803D)};
    return Tag{QString::number(days) + QStringLiteral(" 天后过保"), QColor(0xFFB45309)};
}

QDate firstPickableDate()
{
    return QDate(2000, 1, 1);
}

QDate lastPickableDate(const QDateTime &now)
{
    return now.addDays(3650).date();
}

Form Form::of(const std::optional<QJsonObject> &record)
{
    Form f;
    // Without a record the form keeps its defaults: empty texts, status "active" and no dates.
    if (!record)
        return f;
    const QJsonObject &r = *record;
    f.name = text(r, "name");
    f.category = text(r, "category");
    f.brand = text(r, "brand");
    f.model = text(r, "model");
    f.serial = text(r, "serial_no");
    f.location = text(r, "location");
    f.price = text(r, "purchase_price");
    f.notes = text(r, "notes");
    f.status = editorStatus(text(r, "status"));
    f.purchaseDate = parseDate(text(r, "purchase_date"));
    f.warrantyEnd = parseDate(text(r, "warranty_end"));
    return f;
}

QString Form::nameError() const
{
    return name.trimmed().isEmpty() ? QStringLiteral("请填写设备名称") : QString();
}

QString Form::priceError() const
{
    const QString t = price.trimmed();
    if (t.isEmpty())
        return QString();
    const auto v = parseDecimalText(t);
    if (!v)
        return QStringLiteral("请输入数字");
    if (*v < 0)
        return QStringLiteral("金额不能为负");
    return QString();
}

QJsonObject Form::body(bool edit) const
{
    QJsonObject b;
    b.insert(QStringLiteral("name"), name.trimmed());
    // With a blank brand, a new device omits the key, while an edit sends "brand" as "" to clear
    // the stored text.
    auto optional = [&b, edit](const char *key, const QString &value) {
        const QString t = value.trimmed();
        if (edit || !t.isEmpty())
            b.insert(QLatin1String(key), t);
    };
    optional("category", category);
    optional("brand", brand);
    optional("model", model);
    optional("serial_no", serial);
    optional("location", location);
    b.insert(QStringLiteral("status"), status);
    // Text that is not a number would be sent as 0 just like a blank price, so priceError() has to
    // be consulted before the body is built.
    b.insert(QStringLiteral("purchase_price"), parseDecimalText(price.trimmed()).value_or(0.0));
    // Dates follow the same rule, with null as the cleared value: an unset date is left out for a
    // new device and sent as null by an edit.
    auto date = [&b, edit](const char *key, const std::optional<QDate> &d) {
        if (d)
            b.insert(QLatin1String(key), fmt(*d));
        else if (edit)
            b.insert(QLatin1String(key), QJsonValue::Null);
    };
    date("purchase_date", purchaseDate);
    date("warranty_end", warrantyEnd);
    optional("notes", notes);
    return b;
}

} // namespace equipment
