/*
 * Shows purchase returns as a filtered, paged list, with a scaffold for toolbar and figures, a
 * table inside a paged body, and a controller that holds filters, rows and totals. Control runs in
 * a circle: a filter widget only tells the controller, and the callback given to bindPagedTable
 * copies the controller's filters back into the widgets, so the two can't drift apart. The date
 * picker and the create page run as coroutines that may outlast the page, so they check that it
 * still exists before they touch the controller again.
 */
#include "purchase_returns_page.h"

#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/purchases/purchase_return_create_page.h"
#include "app/state/purchases/purchase_return_controller.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_page_route.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QDateTime>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

namespace {
constexpr QRgb kGreen = 0xFF15803D;
constexpr QRgb kBlue = 0xFF0369A1;

} // namespace

// The session is left unnamed because nothing here reads it. The API client is kept by reference
// for the create page, so it has to outlive this page.
PurchaseReturnsPage::PurchaseReturnsPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("采购退货"), QStringLiteral("采购管理"), parent)
    , m_api(api)
    , m_controller(new PurchaseReturnListController(api, this))
{
    setObjectName(QStringLiteral("purchaseReturnsPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("采购管理"), QStringLiteral("采购退货")});

    // The figure lambdas copy this pointer, not the numbers, so each call reads what the
    // controller holds at that moment.
    const PurchaseReturnListController *c = m_controller;
    // The designated initialisers have to keep the order in which the fields are declared.
    // figuresLoaded is also true before the first answer: not loaded and no error gives true,
    // while not loaded with an error gives false. Once a load has succeeded, a later error no
    // longer hides the figures.
    m_parts = new ListPageScaffold(
        this, m_controller,
        {.area = QStringLiteral("purchaseReturn"),
         .refreshLook = ListLook::plain,
         .filters = [this](ErpFlowLayout *flow, QWidget *toolbar) { addFilters(flow, toolbar); },
         .figures =
             {{QStringLiteral("退货单总数"), QStringLiteral("assignment_return"), std::nullopt,
               QStringLiteral("purchaseReturnStatTotal"), [c] { return QString::number(c->total()); }},
              {QStringLiteral("本页已生效"), QStringLiteral("check_circle"), QColor::fromRgba(kGreen),
               QStringLiteral("purchaseReturnStatCompleted"), [c] { return QString::number(c->loadedCompleted()); }},
              {QStringLiteral("本页退货金额"), QStringLiteral("money_off"), std::nullopt,
               QStringLiteral("purchaseReturnStatAmount"), [c] { return ErpMoney::formatNumber(c->loadedTotal()); }},
              {QStringLiteral("本页冲减应付"), QStringLiteral("account_balance_wallet"), QColor::fromRgba(kBlue),
               QStringLiteral("purchaseReturnStatOffset"),
               [c] { return ErpMoney::formatNumber(c->loadedDebtOffset()); }, QStringLiteral("退货款抵掉的欠款")}},
         // A first load that failed is no list of zeros: the figures wait for one that succeeds.
         .figuresLoaded = [c] { return c->loaded() || !c->error().has_value(); },
         .empty = {QStringLiteral("assignment_return"), QStringLiteral("还没有采购退货"),
                   QStringLiteral("采购来的货有问题时，从已完成入库的采购单发起退货"), QStringLiteral("新建退货"),
                   [this] { openCreate(); }},
         .emptyFiltered = {QStringLiteral("assignment_return"), QStringLiteral("没有符合条件的退货单"),
                           QStringLiteral("放宽供应商、状态或日期范围再试"), QStringLiteral("清空筛选")}});
    m_create = erpButton(QStringLiteral("新建退货"), QStringLiteral("assignment_return"), ErpButtonKind::filled,
                         QStringLiteral("purchaseReturnNew"), this);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs to its end
    // without an owner.
    connect(m_create, &QPushButton::clicked, this, [this] { openCreate(); });
    setActions({m_parts->refreshButton(), m_create});
    setToolbar(m_parts->toolbar());

    m_table = new ErpDataTable<PurchaseReturnRow>(columns());
    m_table->setObjectName(QStringLiteral("purchaseReturnTable"));
    ErpPagedListOptions options;
    options.area = QStringLiteral("purchaseReturn");
    options.skeletonRows = 12;
    options.skeletonRowHeight = 46;
    // A loaded empty list whose reload fails says so in place rather than claim there are no returns.
    options.errorRule = ErpPagedErrorRule::noRows;
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options);
    setBody(m_parts->column(m_body));
    setBodyScrollsWhenShort(true);

    // This callback is the only place where the supplier and status boxes and the date button are
    // brought in line with the controller. It dereferences all three, so addFilters must have run
    // before it is first called.
    bindPagedTable(this, m_controller, m_table, m_body, [this] {
        m_parts->rebuild();
        const PurchaseReturnListController &c = *m_controller;
        // The box works on plain ids and names, so suppliers go in through the setter named for
        // warehouses. The options are set before the chosen id, which refers to one of them.
        m_supplier->setWarehouses(c.suppliers());
        m_supplier->setChosen(c.supplierId());
        // The test is whether a status is present, not whether its code is non-zero, so a status
        // with code 0 would still count as chosen. An empty optional means no status filter.
        m_status->setChosen(c.status() ? std::optional<qint64>(qint64(*c.status())) : std::nullopt);
        m_range->setText(c.range() ? c.range()->label() : QStringLiteral("全部日期"));
    });
}

// The controller is disposed of while the page is still whole. Left to Qt's parent-child cleanup
// alone, it would go only after this class's own part had been destroyed.
PurchaseReturnsPage::~PurchaseReturnsPage()
{
    m_controller->dispose();
}

// With no default case, the compiler can warn when a new status is added without a colour. Values
// outside the switch still reach the last return.
QColor PurchaseReturnsPage::statusColor(PurchaseReturnStatus status)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    switch (status) {
    case PurchaseReturnStatus::draft: return c.textMuted;
    case PurchaseReturnStatus::completed: return c.successColor;
    case PurchaseReturnStatus::cancelled:
    case PurchaseReturnStatus::unknown: break;
    }
    return c.textFaint;
}

