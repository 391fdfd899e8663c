#pragma once

#include "app/models/finance_overview.h"
#include "erp_core/api/api_result.h"

#include <QCoroTask>
#include <QDate>
#include <QObject>

#include <optional>

class ErpApiClient;

// The finance overview's figures for a period of 1 to 90 days (GET "/finance/summary"), and the one-day ledger
// request of its day-closing dialog. Requests are numbered: an answer a newer refresh has superseded is dropped,
// so a quick change of the period never shows an older period's figures. A failed refresh keeps the figures.
class FinanceOverviewController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMinDays = 1;
    static constexpr int kMaxDays = 90;

    explicit FinanceOverviewController(ErpApiClient &api, QObject *parent = nullptr);

    const std::optional<FinanceOverview> &data() const { return m_data; }
    // The newest request's answer is awaited.
    bool loading() const { return m_loading; }
    // The newest failed request's message; cleared when a refresh starts.
    const std::optional<QString> &error() const { return m_error; }
    int days() const { return m_days; }

    QCoro::Task<void> refresh();
    // Clamped to 1..90; the same period again sends nothing.
    QCoro::Task<void> setDays(int days);
    // GET "/finance/daily-ledger" for the day, handed back as it came; the figures are not touched.
    QCoro::Task<ApiResult> dailyLedger(QDate day);
    // The page has gone: later answers are dropped and nobody is told.
    void dispose();
    bool disposed() const { return m_disposed; }

Q_SIGNALS:
    void changed();

private:
    void notify();

    ErpApiClient &m_api;
    std::optional<FinanceOverview> m_data;
    bool m_loading = false;
    std::optional<QString> m_error;
    int m_days = 30;
    int m_seq = 0;
    bool m_disposed = false;
};
