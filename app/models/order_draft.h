#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The two kinds of order the order entry takes, each with the texts and server lists that belong to it.
enum class OrderKind { sale, purchase };

QString orderKindTitle(OrderKind kind);        // "新建销售单" / "新建采购单"
QString orderKindPartnerLabel(OrderKind kind); // "客户" / "供应商"
QString orderKindPartnerPath(OrderKind kind);  // "/customers" / "/suppliers"
QString orderKindPostPath(OrderKind kind);     // "/sales" / "/purchases"

// A number written with exactly 2 (or 4) decimals and read back: the rounding of every amount of a draft.
// Correct rounding of the binary value, so 0.1 × 3 gives 0.3 and 1.005 gives 1.0.
double orderRound2(double value);
double orderRound4(double value);

// An id of an option or product object: a JSON number truncated toward zero, or a text that spells a
// decimal integer; 0 for anything else.
qint64 orderIdOf(const QJsonValue &value);

// One entry of a drop-down (a warehouse, a customer, a supplier).
struct OrderOption {
    qint64 id = 0;
    QString name;

    static OrderOption fromJson(const QJsonObject &json);
    bool operator==(const OrderOption &) const = default;
};

// The unit a product is counted in on one line: its own unit (rate 1) or a pack of `rate` of them.
struct OrderLineKey {
    qint64 productId = 0;
    QString unit;
    double unitRate = 1;
    bool operator==(const OrderLineKey &) const = default;
};

// A pack a scanned code stands for (a box of 12): its unit name (empty: the product's own) and its rate.
struct OrderPackUnit {
    QString unitName;
    double rate = 1;
};

// One line of an order. Never changed in place: edits replace it by a copy.
struct OrderLine {
    qint64 productId = 0;
    QString name;
    std::optional<QString> barcode; // carried, neither shown nor sent
    QString unit;                   // "件" when the product names none
    double unitRate = 1;            // pieces in one unit of this line
    double quantity = 1;
    double unitPrice = 0;
    std::optional<double> stock; // in pieces, as the product gave it; sales only

    OrderLineKey key() const { return {productId, unit, unitRate}; }
    // quantity × unitPrice to 2 decimals.
    double subtotal() const;
    // More is on the line (in pieces) than the stock the product reported.
    bool exceedsStock() const;
    OrderLine copyWith(std::optional<double> quantity, std::optional<double> unitPrice = std::nullopt) const;
    bool operator==(const OrderLine &) const = default;
};

// The stock a product object reports: "instock" when it reads as a number, else the sum of "quantity" over
// the objects of its "stock" list; none when it has neither.
std::optional<double> orderProductStock(const QJsonObject &product);
