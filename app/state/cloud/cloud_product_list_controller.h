#pragma once

#include "app/models/cloud_market.h"
#include "app/state/list/paginated_list_controller.h"

// The market's products on offer, 20 a page, narrowed by a keyword (trimmed; none when blank), and a product put
// into the cart. Every answer also says how many things the store's cart holds ("cart_count", 0 when absent), told
// by cartCountRead.
class CloudProductListController : public PaginatedListController<CloudProductItem>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;

    explicit CloudProductListController(ErpApiClient &api, QObject *parent = nullptr);

    QString keyword() const { return m_keyword; }
    // A new keyword reads page 1 at once; a load still running is superseded.
    void search(const QString &keyword);
    // The quantity of a product put into the store's cart, sent once; an accepted one tells the cart's count by
    // cartCountRead before it answers.
    QCoro::Task<ApiResult> addToCart(qint64 productId, double quantity);

Q_SIGNALS:
    void cartCountRead(int count);

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    QList<CloudProductItem> parseItem(const QJsonObject &body) const override;
    qint64 idOf(const CloudProductItem &item) const override { return item.id; }
    void takeFirstPage(const QJsonObject &body) override;
    int takeNextPage(const QJsonObject &body) override;

private:
    void readCartCount(const QJsonObject &body);

    QString m_keyword;
};
