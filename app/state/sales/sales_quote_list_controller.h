#pragma once

#include "app/models/sales_quote.h"
#include "app/state/list/paginated_list_controller.h"
#include "app/state/list/row_action_guard.h"

#include <QCoroTask>

#include <optional>

// The quotations page's list: server-paged quotations narrowed by a status and a keyword, the figures over the
// rows loaded so far, and the cancellation of one quotation (sent once; the row is busy until the list read after
// it has landed).
class SalesQuoteListController : public PaginatedListController<SalesQuote>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;

    explicit SalesQuoteListController(ErpApiClient &api, QObject *parent = nullptr);

    // None: every state.
    std::optional<QuoteStatus> status() const { return m_status; }
    QString keyword() const { return m_keyword; }
    bool hasFilter() const { return m_status.has_value() || !m_keyword.trimmed().isEmpty(); }

    // page, per_page, then status and the trimmed keyword when set.
    ApiQuery queryOf(int page) const;

    // Another status (or none) reloads at once; the same one does nothing.
    void setStatus(std::optional<QuoteStatus> status);
    // Another text (as typed) reloads after the debounce; the same one does nothing.
    void setKeyword(const QString &text);
    // Only with a filter set: none of them, and a reload.
    void clearFilters();

    // POST "/sales-quotes/<id>/cancel" with an empty object, sent once. None on success, after the list has been
    // read again; else the message to show.
    QCoro::Task<std::optional<QString>> cancel(qint64 id);
    bool isBusy(qint64 id) const { return m_steps.isBusy(id); }

    // The amounts of every loaded row, to 2 decimals.
    double loadedTotal() const;
    // The loaded rows whose state is open (past their date or not).
    int openCount() const;

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    QList<SalesQuote> parseItem(const QJsonObject &body) const override;
    qint64 idOf(const SalesQuote &item) const override { return item.id; }

private:
    std::optional<QuoteStatus> m_status;
    QString m_keyword;
    RowActionGuard m_steps{*this};
};
