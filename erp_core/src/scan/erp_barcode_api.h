#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <optional>

class ErpApiClient;

// What the server knows of a scanned code. A pack code (a box of 12) carries its unit and rate.
struct ErpScanHit {
    bool matched = false;
    std::optional<QJsonObject> product;
    std::optional<QString> kind;
    std::optional<QString> unitName;
    std::optional<double> unitRate;
    std::optional<qint64> boxInner;
    std::optional<qint64> variantId;
    std::optional<QJsonObject> variant;

    // The one answer for a code the server does not know: not matched, every field none.
    static const ErpScanHit &notMatched();
    // The lookup's answer object; the not-matched hit unless "matched" is true and "product" an object.
    static ErpScanHit fromJson(const QJsonObject &json);
    bool operator==(const ErpScanHit &) const = default;
};

// A lookup's answer: an error text to show, or a hit (matched or not).
struct ErpBarcodeLookup {
    std::optional<QString> error;
    std::optional<ErpScanHit> hit;
};

// Asks the server which product a code belongs to. Cheap to make; a lookup may outlive the object that
// started it.
class ErpBarcodeApi
{
public:
    explicit ErpBarcodeApi(ErpApiClient &client);

    // A blank code answers "条码为空" without a request; the code is sent once (never repeated).
    QCoro::Task<ErpBarcodeLookup> resolve(QString code) const;

private:
    QPointer<ErpApiClient> m_client;
};
