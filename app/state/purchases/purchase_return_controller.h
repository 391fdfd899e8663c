#pragma once

#include "app/models/biz_extra.h"
#include "app/models/purchase_return.h"
#include "app/state/list/paginated_list_controller.h"

#include <QCoroTask>
#include <QJsonObject>

#include <optional>

// The store's purchase returns, server-paged, narrowed by status, supplier and a date range, with sums over the
// loaded rows. The supplier options are read once, before the first page: one request of at most 200 suppliers
// (a failure leaves them empty and says nothing). The create page makes one of its own only for the eligibility
// of a purchase and for sending a new return; it never loads its list.
class PurchaseReturnListController : public PaginatedListController<PurchaseReturnRow>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;
    static constexpr int kSupplierLimit = 200;

    explicit PurchaseReturnListController(ErpApiClient &api, QObject *parent = nullptr);

    std::optional<PurchaseReturnStatus> status() const { return m_status; }
    std::optional<qint64> supplierId() const { return m_supplierId; }
    std::optional<DateTimeRangeValue> range() const { return m_range; }
    QList<SupplierOption> suppliers() const { return m_suppliers; }
    bool hasFilter() const { return m_status || m_supplierId || m_range; }

    // Over every loaded row, in list order.
    double loadedTotal() const;
    double loadedDebtOffset() const;
    int loadedCompleted() const;

    // page, per_page, then only what is set: status (never unknown), supplier_id, date_from and date_to.
    ApiQuery queryOf(int page) const;

    // Each reloads at once when the value differs from the stored one, and does nothing otherwise.
    void setStatus(std::optional<PurchaseReturnStatus> status);
    void setSupplier(std::optional<qint64> id);
    void setRange(std::optional<DateTimeRangeValue> range);
    // No status, supplier or range, and a reload.
    QCoro::Task<void> clearFilters();

    // GET "/purchase-returns/eligible/<id>": the answer ("data" or bare) when it is an object; none on any
    // failure (the caller says so in its own words).
    QCoro::Task<std::optional<ReturnEligibility>> fetchEligibility(qint64 purchaseId);
    // POST "/purchase-returns", sent once; the answer as it is. The list is not read again.
    QCoro::Task<ApiResult> create(PurchaseReturnPayload payload);

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    QCoro::Task<void> onBeforeLoad() override;
    RecordReader recordReader() const override;
    qint64 idOf(const PurchaseReturnRow &item) const override { return item.id; }

private:
    std::optional<PurchaseReturnStatus> m_status;
    std::optional<qint64> m_supplierId;
    std::optional<DateTimeRangeValue> m_range;
    QList<SupplierOption> m_suppliers;
};
