/*
 * Builds the page around one controller that its three tab views and the refresh button share. The
 * button, and a first read queued by the constructor, both go through refreshAll(); the
 * controller's changed signal then re-evaluates the button, and a failed reload becomes an error
 * toast over the page. Views come from factories handed to the tab view.
 */
#include "stock_reports_page.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/stock/stock_report_tabs.h"
#include "app/state/stock/stock_report_controller.h"
#include "erp_ui/components/erp_tab_view.h"
#include "erp_ui/components/erp_toast.h"

#include <QPushButton>
#include <QTimer>

StockReportsPage::StockReportsPage(ErpApiClient &api, ErpSession &, int initialTab, QWidget *parent)
    : ErpPage(QStringLiteral("库存报表"), QStringLiteral("库存管理"), parent)
    , m_controller(new StockReportController(api, this))
{
    setObjectName(QStringLiteral("stockReportsPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("库存管理"), QStringLiteral("报表分析")});

    m_refresh = list_parts::refreshButton(QStringLiteral("stockReportRefresh"), this);
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_controller->refreshAll(); });
    setActions({m_refresh});

    m_tabs = new ErpTabView(QStringLiteral("stockReport"), this);
    // The factories capture this pointer by value because they can run long after the constructor
    // has returned.
    StockReportController *c = m_controller;
    m_tabs->addTab(QStringLiteral("ABC 分析"), [c] { return new AbcReportTab(*c); });
    m_tabs->addTab(QStringLiteral("周转率"), [c] { return new TurnoverReportTab(*c); });
    m_tabs->addTab(QStringLiteral("滞销品"), [c] { return new DeadStockReportTab(*c); });
    // Clamping needs the final tab count, so it comes after the three addTab() calls.
    m_tabs->setCurrentIndex(ErpTabView::clamp(initialTab, m_tabs->count()));
    setBody(m_tabs);
    setBodyScrollsWhenShort(true);

    connect(m_controller, &StockReportController::changed, this, &StockReportsPage::rebuild);
    connect(m_controller, &StockReportController::reloadFailed, this,
            [this](const QString &message) { ErpToast::error(this, message); });
    rebuild();
    // Queued for the event loop, so construction finishes first; with the page as context, the
    // call is dropped if the page is destroyed before then.
    QTimer::singleShot(0, this, [this] { m_controller->refreshAll(); });
}

AbcReportTab *StockReportsPage::abcView() const
{
    // The unchecked cast relies on the Tab values matching the order of the addTab() calls.
    return static_cast<AbcReportTab *>(m_tabs->view(abcTab));
}

TurnoverReportTab *StockReportsPage::turnoverView() const
{
    return static_cast<TurnoverReportTab *>(m_tabs->view(turnoverTab));
}

DeadStockReportTab *StockReportsPage::deadView() const
{
    return static_cast<DeadStockReportTab *>(m_tabs->view(deadTab));
}

void StockReportsPage::rebuild()
{
    m_refresh->setEnabled(!m_controller->anyLoading());
}
