#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The readers of the barcode and combination records, also used by the sales-side records (returns, online
// orders, held orders, shifts, quotations). _int and _double read every value as lenient::_int and
// lenient::_dbl do.
namespace catalog_readers {
qint64 _int(const QJsonValue &v);
double _double(const QJsonValue &v);
// An id that may be missing: none for a missing value and for one that reads as 0 (also an unreadable one).
std::optional<qint64> _intOrNull(const QJsonValue &v);
// Absent for a missing or null value and for one whose trimmed text form is empty; else that trimmed text.
std::optional<QString> _strOrNull(const QJsonValue &v);
// The JSON objects of a list value, in order; anything but a list gives none.
QList<QJsonObject> objectsOf(const QJsonValue &v);
// The rows of an answer at "data" then "items"; no other wrapping is accepted.
QList<QJsonObject> dataItems(const QJsonObject &body);
} // namespace catalog_readers

// The catalogue's barcode totals; they do not depend on the list's filters.
struct BarcodeStats {
    qint64 products = 0;
    qint64 productsWithBarcode = 0;
    qint64 productsWithoutBarcode = 0;
    qint64 barcodes = 0;

    // Percent of products with a barcode, rounded half away from zero; 0 without products; not clamped.
    qint64 coverage() const;

    static BarcodeStats fromJson(const QJsonObject &map);
};

// One barcode of a product.
struct BarcodeEntry {
    QString barcode;
    QString type;
    double innerCount = 0; // units in the pack the code stands for

    static BarcodeEntry fromJson(const QJsonObject &map);
};

// A product of the barcode list with its barcodes.
struct BarcodeProductRow {
    qint64 id = 0;
    QString name;
    QString spec;
    QString productCode;
    QString categoryName;
    QString unit;
    double stock = 0;
    QList<BarcodeEntry> barcodes;

    bool hasBarcode() const { return !barcodes.isEmpty(); }
    QString primaryBarcode() const { return barcodes.isEmpty() ? QString() : barcodes.first().barcode; }

    static BarcodeProductRow fromJson(const QJsonObject &map);
};

// One line of a product combination.
struct ComboItem {
    QString productName;
    QString spec;
    QString unit;
    qint64 quantity = 0;
    double activePrice = 0;

    static ComboItem fromJson(const QJsonObject &map);
};

// A bundle of products sold together at a combination price.
struct ProductCombo {
    qint64 id = 0;
    QString name;
    double totalPrice = 0;
    double comboPrice = 0;
    double saveAmount = 0;
    qint64 limitQty = 0;
    bool active = false; // on sale
    QList<ComboItem> items;

    // comboPrice / totalPrice within 0..1; 1 without a total price.
    double discountRate() const;
    // "8.5 折", or "—" without a total price.
    QString discountLabel() const;
    // "限购 2 份" or "不限购".
    QString limitLabel() const;

    static ProductCombo fromJson(const QJsonObject &map);
};
