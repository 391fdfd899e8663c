#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The number reader of the product records (the sale records use it too): absent gives 0, a JSON number its
// value, anything else its text form read as a decimal number, 0 when that fails ("nan" and "inf" fail).
double topLevelNum(const QJsonValue &value);

// On sale or off sale. On the wire a JSON boolean (true = active); the list filter sends "1" / "0".
enum class ProductStatus { active, inactive };
QString productStatusLabel(ProductStatus status); // "在售" / "下架"

// A product's stock in one warehouse.
struct ProductStockLine {
    QString warehouseName;
    double quantity = 0; // may be negative or fractional

    static ProductStockLine fromJson(const QJsonObject &json);
};

// A category option of the products page; other keys (a parent id) are ignored, so the options are flat.
struct ProductCategory {
    qint64 id = 0;
    QString name;

    static ProductCategory fromJson(const QJsonObject &json);
};

struct Product;

// Products counted by stock level: out at or below 0, low at or below the alert quantity, else normal.
struct ProductSummary {
    int normal = 0;
    int low = 0;
    int out = 0;

    static ProductSummary of(const QList<Product> &products);
    bool operator==(const ProductSummary &) const = default;
};

// The stock band of one product, shared by the summary and the stock colour of the table.
enum class ProductStockLevel { normal, low, out };
ProductStockLevel productStockLevel(double totalStock, double alertQuantity);

// One catalogue entry as the server sends it. Built fresh from each answer and never written back: the
// product editor builds its own request body.
struct Product {
    qint64 id = 0;
    QString name;
    std::optional<QString> nameUg;
    std::optional<qint64> categoryId;
    std::optional<QString> categoryName;
    std::optional<QString> barcode;
    std::optional<QString> productCode;
    std::optional<QString> spec;
    std::optional<QString> unit;
    double costPrice = 0;
    double retailPrice = 0;
    double wholesalePrice = 0;
    double laborPrice = 0;
    double huiGouPrice = 0;
    double vipHuiGouPrice = 0;
    double alertQuantity = 0;
    ProductStatus status = ProductStatus::active;
    QList<ProductStockLine> stock;
    QStringList tags;
    std::optional<QString> descCn;
    std::optional<QString> imageUrl;
    std::optional<QDateTime> createdAt;

    double totalStock() const;
    // (retail − cost) ÷ retail × 100; absent unless both prices are above 0.
    std::optional<double> grossMarginRate() const;
    // The barcode, or "—" when there is none.
    QString displayBarcode() const;

    static Product fromJson(const QJsonObject &json);
    // "stock" as a list or one object; else the "multi_warehouse_data" map of warehouse id to quantity.
    static QList<ProductStockLine> parseStock(const QJsonObject &json);
    // A JSON list, a bracketed list written as text, or a comma-separated text.
    static QStringList parseTags(const QJsonValue &value);
};
