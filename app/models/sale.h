#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The state of a sale document. A code the console does not know reads as unknown; the code itself is kept
// on the sale (Sale::statusCode) so that it can be shown.
enum class SaleStatus { draft, completed, returned, cancelled, unknown };
// How a sale was made; other for a code the console does not know.
enum class SaleType { retail, wholesale, pos, other };
// The status filter of the sales list. Its code goes to the server unchanged as "status"; profit asks for
// the sales that count towards gross profit, all for every sale.
enum class SaleFilter { profit, draft, completed, returned, cancelled, all };

QString saleCode(SaleStatus status); // "draft" … ; "" for unknown
QString saleLabel(SaleStatus status);
SaleStatus saleStatusFromCode(const QString &code);
QString saleCode(SaleType type);
QString saleLabel(SaleType type);
SaleType saleTypeFromCode(const QString &code);
QString saleCode(SaleFilter filter);
QString saleLabel(SaleFilter filter);
// The six filters in the order the status drop-down lists them.
QList<SaleFilter> saleFilters();

// Above half a cent, compared in ten-thousandths so that sums of a few amounts do not tip over by noise:
// exactly 0.005 is not above.
bool saleAboveHalfCent(double amount);

// The customer block of a sale.
struct SaleCustomer {
    QString name = QStringLiteral("散客");
    std::optional<QString> phone;
    std::optional<QString> memberNo;

    static SaleCustomer fromJson(const QJsonObject &json);
};

// One line of a sale.
struct SaleItem {
    qint64 productId = 0;
    QString name;
    std::optional<QString> unitName;
    double quantity = 0;
    double unitRate = 0; // base units in one line unit
    double unitPrice = 0;
    double subtotal = 0;
    double costPrice = 0; // per base unit
    std::optional<QString> barcode;
    std::optional<QString> spec;

    // The unit rate, or 1 when the line carries none above 0.
    double effectiveRate() const { return unitRate > 0 ? unitRate : 1; }
    // Subtotal less the cost of the base units sold.
    double profit() const { return subtotal - costPrice * quantity * effectiveRate(); }

    static SaleItem fromJson(const QJsonObject &json);
};

// One sale document as the server sends it, read fresh from each answer.
struct Sale {
    qint64 id = 0;
    QString orderNo;
    SaleStatus status = SaleStatus::unknown;
    QString statusCode; // as sent: shown for a status the console does not know
    double totalAmount = 0;
    double receivedAmount = 0;
    double debtAmount = 0;
    std::optional<SaleCustomer> customer;
    std::optional<QString> warehouseName;
    SaleType saleType = SaleType::other;
    double discount = 0;
    double couponDiscount = 0;
    std::optional<QString> couponCode;
    double memberDiscount = 0;
    double profit = 0;
    std::optional<QString> notes;
    QList<SaleItem> items;
    std::optional<QString> cancelReason;
    // Times that carry a zone keep it; screens and exports show them in local time (localTime below).
    std::optional<QDateTime> shippedAt;
    std::optional<QDateTime> cancelledAt;
    std::optional<QDateTime> createdAt;
    int itemsCount = 0;

    // The three discounts together above half a cent.
    bool hasDiscount() const;
    double discountTotal() const { return discount + couponDiscount + memberDiscount; }
    // The lines held, or the server's count when a list row carries none.
    int lineCount() const { return items.isEmpty() ? itemsCount : int(items.size()); }
    // The customer's name, "散客" without a customer block.
    QString customerName() const { return customer ? customer->name : QStringLiteral("散客"); }
    // The status label; an unknown status also names the code it came with ("未知（void）").
    QString statusText() const;

    static Sale fromJson(const QJsonObject &json);
    // A time as shown: one that carries a zone in local time, one without as written.
    static QDateTime localTime(const QDateTime &at);
    // "03-05 10:20" in the table, "2024-03-05 10:20" in the detail ("—" for none), "2024-03-05 10:20:30" in
    // exports ("" for none).
    static QString shortTime(const std::optional<QDateTime> &at);
    static QString fullTime(const std::optional<QDateTime> &at);
    static QString exportTime(const std::optional<QDateTime> &at);
};

// Totals of the rows loaded so far.
struct SaleSummary {
    double salesAmount = 0;
    double debt = 0;
    double profit = 0;

    static SaleSummary of(const QList<Sale> &sales);
};

// One line of a return: what comes back of one sold line, in that line's unit.
struct SaleReturnLine {
    qint64 productId = 0;
    double quantity = 0;
    std::optional<QString> unitName;
    double unitRate = 1;

    QJsonObject toJson() const;
    bool operator==(const SaleReturnLine &) const = default;
};
