#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// A role as a staff account carries it.
struct UserRole {
    qint64 id = 0;
    QString name;

    static UserRole fromJson(const QJsonObject &map);
};

// A staff account: the phone is the account the user signs in with.
struct SystemUser {
    qint64 id = 0;
    QString name;
    QString phone;
    QString email;
    bool enabled = true; // "status"; absent or null: enabled
    QString departmentName;
    std::optional<qint64> departmentId;
    QString positionName;
    std::optional<qint64> positionId;
    QList<UserRole> roles;

    static SystemUser fromJson(const QJsonObject &map);
    // A department or position sent as its name or as an object with "name".
    static QString flatName(const QJsonValue &value);
    // An id, none below 1.
    static std::optional<qint64> optId(const QJsonValue &value);
};
