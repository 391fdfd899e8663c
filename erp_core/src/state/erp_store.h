#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// A store the account may work in.
struct ErpStore {
    qint64 id = 0;
    QString name;
    std::optional<QString> code;
    std::optional<QString> address;

    // None when a field has the wrong JSON type; *error then says which.
    static std::optional<ErpStore> fromJson(const QJsonObject &json, QString *error = nullptr);
    bool operator==(const ErpStore &) const = default;
};
