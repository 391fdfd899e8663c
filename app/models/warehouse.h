#pragma once

#include <QJsonObject>
#include <QString>

// A warehouse of the master data with its stock figures.
struct Warehouse {
    qint64 id = 0;
    QString name;
    QString nameUg;
    QString address;
    QString manager;
    QString phone;
    QString contactPerson; // when other than the manager
    bool hasZones = false;
    bool status = true; // enabled; true when the server leaves the key out
    double stockQty = 0;
    double stockValue = 0;
    qint64 skuCount = 0;

    // The person to show: the manager, else the contact person, else "".
    QString ownerLine() const { return !manager.isEmpty() ? manager : contactPerson; }

    static Warehouse fromJson(const QJsonObject &map);
};
