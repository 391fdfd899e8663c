#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// A product in a dialog's product picker, read from one record of "/products": the number under "id" truncated
// (0 when absent or not a number), the text of "name" ("" when absent) and of "spec" (none when absent or null),
// and "retail_price" as jsonDouble (0 when absent or unreadable).
struct ProductOption {
    qint64 id = 0;
    QString name;
    std::optional<QString> spec;
    double retailPrice = 0;

    static ProductOption fromJson(const QJsonObject &map);
    // The name, then the 规格 in full-width parentheses when it is not empty.
    QString label() const;
};
