#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// One report of the report centre as the server computes it ("/reports/<path>"): its totals as sent and its rows.
// For each field of a row the first of its keys that is present and not null is read, even when its value does
// not read (0 or the empty text then).

// One row of a report.
struct ReportRow {
    QString id;          // "id", else "key", else "product_id", else "category"
    QString name;        // "name", "label", "product_name", "category"
    double quantity = 0; // "qty", "quantity", "sales_qty"
    double amount = 0;   // "amount", "total", "sales_amount"
    double profit = 0;   // "profit", "gross_profit"
    double ratio = 0;    // "ratio", "percent", "share": in percent

    static ReportRow fromJson(const QJsonObject &map);
};

struct ReportSection {
    QJsonObject totals;    // "totals", else "summary", when an object
    QList<ReportRow> rows; // "rows", else "items", else "list", else "products", in the server's order

    static ReportSection fromJson(const QJsonObject &map);
    // A total read as a number: 0 when it is absent or does not read.
    double total(const QString &key) const;
};
