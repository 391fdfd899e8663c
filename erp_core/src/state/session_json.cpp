/*
 * Turns single JSON values into the texts, links and integers of the session's records. Each
 * reader treats an absent or null value as a success and reports any other mismatch through its
 * return value, with an optional message naming record and field. The text and link readers share
 * one type check and differ only in how they handle excess length.
 */
#include "session_json.h"

#include "erp_core/util/number_text.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace session_json {

QString textForm(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Below 2^53 a whole double is exact and fits a qint64, so 5.0 gives "5"; larger or
        // fractional values go to numberText.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9007199254740992.0)
            return QString::number(qint64(d));
        return numberText(d);
    }
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Undefined: break;
    }
    return QString();
}

QString wrongTypeText(const QString &record, const QString &field)
{
    return QStringLiteral("%1中字段“%2”的类型不正确").arg(record, field);
}

QString capText(const QString &text)
{
    if (text.size() <= kProfileTextLimit)
        return text;
    // Leaves one place for the ellipsis: a text of 300 units keeps 255 and ends up at exactly 256.
    qsizetype cut = kProfileTextLimit - 1;
    if (text.at(cut - 1).isHighSurrogate()) // never half a character
        --cut;
    return text.left(cut) + QChar(0x2026);
}

namespace {
bool readText(const QJsonValue &v, const QString &record, const QString &field, std::optional<QString> *out,
              QString *error)
{
    if (isAbsent(v)) {
        // Clears whatever the field held before, so an old value cannot survive an absent one.
        out->reset();
        return true;
    }
    if (!v.isString()) {
        if (error)
            *error = wrongTypeText(record, field);
        return false;
    }
    *out = v.toString();
    return true;
}
} // namespace

bool readOptText(const QJsonValue &v, const QString &record, const QString &field, std::optional<QString> *out,
                 QString *error)
{
    if (!readText(v, record, field, out, error))
        return false;
    if (*out)
        *out = capText(**out);
    return true;
}

bool readOptLink(const QJsonValue &v, const QString &record, const QString &field, std::optional<QString> *out,
                 QString *error)
{
    if (!readText(v, record, field, out, error))
        return false;
    // Too long a link is no failure: 4096 units are kept, 4097 read as none, and the record stays
    // readable.
    if (*out && (*out)->size() > kProfileLinkLimit)
        out->reset();
    return true;
}

bool readIntOrZero(const QJsonValue &v, const QString &record, const QString &field, qint64 *out, QString *error)
{
    if (isAbsent(v)) {
        *out = 0;
        return true;
    }
    if (!v.isDouble() || !std::isfinite(v.toDouble())) {
        if (error)
            *error = wrongTypeText(record, field);
        return false;
    }
    // Drops the fraction toward zero: 7.9 gives 7 and -7.9 gives -7.
    const double d = std::trunc(v.toDouble());
    // Out-of-range ids are unreadable rather than undefined behaviour.
    if (std::fabs(d) >= 9.2e18) {
        if (error)
            *error = wrongTypeText(record, field);
        return false;
    }
    *out = qint64(d);
    return true;
}

} // namespace session_json
