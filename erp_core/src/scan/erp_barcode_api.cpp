/*
 * Resolves a scanned code with one POST and returns either an error text or a hit. resolve passes
 * the guarded client pointer and the code to lookUp, which checks both, sends the request and lets
 * ErpScanHit::fromJson judge the answer. A code the server does not know is no error: it gives a
 * hit with matched false.
 */
#include "erp_barcode_api.h"

#include "erp_core/api/erp_api_client.h"
#include "erp_core/state/session_json.h"
#include "erp_core/util/json_readers.h"

namespace {
std::optional<QString> textOrNone(const QJsonValue &v)
{
    if (session_json::isAbsent(v))
        return std::nullopt;
    return session_json::textForm(v);
}

QCoro::Task<ErpBarcodeLookup> lookUp(QPointer<ErpApiClient> client, QString code)
{
    // Trimmed before the test, so a code of spaces counts as blank and the server gets no stray
    // blanks.
    code = code.trimmed();
    if (code.isEmpty())
        co_return ErpBarcodeLookup{QStringLiteral("条码为空"), std::nullopt};
    if (!client)
        co_return ErpBarcodeLookup{ApiException{ApiErrorKind::network}.userMessage(), std::nullopt};
    // Built before the await: GCC 12 cannot keep a braced list of literals across one.
    QJsonObject body;
    body.insert(QStringLiteral("barcode"), code);
    const ApiResult r = co_await client->post(QStringLiteral("/products/by-code"), body, false);
    if (!r.ok())
        co_return ErpBarcodeLookup{r.userMessage(), std::nullopt};
    const QJsonObject answer = r.value();
    QJsonValue d = answer.value(QLatin1String("data"));
    if (session_json::isAbsent(d))
        d = answer;
    // "data" that is present but not an object, such as an array, reads as not matched.
    ErpScanHit hit = d.isObject() ? ErpScanHit::fromJson(d.toObject()) : ErpScanHit::notMatched();
    co_return ErpBarcodeLookup{std::nullopt, std::move(hit)};
}
} // namespace

const ErpScanHit &ErpScanHit::notMatched()
{
    static const ErpScanHit none;
    return none;
}

ErpScanHit ErpScanHit::fromJson(const QJsonObject &d)
{
    const QJsonValue product = d.value(QLatin1String("product"));
    // The test is strict: 1 or the text "true" is no match. Requiring the product object as well
    // means that a matched hit made here has its product set.
    if (d.value(QLatin1String("matched")) != QJsonValue(true) || !product.isObject())
        return notMatched();
    ErpScanHit hit;
    hit.matched = true;
    hit.product = product.toObject();
    hit.kind = textOrNone(d.value(QLatin1String("kind")));
    hit.unitName = textOrNone(d.value(QLatin1String("unit_name")));
    hit.unitRate = jsonDoubleOrNull(d.value(QLatin1String("unit_rate")));
    hit.boxInner = jsonIntOrNull(d.value(QLatin1String("box_inner")));
    hit.variantId = jsonIntOrNull(d.value(QLatin1String("variant_id")));
    hit.variant = jsonMap(d.value(QLatin1String("variant")));
    return hit;
}

ErpBarcodeApi::ErpBarcodeApi(ErpApiClient &client)
    : m_client(&client)
{
}

QCoro::Task<ErpBarcodeLookup> ErpBarcodeApi::resolve(QString code) const
{
    return lookUp(m_client, std::move(code));
}
