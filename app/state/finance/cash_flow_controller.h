#pragma once

#include "app/models/cash_flow.h"
#include "app/state/finance/finance_whole_list.h"

// The cash-flow book: read whole, narrowed by type on the client and summed over what the filter shows
// (transfers count in neither total); manual entries added and removed. Automatic entries belong to their
// documents and are never removed here.
class CashFlowController : public FinanceWholeList<CashFlowRow>
{
    Q_OBJECT
public:
    explicit CashFlowController(ErpApiClient &api, QObject *parent = nullptr);

    QString typeFilter() const { return filter(); }
    void setTypeFilter(const QString &code) { setFilter(code); }

    // Over the filtered rows.
    double incomeTotal() const;
    double expenseTotal() const;

    // POST "/cash-flows" once; the book is read again after it.
    QCoro::Task<FinanceWriteAnswer> create(QString category, QString notes, QString paymentMethod, QString type,
                                           double amount);
    // DELETE "/cash-flows/<id>" of a manual row; the row stays busy until the book is read again.
    QCoro::Task<FinanceWriteAnswer> remove(CashFlowRow row);
};
