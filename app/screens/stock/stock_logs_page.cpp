/*
 * Shows stock movements in a paged table, either for all products or for a single one, with
 * filters for warehouse, kind and date range. The public constructors both lead to one private
 * constructor, where the presence of a product id decides the titles, the breadcrumbs and what the
 * controller is created with. Filter controls hand their choice to the controller, and rebuild
 * writes its state back into them. The date range takes a longer path: a coroutine waits for the
 * picker and sets the range only if the page still exists.
 */
#include "stock_logs_page.h"

#include "app/screens/list/erp_data_table.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/state/stock/stock_log_controller.h"
#include "app/utils/time_text.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace {
// Opaque colours shared by the kind colours and the figures, so incoming and outgoing movements
// look the same in both places. The leading FF is the alpha that fromRgba reads.
constexpr QRgb kGreen = 0xFF15803D;
constexpr QRgb kRed = 0xFFC62828;
constexpr QRgb kBlue = 0xFF0369A1;

QString typeIcon(StockLogType type)
{
    // Incoming and outgoing stock get opposite arrows, so the direction can be read without the
    // colour. A kind that is not recognised falls through to the question mark.
    switch (type) {
    case StockLogType::stockIn: return QStringLiteral("south_west");
    case StockLogType::out: return QStringLiteral("north_east");
    case StockLogType::transfer: return QStringLiteral("swap_horiz");
    case StockLogType::unknown: break;
    }
    return QStringLiteral("help_outline");
}

// The kind's colour for the quantity: transfers and unknown kinds are muted there.
QColor quantityColor(StockLogType type)
{
    // Only these two kinds borrow the colour of the type column. A transfer is blue there but
    // muted here, so the two cells of one transfer row differ on purpose.
    if (type == StockLogType::stockIn || type == StockLogType::out)
        return StockLogsPage::typeColor(type);
    return ErpTheme::semantic().textMuted;
}

} // namespace

// The three known kinds have fixed colours, while the fallback comes from the theme and so depends
// on the one in force at the time of the call.
QColor StockLogsPage::typeColor(StockLogType type)
{
    switch (type) {
    case StockLogType::stockIn: return QColor::fromRgba(kGreen);
    case StockLogType::out: return QColor::fromRgba(kRed);
    case StockLogType::transfer: return QColor::fromRgba(kBlue);
    case StockLogType::unknown: break;
    }
    return ErpTheme::semantic().textFaint;
}

// Static, so the columns can be had without a page; the cell lambdas therefore use nothing but the
// row they are given, the theme and static helpers.
QList<ErpColumn<StockLogRow>> StockLogsPage::columns()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    QList<ErpColumn<StockLogRow>> cols;
    cols.append({QStringLiteral("时间"), 140,
                 [](const StockLogRow &r) {
                     // Minutes fit the column; the tool tip keeps the seconds.
                     ErpCell cell = ErpCell::mono(localTimeText(r.createdAt, QStringLiteral("yyyy-MM-dd HH:mm")),
                                                  ErpTheme::semantic().textFaint, 10.5);
                     cell.withToolTip(localTimeText(r.createdAt));
                     return cell;
                 },
                 left});
    cols.append({QStringLiteral("商品"), 220,
                 [](const StockLogRow &r) {
                     // The SKU is the second line and is passed on as it is, without the dash that
                     // stands in for a missing name.
                     return ErpCell::twoLine(erpOrDash(r.productName), r.productSku, QColor(),
                                             ErpTheme::semantic().textFaint);
                 },
                 left, true});
    cols.append({QStringLiteral("仓库"), 120,
                 [](const StockLogRow &r) {
                     return ErpCell::plain(erpOrDash(r.warehouseName), ErpTheme::semantic().textMuted);
                 },
                 left});
    cols.append({QStringLiteral("类型"), 80,
                 [](const StockLogRow &r) {
                     // Taken once, so that the icon and the label of a kind cannot end up in
                     // different colours.
                     const QColor colour = typeColor(r.type);
                     ErpCell cell = ErpCell::plain(stockLogTypeLabel(r.type), colour, 11, 600);
                     cell.withIcon(typeIcon(r.type), colour, 13);
                     return cell;
                 },
                 Qt::AlignCenter});
    cols.append({QStringLiteral("数量"), 100,
                 [](const StockLogRow &r) {
                     // The sign is already part of the text that the row supplies; this cell adds
                     // only the colour and the weight.
                     ErpCell cell = ErpCell::mono(r.signedQuantity(), quantityColor(r.type), 12);
                     cell.weight = 600;
                     return cell;
                 },
                 Qt::AlignRight | Qt::AlignVCenter});
    cols.append({QStringLiteral("来源单据"), 130,
                 [](const StockLogRow &r) {
                     return ErpCell::plain(erpOrDash(r.referenceLabel()), ErpTheme::semantic().textMuted);
                 },
                 left});
    cols.append({QStringLiteral("备注"), 180,
                 [](const StockLogRow &r) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     // The emptiness test picks the colour, so the dash standing in for a missing
                     // note is fainter than a real note.
                     return ErpCell::plain(erpOrDash(r.notes), r.notes.isEmpty() ? c.textFaint : c.textMuted, 11, 500);
                 },
                 left});
    return cols;
}

