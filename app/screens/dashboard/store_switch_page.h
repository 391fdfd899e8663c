#pragma once

#include "erp_core/state/erp_store.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class ErpApiClient;
class ErpPage;
class ErpSession;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QWidget;

// "门店": the stores the account may work in, the current one marked; a tap makes another one current.
class StoreSwitchPage : public QWidget
{
    Q_OBJECT
public:
    StoreSwitchPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    // Tiles are made this many at a time, the next batch when the list is scrolled within kGrowDistance of
    // its end.
    static constexpr int kTileBatch = 200;
    static constexpr int kGrowDistance = 600;

    std::optional<qint64> switchingId() const { return m_switchingId; }
    // The tiles made so far, in the order of the store list.
    qsizetype tileCount() const { return m_tiles.size(); }
    QCoro::Task<void> switchTo(ErpStore store);
    // The account's stores read again (its "刷新").
    QCoro::Task<void> readStoresAgain();

private:
    void render();
    void rebuildTiles(const QList<ErpStore> &stores);
    void growTiles();
    void growNearEnd();
    void markTile(qsizetype index);

    ErpSession &m_session;
    std::optional<qint64> m_switchingId;
    ErpPage *m_page = nullptr;
    QPushButton *m_refresh = nullptr;
    QStackedWidget *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
    // The tiles shown, one per store of m_tileStores, in its order.
    QList<QWidget *> m_tiles;
    QList<ErpStore> m_tileStores;
};
