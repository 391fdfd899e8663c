#include "sales_returns_page.h"

#include "app/models/biz_extra.h"
#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/sales/sales_list_parts.h"
#include "app/screens/sales/sales_page.h"
#include "app/screens/sales/sales_return_table.h"
#include "app/state/sales_return_list_controller.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

namespace {
constexpr QRgb kBlue = 0xFF0369A1;
} // namespace

SalesReturnsPage::SalesReturnsPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("销售退货"), QStringLiteral("销售管理"), parent)
    , m_controller(new SalesReturnListController(api, this))
{
    setObjectName(QStringLiteral("salesReturnsPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("销售管理"), QStringLiteral("销售退货")});

    m_refresh = list_parts::refreshButton(QStringLiteral("salesReturnRefresh"), this, ListLook::stock, m_controller);
    setActions({m_refresh});

    setToolbar(buildToolbar());
    setBody(buildBody());
    setBodyScrollsWhenShort(true);

    bindPagedTable(this, m_controller, m_table, m_body, [this] { rebuild(); });
}

SalesReturnsPage::~SalesReturnsPage()
{
    m_controller->dispose();
}

QWidget *SalesReturnsPage::buildToolbar()
{
    ErpFlowLayout *flow = nullptr;
    QWidget *toolbar = list_parts::toolbar({}, QStringLiteral("salesReturnToolbar"), this, ListLook::stock, &flow);

    const ErpSearchField search =
        erpSearchField(QStringLiteral("搜索单号 / 客户"), QStringLiteral("salesReturn"), toolbar, {.width = 240});
    erpConnectSearch(
        search, [this](const QString &text) { m_controller->setKeyword(text); },
        [this](const QString &) { m_controller->refresh(); });
    m_search = search.edit;
    flow->addWidget(m_search);

    m_dates = erpButton(QString(), QStringLiteral("date_range"), ErpButtonKind::outlined, toolbar);
    m_dates->setObjectName(QStringLiteral("salesReturnDates"));
    m_dates->setFixedHeight(ErpMetrics::toolbarControlHeight);
    connect(m_dates, &QPushButton::clicked, this, [this] { pickRange(); });
    flow->addWidget(m_dates);

    m_clearFilters =
        list_parts::clearFiltersButton(QStringLiteral("salesReturnClearFilters"), toolbar, ListLook::stock);
    connect(m_clearFilters, &QPushButton::clicked, this, &SalesReturnsPage::clearFiltersAndField);
    flow->addWidget(m_clearFilters);
    return toolbar;
}

QWidget *SalesReturnsPage::buildBody()
{
    m_summary = new ListFigureRow(QStringLiteral("salesReturnSummary"), this);
    m_statCount = m_summary->addCard(QStringLiteral("退货单数"), QStringLiteral("assignment_return"), std::nullopt,
                                     QStringLiteral("salesReturnStatCount"));
    m_statTotal = m_summary->addCard(QStringLiteral("原单金额合计"), QStringLiteral("receipt"), std::nullopt,
                                     QStringLiteral("salesReturnStatTotal"));
    m_statDebt = m_summary->addCard(QStringLiteral("冲减欠款合计"), QStringLiteral("account_balance_wallet"),
                                    QColor::fromRgba(kBlue), QStringLiteral("salesReturnStatDebt"));
    m_statDebt->setSuffix(QStringLiteral("退货抵掉的应收"));

    m_table = new SalesReturnTable;
    m_body =
        new ErpPagedListBody(m_table, m_table->verticalScrollBar(), salesListOptions(QStringLiteral("salesReturn")));
    return list_parts::listColumn(m_summary, m_body, this);
}

void SalesReturnsPage::rebuild()
{
    const SalesReturnListController &c = *m_controller;
    m_refresh->setEnabled(!c.loading());
    const bool dated = !c.dateFrom().isEmpty() || !c.dateTo().isEmpty();
    m_dates->setText(dated ? QStringLiteral("已选日期") : QStringLiteral("全部日期"));
    m_clearFilters->setVisible(c.hasFilter());

    // The server's figures for the filter; a dash until a first answer (a failure is no zero).
    m_summary->setLoading(c.loading() && !c.loaded());
    const SalesReturnStats s = c.stats();
    m_statCount->setValue(list_parts::figure(c.statsLoaded(), QString::number(s.count)));
    m_statTotal->setValue(list_parts::figure(c.statsLoaded(), ErpMoney::formatNumber(s.totalAmount, 2)));
    m_statDebt->setValue(list_parts::figure(c.statsLoaded(), ErpMoney::formatNumber(s.debtOffset, 2)));

    ErpEmptyState *empty = m_body->emptyState();
    empty->setIcon(ErpIcons::icon(QStringLiteral("assignment_return"), ErpTheme::semantic().textFaint, 40));
    if (c.hasFilter()) {
        empty->setTitle(QStringLiteral("没有符合条件的退货单"));
        empty->setMessage(QStringLiteral("放宽日期或清空关键词再试"));
        empty->setAction(QStringLiteral("清空筛选"), [this] { clearFiltersAndField(); });
    } else {
        empty->setTitle(QStringLiteral("还没有销售退货"));
        empty->setMessage(QStringLiteral("客户退货时，从销售单发起退货，记录会显示在这里"));
        empty->setAction(QString(), {});
    }
}

void SalesReturnsPage::clearFiltersAndField()
{
    m_search->clear();
    m_controller->clearFilters();
}

QCoro::Task<void> SalesReturnsPage::pickRange()
{
    if (m_pickingRange)
        co_return;
    QPointer<SalesReturnsPage> self(this);
    auto *picker = new ErpDateRangePickerDialog(this, SalesPage::firstPickableDay(), SalesPage::lastPickableDay(),
                                                std::nullopt, QStringLiteral("选择退货日期范围"));
    picker->setObjectName(QStringLiteral("salesReturnDatePicker"));
    QPointer<ErpDateRangePickerDialog> guard(picker);
    m_pickingRange = true;
    co_await erpAwaitDialog(picker);
    if (!self)
        co_return;
    m_pickingRange = false;
    if (!guard)
        co_return;
    const std::optional<ErpDateRangePickerDialog::Range> range = picker->selectedRange();
    picker->deleteLater();
    if (range)
        m_controller->setRange(DateTimeRangeValue::fmt(range->first), DateTimeRangeValue::fmt(range->second));
}