// The ledger over all products: nullopt, and not an id of 0, says that there is no product.
StockLogsPage::StockLogsPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : StockLogsPage(api, std::nullopt, QString(), parent)
{
}

// The id is wrapped in an optional, and the code below tests only whether it is present, so an id
// of 0 would still open a single product's ledger.
StockLogsPage::StockLogsPage(ErpApiClient &api, ErpSession &, qint64 productId, const QString &productName,
                             QWidget *parent)
    : StockLogsPage(api, std::optional<qint64>(productId), productName, parent)
{
}

// Does the work for both public constructors. With a product named A the subtitle ends in A and
// the title is that of a product's ledger; without one, both are the general texts. The id goes to
// the controller here and is not kept in the page.
StockLogsPage::StockLogsPage(ErpApiClient &api, std::optional<qint64> productId, const QString &productName,
                             QWidget *parent)
    : ErpPage(productId ? QStringLiteral("商品流水") : QStringLiteral("库存流水"),
              productId ? QStringLiteral("库存管理 · ") + productName : QStringLiteral("库存管理"), parent)
    , m_controller(new StockLogController(api, productId, this))
{
    setObjectName(QStringLiteral("stockLogsPage"));
    // The product name comes between the section and the ledger, which makes four crumbs for one
    // product and three for all of them.
    QStringList crumbs{QStringLiteral("首页"), QStringLiteral("库存管理")};
    if (productId)
        crumbs << productName;
    crumbs << QStringLiteral("库存流水");
    setBreadcrumbs(crumbs);

    // Captured as a pointer by the figure lambdas, so they read the totals at the time they are
    // called and not those of an empty list at construction.
    const StockLogController *c = m_controller;
    m_parts = new ListPageScaffold(
        this, m_controller,
        {.area = QStringLiteral("stockLog"),
         .filters = [this](ErpFlowLayout *flow, QWidget *toolbar) { addFilters(flow, toolbar); },
         .figures = {{QStringLiteral("记录总数"), QStringLiteral("receipt_long"), std::nullopt,
                      QStringLiteral("stockLogStatTotal"), [c] { return QString::number(c->total()); }},
                     {QStringLiteral("本页入库"), QStringLiteral("south_west"), QColor::fromRgba(kGreen),
                      QStringLiteral("stockLogStatIn"), [c] { return QString::number(c->summary().inCount); }},
                     {QStringLiteral("本页出库"), QStringLiteral("north_east"), QColor::fromRgba(kRed),
                      QStringLiteral("stockLogStatOut"), [c] { return QString::number(c->summary().outCount); }},
                     {QStringLiteral("本页净变动"), QStringLiteral("swap_vert"), QColor::fromRgba(kGreen),
                      QStringLiteral("stockLogStatNet"),
                      [c] {
                          // A sign of zero or more puts a plus in front. Otherwise the prefix is
                          // empty, and the minus has to come from the formatted number itself.
                          const double net = c->summary().netChange;
                          return (ErpMoney::signOf(net) >= 0 ? QStringLiteral("+") : QString()) +
                                 ErpMoney::formatNumber(net);
                      },
                      QString(),
                      [c] {
                          // Follows the current net change: 0 and 5 are green, -5 is red.
                          return std::optional<QColor>(QColor::fromRgba(c->summary().netChange >= 0 ? kGreen : kRed));
                      },
                      [c] {
                          // Counts movements that are neither incoming nor outgoing, which the two
                          // count figures leave out. With 3 of them the note names 3; with none it
                          // is an empty string.
                          const int other = c->summary().otherCount;
                          return other >= 1 ? QStringLiteral("另有 %1 条调拨/其他").arg(other) : QString();
                      }}},
         .empty = {QStringLiteral("history"), QStringLiteral("暂无库存流水"),
                   QStringLiteral("采购入库、销售出库、盘点调整发生后会在这里留下记录")},
         .emptyFiltered = {QStringLiteral("history"), QStringLiteral("没有符合条件的流水"),
                           QStringLiteral("放宽仓库、类型或日期范围再试"), QStringLiteral("清空筛选")}});
    setActions({m_parts->refreshButton()});
    setToolbar(m_parts->toolbar());

    m_table = new ErpDataTable<StockLogRow>(columns());
    m_table->setObjectName(QStringLiteral("stockLogTable"));
    ErpPagedListOptions options;
    options.area = QStringLiteral("stockLog");
    options.skeletonRows = 12;
    options.skeletonRowHeight = 44;
    options.errorRule = ErpPagedErrorRule::nothingLoaded;
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options);
    setBody(m_parts->column(m_body));
    setBodyScrollsWhenShort(true);

    // Comes last because rebuild uses the scaffold and the three filter controls without testing
    // them for null.
    bindPagedTable(this, m_controller, m_table, m_body, [this] { rebuild(); });
}

