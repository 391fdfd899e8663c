/*
 * Three controllers serve the inquiries: a filtered, paged list, one inquiry with its actions, and
 * the choices its forms offer. In the detail controller an action posts first and then passes its
 * result to settle(), which reads the inquiry again when the write succeeded or may have. That
 * read is numbered, so one begun before the write cannot overwrite it. The options controller
 * falls back to the product list when its own answer brings no products. Actions return no text on
 * success and a message otherwise.
 */
#include "inquiry_controllers.h"

#include "app/models/biz_extra.h"

#include <QJsonArray>
#include <QPointer>

namespace {

// The answer's "data" when present and not null, else the answer itself.
QJsonValue payloadOf(const QJsonObject &body)
{
    const QJsonValue data = body.value(QStringLiteral("data"));
    if (data.isUndefined() || data.isNull())
        return body;
    return data;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

InquiryListController::InquiryListController(ErpApiClient &api, QObject *parent)
    : PaginatedListController<InquiryRow>(api, parent)
{
}

int InquiryListController::draftCount() const
{
    int n = 0;
    // Counts over the rows this list holds, so it is no total from the server.
    for (int i = 0; i < count(); ++i)
        n += at(i).status == InquiryStatus::draft ? 1 : 0;
    return n;
}

int InquiryListController::pendingCount() const
{
    int n = 0;
    for (int i = 0; i < count(); ++i) {
        const InquiryStatus s = at(i).status;
        // Sent and received both count as pending: one draft, two sent and one received give 3.
        n += (s == InquiryStatus::sent || s == InquiryStatus::received) ? 1 : 0;
    }
    return n;
}

ApiQuery InquiryListController::queryOf(int page) const
{
    ApiQuery q{{QStringLiteral("page"), QString::number(page)},
               {QStringLiteral("per_page"), QString::number(kPerPage)}};
    if (!m_keyword.isEmpty())
        q.insert(QStringLiteral("keyword"), m_keyword);
    // The status always goes out, as "all" when no filter is set, while an empty keyword is left
    // out above.
    q.insert(QStringLiteral("status"), m_status ? inquiryStatusCode(*m_status) : QStringLiteral("all"));
    return q;
}

void InquiryListController::search(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Compared after trimming, so typing a space at the end sets off no request.
    if (trimmed == m_keyword)
        return;
    m_keyword = trimmed;
    scheduleRefresh();
}

void InquiryListController::setStatus(std::optional<InquiryStatus> status)
{
    // The fallback member is no filter the server knows.
    if (status == InquiryStatus::unknown)
        status.reset();
    if (status == m_status)
        return;
    m_status = status;
    refresh();
}

QCoro::Task<void> InquiryListController::clearFilters()
{
    // Both filters are cleared before the one refresh, so no request goes out with half of them.
    // It reads even if neither was set.
    m_keyword.clear();
    m_status.reset();
    return refresh();
}

QCoro::Task<ApiResult> InquiryListController::create(InquiryPayload payload)
{
    return api().post(QStringLiteral("/inquiries"), payload.toJson(), false);
}

QCoro::Task<ApiResult> InquiryListController::fetchPage(int page)
{
    return api().get(QStringLiteral("/inquiries"), queryOf(page));
}

InquiryListController::RecordReader InquiryListController::recordReader() const
{
    return erpRecordsOf<InquiryRow>;
}

// ---------------------------------------------------------------------------------------------------------

InquiryDetailController::InquiryDetailController(ErpApiClient &api, qint64 inquiryId, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_inquiryId(inquiryId)
{
}

QString InquiryDetailController::path(const QString &tail) const
{
    return QStringLiteral("/inquiries/") + QString::number(m_inquiryId) + tail;
}

QCoro::Task<void> InquiryDetailController::load()
{
    // Only this entry gives way to a running read. After a write settle() calls fetch() directly,
    // since a read already on its way may show the inquiry as it was before.
    if (m_loading)
        co_return;
    co_await fetch();
}

QCoro::Task<void> InquiryDetailController::fetch()
{
    QPointer<InquiryDetailController> self(this);
    // Raising the number makes an older read return without applying its answer. If read 1 is
    // still out when read 2 starts, only read 2 sets the detail and ends the loading state.
    const quint64 seq = ++m_seq;
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();
    // A slot connected to changed() may delete this controller, so m_api is not touched until this
    // is checked.
    if (!self)
        co_return;

    ErpApiClient &api = m_api;
    const ApiResult result = co_await api.get(path());
    if (!self || seq != m_seq)
        co_return; // a newer read answers instead

    m_loading = false;
    if (result.ok()) {
        const QJsonValue payload = payloadOf(result.value());
        // A list or plain value is reported as a format error, and a detail read earlier stays in
        // place.
        if (payload.isObject())
            m_detail = InquiryDetail::fromJson(payload.toObject());
        else
            m_error = QStringLiteral("详情数据格式异常");
    } else {
        m_error = result.userMessage();
    }
    Q_EMIT changed();
}

// Decides what follows a write: a success or an unknown outcome reads the inquiry again, a
// definite failure returns its message at once. The inquiry is read before the answer is given, so
// the caller finds the new state when it continues.
QCoro::Task<std::optional<QString>> InquiryDetailController::settle(ApiResult result)
{
    if (result.ok()) {
        co_await fetch();
        co_return std::nullopt;
    }
    // Copied into the coroutine, so the message can be built after the read without using any
    // member.
    const ApiException error = *result.error;
    if (!error.outcomeUnknown())
        co_return error.userMessage();
    co_await fetch();
    co_return outcomeUnknownMessage(error, QStringLiteral("已重新读取询价单"));
}

// The common course of the actions that need nothing from the answer itself: post to the inquiry's
// path plus tail, then settle. For inquiry 12 and "/send" the path is "/inquiries/12/send".
QCoro::Task<std::optional<QString>> InquiryDetailController::act(QString tail, std::optional<QJsonObject> body)
{
    QPointer<InquiryDetailController> self(this);
    ErpApiClient &api = m_api;
    const ApiResult result = co_await api.post(path(tail), body, false);
    // The controller has gone, so settle() cannot read through it; the outcome of the post is
    // still returned.
    if (!self)
        co_return result.ok() ? std::nullopt : std::optional<QString>(result.userMessage());
    const std::optional<QString> answer = co_await settle(result);
    co_return answer;
}

QCoro::Task<std::optional<QString>> InquiryDetailController::send()
{
    return act(QStringLiteral("/send"), std::nullopt);
}

QCoro::Task<std::optional<QString>> InquiryDetailController::close()
{
    return act(QStringLiteral("/close"), std::nullopt);
}

QCoro::Task<std::optional<QString>>
InquiryDetailController::receiveQuotation(qint64 deliveryDays, QList<QuotationLineInput> items, QString notes,
                                          std::optional<qint64> quotationId, qint64 supplierId,
                                          std::optional<QString> validUntil)
{
    QJsonObject body;
    // The id is sent only when the caller names a quotation; without one the key is absent, not
    // null. "valid_until" is treated the same way, while notes go out even when empty.
    if (quotationId)
        body.insert("quotation_id", *quotationId);
    body.insert("supplier_id", supplierId);
    body.insert("delivery_days", deliveryDays);
    if (validUntil)
        body.insert("valid_until", *validUntil);
    body.insert("notes", notes);
    QJsonArray lines;
    for (const QuotationLineInput &line : items)
        lines.append(line.toJson());
    body.insert("items", lines);
    return act(QStringLiteral("/quotation"), body);
}

// Posts by itself instead of through act(), because the order number has to be taken from the
// answer before settle() reads the inquiry again.
QCoro::Task<std::optional<QString>> InquiryDetailController::accept(qint64 quotationId, qint64 warehouseId)
{
    QPointer<InquiryDetailController> self(this);
    const QJsonObject body{{"quotation_id", quotationId}, {"warehouse_id", warehouseId}};
    ErpApiClient &api = m_api;
    const ApiResult result = co_await api.post(path(QStringLiteral("/accept")), body, false);
    if (!self)
        co_return result.ok() ? std::nullopt : std::optional<QString>(result.userMessage());
    if (result.ok()) {
        // Only inside "data": a top-level "order_no" belongs to no known answer.
        const QJsonValue data = result.value().value(QStringLiteral("data"));
        if (data.isObject()) {
            const QJsonValue no = data.toObject().value(QStringLiteral("order_no"));
            // A null or missing number clears the one held. It is set before settle(), so the
            // changed() of the following read already finds it.
            m_orderNo = (no.isNull() || no.isUndefined()) ? std::nullopt : std::optional<QString>(lenient::_str(no));
        }
    }
    const std::optional<QString> answer = co_await settle(result);
    co_return answer;
}

// ---------------------------------------------------------------------------------------------------------

InquiryOptionsController::InquiryOptionsController(ErpApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

QList<InquiryOptionItem> InquiryOptionsController::parseList(const QJsonValue &value)
{
    QList<InquiryOptionItem> out;
    // A value that is no array converts to an empty one, so a missing key gives an empty list;
    // entries that are no objects are skipped.
    for (const QJsonValue &v : value.toArray())
        if (v.isObject())
            out.append(InquiryOptionItem::fromJson(v.toObject()));
    return out;
}

QCoro::Task<void> InquiryOptionsController::load()
{
    QPointer<InquiryOptionsController> self(this);
    // A second call returns at once, without waiting for the running read.
    if (m_loading)
        co_return;
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();
    // The signal may have led to the deletion of this object, so the pointer is checked before
    // m_api is used.
    if (!self)
        co_return;

    ErpApiClient &api = m_api;
    const ApiResult result = co_await api.get(QStringLiteral("/inquiries/options"));
    if (!self)
        co_return;
    m_loading = false;
    if (result.ok()) {
        const QJsonValue payload = payloadOf(result.value());
        if (payload.isObject()) {
            const QJsonObject o = payload.toObject();
            m_suppliers = parseList(o.value(QStringLiteral("suppliers")));
            m_products = parseList(o.value(QStringLiteral("products")));
            m_warehouses = parseList(o.value(QStringLiteral("warehouses")));
            m_loaded = true;
            // Suppliers and warehouses are already stored here, so a failure of the product read
            // below costs only the products.
            if (m_products.isEmpty()) {
                co_await fallbackProducts();
                // Checked again after the second wait, as changed() below must not be emitted on a
                // deleted object.
                if (!self)
                    co_return;
            }
        } else {
            m_error = QStringLiteral("选项数据格式异常");
        }
    } else {
        m_error = result.userMessage();
    }
    Q_EMIT changed();
}

// Fills m_products from the general product list, asking for at most kProductFallbackLimit in one
// page. It emits nothing itself: load() emits changed() once it returns, whether it set the
// products or an error.
QCoro::Task<void> InquiryOptionsController::fallbackProducts()
{
    QPointer<InquiryOptionsController> self(this);
    ErpApiClient &api = m_api;
    ApiQuery query;
    query.insert(QStringLiteral("per_page"), QString::number(kProductFallbackLimit));
    const ApiResult result = co_await api.get(QStringLiteral("/products"), query);
    if (!self)
        co_return;
    if (!result.ok()) {
        // Otherwise the pickers would say there are no products.
        m_error = result.userMessage();
        co_return;
    }
    QList<InquiryOptionItem> products;
    for (const QJsonObject &o : ErpApiClient::extractList(result.value()))
        products.append(InquiryOptionItem::fromJson(o));
    m_products = products;
}
