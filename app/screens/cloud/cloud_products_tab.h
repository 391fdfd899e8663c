#pragma once

#include "app/models/cloud_market.h"

#include "app/screens/cloud/cloud_card_paint.h"

#include <QCoroTask>
#include <QRect>
#include <QSet>
#include <QWidget>

#include <optional>

class CardListView;
class CloudProductListController;
class ErpApiClient;
class ErpPagedListBody;
class ListPageScaffold;
class QLabel;
class QLineEdit;
class QPushButton;
class RemoteImageCache;

// "选商品" of the market page: other firms' products, searched by keyword and paged by scrolling (the next page
// within kLoadMoreDistance of the end); "加购" asks for a quantity and puts it into the server-side cart. Every
// answer that says the cart's count is told by cartCountChanged. Built each time the tab is shown; loads at once.
// The reads and the cart's request are CloudProductListController's; the tab stands on the list frame's body of
// cards.
//
// Names: "cloudProductSearch", "cloudProductSearchButton", "cloudProductErrorLine" (with "cloudProductErrorText",
// "cloudProductErrorRetry"), "cloudProductCards" and the list body's ("cloudProductBody", "cloudProductEmpty", …).
class CloudProductsTab : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLoadMoreDistance = 200;
    static constexpr int kThumb = 64;

    explicit CloudProductsTab(ErpApiClient &api, QWidget *parent = nullptr);
    ~CloudProductsTab() override;

    CloudProductListController &controller() const { return *m_list; }
    CardListView *cards() const { return m_cards; }
    ErpPagedListBody *listBody() const { return m_body; }
    bool isAdding(qint64 productId) const { return m_adding.contains(productId); }

    struct CardLayout {
        cloud_paint::ProductHead head; // the picture and the name
        QRect spec;
        QRect seller;
        QRect price;
        QRect stock;
        QRect add;
        int height = 0;
    };
    static CardLayout layoutOf(const CloudProductItem &item, const QRect &rect);

Q_SIGNALS:
    void cartCountChanged(int count);

private:
    void sync();
    void paintCard(QPainter &p, const QRect &rect, const CloudProductItem &item, int hovered);
    QCoro::Task<void> addToCart(CloudProductItem item);

    CloudProductListController *m_list;
    ListPageScaffold *m_parts = nullptr;
    RemoteImageCache *m_images;
    QSet<qint64> m_adding;
    QLineEdit *m_search = nullptr;
    QWidget *m_errorLine = nullptr;
    QLabel *m_errorText = nullptr;
    CardListView *m_cards = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