// Static, and its lambdas capture nothing: each cell asks the theme for its colours when it is
// made, so the columns depend on no page instance.
QList<ErpColumn<PurchaseReturnRow>> PurchaseReturnsPage::columns()
{
    using Row = PurchaseReturnRow;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ErpColumn<Row>> cols;
    cols.append({QStringLiteral("退货单号"), 160,
                 [](const Row &r) { return ErpCell::mono(r.shownNumber(), ErpTheme::semantic().textMuted, 11); },
                 left});
    // The second line appears only if there is a warehouse; without one the name stands alone in a
    // plain cell instead of above a blank line.
    cols.append({QStringLiteral("供应商"), 190,
                 [](const Row &r) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     const QString name = r.supplierName.isEmpty() ? QStringLiteral("—") : r.supplierName;
                     if (r.warehouseName.isEmpty())
                         return ErpCell::plain(name, QColor(), 13, 500);
                     return ErpCell::twoLine(name, r.warehouseName, QColor(), c.textFaint);
                 },
                 left, true});
    cols.append({QStringLiteral("原采购单"), 150,
                 [](const Row &r) {
                     if (r.originalOrderNo.isEmpty())
                         return ErpCell::plain(QStringLiteral("—"), ErpTheme::semantic().textFaint);
                     return ErpCell::mono(r.originalOrderNo, QColor::fromRgba(kBlue), 10.5);
                 },
                 left});
    cols.append(
        {QStringLiteral("商品数"), 76,
         [](const Row &r) { return ErpCell::mono(QString::number(r.itemCount), ErpTheme::semantic().textMuted, 11.5); },
         right});
    cols.append({QStringLiteral("退货金额"), 120,
                 [](const Row &r) {
                     ErpCell cell = ErpCell::mono(ErpMoney::formatNumber(r.totalAmount), QColor(), 11.5);
                     cell.weight = 600;
                     return cell;
                 },
                 right});
    // Only a positive offset is printed: 120.5 appears as a blue amount, 0 as a faint dash.
    cols.append({QStringLiteral("冲减应付"), 120,
                 [](const Row &r) {
                     if (r.debtOffset > 0)
                         return ErpCell::mono(ErpMoney::formatNumber(r.debtOffset), QColor::fromRgba(kBlue), 11.5);
                     return ErpCell::mono(QStringLiteral("—"), ErpTheme::semantic().textFaint, 11.5);
                 },
                 right});
    cols.append(
        {QStringLiteral("状态"), 90,
         [](const Row &r) { return ErpCell::badge(purchase_return_status::label(r.status), statusColor(r.status)); },
         Qt::AlignCenter});
    cols.append({QStringLiteral("创建时间"), 140,
                 [](const Row &r) { return ErpCell::mono(r.createdAt, ErpTheme::semantic().textFaint, 10.5); }, left});
    return cols;
}

