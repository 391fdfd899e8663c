#pragma once

#include "app/models/cloud_market_extra.h"
#include "app/screens/list/cloud_list_scaffold.h"

#include "app/screens/cloud/cloud_card_paint.h"

#include <QCoroTask>
#include <QSet>

class CloudFavoritesController;
class ErpApiClient;
class ErpSession;
class RemoteImageCache;

// "cloud.favorites", "我的收藏": the market products the store keeps as favourites, page by page on the market's
// list frame. A favourite that can be bought goes into the cart in its minimum order quantity; a favourite is
// removed after a question, and the list is read again.
//
// Names: those of the frame with the area "cloudFavorite"; the question "cloudFavoriteRemoveAsk".
class CloudFavoritesPage : public CloudListScaffold<CloudFavoriteItem>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;
    static constexpr int kThumb = 72;

    CloudFavoritesPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    bool isAdding(qint64 favoriteId) const { return m_adding.contains(favoriteId); }
    bool isRemoving(qint64 favoriteId) const { return m_removing.contains(favoriteId); }

    // Where the parts of a favourite's card stand inside its rect.
    struct CardLayout {
        cloud_paint::ProductHead head; // the picture and the name
        QRect spec;
        QRect price;
        QRect seller;
        QRect add; // or the pill of an unavailable one
        QRect remove;
        int height = 0;
    };
    static CardLayout layoutOf(const CloudFavoriteItem &item, const QRect &rect);

private:
    static Config config(CloudFavoritesPage *self, ErpApiClient &api);
    void paintCard(QPainter &p, const QRect &rect, const CloudFavoriteItem &item, int hovered);
    QList<CardButton> buttonsOf(const CloudFavoriteItem &item, const QRect &rect);
    QCoro::Task<void> addToCart(CloudFavoriteItem item);
    QCoro::Task<void> confirmRemove(CloudFavoriteItem item);

    CloudFavoritesController *m_flows;
    RemoteImageCache *m_images;
    QSet<qint64> m_adding;
    QSet<qint64> m_removing;
};
