#pragma once

#include "app/models/finance_day_closing.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>

#include <optional>

class CardListView;
class DayClosingController;
class ErpBanner;
class ErpElidedLabel;
class ErpErrorCard;
class ErpFlowLayout;
class FinanceOverviewController;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

// "日结台账": one day's cash as opening + income − expense = closing, the sums by source, every movement and the
// day's net, read through the overview's controller (DayClosingController numbers the reads, so of days picked
// quickly one after another only the newest is shown). The figures shown are always the shown day's: another day that
// fails shows its own error with "重试", a failed reload of the same day keeps the figures and says the failure.
class LedgerDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 52;
    static inline const QDate kFirstDay = QDate(2020, 1, 1);

    enum class Face { loading, error, ledger };

    // The day to show first: the local calendar day of at.
    LedgerDialog(FinanceOverviewController &controller, const QDateTime &at, QWidget *parent = nullptr);

    QDate day() const;
    const std::optional<day_closing::DailyLedger> &ledger() const;
    bool loading() const;
    const std::optional<QString> &error() const;
    Face face() const;
    CardListView *itemList() const { return m_items; }

    QCoro::Task<void> load();
    // The picker from 1 January 2020 to tomorrow, on the shown day; a picked day is shown and loaded.
    QCoro::Task<void> pickDate();
    // Shows that day and loads it (the same day is loaded again).
    QCoro::Task<void> showDay(QDate day);

    // What a movement row shows.
    static QString amountText(const day_closing::LedgerItem &item); // "+1,280.00", "−30.00"
    static QString categoryText(const day_closing::LedgerItem &item);
    static QString descriptionText(const day_closing::LedgerItem &item);
    // The footer's "净额 +0.00".
    static QString netText(double net);
    static QString chipText(const QString &key, double amount);

private:
    QWidget *buildHeader();
    QWidget *buildLedgerFace();
    QWidget *balanceCell(const QString &caption, const QColor &color, bool emphasised, ErpElidedLabel **amount);
    void rebuild();
    void fillLedger(const day_closing::DailyLedger &ledger);
    void paintItem(QPainter &p, const QRect &rect, int row) const;

    // The day's reads and their numbering.
    DayClosingController *m_days;

    QPushButton *m_dateButton = nullptr;
    QToolButton *m_refresh = nullptr;
    QProgressBar *m_progress = nullptr;
    ErpBanner *m_failure = nullptr;
    QStackedWidget *m_faces = nullptr;
    QWidget *m_skeletonFace = nullptr;
    ErpErrorCard *m_errorFace = nullptr;
    QWidget *m_ledgerFace = nullptr;
    ErpElidedLabel *m_opening = nullptr;
    ErpElidedLabel *m_income = nullptr;
    ErpElidedLabel *m_expense = nullptr;
    ErpElidedLabel *m_closing = nullptr;
    QWidget *m_chips = nullptr;
    ErpFlowLayout *m_chipFlow = nullptr;
    CardListView *m_items = nullptr;
    QWidget *m_noItems = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_net = nullptr;
};