// Fills the toolbar for the scaffold, in the order the widgets are added to the flow. The handlers
// change nothing on screen themselves; the new filter shows once the controller reports back.
void PurchaseReturnsPage::addFilters(ErpFlowLayout *flow, QWidget *toolbar)
{
    m_supplier =
        list_parts::idFilterBox(QStringLiteral("全部供应商"), 180, QStringLiteral("purchaseReturnSupplier"), toolbar);
    connect(m_supplier, &ListIdFilterBox::chosen, this,
            [this](std::optional<qint64> id) { m_controller->setSupplier(id); });
    flow->addWidget(m_supplier);

    m_status =
        list_parts::idFilterBox(QStringLiteral("全部状态"), 150, QStringLiteral("purchaseReturnStatus"), toolbar);
    // Each status travels as its enum value in a qint64, and the handler below casts it back, so
    // both casts must stay in step.
    QList<std::pair<qint64, QString>> statuses;
    for (PurchaseReturnStatus s : purchase_return_status::filterable())
        statuses.append({qint64(s), purchase_return_status::label(s)});
    m_status->setOptions(statuses);
    connect(m_status, &ListIdFilterBox::chosen, this, [this](std::optional<qint64> code) {
        m_controller->setStatus(code ? std::optional<PurchaseReturnStatus>(PurchaseReturnStatus(*code)) : std::nullopt);
    });
    flow->addWidget(m_status);

    m_range = erpButton(QStringLiteral("全部日期"), QStringLiteral("date_range"), ErpButtonKind::outlined, toolbar,
                        QColor(), 16);
    m_range->setObjectName(QStringLiteral("purchaseReturnRange"));
    m_range->setFixedHeight(ErpMetrics::toolbarControlHeight);
    // A copy of the font is changed, so it has to be set on the button again to take effect.
    QFont font = m_range->font();
    font.setPixelSize(12);
    m_range->setFont(font);
    connect(m_range, &QPushButton::clicked, this, [this] { pickRange(); });
    flow->addWidget(m_range);
}

// The page can be destroyed while the picker is open. The guarded pointer is therefore tested
// before m_controller, which is read through this page.
QCoro::Task<void> PurchaseReturnsPage::pickRange()
{
    QPointer<PurchaseReturnsPage> self(this);
    // The last selectable day is tomorrow: 15:00 on 10 May plus 86400 seconds falls on 11 May.
    const QDate last = QDateTime::currentDateTime().addSecs(86400).date();
    const auto range =
        co_await erpPickDateRange(this, QDate(2020, 1, 1), last, std::nullopt, QStringLiteral("选择退货日期范围"),
                                  QStringLiteral("purchaseReturnRangePicker"));
    if (self && range) // dismissed: nothing changes
        m_controller->setRange(DateTimeRangeValue::of(range->first, range->second));
}

// The list is read again without asking whether a return was saved. Nothing follows the second
// await, so one check of the page is enough.
QCoro::Task<void> PurchaseReturnsPage::openCreate()
{
    QPointer<PurchaseReturnsPage> self(this);
    co_await ErpPageRoute::push(this, new PurchaseReturnCreatePage(m_api));
    if (self)
        co_await m_controller->refresh();
}
