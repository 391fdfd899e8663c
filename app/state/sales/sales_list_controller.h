#pragma once

#include "app/models/sale.h"
#include "app/state/list/paginated_list_controller.h"

#include <QCoroTask>
#include <QDate>

#include <optional>

// One sale read in full, or the failure to show.
struct SaleDetailResult {
    std::optional<Sale> sale;
    std::optional<ApiException> error;

    bool ok() const { return sale.has_value(); }
    QString userMessage() const { return error ? error->userMessage() : QString(); }
};

// The answer of a document action: nothing on success, else the text to show. A request that got no
// readable answer may have been carried out: it is not sent again, the list is read anew and unknown says
// so, so that the caller reads the sale again too before anything is offered once more.
struct SaleActionOutcome {
    std::optional<QString> error;
    bool unknown = false;

    bool ok() const { return !error; }
};

// The sales page's list: server-paged sales with keyword, status and date filters, the totals of the rows
// loaded, and the document actions of the detail dialog (each reads page 1 again after it succeeded).
class SaleListController : public PaginatedListController<Sale>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;
    // The return reason the console always sends.
    static inline const QString kReturnReason = QStringLiteral("鸢衡版退货");

    explicit SaleListController(ErpApiClient &api, QObject *parent = nullptr);

    QString keyword() const { return m_keyword; }
    SaleFilter filter() const { return m_filter; }
    std::optional<QDate> startDate() const { return m_start; }
    std::optional<QDate> endDate() const { return m_end; }
    bool hasFilter() const;
    SaleSummary summary() const { return SaleSummary::of(items()); }

    // page, per_page, status always; search, date_from and date_to only when set.
    ApiQuery queryOf(int page) const;

    // Stores the trimmed keyword and reloads after the debounce.
    void search(const QString &text);
    // Stores the trimmed keyword and reloads at once.
    QCoro::Task<void> searchNow(QString text);
    // Another filter reloads; the same one does nothing.
    void setFilter(SaleFilter filter);
    // Always reloads, also with both dates none.
    void setDateRange(std::optional<QDate> start, std::optional<QDate> end);
    void clearFilters();

    // GET "/sales/<id>": the sale under "data". An answer without a "data" object is notFound.
    QCoro::Task<SaleDetailResult> fetchDetail(qint64 id);
    QCoro::Task<SaleActionOutcome> confirm(qint64 id);
    // The reason trimmed, sent only when something is left.
    QCoro::Task<SaleActionOutcome> cancel(qint64 id, QString reason);
    // Nothing is sent without lines.
    QCoro::Task<SaleActionOutcome> returnSale(qint64 id, QList<SaleReturnLine> lines);

    // The text of an action whose outcome could not be learnt.
    static QString unknownOutcomeMessage();

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    RecordReader recordReader() const override;
    qint64 idOf(const Sale &item) const override { return item.id; }

private:
    QCoro::Task<SaleActionOutcome> act(QString path, QJsonObject body);

    QString m_keyword;
    SaleFilter m_filter = SaleFilter::profit;
    std::optional<QDate> m_start;
    std::optional<QDate> m_end;
};
