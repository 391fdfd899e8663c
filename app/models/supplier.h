#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// A supplier of the master data, with what is owed to it and what was bought from it.
struct Supplier {
    qint64 id = 0;
    QString name;
    QString nameUg;
    QString contactPerson;
    QString phone;
    QString address;
    QString mainProducts;
    QString legalPerson;
    double debt = 0; // payable to the supplier
    qint64 purchaseCount = 0;
    double purchaseAmount = 0;
    bool status = true; // enabled; true when the server leaves the key out
    double rating = 0;
    qint64 ratingCount = 0;
    QString lastPurchaseAt;
    QStringList brandLabels;

    static Supplier fromJson(const QJsonObject &map);
};
