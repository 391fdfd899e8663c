#pragma once

#include "app/models/salary.h"
#include "app/state/finance/finance_whole_list.h"
#include "app/state/list/paginated_list_controller.h"
#include "app/state/list/row_action_guard.h"

// The salary records, twenty a page with the figures of the answer's top level ("items", "last_page",
// "total_amount" …), narrowed by status on the server: a new status supersedes the read on its way, so the rows
// of two statuses never mix. Records are approved and paid once each; a new one is posted as the form made it.
class SalaryListController : public PaginatedListController<SalaryRow>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;

    explicit SalaryListController(ErpApiClient &api, QObject *parent = nullptr);

    QString status() const { return m_status; }
    // Another code reads the first page anew; the same does nothing.
    void setStatus(const QString &code);
    const SalarySummary &summary() const { return m_summary; }

    bool isBusy(qint64 id) const { return m_guard->isBusy(id); }
    QCoro::Task<FinanceWriteAnswer> approve(SalaryRow row);
    QCoro::Task<FinanceWriteAnswer> pay(SalaryRow row);
    // POST "/salaries" with the form's body, sent once; the list is read again after it.
    QCoro::Task<FinanceWriteAnswer> create(QJsonObject body);

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    QList<SalaryRow> parseItem(const QJsonObject &body) const override;
    qint64 idOf(const SalaryRow &row) const override { return row.id; }
    ApiPagination parsePagination(const QJsonObject &body) const override;
    void takeFirstPage(const QJsonObject &body) override;
    int takeNextPage(const QJsonObject &body) override;

private:
    QCoro::Task<FinanceWriteAnswer> step(qint64 id, QString action);

    QString m_status = QStringLiteral("all");
    SalarySummary m_summary;
    RowActionGuard *m_guard;
};
