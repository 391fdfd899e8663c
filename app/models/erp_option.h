#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

// One choice of a drop-down read from the server: its id and its label.
struct ErpOption {
    qint64 value = 0;
    QString label;

    // The object elements of a JSON array, in order, whose "value" is above 0 ("value" as a number truncated,
    // or a numeric text; "label" as its text form). Anything but an array gives none.
    static QList<ErpOption> listFrom(const QJsonValue &value);
};
