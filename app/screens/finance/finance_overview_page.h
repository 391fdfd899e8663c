#pragma once

#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>
#include <QDateTime>

class ErpApiClient;
class ErpEmptyState;
class ErpErrorCard;
class ErpSegmentedButton;
class ErpSession;
class ErpStatCard;
class FinanceOverviewController;
class FinanceTrendChart;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
struct FinanceOverview;

namespace finance_overview_parts {
class CashCard;
class DebtCard;
} // namespace finance_overview_parts

// "财务概览" (the key "finance.overview", in no menu): the money of the business for 7, 30 or 90 days from one
// request (FinanceOverviewController): cash, receivables and payables, the period's result, the daily trend,
// today's takings by payment method and the largest open debts. The debt cards switch the shell to the
// receivables and payables pages; "今日台账" opens the day-closing ledger for today.
class FinanceOverviewPage : public ErpPage
{
    Q_OBJECT
public:
    enum class Face { loading, error, empty, figures };
    static constexpr int kTopDebtsShown = 6;

    FinanceOverviewPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~FinanceOverviewPage() override;

    FinanceOverviewController *controller() const { return m_controller; }
    FinanceTrendChart *trendChart() const { return m_chart; }
    Face face() const;

    // The Chinese label of a payment method code; an unknown code as it is.
    static QString methodLabel(const QString &code);
    // The suffix of "期间净利": the margin with one decimal while there was income, else the period's length.
    static QString marginSuffix(const FinanceOverview &overview);
    // The first character as a reader sees it ("?" for an empty name).
    static QString initialOf(const QString &name);

    // The day-closing ledger of that moment's day, over this page, until it closes.
    QCoro::Task<void> openLedger(QDateTime at);

private:
    QWidget *buildToolbar();
    QWidget *buildFigures();
    void rebuild();
    void fillFigures(const FinanceOverview &o, bool loading);
    void fillToday(const FinanceOverview &o);
    void fillTopDebts(const FinanceOverview &o);
    void goDebts(const QString &key);

    FinanceOverviewController *m_controller;

    QPushButton *m_ledgerButton = nullptr;
    QPushButton *m_refresh = nullptr;
    ErpSegmentedButton *m_period = nullptr;
    QLabel *m_range = nullptr;
    QWidget *m_periodError = nullptr;
    QLabel *m_periodErrorText = nullptr;

    QStackedWidget *m_faces = nullptr;
    QWidget *m_loadingFace = nullptr;
    ErpErrorCard *m_errorCard = nullptr;
    QWidget *m_errorFace = nullptr;
    ErpEmptyState *m_emptyFace = nullptr;
    QWidget *m_figuresFace = nullptr;

    finance_overview_parts::CashCard *m_cash = nullptr;
    ErpStatCard *m_netReceivable = nullptr;
    ErpStatCard *m_periodNet = nullptr;
    finance_overview_parts::DebtCard *m_receivables = nullptr;
    finance_overview_parts::DebtCard *m_payables = nullptr;
    QLabel *m_monthSales = nullptr;
    QLabel *m_monthPurchases = nullptr;
    QLabel *m_trendDays = nullptr;
    FinanceTrendChart *m_chart = nullptr;
    QLabel *m_todayIncome = nullptr;
    QLabel *m_todayExpense = nullptr;
    QWidget *m_todayDivider = nullptr;
    QVBoxLayout *m_todayRows = nullptr;
    QLabel *m_topDebtsEmpty = nullptr;
    QVBoxLayout *m_topDebtRows = nullptr;
};
