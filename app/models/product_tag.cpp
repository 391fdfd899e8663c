/*
 * Reads a tag record and converts a tag's colour text into a drawable colour.
 */
#include "product_tag.h"

#include "app/models/biz_extra.h"

ProductTag ProductTag::fromJson(const QJsonObject &map)
{
    return {lenient::_str(map.value(QStringLiteral("name"))), lenient::_str(map.value(QStringLiteral("color"))),
            lenient::_int(map.value(QStringLiteral("products_count")))};
}

std::optional<QColor> productTagColor(const QString &text)
{
    QString hex = text.trimmed();
    const qsizetype hash = hex.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        hex.remove(hash, 1);
    if (hex.size() != 6)
        return std::nullopt;
    // Checked digit by digit because toUInt in base 16 also takes a prefix or sign: "0x12ab" has
    // six characters and would otherwise pass as a colour.
    for (const QChar c : hex) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return std::nullopt;
    }
    const uint rgb = hex.toUInt(nullptr, 16);
    return QColor::fromRgb(QRgb(0xFF000000u | rgb));
}
