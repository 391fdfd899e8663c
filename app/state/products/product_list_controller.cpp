/*
 * Feeds a product list whose rows come page by page under keyword, category and status filters,
 * with the category options fetched through onBeforeLoad. Filter changes store the member first
 * and then refresh, because queryOf reads the members when a page is requested.
 */
#include "product_list_controller.h"

#include <QPointer>

#include <algorithm>

ProductListController::ProductListController(ErpApiClient &api, QObject *parent)
    : PaginatedListController<Product>(api, parent)
{
}

ApiQuery ProductListController::queryOf(int page) const
{
    ApiQuery q{{QStringLiteral("page"), QString::number(page)},
               {QStringLiteral("per_page"), QString::number(kPerPage)}};
    if (!m_keyword.isEmpty())
        q.insert(QStringLiteral("search"), m_keyword);
    // Presence decides, so a category id of 0 is sent too; likewise a status of false goes out as
    // 0.
    if (m_categoryId)
        q.insert(QStringLiteral("category_id"), QString::number(*m_categoryId));
    if (m_status)
        q.insert(QStringLiteral("status"), *m_status ? QStringLiteral("1") : QStringLiteral("0"));
    return q;
}

QCoro::Task<ApiResult> ProductListController::fetchPage(int page)
{
    return api().get(QStringLiteral("/products"), queryOf(page));
}

ProductListController::RecordReader ProductListController::recordReader() const
{
    return erpRecordsOf<Product>;
}

QCoro::Task<void> ProductListController::onBeforeLoad()
{
    return loadCategories();
}

QCoro::Task<void> ProductListController::loadCategories()
{
    QPointer<ProductListController> self(this);
    ErpApiClient &client = api();
    ApiQuery query;
    query.insert(QStringLiteral("per_page"), QString::number(kCategoryLimit));
    const ApiResult result = co_await client.get(QStringLiteral("/categories"), query);
    // The guard comes first: isDisposed() is a member call and needs a living object.
    if (!self || isDisposed() || !result.ok())
        co_return; // a failed lookup leaves the options as they were and is not reported
    QList<ProductCategory> list;
    for (const QJsonObject &o : ErpApiClient::extractList(result.value()))
        list.append(ProductCategory::fromJson(o));
    // Categories with equal names keep the server's order.
    std::stable_sort(list.begin(), list.end(),
                     [](const ProductCategory &a, const ProductCategory &b) { return a.name < b.name; });
    m_categories = list;
    notify();
}

void ProductListController::search(const QString &text)
{
    m_keyword = text.trimmed();
    scheduleRefresh();
}

QCoro::Task<void> ProductListController::searchNow(QString text)
{
    m_keyword = text.trimmed();
    // The keyword is in place before refresh() is called; its task goes straight to the caller,
    // who can await the reload.
    return refresh();
}

void ProductListController::setCategory(std::optional<qint64> id)
{
    if (id == m_categoryId)
        return;
    m_categoryId = id;
    refresh();
}

void ProductListController::setStatus(std::optional<ProductStatus> status)
{
    // A status other than active becomes false and no status stays none, so the comparison below
    // tells all three choices apart.
    std::optional<bool> flag;
    if (status)
        flag = *status == ProductStatus::active;
    if (flag == m_status)
        return;
    m_status = flag;
    refresh();
}

void ProductListController::clearFilters()
{
    // Cleared directly rather than through the setters, which would each start a reload of their
    // own.
    m_keyword.clear();
    m_categoryId.reset();
    m_status.reset();
    refresh();
}

QCoro::Task<ApiResult> ProductListController::create(QJsonObject body)
{
    // The false keeps the client from sending the request again, which could create a second
    // product.
    return api().post(QStringLiteral("/products"), body, false);
}

QCoro::Task<ApiResult> ProductListController::update(qint64 id, QJsonObject body)
{
    return api().put(QStringLiteral("/products/") + QString::number(id), body);
}
