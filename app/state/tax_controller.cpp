/*
 * Keeps the keyword for the tax list and takes in the summary answer, whose failure is stored
 * apart from the list's own error.
 */
#include "tax_controller.h"

#include "app/models/biz_extra.h"

TaxController::TaxController(ErpApiClient &api, QObject *parent)
    : FinanceWholeList<TaxInvoice>(
          api, QStringLiteral("/taxes"), [](const TaxInvoice &t) { return t.type; }, parent)
{
}

void TaxController::search(const QString &text)
{
    m_keyword = text.trimmed();
    notify();
}

void TaxController::takeCompanion(const ApiResult &result)
{
    std::optional<QString> failure;
    if (result.ok()) {
        const QJsonValue payload = lenient::_payload(result.value());
        if (payload.isObject()) {
            m_summary = TaxSummary::fromJson(payload.toObject());
            m_summaryError.reset();
            return;
        }
        failure = QStringLiteral("税额汇总无法识别");
    } else {
        failure = result.userMessage();
    }
    // The earlier m_summary stays in place on failure. The signal is held back when the list has
    // an error too, though m_summaryError is set either way.
    m_summaryError = failure;
    if (!error())
        Q_EMIT summaryFailed(*failure);
}
