/*
 * Runs the purchase order list and the two actions on its rows. Search and filters write to the
 * controller, whose signals feed rows to the table and refresh the toolbar; the table's buttons
 * come back as signals that start a confirm or cancel coroutine. Each of these asks in a dialog,
 * sends one request and hands the answer to settle(). They share m_busy, the ids with a request
 * under way, which blocks a second request for the same order and is mirrored in the table. Every
 * coroutine here holds a guarded pointer, because the page may be gone when an await returns.
 */
#include "purchases_page.h"

#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/orders/order_create_page.h"
#include "app/screens/purchases/widgets/purchase_table.h"
#include "app/state/list/action_outcome.h"
#include "app/state/purchases/purchase_list_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_core/util/coro_util.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_page_route.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <memory>

// The client and session are kept by reference for the order-entry page, so both must outlive this
// page. The order of the steps matters: the closing rebuild() dereferences the scaffold, the
// status box and both date buttons, so all of them have to exist by then.
PurchasesPage::PurchasesPage(ErpApiClient &api, ErpSession &session, QWidget *parent)
    : ErpPage(QStringLiteral("采购单"), QStringLiteral("采购管理"), parent)
    , m_api(api)
    , m_session(session)
    , m_controller(new PurchaseListController(api, this))
{
    setObjectName(QStringLiteral("purchasesPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("采购管理"), QStringLiteral("采购单")});

    // Captured by the figure lambdas as a pointer, so every call reads the current summary instead
    // of the one at construction.
    const PurchaseListController *c = m_controller;
    // Over every row loaded so far; placeholders only while nothing was ever loaded.
    m_parts = new ListPageScaffold(
        this, m_controller,
        {.area = QStringLiteral("purchase"),
         .searchHint = QStringLiteral("搜索单号 / 供应商 / 商品"),
         .searchWidth = 280,
         .searchOptions = {.clearIconSize = 16, .textPixelSize = 13},
         .typed = [this](const QString &text) { m_controller->search(text); },
         .entered = [this](const QString &text) { m_controller->searchNow(text); },
         .filters = [this](ErpFlowLayout *flow, QWidget *toolbar) { addFilters(flow, toolbar); },
         .clearFiltersOwnHeight = true,
         .figures = {{QStringLiteral("本页单据"),
                      QStringLiteral("local_shipping"),
                      std::nullopt,
                      QStringLiteral("purchaseStatCount"),
                      [c] { return QString::number(c->summary().count); },
                      QString(),
                      {},
                      [c] { return QStringLiteral("共 %1 单").arg(c->total()); }},
                     {QStringLiteral("本页采购额"), QStringLiteral("shopping_cart"), std::nullopt,
                      QStringLiteral("purchaseStatTotal"),
                      [c] { return ErpMoney::formatNumber(c->summary().totalAmount); }},
                     {QStringLiteral("本页已付"), QStringLiteral("payments"), QColor::fromRgba(0xFF15803D),
                      QStringLiteral("purchaseStatPaid"),
                      [c] { return ErpMoney::formatNumber(c->summary().paidAmount); }},
                     {QStringLiteral("本页应付余额"), QStringLiteral("account_balance"), std::nullopt,
                      QStringLiteral("purchaseStatDebt"),
                      [c] { return ErpMoney::formatNumber(c->summary().debtAmount); }, QString(),
                      [c] {
                          // The balance gets its own colour only above zero; at 0 the empty
                          // optional leaves the colour unset.
                          return c->summary().debtAmount > 0 ? std::optional<QColor>(QColor::fromRgba(0xFFB45309))
                                                             : std::nullopt;
                      }}},
         .empty = {QStringLiteral("local_shipping"), QStringLiteral("还没有采购单"),
                   QStringLiteral("在 Web 端或收银台下单后，采购记录会汇总到这里")},
         .emptyFiltered = {QStringLiteral("local_shipping"), QStringLiteral("没有符合条件的采购单"),
                           QStringLiteral("试试放宽筛选条件，或清空搜索关键词"), QStringLiteral("清空筛选")}});
    auto *create = erpButton(QStringLiteral("新建采购单"), QStringLiteral("add"), ErpButtonKind::filled,
                             QStringLiteral("purchaseCreate"), this);
    connect(create, &QPushButton::clicked, this, [this] { createPurchase(); });
    setActions({m_parts->refreshButton(), create});
    setToolbar(m_parts->toolbar());

    m_table = new PurchaseTable;
    // A loaded empty list whose reload fails says so in place rather than claim there are no orders.
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(),
                                  {.area = QStringLiteral("purchase"),
                                   .errorRule = ErpPagedErrorRule::noRows,
                                   .footerText = [](const ErpPagedState &s) {
                                       // With 120 orders on the server and 50 in the list, this
                                       // reads "共 120 单 · 已加载 50".
                                       return QStringLiteral("共 %1 单 · 已加载 %2").arg(s.total).arg(s.held);
                                   }});
    setBody(m_parts->column(m_body));
    setBodyScrollsWhenShort(true);

    // A reset replaces the whole table, while an append passes on only the new slice. With 50 rows
    // held and 50 more arriving, first is 50 and count is 50, so items 50 to 99 are added. The
    // table numbers them from its own row count, so it must already hold exactly the rows before
    // first.
    connect(m_controller, &PaginatedListBase::rowsReset, this,
            [this] { m_table->setPurchases(m_controller->items()); });
    connect(m_controller, &PaginatedListBase::rowsAppended, this,
            [this](int first, int count) { m_table->appendPurchases(m_controller->items().mid(first, count)); });
    // Refreshes the toolbar and figures only; rows come through the two signals above.
    connect(m_controller, &PaginatedListBase::changed, this, &PurchasesPage::rebuild);
    bindPagedList(m_body, m_controller);
    connect(m_table, &PurchaseTable::confirmRequested, this, [this](const Purchase &p) { confirmFlow(p); });
    connect(m_table, &PurchaseTable::cancelRequested, this, [this](const Purchase &p) { cancelFlow(p); });

    // Puts the toolbar into its unfiltered state before any answer arrives.
    rebuild();
    // The first load waits for the event loop, so it starts after the constructor has returned.
    // With the page as context, the timer does nothing if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { m_controller->load(); });
}

// Disposing here comes before Qt deletes the page's children, so the controller is told to stop
// while the members its handlers use still exist.
PurchasesPage::~PurchasesPage()
{
    m_controller->dispose();
}

// The year is left out, also when the range crosses one: 30 December 2024 to 2 January 2025
// becomes "12-30 ~ 01-02".
QString PurchasesPage::rangeLabel(const std::optional<std::pair<QDate, QDate>> &range)
{
    if (!range)
        return QStringLiteral("全部日期");
    const QString format = QStringLiteral("MM-dd");
    return range->first.toString(format) + QStringLiteral(" ~ ") + range->second.toString(format);
}

void PurchasesPage::addFilters(ErpFlowLayout *flow, QWidget *toolbar)
{
    m_status = new QComboBox(toolbar);
    m_status->setObjectName(QStringLiteral("purchaseStatus"));
    m_status->setFixedSize(150, ErpMetrics::toolbarControlHeight);
    // The enum value is stored as item data, so the handler and rebuild() find a filter by value
    // and don't depend on its position in the box.
    for (PurchaseFilter f : purchase_filter::all())
        m_status->addItem(purchase_filter::label(f), int(f));
    // activated fires only when the user picks an entry, so setting the index from rebuild() can't
    // send the filter back to the controller.
    connect(m_status, &QComboBox::activated, this,
            [this](int index) { m_controller->setStatus(PurchaseFilter(m_status->itemData(index).toInt())); });
    flow->addWidget(m_status);

    m_dateButton = erpButton(rangeLabel(std::nullopt), QStringLiteral("calendar_today"), ErpButtonKind::outlined,
                             QStringLiteral("purchaseDateRange"), toolbar);
    m_dateButton->setFixedHeight(ErpMetrics::toolbarControlHeight);
    connect(m_dateButton, &QPushButton::clicked, this, [this] { pickRange(); });
    flow->addWidget(m_dateButton);

    // Clears the dates without opening the picker; rebuild() shows it only while a range is set.
    m_dateClear = new QToolButton(toolbar);
    m_dateClear->setObjectName(QStringLiteral("purchaseDateClear"));
    m_dateClear->setToolTip(QStringLiteral("清除日期"));
    m_dateClear->setIcon(ErpIcons::icon(QStringLiteral("event_busy"), ErpTheme::semantic().textMuted, 20));
    m_dateClear->setAutoRaise(true);
    m_dateClear->setFixedSize(ErpMetrics::toolbarControlHeight, ErpMetrics::toolbarControlHeight);
    connect(m_dateClear, &QToolButton::clicked, this, [this] { m_controller->setRange(std::nullopt); });
    flow->addWidget(m_dateClear);
}

// Copies the controller's state into the toolbar. It runs on every change the controller reports,
// so it must not set a filter itself, or it would trigger itself again.
void PurchasesPage::rebuild()
{
    const PurchaseListController &c = *m_controller;
    m_parts->rebuild();
    {
        // Holds back the box's signals for the index change alone; the braces end the block before
        // the remaining widgets are updated.
        const QSignalBlocker block(m_status);
        // findData returns -1 for a status that isn't in the box, and the box would then go blank;
        // max(0, -1) falls back to the first entry.
        m_status->setCurrentIndex(std::max(0, m_status->findData(int(c.status()))));
    }
    m_dateButton->setText(rangeLabel(c.range()));
    m_dateClear->setVisible(c.range().has_value());
}

// The only place that changes m_busy. The full set goes to the table each time, so the guard in
// the flows and the ring in the row always agree.
void PurchasesPage::setBusy(qint64 id, bool busy)
{
    if (busy)
        m_busy.insert(id);
    else
        m_busy.remove(id);
    m_table->setBusy(m_busy);
}

// The picker opens with the range now in force, and a dismissed picker leaves that range as it
// was.
QCoro::Task<void> PurchasesPage::pickRange()
{
    QPointer<PurchasesPage> self(this);
    const QDate last = QDateTime::currentDateTime().addSecs(86400).date();
    const auto picked = co_await erpPickDateRange(this, QDate(2020, 1, 1), last, m_controller->range(), QString(),
                                                  QStringLiteral("purchaseRangePicker"));
    if (self && picked)
        m_controller->setRange(*picked);
}

// The order is taken by value, because the signal's reference may be gone once the coroutine has
// suspended for the dialog.
QCoro::Task<void> PurchasesPage::confirmFlow(Purchase purchase)
{
    QPointer<PurchasesPage> self(this);
    // Stops a row with a request under way before a dialog opens; the same test is repeated after
    // the answer.
    if (m_busy.contains(purchase.id))
        co_return;
    // Both values go into one arg() call, so an order number that happens to contain "%2" is not
    // filled in a second time.
    auto *dialog = new ErpConfirmDialog(QStringLiteral("确认入库"),
                                        QStringLiteral("确认采购单「%1」的 %2 项商品已到货？\n"
                                                       "确认后商品数量会立即计入库存，且不可撤销。")
                                            .arg(purchase.orderNo, QString::number(purchase.itemCount)),
                                        QStringLiteral("确认入库"), this);
    dialog->setObjectName(QStringLiteral("purchaseConfirmDialog"));
    const bool yes = co_await erpAskAccepted(dialog);
    // One request per row: a second dialog of the same row may have been answered meanwhile.
    if (!self || !yes || m_busy.contains(purchase.id))
        co_return;
    // Marked before the request is sent and with no await since the check, so no other flow can
    // slip in between. settle() clears the mark.
    setBusy(purchase.id, true);
    const ApiResult result = co_await m_controller->confirm(purchase.id);
    if (!self)
        co_return;
    co_await settle(purchase, result, QStringLiteral("入库"), QStringLiteral("已入库"));
}

// Follows the same steps as confirmFlow, with a reason collected along the way.
QCoro::Task<void> PurchasesPage::cancelFlow(Purchase purchase)
{
    QPointer<PurchasesPage> self(this);
    if (m_busy.contains(purchase.id))
        co_return;
    auto *dialog = new ErpConfirmDialog(
        QStringLiteral("取消采购单"), QStringLiteral("确定取消采购单「%1」吗？此操作不可撤销。").arg(purchase.orderNo),
        QStringLiteral("确认取消"), this);
    dialog->setObjectName(QStringLiteral("purchaseCancelDialog"));
    dialog->cancelButton()->setText(QStringLiteral("再想想"));
    erpSetButtonFill(dialog->confirmButton(), ErpTheme::current().error);
    auto *reasonEdit = new QLineEdit;
    reasonEdit->setObjectName(QStringLiteral("purchaseCancelReason"));
    reasonEdit->setFixedHeight(ErpMetrics::fieldHeight);
    dialog->addContent(new ErpField(QStringLiteral("取消原因（选填）"), reasonEdit, {.maxLength = 200}));
    // The text as the dialog closes; the dialog itself is gone once answered.
    auto reason = std::make_shared<QString>();
    // The string is shared by the handler and this coroutine, so it survives the dialog. If
    // nothing is typed, the handler never runs and an empty reason is sent.
    connect(reasonEdit, &QLineEdit::textChanged, dialog, [reason](const QString &text) { *reason = text; });
    const bool yes = co_await erpAskAccepted(dialog);
    if (!self || !yes || m_busy.contains(purchase.id))
        co_return;
    setBusy(purchase.id, true);
    const ApiResult result = co_await m_controller->cancel(purchase.id, *reason);
    if (!self)
        co_return;
    co_await settle(purchase, result, QStringLiteral("取消"), QStringLiteral("已取消"));
}

// Splits three ways. Success reads the list again, frees the row and reports it. An unknown
// outcome warns first, then reads and frees in the same way but claims no success. A definite
// failure frees the row at once and shows the error, with no reading.
QCoro::Task<void> PurchasesPage::settle(Purchase purchase, ApiResult result, QString action, QString done)
{
    QPointer<PurchasesPage> self(this);
    // The error is dereferenced only when ok() is false, so a result that isn't ok has to carry
    // one.
    if (result.ok() || result.error->outcomeUnknown()) {
        if (!result.ok())
            ErpToast::warning(this, QStringLiteral("采购单 %1 的%2结果未知：").arg(purchase.orderNo, action) +
                                        outcomeUnknownMessage(*result.error, QStringLiteral("已刷新采购单列表")));
        // The row offers nothing until the list shows what the server now holds, also when a filter changed
        // meanwhile and a later load took the place of this one.
        co_await m_controller->refresh();
        // Polls every 40 ms until no load is running; one that takes another 100 ms is noticed at
        // the third check, after about 120 ms. The page is tested first, since the controller is
        // reached through it.
        while (self && m_controller->loading())
            co_await erpSleep(std::chrono::milliseconds(40));
        if (!self)
            co_return;
        // The wait looks only at loading(), so a reading that failed frees the row too and doesn't
        // leave it busy for good.
        setBusy(purchase.id, false);
        if (result.ok())
            ErpToast::success(this, QStringLiteral("采购单 %1 %2").arg(purchase.orderNo, done));
        co_return;
    }
    setBusy(purchase.id, false);
    ErpToast::error(this, result.userMessage());
}

// The list is read again however the order-entry page was left, so an order saved there shows up
// without a manual refresh.
QCoro::Task<void> PurchasesPage::createPurchase()
{
    QPointer<PurchasesPage> self(this);
    co_await ErpPageRoute::push(this, new OrderCreatePage(m_api, m_session, OrderKind::purchase));
    if (self)
        co_await m_controller->refresh();
}
