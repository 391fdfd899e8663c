#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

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
// from three requests made together. The figures live in the page itself.
class DashboardPage : public QWidget
{
    Q_OBJECT
public:
    DashboardPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    // Any JSON value as a number: a number as it is, a numeric text read, anything else 0.
    static double num(const class QJsonValue &v);
    // Figures from this size on cannot be shown to the cent: they show as "—" and are never cast.
    static constexpr double shownLimit = 1e13;
    // A figure through formatNumber, or "—" beyond shownLimit.
    static QString figureText(double value);
    static int columnsFor(int width);

    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    double todaySales() const { return m_todaySales; }
    // None when the server's count is beyond what can be shown.
    std::optional<qint64> todayOrders() const { return m_todayOrders; }
    QList<double> trend() const { return m_trend; }
    QString averageTicketText() const;

    QCoro::Task<void> load();

private:
    void render();

    ErpApiClient &m_api;
    ErpSession &m_session;

    bool m_loading = true;
    bool m_inFlight = false;
    bool m_loadedOnce = false;
    bool m_figuresRead = false;
    std::optional<QString> m_error;
    std::optional<QString> m_trendError;
    bool m_trendLoaded = false;
    bool m_lowStockLoaded = false;
    double m_todaySales = 0;
    double m_todayTrend = 0;
    std::optional<qint64> m_todayOrders = 0;
    double m_receivable = 0;
    int m_lowStock = 0;
    double m_monthSales = 0;
    QList<double> m_trend;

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
