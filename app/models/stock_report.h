#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The ABC class of a product by its share of the stock value. Codes are compared trimmed and in upper case; any
// other text (the empty one too) is unknown.
enum class AbcClass { a, b, c, unknown };
QString abcClassCode(AbcClass cls);  // "A", "B", "C"; "" for unknown
QString abcClassLabel(AbcClass cls); // "A 类", "B 类", "C 类", "未分类"
AbcClass abcClassParse(const QString &text);
// The three classes a report groups by, in order.
const QList<AbcClass> &abcClasses();

// The totals of one class.
struct AbcGroup {
    AbcClass cls = AbcClass::unknown;
    qint64 count = 0;
    double value = 0;
    double share = 0; // percent of the grand total, 0 to 100

    static AbcGroup fromJson(const QJsonObject &map);
};

// One product of the ABC analysis.
struct AbcItem {
    qint64 rank = 0;
    QString name;
    QString spec;
    QString barcode;
    QString categoryName; // empty without a related category object
    double totalQty = 0;
    double totalValue = 0;
    AbcClass cls = AbcClass::unknown;

    static AbcItem fromJson(const QJsonObject &map);
};

struct AbcReport {
    QList<AbcGroup> groups;
    QList<AbcItem> items; // in the server's order
    double grandTotal = 0;
    qint64 totalCount = 0;

    static AbcReport fromJson(const QJsonObject &map);
    // The first group of a class, if the report has one.
    std::optional<AbcGroup> group(AbcClass cls) const;
    // An item's share of the grand total in percent; 0 when the grand total is not above 0.
    double shareOf(const AbcItem &item) const;
};

// The health of a category's yearly turnover t: stagnant when t ≤ 0, slow below 2, normal up to 6, fast above.
enum class TurnoverLevel { fast, normal, slow, stagnant };
TurnoverLevel turnoverLevelOf(double turnover);
QString turnoverLevelLabel(TurnoverLevel level); // "周转快", "正常", "偏慢", "未动销"
QString turnoverLevelHint(TurnoverLevel level);  // empty for normal
// 365 / t when t is above 0; none otherwise.
std::optional<double> daysPerTurn(double turnover);

// One category of the turnover analysis.
struct TurnoverRow {
    QString name;
    double cogs = 0;
    double avgInventory = 0;
    double turnover = 0; // times per year

    static TurnoverRow fromJson(const QJsonObject &map);
    TurnoverLevel level() const { return turnoverLevelOf(turnover); }
};

struct TurnoverReport {
    QList<TurnoverRow> rows;
    double totalCogs = 0;
    double totalAvgInventory = 0;
    double totalTurnover = 0;

    static TurnoverReport fromJson(const QJsonObject &map);
};

// How much money a dead-stock product ties up: severe from 10000, moderate from 1000, minor below.
enum class DeadStockLevel { severe, moderate, minor };
DeadStockLevel deadStockLevelOf(double totalValue);
QString deadStockLevelLabel(DeadStockLevel level); // "严重", "中等", "轻微"
QString deadStockLevelAdvice(DeadStockLevel level);

// One product with stock and no sale in 90 days.
struct DeadStockRow {
    QString name;
    QString spec;
    QString categoryName;
    double costPrice = 0;
    double totalQty = 0;
    double totalValue = 0;

    static DeadStockRow fromJson(const QJsonObject &map);
    DeadStockLevel level() const { return deadStockLevelOf(totalValue); }
};

struct DeadStockReport {
    QList<DeadStockRow> rows; // highest tied-up value first, as the server sends them
    qint64 totalCount = 0;

    static DeadStockReport fromJson(const QJsonObject &map);
    // Over all rows, whatever a search shows.
    double totalTiedValue() const;
    int severeCount() const;
};
