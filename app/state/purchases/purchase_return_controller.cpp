/*
 * Lists purchase returns with their filters and supplier options, adds up figures over the loaded
 * rows, and serves the creation of a return. onBeforeLoad() fetches the supplier options, while
 * page requests take their parameters from the stored filters through queryOf().
 * fetchEligibility() and create() use only the API client, so they work without the list having
 * been loaded.
 */
#include "purchase_return_controller.h"

#include "app/utils/money_sum.h"

#include <QPointer>

namespace {
const QString kPath = QStringLiteral("/purchase-returns");
} // namespace

PurchaseReturnListController::PurchaseReturnListController(ErpApiClient &api, QObject *parent)
    : PaginatedListController<PurchaseReturnRow>(api, parent)
{
}

// Covers the rows held at the moment of the call, not the whole result on the server, so the
// figure can change as further pages arrive. The two functions below work the same way.
double PurchaseReturnListController::loadedTotal() const
{
    MoneySum sum;
    for (int i = 0; i < count(); ++i)
        sum += at(i).totalAmount;
    return sum.value();
}

double PurchaseReturnListController::loadedDebtOffset() const
{
    MoneySum sum;
    for (int i = 0; i < count(); ++i)
        sum += at(i).debtOffset;
    return sum.value();
}

int PurchaseReturnListController::loadedCompleted() const
{
    int n = 0;
    for (int i = 0; i < count(); ++i)
        n += at(i).status == PurchaseReturnStatus::completed ? 1 : 0;
    return n;
}

ApiQuery PurchaseReturnListController::queryOf(int page) const
{
    ApiQuery q{{QStringLiteral("page"), QString::number(page)},
               {QStringLiteral("per_page"), QString::number(kPerPage)}};
    // A stored unknown still makes hasFilter() true, but it is left out of the request, which then
    // asks for every status.
    if (m_status && *m_status != PurchaseReturnStatus::unknown)
        q.insert(QStringLiteral("status"), purchase_return_status::code(*m_status));
    if (m_supplierId)
        q.insert(QStringLiteral("supplier_id"), QString::number(*m_supplierId));
    if (m_range) {
        q.insert(QStringLiteral("date_from"), m_range->from);
        q.insert(QStringLiteral("date_to"), m_range->to);
    }
    return q;
}

QCoro::Task<ApiResult> PurchaseReturnListController::fetchPage(int page)
{
    return api().get(kPath, queryOf(page));
}

PurchaseReturnListController::RecordReader PurchaseReturnListController::recordReader() const
{
    return erpRecordsOf<PurchaseReturnRow>;
}

QCoro::Task<void> PurchaseReturnListController::onBeforeLoad()
{
    QPointer<PurchaseReturnListController> self(this);
    ErpApiClient &client = api();
    ApiQuery query;
    query.insert(QStringLiteral("per_page"), QString::number(kSupplierLimit));
    const ApiResult result = co_await client.get(QStringLiteral("/master/suppliers"), query);
    // On a failure the options held so far stay as they are and no one is notified. The guard
    // comes first, since isDisposed() may only be called on a living controller.
    if (!self || isDisposed() || !result.ok())
        co_return;
    m_suppliers = erpRecordsOf<SupplierOption>(result.value());
    notify();
}

void PurchaseReturnListController::setStatus(std::optional<PurchaseReturnStatus> status)
{
    // Two empty optionals compare equal, so clearing a status that was not set does not reload.
    // The same holds for the supplier and the range.
    if (status == m_status)
        return;
    m_status = status;
    refresh();
}

void PurchaseReturnListController::setSupplier(std::optional<qint64> id)
{
    if (id == m_supplierId)
        return;
    m_supplierId = id;
    refresh();
}

void PurchaseReturnListController::setRange(std::optional<DateTimeRangeValue> range)
{
    if (range == m_range)
        return;
    m_range = std::move(range);
    refresh();
}

QCoro::Task<void> PurchaseReturnListController::clearFilters()
{
    // Resetting the fields directly instead of through the setters gives one reload, not up to
    // three.
    m_status.reset();
    m_supplierId.reset();
    m_range.reset();
    return refresh();
}

QCoro::Task<std::optional<ReturnEligibility>> PurchaseReturnListController::fetchEligibility(qint64 purchaseId)
{
    ErpApiClient &client = api();
    const QString path = kPath + QStringLiteral("/eligible/") + QString::number(purchaseId);
    // Only locals are used after this wait, so unlike onBeforeLoad() no guard on the controller is
    // needed.
    const ApiResult result = co_await client.get(path);
    if (!result.ok())
        co_return std::nullopt;
    const QJsonObject body = result.value();
    const QJsonValue data = body.value(QLatin1String("data"));
    // An absent or null "data" means the body itself is the eligibility. With "data" an object,
    // that object is read; with anything else, such as an array, the answer is none.
    if (data.isUndefined() || data.isNull())
        co_return ReturnEligibility::fromJson(body);
    if (!data.isObject())
        co_return std::nullopt;
    co_return ReturnEligibility::fromJson(data.toObject());
}

QCoro::Task<ApiResult> PurchaseReturnListController::create(PurchaseReturnPayload payload)
{
    return api().post(kPath, payload.toJson(), false);
}
