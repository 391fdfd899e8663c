#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class DashboardController;
class ErpApiClient;
class ErpCard;
class ErpEmptyState;
class ErpPage;
class ErpSession;
class ErpStatCard;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace erp_detail {
class SalesTrendChart;
class StatCardRow;
} // namespace erp_detail

// "数据看板": today's takings and orders, receivables, stock alerts, a seven-day trend and the month, read
// by its DashboardController.
class DashboardPage : public QWidget
{
    Q_OBJECT
public:
    DashboardPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~DashboardPage() override;

    // A figure through formatNumber, or "—" beyond what can be shown to the cent (DashboardController::shownLimit).
    static QString figureText(double value);
    static int columnsFor(int width);

    DashboardController *controller() const { return m_figures; }
    bool isLoading() const;
    std::optional<QString> error() const;
    double todaySales() const;
    // None when the server's count is beyond what can be shown.
    std::optional<qint64> todayOrders() const;
    QList<double> trend() const;
    QString averageTicketText() const;

    QCoro::Task<void> load();

private:
    void render();

    ErpSession &m_session;
    DashboardController *m_figures;

    ErpPage *m_page = nullptr;
    QPushButton *m_refresh = nullptr;
    QStackedWidget *m_body = nullptr;
    ErpEmptyState *m_errorState = nullptr;
    erp_detail::StatCardRow *m_cards = nullptr;
    ErpStatCard *m_salesCard = nullptr;
    ErpStatCard *m_ordersCard = nullptr;
    ErpStatCard *m_receivableCard = nullptr;
    ErpStatCard *m_lowStockCard = nullptr;
    QStackedWidget *m_trendArea = nullptr;
    erp_detail::SalesTrendChart *m_chart = nullptr;
    QLabel *m_trendMessage = nullptr;
    QPushButton *m_trendRetry = nullptr;
    QList<QLabel *> m_monthValues;
};
