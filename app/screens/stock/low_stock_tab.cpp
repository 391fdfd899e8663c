/*
 * Lists the products whose stock is short, per warehouse, and sets those that have run out apart
 * from those that are merely low. The split rests on the row's isOut(), which drives the quantity
 * colour, the badge and the row tint alike. A warehouse choice goes to the controller, whose
 * changed signal leads to rebuild(), and that refreshes the page parts and writes the warehouse
 * back into the filter box. The controller is held by reference and must outlive the tab.
 */
#include "low_stock_tab.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/state/stock/low_stock_controller.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QVBoxLayout>

namespace {
// The accents of the figures.
constexpr QRgb kAlertAmber = 0xFFB45309;
constexpr QRgb kAlertRed = 0xFFC62828;

// There is no neutral colour here: a row in this list is either out, in danger, or low, in
// warning.
ErpCell quantityCell(const LowStockRow &r)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    ErpCell cell =
        ErpCell::mono(list_parts::groupedQuantity(r.quantity), r.isOut() ? c.dangerColor : c.warningColor, 12);
    cell.weight = 700;
    return cell;
}

ErpCell statusCell(const LowStockRow &r)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    return r.isOut() ? ErpCell::badge(QStringLiteral("已断货"), c.dangerColor)
                     : ErpCell::badge(QStringLiteral("库存偏低"), c.warningColor);
}
} // namespace

// The order follows the Column enum in the header, so both have to be changed together.
QList<ErpColumn<LowStockRow>> LowStockTable::columns()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ErpColumn<LowStockRow>> cols;
    cols.append({QStringLiteral("商品"), 240,
                 [](const LowStockRow &r) {
                     return ErpCell::twoLine(r.productName, r.sku, QColor(), ErpTheme::semantic().textFaint);
                 },
                 left, true});
    cols.append(
        {QStringLiteral("仓库"), 130, [](const LowStockRow &r) { return ErpCell::plain(r.warehouseName); }, left});
    cols.append({QStringLiteral("当前库存"), 110, quantityCell, right});
    cols.append({QStringLiteral("状态"), 100, statusCell, Qt::AlignCenter});
    cols.append({QStringLiteral("进价"), 100,
                 [](const LowStockRow &r) { return ErpCell::mono(ErpMoney::formatNumber(r.purchasePrice, 2)); },
                 right});
    return cols;
}

std::optional<QColor> LowStockTable::rowTint(const LowStockRow &row)
{
    // Rows that are only low stay untinted; their quantity and badge already carry the warning
    // colour, and the tint is kept for the worse case.
    if (!row.isOut())
        return std::nullopt;
    return erpWithOpacity(ErpTheme::semantic().dangerColor, 0.04);
}

LowStockTable::LowStockTable(QWidget *parent)
    : ErpDataTable<LowStockRow>(columns(), parent)
{
    setObjectName(QStringLiteral("stockLowTable"));
    setRowColor([](const LowStockRow &r) { return rowTint(r); });
}

// The warehouse box is created inside the scaffold's filters callback, the table and layout after
// it, and the first rebuild() comes last because it needs all of them.
LowStockTab::LowStockTab(LowStockController &list, QWidget *parent)
    : QWidget(parent)
    , m_list(list)
{
    setObjectName(QStringLiteral("stockLowTab"));
    // Captured by value in the figure closures, which read the controller at each call. The scopes
    // differ: the first figure is the list's total, the out-of-stock count is marked 本页. With a
    // total of 85 and 3 empty rows on the page they read 85 and 3, whatever the other pages hold.
    // The refill cost is labelled as an estimate for one piece per product.
    const LowStockController *l = &m_list;
    m_parts = new ListPageScaffold(
        this, &m_list,
        {.area = QStringLiteral("stockLow"),
         .filters =
             [this](ErpFlowLayout *flow, QWidget *toolbar) {
                 // Stored in the member from within the callback, as rebuild() needs the box
                 // again. It uses the pointer without a null test, so the callback must have run
                 // before the constructor's last line.
                 m_warehouse = list_parts::idFilterBox(QStringLiteral("全部仓库"), 180,
                                                       QStringLiteral("stockLowWarehouse"), toolbar);
                 connect(m_warehouse, &ListIdFilterBox::chosen, this,
                         [this](std::optional<qint64> id) { m_list.setWarehouse(id); });
                 flow->addWidget(m_warehouse);
             },
         .figures = {{.label = QStringLiteral("低于阈值"),
                      .icon = QStringLiteral("trending_down"),
                      .accent = QColor::fromRgba(kAlertAmber),
                      .name = QStringLiteral("stockLowStatShort"),
                      .value = [l] { return QString::number(l->total()); },
                      .suffix = QStringLiteral("按企业设置的预警值")},
                     {.label = QStringLiteral("已断货"),
                      .icon = QStringLiteral("remove_shopping_cart"),
                      .name = QStringLiteral("stockLowStatOut"),
                      .value = [l] { return QString::number(l->outOfStockCount()); },
                      .suffix = QStringLiteral("本页"),
                      .accentOf =
                          [l] {
                              // The optional is spelled out because QColor and std::nullopt have
                              // no common type for the conditional operator. A count of 0 gives no
                              // accent, 1 or more gives red.
                              return l->outOfStockCount() >= 1 ? std::optional<QColor>(QColor::fromRgba(kAlertRed))
                                                               : std::nullopt;
                          }},
                     {.label = QStringLiteral("断货补货成本"),
                      .icon = QStringLiteral("payments"),
                      .name = QStringLiteral("stockLowStatRefill"),
                      .value = [l] { return ErpMoney::formatNumber(l->refillCostForEmpty(), 2); },
                      .suffix = QStringLiteral("按 1 件估算")}},
         .empty = {.icon = QStringLiteral("check_circle_outline"),
                   .title = QStringLiteral("库存都很充足"),
                   .message = QStringLiteral("没有低于预警值的商品"),
                   .iconColor = ErpTheme::semantic().successColor},
         .refreshByPage = true,
         .noClearFilters = true,
         .countText =
             [l] {
                 // loaded() goes along with the total, so the shown count can depend on whether
                 // the list has been read.
                 return QStringLiteral("共 ") + list_parts::figure(l->loaded(), QString::number(l->total())) +
                        QStringLiteral(" 条");
             }});

    m_table = new LowStockTable;
    m_body = list_parts::scrollPagedBody(m_table, QStringLiteral("stockLow"), 10, 44);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_parts->column(m_body, m_parts->toolbar()));

    // The rows and the paging are bound to the same controller as the figures, so table, paging
    // and counts speak of one list.
    bindTableRows(m_table, &m_list);
    bindPagedList(m_body, &m_list);
    connect(&m_list, &PaginatedListBase::changed, this, &LowStockTab::rebuild);
    // Fills the page from what the controller has now; without it the filter box would stay unset
    // until the next change.
    rebuild();
}

void LowStockTab::rebuild()
{
    m_parts->rebuild();
    // The choices go in first and the chosen id second, so that the id is applied to the current
    // warehouses.
    m_warehouse->setWarehouses(m_list.warehouses());
    m_warehouse->setChosen(m_list.warehouseId());
}
