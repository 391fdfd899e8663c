#pragma once

#include <QJsonObject>
#include <QString>

// A product category of the master data. Categories name their parent by id (0: top level); the data allows
// any depth, the pages draw two levels.
struct Category {
    qint64 id = 0;
    QString name;
    QString nameUg;
    qint64 parentId = 0;
    qint64 sort = 0; // smaller first
    qint64 productCount = 0;
    bool status = true; // enabled; true when the server leaves the key out

    static Category fromJson(const QJsonObject &map);
};

// One entry of the categories' display order.
struct CategoryNode {
    Category category;
};
