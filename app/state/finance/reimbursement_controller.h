#pragma once

#include "app/models/reimbursement.h"
#include "app/state/finance/finance_whole_list.h"

// The expense claims: read whole, narrowed by status on the client; claims created, approved and rejected. The
// figures count every claim held, whatever the filter shows.
class ReimbursementController : public FinanceWholeList<Reimbursement>
{
    Q_OBJECT
public:
    explicit ReimbursementController(ErpApiClient &api, QObject *parent = nullptr);

    QString status() const { return filter(); }
    void setStatus(const QString &code) { setFilter(code); }

    int pendingCount() const;
    double pendingAmount() const;
    // Approved and paid.
    double approvedAmount() const;

    QCoro::Task<FinanceWriteAnswer> create(QString department, QString employeeName, QString notes, QString type,
                                           double amount);
    QCoro::Task<FinanceWriteAnswer> approve(Reimbursement claim);
    QCoro::Task<FinanceWriteAnswer> reject(Reimbursement claim, QString reason);

private:
    QCoro::Task<FinanceWriteAnswer> step(qint64 id, QString action, QJsonObject body);
};
