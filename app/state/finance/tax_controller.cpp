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
    // A summary without its record (an empty answer, a list) is not read: never every figure 0.00.
    const ApiResult summary = apiRecord(result);
    if (summary.ok()) {
        m_summary = TaxSummary::fromJson(summary.value());
        m_summaryError.reset();
        return;
    }
    const std::optional<QString> failure = summary.userMessage();
    m_summaryError = failure;
    if (!error())
        Q_EMIT summaryFailed(*failure);
}
