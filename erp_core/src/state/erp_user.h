#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The signed-in user.
struct ErpUser {
    qint64 id = 0;
    QString name;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> avatar;
    std::optional<QString> position;
    std::optional<QString> departmentName;

    // None when a field has the wrong JSON type; *error then says which.
    static std::optional<ErpUser> fromJson(const QJsonObject &json, QString *error = nullptr);
    QJsonObject toJson() const;
    bool operator==(const ErpUser &) const = default;
};
