#pragma once

#include "app/models/tax_invoice.h"
#include "app/models/tax_summary.h"
#include "app/state/finance/finance_whole_list.h"

#include <optional>

// The invoices and the tax summary of the period: both read at once and applied together (the invoices first),
// the invoices narrowed on the client by type and by a keyword over number, code and partner. A summary is only
// ever replaced; one that could not be read is said (summaryError), never shown as zeros.
class TaxController : public FinanceWholeList<TaxInvoice>
{
    Q_OBJECT
public:
    explicit TaxController(ErpApiClient &api, QObject *parent = nullptr);

    QString typeFilter() const { return filter(); }
    void setTypeFilter(const QString &code) { setFilter(code); }
    QString keyword() const { return m_keyword; }
    // Stores the trimmed text and notifies, every time; no request.
    void search(const QString &text);

    std::optional<TaxSummary> summary() const { return m_summary; }
    // Why the last read of the summary failed; none after one that succeeded.
    std::optional<QString> summaryError() const { return m_summaryError; }

Q_SIGNALS:
    // A read of the summary failed while the invoices were read (a failure of both is the invoices' to say);
    // an earlier summary stays.
    void summaryFailed(const QString &message);

protected:
    bool passes(const TaxInvoice &invoice) const override { return invoice.matches(m_keyword); }
    QString companionPath() const override { return QStringLiteral("/taxes/summary"); }
    void takeCompanion(const ApiResult &result) override;

private:
    QString m_keyword;
    std::optional<TaxSummary> m_summary;
    std::optional<QString> m_summaryError;
};
