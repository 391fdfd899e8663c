/*
 * Ties a paged table of sales to a controller that holds the keyword, the filters, the loaded rows
 * and the totals. The widgets write user input into the controller, and rebuild(), handed to
 * bindPagedTable(), copies its state back into the toolbar, so the controls need not update one
 * another. Picking dates, showing a sale and entering an order are coroutines that suspend while a
 * dialog or page is open, and they check a QPointer to the page before they touch its members
 * again. The export works on the rows loaded so far and asks the server for nothing.
 */
#include "sales_page.h"

#include "app/screens/list/csv_exporter.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/orders/order_create_page.h"
#include "app/screens/sales/sale_detail_dialog.h"
#include "app/screens/sales/sale_table.h"
#include "app/state/sales/sales_list_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_core/state/erp_session.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_page_route.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <cmath>

namespace {
// Leaves the year out: 5 March 2024 becomes "03-05", and a range over New Year reads like "12-30 ~
// 01-02".
QString monthDay(QDate d)
{
    return d.toString(QStringLiteral("MM-dd"));
}

} // namespace

SalesPage::SalesPage(ErpApiClient &api, ErpSession &session, QWidget *parent)
    : ErpPage(QStringLiteral("销售单"), QStringLiteral("销售管理"), parent)
    , m_api(api)
    , m_session(session)
    , m_controller(new SaleListController(api, this))
{
    setObjectName(QStringLiteral("salesPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("销售管理"), QStringLiteral("销售单")});

    auto *exportButton = erpButton(QStringLiteral("导出"), QStringLiteral("download"), ErpButtonKind::outlined,
                                   QStringLiteral("saleExport"), this);
    auto *create = erpButton(QStringLiteral("新建销售单"), QStringLiteral("add"), ErpButtonKind::filled,
                             QStringLiteral("saleCreate"), this);
    connect(exportButton, &QPushButton::clicked, this, &SalesPage::exportCsv);
    connect(create, &QPushButton::clicked, this, [this] { openOrderEntry(); });
    setActions({exportButton, create});

    // The figure lambdas copy this pointer, since they outlive the constructor, and read the
    // controller at each call. The colours of profit and debt compare amounts rounded to
    // hundredths, so they agree with the two decimals shown: a profit of -0.004 rounds to zero and
    // keeps the good colour, while -0.006 rounds to -1 and takes the bad one.
    const SaleListController *c = m_controller;
    // The count is the server's; the money figures cover the rows loaded so far.
    m_parts = new ListPageScaffold(
        this, m_controller,
        {.area = QStringLiteral("sale"),
         .refreshInToolbar = true,
         .searchHint = QStringLiteral("搜索单号 / 客户 / 电话 / 会员 / 商品 / 条码"),
         .searchWidth = 320,
         .filters = [this](ErpFlowLayout *flow, QWidget *toolbar) { addFilters(flow, toolbar); },
         .clearFiltersText = QStringLiteral("清除筛选"),
         .figures =
             {{QStringLiteral("单据数"), QStringLiteral("receipt_long"), std::nullopt, QStringLiteral("saleStatCount"),
               [c] { return QString::number(c->total()); }, QStringLiteral("单")},
              {QStringLiteral("销售额"), QStringLiteral("trending_up"), std::nullopt, QStringLiteral("saleStatAmount"),
               [c] { return ErpMoney::formatNumber(c->summary().salesAmount, 2); }, QStringLiteral("元")},
              {QStringLiteral("毛利"), QStringLiteral("savings"), std::nullopt, QStringLiteral("saleStatProfit"),
               [c] { return ErpMoney::formatNumber(c->summary().profit, 2); }, QStringLiteral("元"),
               [c] { return std::round(c->summary().profit * 100) < 0 ? ErpTheme::bad() : ErpTheme::good(); }},
              {QStringLiteral("欠款"), QStringLiteral("account_balance_wallet"), std::nullopt,
               QStringLiteral("saleStatDebt"), [c] { return ErpMoney::formatNumber(c->summary().debt, 2); },
               QStringLiteral("元"),
               [c] { return std::round(c->summary().debt * 100) > 0 ? ErpTheme::pending() : ErpTheme::good(); }}},
         .figureSpacing = 8,
         .figurePlaceholders = ListFigurePlaceholders::none,
         .empty = {QStringLiteral("receipt_long"), QStringLiteral("还没有销售单"),
                   QStringLiteral("收银台开单或手动新建后，单据会出现在这里"), QStringLiteral("新建销售单"),
                   [this] { openOrderEntry(); }},
         .emptyFiltered = {QStringLiteral("search_off"), QStringLiteral("没有符合条件的销售单"),
                           QStringLiteral("换个关键词或调整日期范围再试"), QStringLiteral("清除筛选")}});
    setToolbar(m_parts->toolbar());
    // The clear icon reads the list at once and shows while a keyword is stored.
    QLineEdit *search = m_parts->searchEdit();
    // Clearing the field from code does not emit textEdited, so the empty keyword has to be handed
    // to the controller here.
    connect(m_parts->searchClear(), &QAction::triggered, this, [this, search] {
        search->clear();
        m_controller->searchNow(QString());
    });
    // textEdited reports the user's typing and not setText(), so text placed by code starts no
    // search.
    connect(search, &QLineEdit::textEdited, this, [this](const QString &text) { m_controller->search(text); });
    connect(search, &QLineEdit::returnPressed, this, [this, search] { m_controller->searchNow(search->text()); });

    m_table = new SaleTable;
    ErpPagedListOptions options = ErpPagedListOptions::tablePage(QStringLiteral("sale"));
    // Asked with the current paging state: 57 sales with 20 loaded read "共 57 单 · 已显示 20 单". The
    // extra note depends on the filter at the time of the call, so it comes and goes with the
    // profit filter.
    options.footerText = [this](const ErpPagedState &s) {
        QString text = QStringLiteral("共 %1 单 · 已显示 %2 单").arg(s.total).arg(s.held);
        if (m_controller->filter() == SaleFilter::profit)
            text += QStringLiteral("（口径：计入毛利，与 Web 一致）");
        return text;
    };
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options);
    setBody(m_parts->column(m_body));
    setBodyScrollsWhenShort(true);

    m_table->setOnRowTap([this](const Sale &sale) { openSale(sale); });
    // Bound last, because rebuild() dereferences the scaffold and the filter widgets without a
    // null check.
    bindPagedTable(this, m_controller, m_table, m_body, [this] { rebuild(); });
}

SalesPage::~SalesPage()
{
    // The controller is a child object, which Qt deletes in the base destructors, after this
    // class's own part is gone. Disposing of it here happens while the page is still whole.
    m_controller->dispose();
}

QString SalesPage::dateLabel(std::optional<QDate> start, std::optional<QDate> end)
{
    // Both ends are tested first, so the two checks after it deal with a range open on one side.
    if (start && end)
        return monthDay(*start) + QStringLiteral(" ~ ") + monthDay(*end);
    if (start)
        return monthDay(*start) + QStringLiteral(" 起");
    if (end)
        return QStringLiteral("截至 ") + monthDay(*end);
    return QStringLiteral("全部日期");
}

QDate SalesPage::firstPickableDay()
{
    // The returns page uses the same two bounds for its own picker.
    return QDate(2020, 1, 1);
}

QDate SalesPage::lastPickableDay()
{
    // Adds 24 hours to the present moment and keeps the date: 5 March 23:30 gives 6 March. It is
    // worked out at each call, so a program left running past midnight offers the new day.
    return QDateTime::currentDateTime().addSecs(24 * 3600).date();
}

// Passed to the scaffold as its filters callback. It sets the three widget pointers that rebuild()
// relies on.
void SalesPage::addFilters(ErpFlowLayout *flow, QWidget *toolbar)
{
    m_status = new QComboBox(toolbar);
    m_status->setObjectName(QStringLiteral("saleStatus"));
    m_status->setFixedSize(150, ErpMetrics::toolbarControlHeight);
    m_status->setPlaceholderText(QStringLiteral("状态"));
    m_status->setToolTip(QStringLiteral("状态"));
    // The enum value travels as item data, so the lookup here and in rebuild() does not depend on
    // the order of saleFilters().
    for (SaleFilter f : saleFilters())
        m_status->addItem(saleLabel(f), int(f));
    // activated fires when the user picks an entry, not on setCurrentIndex(), so rebuild() cannot
    // trigger a new filter through it.
    connect(m_status, &QComboBox::activated, this,
            [this](int index) { m_controller->setFilter(SaleFilter(m_status->itemData(index).toInt())); });
    flow->addWidget(m_status);

    // Created without text; rebuild() writes the label from the controller's range.
    m_dates = erpButton(QString(), QStringLiteral("date_range"), ErpButtonKind::outlined, QStringLiteral("saleDates"),
                        toolbar);
    m_dates->setFixedHeight(ErpMetrics::toolbarControlHeight);
    connect(m_dates, &QPushButton::clicked, this, [this] { pickDates(); });
    flow->addWidget(m_dates);

    m_clearDates = erpIconButton(QStringLiteral("event_busy"), QStringLiteral("清除日期"), toolbar);
    m_clearDates->setObjectName(QStringLiteral("saleClearDates"));
    connect(m_clearDates, &QToolButton::clicked, this,
            [this] { m_controller->setDateRange(std::nullopt, std::nullopt); });
    flow->addWidget(m_clearDates);
}

void SalesPage::rebuild()
{
    const SaleListController &c = *m_controller;
    m_parts->rebuild();
    m_parts->searchClear()->setVisible(!c.keyword().isEmpty());
    {
        // Moving the index to match the controller would emit change signals, which are held back
        // for this block. findData() gives -1 for a filter that is not in the list, and the box
        // then shows its placeholder.
        const QSignalBlocker block(m_status);
        m_status->setCurrentIndex(m_status->findData(int(c.filter())));
    }
    m_dates->setText(dateLabel(c.startDate(), c.endDate()));
    // One set end is enough to show the button, as a half-open range filters too.
    m_clearDates->setVisible(c.startDate() || c.endDate());
}

QCoro::Task<void> SalesPage::pickDates()
{
    // The page stays alive while this coroutine is suspended, so a second click could get here;
    // the flag keeps it from opening a second picker.
    if (m_datesOpen)
        co_return;
    QPointer<SalesPage> self(this);
    std::optional<ErpDateRangePickerDialog::Range> initial;
    // The picker takes a whole range or none, so a range with one end missing opens it without a
    // preselection.
    if (m_controller->startDate() && m_controller->endDate())
        initial = ErpDateRangePickerDialog::Range{*m_controller->startDate(), *m_controller->endDate()};
    auto *picker = new ErpDateRangePickerDialog(this, firstPickableDay(), lastPickableDay(), initial);
    picker->setObjectName(QStringLiteral("saleDatePicker"));
    // The dialog can be destroyed while it is awaited, independently of the page, so each has its
    // own guard.
    QPointer<ErpDateRangePickerDialog> guard(picker);
    m_datesOpen = true;
    co_await erpAwaitDialog(picker);
    // Checked before the flag is written, because the flag lives in the page.
    if (!self)
        co_return;
    // Reset before the picker is checked; otherwise a picker destroyed early would leave the date
    // button without effect.
    m_datesOpen = false;
    if (!guard)
        co_return;
    // Read while the dialog still exists. Without a range the controller is left alone and the
    // present filter stays.
    const std::optional<ErpDateRangePickerDialog::Range> range = picker->selectedRange();
    picker->deleteLater();
    if (range)
        m_controller->setDateRange(range->first, range->second);
}

// Takes the sale by value: the row the table passes in may be replaced while the detail is open.
QCoro::Task<void> SalesPage::openSale(Sale sale)
{
    QPointer<SalesPage> self(this);
    co_await SaleDetailDialog::ask(this, m_api, std::move(sale), m_controller);
    // Whatever happened inside, the list shows what the server holds now.
    if (self)
        m_controller->refresh();
}

// Shared by the toolbar button and the action of the empty list. The refresh runs however the
// entry page closed, so a newly saved order appears.
QCoro::Task<void> SalesPage::openOrderEntry()
{
    QPointer<SalesPage> self(this);
    co_await ErpPageRoute::push(this, new OrderCreatePage(m_api, m_session, OrderKind::sale));
    if (self)
        m_controller->refresh();
}

void SalesPage::exportCsv()
{
    const QList<Sale> items = m_controller->items();
    // Nothing loaded ends in a warning instead of a file with headings alone.
    if (items.isEmpty()) {
        ErpToast::warning(this, QStringLiteral("当前筛选下没有销售单"));
        return;
    }
    // The twelve headings must stay in the order of the row values below, since they are matched
    // by position.
    const QStringList headers{QStringLiteral("单号"),   QStringLiteral("日期"), QStringLiteral("客户"),
                              QStringLiteral("仓库"),   QStringLiteral("类型"), QStringLiteral("状态"),
                              QStringLiteral("商品数"), QStringLiteral("金额"), QStringLiteral("已收"),
                              QStringLiteral("欠款"),   QStringLiteral("优惠"), QStringLiteral("备注")};
    QList<CsvExporter::Row> rows;
    rows.reserve(items.size());
    for (const Sale &s : items) {
        // A missing warehouse or missing notes become an empty cell, which keeps the later values
        // under their headings.
        rows.append(CsvExporter::Row{s.orderNo, Sale::exportTime(s.createdAt), s.customerName(),
                                     s.warehouseName.value_or(QString()), saleLabel(s.saleType), saleLabel(s.status),
                                     s.itemsCount, s.totalAmount, s.receivedAmount, s.debtAmount, s.discount,
                                     s.notes.value_or(QString())});
    }
    QString notice;
    // With 57 sales on the server and 20 loaded, the notice speaks of 37 more. The second test
    // keeps it from reporting zero or a negative number when the total lags behind the rows.
    if (!m_controller->isComplete() && m_controller->total() > int(rows.size()))
        notice = QStringLiteral("另有 %1 条未加载，下拉翻页后可重新导出").arg(m_controller->total() - int(rows.size()));
    CsvExporter::run(this, QStringLiteral("销售单_") + CsvExporter::stamp() + QStringLiteral(".csv"), headers,
                     QStringLiteral("销售单"), rows, notice);
}
