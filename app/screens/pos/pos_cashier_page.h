#pragma once

#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>

class ErpApiClient;
class ErpBanner;
class ErpCard;
class ErpSession;
class ErpStatCard;
class ErpStatusBadge;
class PosHoldController;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class ShiftController;

// "pos.cashier": the console's overview of the till. Selling happens in the suite's cashier application; the
// board shows what it reports (the open shift, the held orders), starts a sale in the console's own order entry,
// and tells how to run the cashier application. Its held orders are read again every 15 seconds, as the
// "挂单数" card says; the shift only by "刷新" and after a sale saved in the order entry.
class PosCashierPage : public ErpPage
{
    Q_OBJECT
public:
    // The held orders the panel lists; the rest are counted.
    static constexpr int kHeldShown = 6;
    // The cashier application's identifier, put on the clipboard.
    static inline const QString kAppId = QStringLiteral("vendolo");

    PosCashierPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~PosCashierPage() override;

    ShiftController *shiftController() const { return m_shift; }
    PosHoldController *holdController() const { return m_holds; }
    // Either controller loads and the shift has not finished a first load: every figure waits.
    bool firstLoad() const;

    // Both loads at once; done when both are.
    QCoro::Task<void> refresh();

private:
    QWidget *buildBody();
    ErpCard *buildShiftPanel();
    ErpCard *buildHoldPanel();
    ErpCard *buildLaunchPanel();
    void rebuild();
    void rebuildHolds();
    QCoro::Task<void> openSale();
    void copyAppId();

    ErpApiClient &m_api;
    ErpSession &m_session;
    ShiftController *m_shift;
    PosHoldController *m_holds;
    QTimer *m_holdTimer;

    QPushButton *m_refresh = nullptr;
    ErpBanner *m_failure = nullptr;
    ErpStatCard *m_statShift = nullptr;
    ErpStatCard *m_statSales = nullptr;
    ErpStatCard *m_statHolds = nullptr;
    ErpStatCard *m_statHoldAmount = nullptr;

    QStackedWidget *m_shiftFaces = nullptr;
    QWidget *m_shiftOpen = nullptr;
    QWidget *m_shiftIdle = nullptr;
    QWidget *m_shiftUnknown = nullptr;
    QList<QLabel *> m_shiftValues; // cashier, warehouse, start, count, sales, cash, online, float

    ErpStatusBadge *m_staleBadge = nullptr;
    QWidget *m_holdEmpty = nullptr;
    QVBoxLayout *m_holdRows = nullptr;
    QLabel *m_holdMore = nullptr;
};
