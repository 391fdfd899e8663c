#pragma once

#include "app/models/purchase_budget.h"
#include "app/screens/list/erp_data_table.h"
#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>

#include <optional>

class ErpApiClient;
class ErpCard;
class ErpFlowLayout;
class ErpPagedListBody;
class ErpSession;
class ErpStatusBadge;
class ListPageScaffold;
class PurchaseBudgetBar;
class PurchaseBudgetListController;
class QLabel;
class QComboBox;
class QStackedWidget;

// "purchases.budgets": how the current month stands against its purchase budget, the monthly budgets by year
// and month, and setting, changing and removing them. The current month is read after the first page and
// again inside every save and removal; filters, "刷新" and paging read the list only.
class PurchaseBudgetsPage : public ErpPage
{
    Q_OBJECT
public:
    PurchaseBudgetsPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~PurchaseBudgetsPage() override;

    PurchaseBudgetListController *controller() const { return m_controller; }
    ErpDataTable<PurchaseBudget> *table() const { return m_table; }
    ErpPagedListBody *listBody() const { return m_body; }

    // The face of the current-month card: "reading", "none" (no budget this month) or "status".
    QString currentCardFace() const;

    // The colour a level is drawn in across the page.
    static QColor levelColor(BudgetLevel level);
    // The balance column: "超 350.00" when over by more than the tolerance, else what is left, not below 0.
    static QString balanceText(const PurchaseBudget &budget);
    // The progress column's text: the used share in whole per cent (not capped), or why there is none.
    static QString progressText(const PurchaseBudget &budget);

private:
    void addFilters(ErpFlowLayout *flow, QWidget *toolbar);
    ErpCard *buildCurrentCard();
    QList<ErpColumn<PurchaseBudget>> columns();
    void rebuild();
    void rebuildCurrentCard();
    void openEditor(std::optional<PurchaseBudget> existing);
    QCoro::Task<void> confirmRemove(PurchaseBudget budget);

    PurchaseBudgetListController *m_controller;

    ListPageScaffold *m_parts = nullptr;
    QComboBox *m_year = nullptr;
    QComboBox *m_month = nullptr;

    ErpCard *m_card = nullptr;
    QStackedWidget *m_cardFaces = nullptr;
    QWidget *m_readingFace = nullptr;
    QWidget *m_noneFace = nullptr;
    QWidget *m_statusFace = nullptr;
    ErpStatusBadge *m_levelBadge = nullptr;
    QLabel *m_figures = nullptr;
    PurchaseBudgetBar *m_bar = nullptr;
    QLabel *m_rate = nullptr;
    QLabel *m_remaining = nullptr;

    ErpDataTable<PurchaseBudget> *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
