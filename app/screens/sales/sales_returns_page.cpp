/*
 * Lists sales returns, narrowed by a keyword and a range of return days, with no action on the
 * rows. The toolbar writes into the controller, and the callback given to bindPagedTable()
 * refreshes the scaffold and the date button from it. pickRange() is a coroutine that suspends
 * while the date picker is open and passes the chosen days on as text.
 */
#include "sales_returns_page.h"

#include "app/models/biz_extra.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/sales/sales_list_parts.h"
#include "app/screens/sales/sales_page.h"
#include "app/screens/sales/sales_return_table.h"
#include "app/state/sales/sales_return_list_controller.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/tokens/erp_style.h"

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

    // Copied into the figure lambdas, which run after the constructor. They read stats() and not
    // the loaded rows, so scrolling in more pages does not by itself add to the sums.
    const SalesReturnListController *c = m_controller;
    // The server's figures for the filter; a dash until a first answer (a failure is no zero).
    m_parts = new ListPageScaffold(
        this, m_controller,
        {.area = QStringLiteral("salesReturn"),
         .searchHint = QStringLiteral("搜索单号 / 客户"),
         .typed = [this](const QString &text) { m_controller->setKeyword(text); },
         .entered = [this](const QString &) { m_controller->refresh(); },
         .filters =
             [this](ErpFlowLayout *flow, QWidget *toolbar) {
                 // Has no text yet; the callback at the end of the constructor sets it.
                 m_dates = erpButton(QString(), QStringLiteral("date_range"), ErpButtonKind::outlined,
                                     QStringLiteral("salesReturnDates"), toolbar);
                 m_dates->setFixedHeight(ErpMetrics::toolbarControlHeight);
                 connect(m_dates, &QPushButton::clicked, this, [this] { pickRange(); });
                 flow->addWidget(m_dates);
             },
         .figures = {{QStringLiteral("退货单数"), QStringLiteral("assignment_return"), std::nullopt,
                      QStringLiteral("salesReturnStatCount"), [c] { return QString::number(c->stats().count); }},
                     {QStringLiteral("原单金额合计"), QStringLiteral("receipt"), std::nullopt,
                      QStringLiteral("salesReturnStatTotal"),
                      [c] { return ErpMoney::formatNumber(c->stats().totalAmount, 2); }},
                     {QStringLiteral("冲减欠款合计"), QStringLiteral("account_balance_wallet"), QColor::fromRgba(kBlue),
                      QStringLiteral("salesReturnStatDebt"),
                      [c] { return ErpMoney::formatNumber(c->stats().debtOffset, 2); },
                      QStringLiteral("退货抵掉的应收")}},
         .figuresLoaded = [c] { return c->statsLoaded(); },
         .empty = {QStringLiteral("assignment_return"), QStringLiteral("还没有销售退货"),
                   QStringLiteral("客户退货时，从销售单发起退货，记录会显示在这里")},
         .emptyFiltered = {QStringLiteral("assignment_return"), QStringLiteral("没有符合条件的退货单"),
                           QStringLiteral("放宽日期或清空关键词再试"), QStringLiteral("清空筛选")}});
    setActions({m_parts->refreshButton()});
    setToolbar(m_parts->toolbar());

    m_table = new SalesReturnTable;
    m_body =
        new ErpPagedListBody(m_table, m_table->verticalScrollBar(), salesListOptions(QStringLiteral("salesReturn")));
    setBody(m_parts->column(m_body));
    setBodyScrollsWhenShort(true);

    // Uses m_parts and m_dates unchecked, so it is bound after the scaffold and its filters are
    // set up.
    bindPagedTable(this, m_controller, m_table, m_body, [this] {
        m_parts->rebuild();
        // The controller keeps the days as text, and an empty string means that end is open. One
        // filled end is enough to count as dated.
        const bool dated = !m_controller->dateFrom().isEmpty() || !m_controller->dateTo().isEmpty();
        m_dates->setText(dated ? QStringLiteral("已选日期") : QStringLiteral("全部日期"));
    });
}

SalesReturnsPage::~SalesReturnsPage()
{
    // Runs before the base destructors delete the controller as a child of the page.
    m_controller->dispose();
}

QCoro::Task<void> SalesReturnsPage::pickRange()
{
    // Clicks that arrive while the picker is open return here, so there is one picker at a time.
    if (m_pickingRange)
        co_return;
    QPointer<SalesReturnsPage> self(this);
    // std::nullopt means the picker opens without a preselection, even when a range is already in
    // force.
    auto *picker = new ErpDateRangePickerDialog(this, SalesPage::firstPickableDay(), SalesPage::lastPickableDay(),
                                                std::nullopt, QStringLiteral("选择退货日期范围"));
    picker->setObjectName(QStringLiteral("salesReturnDatePicker"));
    // Page and picker can go away separately during the wait, hence two guards.
    QPointer<ErpDateRangePickerDialog> guard(picker);
    m_pickingRange = true;
    co_await erpAwaitDialog(picker);
    // Must come before the flag is cleared, because after the page is gone there is no member to
    // write to.
    if (!self)
        co_return;
    // Cleared even when the picker was destroyed, so that the button works again.
    m_pickingRange = false;
    if (!guard)
        co_return;
    // The range is copied out before the dialog is given up for deletion. If there is none,
    // setRange() is not called and the list stays as it is.
    const std::optional<ErpDateRangePickerDialog::Range> range = picker->selectedRange();
    picker->deleteLater();
    if (range)
        m_controller->setRange(DateTimeRangeValue::fmt(range->first), DateTimeRangeValue::fmt(range->second));
}
