#pragma once

#include <QColor>
#include <QJsonObject>
#include <QString>

#include <optional>

// A product tag with the number of products that carry it.
struct ProductTag {
    QString name;
    QString color; // as the server sends it; see productTagColor
    qint64 productsCount = 0;

    static ProductTag fromJson(const QJsonObject &map);
};

// The opaque colour of a tag's text: trimmed, its first "#" removed, then exactly six hexadecimal digits
// (red, green, blue). Anything else (three or eight digits, a word, nothing) has no colour of its own.
std::optional<QColor> productTagColor(const QString &text);
