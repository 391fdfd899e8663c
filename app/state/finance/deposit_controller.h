#pragma once

#include "app/models/deposit.h"
#include "app/state/finance/finance_whole_list.h"

// The deposits held from customers and paid to suppliers: read whole, narrowed by party type on the client; the
// figures count every deposit held, whatever the filter shows. A deposit's balance is used as an offset, once per
// press, and the book is read again after it.
class DepositController : public FinanceWholeList<Deposit>
{
    Q_OBJECT
public:
    explicit DepositController(ErpApiClient &api, QObject *parent = nullptr);

    QString typeFilter() const { return filter(); }
    void setTypeFilter(const QString &code) { setFilter(code); }

    // Over every deposit held: the usable ones and what they have left.
    int activeCount() const;
    double activeBalance() const;

    // POST "/deposits/<id>/use" with the amount in cents and the trimmed notes (none when blank), after its own
    // checks ("金额必须大于 0", "不能超过可用余额 " and the balance); sent once, the row busy until the book is read
    // again after it.
    QCoro::Task<FinanceWriteAnswer> use(Deposit deposit, QString notes, double amount);
};
