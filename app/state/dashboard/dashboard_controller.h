#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class ErpApiClient;
class QJsonValue;

// The dashboard's figures: today's takings and orders, receivables, the month, a seven-day trend and the number of
// products low on stock, read from three requests made together. One load at a time (a load asked while one runs
// does nothing); the loads are numbered, so an answer that arrives after dispose() changes nothing.
class DashboardController : public QObject
{
    Q_OBJECT
public:
    explicit DashboardController(ErpApiClient &api, QObject *parent = nullptr);

    // Any JSON value as a number: a number as it is, a numeric text read, anything else 0.
    static double num(const QJsonValue &v);
    // Figures from this size on cannot be shown to the cent: they show as "—" and are never cast.
    static constexpr double shownLimit = 1e13;

    bool loading() const { return m_loading; }
    // The day's figures failed to load and none stand: the page shows this in their place.
    std::optional<QString> error() const { return m_error; }
    // The day's record has been read once: its figures are the server's.
    bool figuresRead() const { return m_figuresRead; }
    double todaySales() const { return m_todaySales; }
    double todayTrend() const { return m_todayTrend; }
    // None when the server's count is beyond what can be shown.
    std::optional<qint64> todayOrders() const { return m_todayOrders; }
    double receivable() const { return m_receivable; }
    double monthSales() const { return m_monthSales; }

    QList<double> trend() const { return m_trend; }
    bool trendLoaded() const { return m_trendLoaded; }
    std::optional<QString> trendError() const { return m_trendError; }
    // None until the server's count of low-stock products has arrived (a count that never came is no zero).
    std::optional<int> lowStock() const { return m_lowStock; }

    QCoro::Task<void> load();
    // Ends the controller: later answers change nothing and nothing is signalled.
    void dispose();

Q_SIGNALS:
    void changed();
    // A reload failed while the figures of an earlier read stand; they stay, and the page says why.
    void reloadFailed(const QString &message);

private:
    ErpApiClient &m_api;
    quint64 m_seq = 0;
    bool m_disposed = false;
    bool m_loading = false;
    bool m_loadedOnce = false;
    bool m_figuresRead = false;
    std::optional<QString> m_error;
    std::optional<QString> m_trendError;
    bool m_trendLoaded = false;
    double m_todaySales = 0;
    double m_todayTrend = 0;
    std::optional<qint64> m_todayOrders = 0;
    double m_receivable = 0;
    double m_monthSales = 0;
    std::optional<int> m_lowStock;
    QList<double> m_trend;
};
