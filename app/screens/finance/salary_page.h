#pragma once

#include "app/models/salary.h"
#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>

class CardListView;
class ErpApiClient;
class ErpPagedListBody;
class ErpSession;
class FinanceFilterBar;
class ListPageScaffold;
class QLabel;
class QPushButton;
class SalaryListController;

// "finance.salary": the salary records twenty at a time as the list is scrolled, narrowed by status, with the
// figures the server sends with every page. A record is approved and then paid out, each after a question and
// each once; new records come from the salary form.
class SalaryPage : public ErpPage
{
    Q_OBJECT
public:
    SalaryPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~SalaryPage() override;

    SalaryListController *controller() const { return m_controller; }
    CardListView *list() const { return m_list; }
    ErpPagedListBody *listBody() const { return m_body; }
    FinanceFilterBar *filterBar() const { return m_filter; }

    // A question or the form is open (one at a time).
    bool asking() const { return m_dialogOpen; }

    QCoro::Task<void> create();
    QCoro::Task<void> approve(SalaryRow row);
    QCoro::Task<void> pay(SalaryRow row);

    // The card's texts, for the painter and for tests.
    static QString periodLine(const SalaryRow &row);
    static QString partsLine(const SalaryRow &row);
    // The card's height at a width and where its buttons stand ("审批" first).
    static int cardHeight(const SalaryRow &row);
    static QList<QRect> buttonRects(const SalaryRow &row, const QRect &card);

private:
    QWidget *summaryBar();
    void rebuild();
    QCoro::Task<bool> confirm(QString title, QString message, QString name);

    ErpApiClient &m_api;
    SalaryListController *m_controller;
    ListPageScaffold *m_parts = nullptr;
    QPushButton *m_add = nullptr;
    QLabel *m_total = nullptr;
    QLabel *m_unpaid = nullptr;
    QLabel *m_unpaidCount = nullptr;
    FinanceFilterBar *m_filter = nullptr;
    CardListView *m_list = nullptr;
    ErpPagedListBody *m_body = nullptr;
    bool m_dialogOpen = false;
};
