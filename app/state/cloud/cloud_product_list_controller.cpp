/*
 * Adds a keyword and a cart count to the paged list of the base. An answer to fetchPage() goes to
 * takeFirstPage() or takeNextPage(), which let the base take the rows and then tell the cart's
 * count. addToCart() runs apart from that path and reports its count through the same signal.
 */
#include "cloud_product_list_controller.h"

#include "app/models/cloud_readers.h"

#include <QPointer>

CloudProductListController::CloudProductListController(ErpApiClient &api, QObject *parent)
    : PaginatedListController(api, parent)
{
}

void CloudProductListController::search(const QString &keyword)
{
    m_keyword = keyword.trimmed();
    // The old keyword is not compared, so searching for the same word again reads the list afresh.
    refresh();
}

QCoro::Task<ApiResult> CloudProductListController::addToCart(qint64 productId, double quantity)
{
    QPointer<CloudProductListController> self(this);
    const QJsonObject body{{QStringLiteral("cloud_product_id"), productId}, {QStringLiteral("quantity"), quantity}};
    ApiResult result = co_await api().post(QStringLiteral("/cloud-market/cart"), body);
    // The controller may go away during the wait, so only the signal depends on it; the caller
    // gets the result either way.
    if (self && !isDisposed() && result.ok())
        Q_EMIT cartCountRead(cloud::cartCountOf(result.value()));
    co_return result;
}

QCoro::Task<ApiResult> CloudProductListController::fetchPage(int page)
{
    ApiQuery query{{QStringLiteral("page"), QString::number(page)},
                   {QStringLiteral("per_page"), QString::number(kPerPage)}};
    if (!m_keyword.isEmpty())
        query.insert(QStringLiteral("keyword"), m_keyword);
    return api().get(QStringLiteral("/cloud-market/products"), query);
}

QList<CloudProductItem> CloudProductListController::parseItem(const QJsonObject &body) const
{
    QList<CloudProductItem> items;
    for (const QJsonObject &o : cloud::itemsOf(body))
        items.append(CloudProductItem::fromJson(o));
    return items;
}

void CloudProductListController::readCartCount(const QJsonObject &body)
{
    Q_EMIT cartCountRead(cloud::cartCountOf(body));
}

void CloudProductListController::takeFirstPage(const QJsonObject &body)
{
    // The base goes first, so that a slot on cartCountRead runs with the page already taken.
    PaginatedListController::takeFirstPage(body);
    readCartCount(body);
}

int CloudProductListController::takeNextPage(const QJsonObject &body)
{
    const int added = PaginatedListController::takeNextPage(body);
    readCartCount(body);
    return added;
}
