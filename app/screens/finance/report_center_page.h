#pragma once

#include "app/models/report_section.h"
#include "erp_ui/layout/erp_page.h"

class ErpApiClient;
class ErpChipGroup;
class ErpPagedListBody;
class ErpSession;
class ErpStatCard;
class ListPageScaffold;
class QScrollArea;
class ReportCenterController;
template <typename T> class ErpDataTable;

// "finance.reports" and "finance.reportCenter": one of the server's seven reports at a time, chosen on a row of
// chips that scrolls sideways where it does not fit, shown as three totals over a numbered table of its rows.
class ReportCenterPage : public ErpPage
{
    Q_OBJECT
public:
    ReportCenterPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~ReportCenterPage() override;

    ReportCenterController *controller() const { return m_controller; }
    ErpChipGroup *tabRow() const { return m_tabs; }
    QScrollArea *tabScroller() const { return m_tabScroll; }
    ErpPagedListBody *reportBody() const { return m_body; }
    ErpDataTable<ReportRow> *table() const { return m_table; }

    // The figures as the totals and the table show them: a quantity whole without decimals, else with two (no
    // separators); an amount through the one number format; the share with one decimal and "%"; "—" for 0.
    static QString quantityCell(double quantity);
    static QString amountCell(double amount);
    static QString ratioCell(double ratio);
    // The three totals' figures, with their fallbacks: an amount, a quantity and a gross profit of 0 read the
    // total under their second key.
    static double totalAmount(const ReportSection &section);
    static double totalQuantity(const ReportSection &section);
    static double totalProfit(const ReportSection &section);

private:
    QWidget *buildTabs();
    QWidget *buildBody();
    void rebuild();

    ReportCenterController *m_controller;
    ListPageScaffold *m_parts = nullptr;
    ErpChipGroup *m_tabs = nullptr;
    QScrollArea *m_tabScroll = nullptr;
    ErpPagedListBody *m_body = nullptr;
    ErpStatCard *m_amount = nullptr;
    ErpStatCard *m_quantity = nullptr;
    ErpStatCard *m_profit = nullptr;
    ErpDataTable<ReportRow> *m_table = nullptr;
    bool m_rowsTaken = false;
};