StockLogsPage::~StockLogsPage()
{
    // Called while the controller is still alive: as a child of the page it is deleted by the
    // QObject destructor, after this body has finished.
    m_controller->dispose();
}

void StockLogsPage::addFilters(ErpFlowLayout *flow, QWidget *toolbar)
{
    m_warehouse = new ListIdFilterBox(QStringLiteral("全部仓库"), toolbar);
    m_warehouse->setObjectName(QStringLiteral("stockLogWarehouse"));
    m_warehouse->setFixedWidth(170);
    connect(m_warehouse, &ListIdFilterBox::chosen, this,
            [this](std::optional<qint64> id) { m_controller->setWarehouse(id); });
    flow->addWidget(m_warehouse);

    m_type = new ErpSegmentedButton(toolbar);
    m_type->setObjectName(QStringLiteral("stockLogType"));
    m_type->setShowCheckmark(false);
    m_type->setCompact(true);
    m_type->setSegmentHeight(ErpMetrics::toolbarControlHeight);
    m_type->setLabelSize(12.5);
    // The invalid QVariant stands for no kind filter; the other segments carry the enum value as
    // an int.
    m_type->addSegment(QStringLiteral("全部"), QVariant())->setObjectName(QStringLiteral("stockLogTypeAll"));
    for (StockLogType t : stockLogFilterTypes())
        m_type->addSegment(stockLogTypeLabel(t), int(t))
            ->setObjectName(QStringLiteral("stockLogType_") + stockLogTypeCode(t));
    // Selected before the signal is connected, so this starting choice does not reach the
    // controller as a filter change.
    m_type->setSelectedValue(QVariant());
    connect(m_type, &ErpSegmentedButton::selectionChanged, this, [this](const QVariant &v) {
        // Only an invalid value clears the filter. A kind whose enum value is 0 is still a valid
        // QVariant and is passed on as a kind.
        m_controller->setType(v.isValid() ? std::optional<StockLogType>(StockLogType(v.toInt())) : std::nullopt);
    });
    flow->addWidget(m_type);

    m_range = erpButton(QStringLiteral("全部日期"), QStringLiteral("date_range"), ErpButtonKind::outlined, toolbar,
                        QColor(), 16);
    m_range->setObjectName(QStringLiteral("stockLogRange"));
    m_range->setFixedHeight(ErpMetrics::toolbarControlHeight);
    // The click starts the coroutine and returns at its first wait; the task it answers is not
    // needed, because the result goes straight to the controller.
    connect(m_range, &QPushButton::clicked, this, [this] { pickRange(); });
    flow->addWidget(m_range);
}

// The controls are set from the controller and not from the last click, so a filter that was
// changed or cleared elsewhere shows correctly here too.
void StockLogsPage::rebuild()
{
    m_parts->rebuild();
    const StockLogController &c = *m_controller;
    // The entries come before the selection, so the chosen id can be matched with one of them.
    m_warehouse->setWarehouses(c.warehouses());
    m_warehouse->setChosen(c.warehouseId());
    m_type->setSelectedValue(c.type() ? QVariant(int(*c.type())) : QVariant());
    // The button doubles as the display of the range, and returns to the text for all dates when
    // none is set.
    m_range->setText(c.range() ? c.range()->label() : QStringLiteral("全部日期"));
}

QCoro::Task<void> StockLogsPage::pickRange()
{
    // The page can be deleted while the picker is open. This pointer lives in the coroutine and
    // becomes null then, whereas a plain this would dangle.
    QPointer<StockLogsPage> self(this);
    // The bounds are worked out at each click: on 10 May the last day offered is 11 May, so today
    // is inside the range and not at its edge.
    const auto range =
        co_await erpPickDateRange(this, QDate(2020, 1, 1), QDate::currentDate().addDays(1), std::nullopt,
                                  QStringLiteral("选择流水日期范围"), QStringLiteral("stockLogRangePicker"));
    // The page is tested first, since m_controller is reached through it.
    if (self && range) // dismissed: nothing changes
        m_controller->setRange(DateTimeRangeValue::of(range->first, range->second));
}
