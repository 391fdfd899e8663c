#pragma once

#include "app/models/order_draft.h"
#include "erp_core/api/api_result.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class ErpApiClient;
struct ErpScanHit;

// The payment methods of a sale, in the order they are offered.
struct OrderPayMethod {
    QString code;
    QString label;
};
const QList<OrderPayMethod> &orderPayMethods();

// A WeChat payment collected for the order: the merchant order number, WeChat's id when known, and the
// amount taken.
struct OrderCollectedPayment {
    QString outTradeNo;
    std::optional<QString> transactionId;
    double amount = 0;
    bool operator==(const OrderCollectedPayment &) const = default;
};

// One sale or purchase order while it is entered: the option lists and choices, the lines (one per product
// and unit), the discount and the amount received or paid, the payment of a sale, the derived totals, the
// validation and the request body. Lives as long as its page; nothing is stored.
//
// Every operation that changes the lines, the amounts or the payment emits changed(); assigning the
// warehouse or partner does not (the page that assigns them redraws itself).
class OrderDraftController : public QObject
{
    Q_OBJECT
public:
    explicit OrderDraftController(ErpApiClient &api, QObject *parent = nullptr);

    // Both option lists, asked for at once ("per_page" 200); applied together once both have answered. A
    // failed list stays empty and its failure is kept in optionsError(). The first entry becomes the choice
    // unless one was made before (kept even when the new list lacks it).
    QCoro::Task<void> loadOptions(QString partnerPath);
    // The products matching the keyword, at most 30, within the chosen warehouse; none on failure.
    QCoro::Task<QList<QJsonObject>> searchProducts(QString keyword);

    // Puts one unit of a product object (from the search or a barcode lookup) on the order. A pack with a rate
    // above 1 counts the line in that pack at rate × the piece price. Lines are keyed by product and unit: the
    // same product in the same unit adds 1 to its line, at the price it was first added at.
    void addProduct(const QJsonObject &product, bool purchase, std::optional<OrderPackUnit> pack = std::nullopt);
    // The pack a scanned code stands for, when its rate is above 1.
    static std::optional<OrderPackUnit> packOf(const ErpScanHit &hit);

    // A quantity of 0 or below removes the line.
    void setQuantity(const OrderLineKey &key, double quantity);
    // A price below 0 changes nothing.
    void setPrice(const OrderLineKey &key, double unitPrice);
    void remove(const OrderLineKey &key);
    // Clamped to between 0 and the lines' subtotal, to 2 decimals.
    void setDiscount(double value);
    // Not below 0, to 2 decimals; no upper bound (the excess is change).
    void setReceived(double value);

    // The payment method of a sale ("cash" at first). Refused, with the reason, while a collected payment
    // stands and the method would change.
    QString payMethod() const { return m_payMethod; }
    std::optional<QString> setPayMethod(const QString &code);
    // A WeChat payment collected for the order; the amount becomes the amount received. It stays until the
    // order is saved: forgetPayment() is refused, with the reason, while it stands.
    std::optional<OrderCollectedPayment> collectedPayment() const { return m_payment; }
    void setCollectedPayment(OrderCollectedPayment payment);
    std::optional<QString> forgetPayment();

    std::optional<qint64> warehouseId;
    std::optional<qint64> partnerId;

    QList<OrderLine> lines() const { return m_lines; }
    const OrderLine *line(const OrderLineKey &key) const;
    QList<OrderOption> warehouses() const { return m_warehouses; }
    QList<OrderOption> partners() const { return m_partners; }
    std::optional<QString> optionsError() const { return m_optionsError; }
    double discount() const { return m_discount; }
    double receivedAmount() const { return m_received; }

    bool isEmpty() const { return m_lines.isEmpty(); }
    double subtotal() const;
    double total() const;
    double change() const;
    double shortfall() const;

    // The first problem that keeps the order from being saved, or none.
    std::optional<QString> validate() const;
    // The lines as the request sends them.
    QJsonArray itemsPayload() const;
    // The whole request body of the order, for its kind.
    QJsonObject requestBody(OrderKind kind, const QString &notes) const;
    // Posts the order once (never sent again by the client) to the address of its kind.
    QCoro::Task<ApiResult> save(OrderKind kind, QString notes);

Q_SIGNALS:
    void changed();

private:
    qsizetype indexOf(const OrderLineKey &key) const;
    void clampDiscount();

    ErpApiClient &m_api;
    QList<OrderLine> m_lines;
    QList<OrderOption> m_warehouses;
    QList<OrderOption> m_partners;
    std::optional<QString> m_optionsError;
    double m_discount = 0;
    double m_received = 0;
    QString m_payMethod = QStringLiteral("cash");
    std::optional<OrderCollectedPayment> m_payment;
};
