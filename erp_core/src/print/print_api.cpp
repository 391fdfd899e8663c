/*
 * Asks the server for printers, a signed receipt link or a receipt push, and returns failures as
 * texts inside the result. The public methods hand the guarded client pointer to free coroutines,
 * which check it before sending and turn a failed request into its user message. A good answer
 * goes to the static readers, which need no client and give an empty list, an error text or
 * default values when its shape is not the expected one.
 */
#include "print_api.h"

#include "erp_core/api/erp_api_client.h"
#include "erp_core/state/session_json.h"

#include <QJsonArray>
#include <QUrl>

namespace {
// Only an absent value takes the fallback; a present value that is not a text goes through
// textForm.
QString textOr(const QJsonValue &v, const QString &fallback)
{
    return session_json::isAbsent(v) ? fallback : session_json::textForm(v);
}

QString noClientText()
{
    // Gives a client that is gone the same text as a network failure.
    return ApiException{ApiErrorKind::network}.userMessage();
}

// Only a web page may go to the browser: another scheme could start any program the desktop links to it.
bool isWebAddress(const QString &text)
{
    // Strict mode refuses a malformed address instead of repairing it. The host test stops
    // addresses such as "https:receipt", whose scheme is right but which name no server.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QCoro::Task<ErpPrinterList> fetchPrinters(QPointer<ErpApiClient> client)
{
    if (!client)
        co_return ErpPrinterList{noClientText(), {}};
    const ApiResult r = co_await client->get(QStringLiteral("/system/printers"));
    if (!r.ok())
        co_return ErpPrinterList{r.userMessage(), {}};
    co_return ErpPrinterList{std::nullopt, PrintApi::readPrinters(r.value())};
}

QCoro::Task<ErpReceiptUrl> fetchReceiptUrl(QPointer<ErpApiClient> client, qint64 saleId, ErpPaperSize paper)
{
    if (!client)
        co_return ErpReceiptUrl{noClientText(), std::nullopt};
    // Built before the await: GCC 12 cannot keep a braced list of literals across one.
    ApiQuery query;
    query.insert(QStringLiteral("paper"), paper.code());
    const ApiResult r = co_await client->get(QStringLiteral("/pos/receipt/url/") + QString::number(saleId), query);
    if (!r.ok())
        co_return ErpReceiptUrl{r.userMessage(), std::nullopt};
    co_return PrintApi::readReceiptUrl(r.value());
}

QCoro::Task<ErpPrintResult> push(QPointer<ErpApiClient> client, qint64 saleId)
{
    if (!client)
        co_return ErpPrintResult{false, noClientText(), {}};
    // The sale is named in the path alone, so the body is empty. The last argument marks the
    // request as not idempotent.
    const ApiResult r =
        co_await client->post(QStringLiteral("/pos/receipt/push/") + QString::number(saleId), QJsonObject{}, false);
    if (!r.ok())
        co_return ErpPrintResult{false, r.userMessage(), {}};
    co_return PrintApi::readPushAnswer(r.value());
}
} // namespace

PrintApi::PrintApi(ErpApiClient &client)
    : m_client(&client)
{
}

QCoro::Task<ErpPrinterList> PrintApi::printers() const
{
    return fetchPrinters(m_client);
}

QCoro::Task<ErpReceiptUrl> PrintApi::signedReceiptUrl(qint64 saleId, ErpPaperSize paper) const
{
    return fetchReceiptUrl(m_client, saleId, paper);
}

QCoro::Task<ErpPrintResult> PrintApi::pushSaleReceipt(qint64 saleId) const
{
    return push(m_client, saleId);
}

QList<ErpPrinter> PrintApi::readPrinters(const QJsonObject &answer)
{
    // Three shapes are read: "data" as an array, "data" as an object with "items", and "items" at
    // the top level. The last works because the whole answer, an object, stands in for absent data
    // before the "items" step, so these steps must keep their order.
    QJsonValue d = answer.value(QLatin1String("data"));
    if (session_json::isAbsent(d))
        d = answer;
    if (d.isObject())
        d = d.toObject().value(QLatin1String("items"));
    QList<ErpPrinter> out;
    if (!d.isArray())
        return out;
    for (const QJsonValue &v : d.toArray()) {
        if (!v.isObject())
            continue;
        const ErpPrinter p = ErpPrinter::fromJson(v.toObject());
        // Inactive printers are left out; the others keep the server's order.
        if (p.isActive)
            out << p;
    }
    return out;
}

ErpReceiptUrl PrintApi::readReceiptUrl(const QJsonObject &answer)
{
    const QJsonValue data = answer.value(QLatin1String("data"));
    QString url;
    if (data.isObject()) {
        const QJsonValue u = data.toObject().value(QLatin1String("url"));
        if (u.isString())
            url = u.toString();
    }
    // A missing, non-text, empty or non-web address ends in the same error, so exactly one of
    // error and url is set.
    if (url.isEmpty() || !isWebAddress(url))
        return ErpReceiptUrl{QStringLiteral("未取到打印链接"), std::nullopt};
    return ErpReceiptUrl{std::nullopt, url};
}

ErpPrintResult PrintApi::readPushAnswer(const QJsonObject &answer)
{
    const QJsonValue data = answer.value(QLatin1String("data"));
    // When "data" is not an object, the fields are read from the top level of the answer.
    const QJsonObject d = data.isObject() ? data.toObject() : answer;
    ErpPrintResult result;
    const QJsonValue results = d.value(QLatin1String("results"));
    if (results.isArray()) {
        for (const QJsonValue &v : results.toArray()) {
            if (!v.isObject())
                continue;
            const QJsonObject e = v.toObject();
            // The status must be exactly "ok" or "success" in lower case; an absent one counts as
            // not successful.
            const QString status = textOr(e.value(QLatin1String("status")), QString());
            result.results << ErpPrintResultEntry{textOr(e.value(QLatin1String("message")), QString()),
                                                  textOr(e.value(QLatin1String("printer")), QStringLiteral("打印机")),
                                                  status == QLatin1String("ok") || status == QLatin1String("success")};
        }
    }
    // The overall flag comes from the server, not from the entries: "ok" true with one failed
    // printer stays true, so a caller that needs each printer's outcome must look at the entries.
    result.ok = d.value(QLatin1String("ok")) == QJsonValue(true);
    const QJsonValue message = d.value(QLatin1String("message"));
    // The default text depends on result.ok, which therefore has to be set first.
    if (session_json::isAbsent(message))
        result.message = result.ok ? QStringLiteral("已推送") : QStringLiteral("推送失败");
    else
        result.message = session_json::textForm(message);
    return result;
}
