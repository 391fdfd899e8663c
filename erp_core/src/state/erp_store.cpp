/*
 * Builds a store from one JSON object field by field and answers none at the first field that
 * cannot be read, so a half-read store never reaches the caller.
 */
#include "erp_store.h"

#include "session_json.h"

using namespace session_json;

std::optional<ErpStore> ErpStore::fromJson(const QJsonObject &json, QString *error)
{
    static const QString record = QStringLiteral("门店资料");
    ErpStore s;
    if (!readIntOrZero(json.value(QLatin1String("id")), record, QStringLiteral("id"), &s.id, error))
        return std::nullopt;
    // The name alone accepts any JSON type: the number 12 becomes "12".
    const QJsonValue name = json.value(QLatin1String("name"));
    s.name = isAbsent(name) ? QString() : capText(textForm(name));
    if (!readOptText(json.value(QLatin1String("code")), record, QStringLiteral("code"), &s.code, error))
        return std::nullopt;
    if (!readOptText(json.value(QLatin1String("address")), record, QStringLiteral("address"), &s.address, error))
        return std::nullopt;
    return s;
}
