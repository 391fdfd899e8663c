#pragma once

#include "erp_ui/layout/erp_page.h"

class AbcReportTab;
class DeadStockReportTab;
class ErpApiClient;
class ErpSession;
class ErpTabView;
class QPushButton;
class StockReportController;
class TurnoverReportTab;

// "stock.abc", "stock.turnover" and "stock.dead": the three stock reports the server computes, one tab each. Each
// key has a page of its own that opens on its tab (held to 0 .. 2) and reads all three reports after it is
// created (the widgets of a tab only when it is first opened); "刷新" reads them again and waits while any of them
// loads.
class StockReportsPage : public ErpPage
{
    Q_OBJECT
public:
    enum Tab { abcTab, turnoverTab, deadTab };

    StockReportsPage(ErpApiClient &api, ErpSession &session, int initialTab, QWidget *parent = nullptr);
    StockReportsPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr)
        : StockReportsPage(api, session, abcTab, parent)
    {
    }

    StockReportController *controller() const { return m_controller; }
    ErpTabView *tabs() const { return m_tabs; }
    // A tab's view, made now when its tab has not been opened yet.
    AbcReportTab *abcView() const;
    TurnoverReportTab *turnoverView() const;
    DeadStockReportTab *deadView() const;

private:
    void rebuild();

    StockReportController *m_controller;
    QPushButton *m_refresh;
    ErpTabView *m_tabs;
};
