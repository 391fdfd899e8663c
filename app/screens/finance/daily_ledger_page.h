#pragma once

#include "app/models/finance_day_book.h"
#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>

class DailyLedgerController;
class ErpApiClient;
class ErpBanner;
class ErpCard;
class ErpEmptyState;
class ErpErrorCard;
class ErpFlowLayout;
class ErpSession;
class ErpStatCard;
class ErpStatusBadge;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
template <typename T> class ErpDataTable;

// "日记账" (the key "finance.dailyLedger"): one calendar day's opening and closing balance, income and expense,
// its sums by source and every movement, a day at a time. The day moves by the arrows, the calendar or "回到今天";
// a day chosen in the calendar while a load runs is the one loaded and shown.
class DailyLedgerPage : public ErpPage
{
    Q_OBJECT
public:
    enum class Face { loading, error, ledger, nothing };

    DailyLedgerPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~DailyLedgerPage() override;

    DailyLedgerController *controller() const { return m_controller; }
    Face face() const;
    ErpDataTable<day_book::LedgerEntry> *table() const { return m_table; }

    // The calendar from 1 January five years back to today, on the shown day.
    QCoro::Task<void> pickDate();

    // "期末余额"'s suffix: none for 0, "+50.00", "-20.00".
    static QString closingSuffix(double net);
    // The "单号 / 备注" cell: the notes, else the document number, else "—".
    static QString noteText(const day_book::LedgerEntry &entry);
    // "+1,280.00" or "-30.00".
    static QString amountText(const day_book::LedgerEntry &entry);

private:
    QWidget *buildDateBar();
    QWidget *buildLedgerFace();
    void rebuild();
    void fill(const day_book::DailyLedger &day);

    DailyLedgerController *m_controller;

    QPushButton *m_refresh = nullptr;
    QToolButton *m_prev = nullptr;
    QPushButton *m_dateBox = nullptr;
    QToolButton *m_next = nullptr;
    ErpStatusBadge *m_todayBadge = nullptr;
    QPushButton *m_today = nullptr;
    QLabel *m_count = nullptr;
    ErpBanner *m_failure = nullptr;

    QStackedWidget *m_faces = nullptr;
    QWidget *m_loadingFace = nullptr;
    ErpErrorCard *m_errorFace = nullptr;
    QWidget *m_ledgerFace = nullptr;
    QWidget *m_nothingFace = nullptr;
    ErpStatCard *m_opening = nullptr;
    ErpStatCard *m_income = nullptr;
    ErpStatCard *m_expense = nullptr;
    ErpStatCard *m_closing = nullptr;
    ErpCard *m_breakdown = nullptr;
    ErpFlowLayout *m_breakdownFlow = nullptr;
    QStackedWidget *m_detail = nullptr;
    ErpCard *m_detailCard = nullptr;
    static constexpr int kDetailLeast = 240;
    ErpEmptyState *m_empty = nullptr;
    ErpDataTable<day_book::LedgerEntry> *m_table = nullptr;
};
