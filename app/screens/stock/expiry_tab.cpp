/*
 * Lists stock batches by their expiry, with figures above, filters and a search, and colours that
 * tell expired from near-expiry goods. User input goes to the controller's setters and never
 * straight to the table. The controller then signals changed, and rebuild() writes its filter and
 * warehouse back into the widgets, so the controller holds the truth about both. The filter
 * widgets are created through a callback given to the scaffold, which must have run before the
 * first rebuild(). The controller is held by reference and must outlive the tab.
 */
#include "expiry_tab.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/state/stock/expiry_controller.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QVBoxLayout>

namespace {
// The accents of the figures.
constexpr QRgb kAlertAmber = 0xFFB45309;
constexpr QRgb kAlertRed = 0xFFC62828;

// Goes by the status alone. A batch with negative days left but another status is not expired
// here; daysLeftColor() covers that case itself.
bool isExpired(const ExpiryBatch &b)
{
    return b.status == ExpiryStatus::expired;
}

ErpCell productCell(const ExpiryBatch &b)
{
    // Without a batch number the second line is empty, so that the prefix 批次 never stands alone.
    const QString second = b.batchNo.isEmpty() ? QString() : QStringLiteral("批次 ") + b.batchNo;
    return ErpCell::twoLine(b.productName, second, QColor(), ErpTheme::semantic().textFaint);
}

// The two lines are coloured by separate rules: the date by the status, the days left by
// daysLeftColor(). A batch marked nearExpiry with -1 days left thus has a plain date above a
// danger-coloured second line.
ErpCell expiryCell(const ExpiryBatch &b)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    // The date is text and is shown as it comes; a batch without one gets a dash.
    ErpCell cell = ErpCell::twoLine(b.expireDate.value_or(QStringLiteral("—")), b.daysLeftLabel(),
                                    isExpired(b) ? c.dangerColor : QColor(), ExpiryTable::daysLeftColor(b));
    cell.monospace = true;
    cell.weight = 700;
    cell.size = 12;
    cell.secondSize = 10.5;
    return cell;
}

ErpCell tiedCostCell(const ExpiryBatch &b)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    return ErpCell::mono(ErpMoney::formatNumber(b.tiedCost(), 2), isExpired(b) ? c.dangerColor : c.textMuted);
}

ErpCell supplierCell(const ExpiryBatch &b)
{
    return ErpCell::plain(b.supplierName.isEmpty() ? QStringLiteral("—") : b.supplierName,
                          ErpTheme::semantic().textFaint, 11);
}
} // namespace

// Traced by days left for a batch not marked expired: -1 gives danger, 0 and 3 give warning, 4
// gives faint. A missing number is faint too, since both comparisons first test that there is a
// value.
QColor ExpiryTable::daysLeftColor(const ExpiryBatch &b)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    // Must come before the warning test: -1 is also at most 3 and would otherwise get the milder
    // colour.
    if (isExpired(b) || (b.daysLeft && *b.daysLeft < 0))
        return c.dangerColor;
    if (b.daysLeft && *b.daysLeft <= 3)
        return c.warningColor;
    return c.textFaint;
}

QColor ExpiryTable::statusColor(ExpiryStatus status)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    // There is no default branch, so a compiler that checks enum switches can point out a status
    // added later. Until it gets its own case, such a status falls through to the faint colour, as
    // unknown does.
    switch (status) {
    case ExpiryStatus::normal: return c.successColor;
    case ExpiryStatus::nearExpiry: return c.warningColor;
    case ExpiryStatus::expired: return c.dangerColor;
    case ExpiryStatus::unknown: break;
    }
    return c.textFaint;
}

// Looks at the status only, so a row can stay untinted while its days-left line is already in the
// warning or danger colour. An empty result means the row has no tint of its own.
std::optional<QColor> ExpiryTable::rowTint(const ExpiryBatch &b)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    if (b.status == ExpiryStatus::expired)
        return erpWithOpacity(c.dangerColor, 0.05);
    if (b.status == ExpiryStatus::nearExpiry)
        return erpWithOpacity(c.warningColor, 0.03);
    return std::nullopt;
}

// The order follows the Column enum in the header; change both together. The function is static
// and uses no table state, because the constructor passes its result to the base class.
QList<ErpColumn<ExpiryBatch>> ExpiryTable::columns()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ErpColumn<ExpiryBatch>> cols;
    cols.append({QStringLiteral("商品"), 210, productCell, left, true});
    cols.append({QStringLiteral("到期日"), 110, expiryCell, left});
    cols.append({QStringLiteral("数量"), 90,
                 [](const ExpiryBatch &b) { return ErpCell::mono(list_parts::groupedQuantity(b.quantity)); }, right});
    cols.append({QStringLiteral("压货成本"), 110, tiedCostCell, right});
    cols.append(
        {QStringLiteral("仓库"), 110, [](const ExpiryBatch &b) { return ErpCell::plain(b.warehouseName); }, left});
    cols.append({QStringLiteral("供应商"), 130, supplierCell, left});
    cols.append(
        {QStringLiteral("状态"), 90,
         [](const ExpiryBatch &b) { return ErpCell::badge(expiryStatusLabel(b.status), statusColor(b.status)); },
         Qt::AlignCenter});
    return cols;
}

ExpiryTable::ExpiryTable(QWidget *parent)
    : ErpDataTable<ExpiryBatch>(columns(), parent)
{
    setObjectName(QStringLiteral("stockExpiryTable"));
    setRowColor([](const ExpiryBatch &b) { return rowTint(b); });
}

// Builds the scaffold first, then takes the search field and the toolbar from it, then places the
// table, and only at the end binds the controller and draws.
ExpiryTab::ExpiryTab(ExpiryController &list, QWidget *parent)
    : QWidget(parent)
    , m_list(list)
{
    setObjectName(QStringLiteral("stockExpiryTab"));
    const ExpiryController *l = &m_list;
    // A local helper that the figure closures copy, since they outlive this constructor. With 0
    // expired batches it yields no accent, from 1 on the given colour, so the two counts stand out
    // only when there is something to act on.
    const auto accentWhen = [](bool on, QRgb color) {
        return on ? std::optional<QColor>(QColor::fromRgba(color)) : std::nullopt;
    };
    m_parts = new ListPageScaffold(
        this, &m_list,
        {.area = QStringLiteral("stockExpiry"),
         .searchHint = QStringLiteral("搜商品 / 条码 / 批次号"),
         .searchWidth = 220,
         .typed = [this](const QString &text) { m_list.search(text); },
         .filters = [this](ErpFlowLayout *flow, QWidget *toolbar) { addFilters(flow, toolbar); },
         .figures =
             {{.label = QStringLiteral("已过期批次"),
               .icon = QStringLiteral("dangerous"),
               .name = QStringLiteral("stockExpiryStatExpired"),
               .value = [l] { return QString::number(l->summary().expired); },
               .accentOf = [l, accentWhen] { return accentWhen(l->summary().expired >= 1, kAlertRed); },
               .suffixOf = [l] { return ErpMoney::formatNumber(l->summary().expiredQty, 0) + QStringLiteral(" 件"); }},
              {.label = QStringLiteral("临期批次"),
               .icon = QStringLiteral("hourglass_bottom"),
               .name = QStringLiteral("stockExpiryStatNear"),
               .value = [l] { return QString::number(l->summary().nearExpiry); },
               .accentOf = [l, accentWhen] { return accentWhen(l->summary().nearExpiry >= 1, kAlertAmber); },
               .suffixOf =
                   [l] { return ErpMoney::formatNumber(l->summary().nearExpiryQty, 0) + QStringLiteral(" 件"); }},
              {.label = QStringLiteral("本页压货成本"),
               .icon = QStringLiteral("inventory"),
               .name = QStringLiteral("stockExpiryStatTied"),
               .value = [l] { return ErpMoney::formatNumber(l->loadedTiedCost(), 2); },
               .suffixOf =
                   [l] {
                       // Read once, so the test and the text use the same number: 2 gives "含 2
                       // 条已过期", 0 gives no suffix.
                       const int expired = l->loadedExpired();
                       return expired >= 1 ? QStringLiteral("含 %1 条已过期").arg(expired) : QString();
                   }}},
         .empty = {.icon = QStringLiteral("event_available"),
                   .title = QStringLiteral("没有临期或过期的货"),
                   .message = QStringLiteral("效期管理做得不错，没有需要处理的批次")},
         // The search field keeps its text: the reset is the controller's alone.
         .emptyFiltered = {.icon = QStringLiteral("event_available"),
                           .title = QStringLiteral("没有符合条件的批次"),
                           .message = QStringLiteral("换个筛选条件试试"),
                           .action = QStringLiteral("重置筛选"),
                           .onAction = [this] { m_list.clearFilters(); }},
         .refreshByPage = true,
         .noClearFilters = true,
         .searchAfterFilters = true});
    // Kept for searchField(); the field belongs to the scaffold and exists only once that is
    // built.
    m_search = m_parts->searchEdit();

    m_table = new ExpiryTable;
    m_body = list_parts::scrollPagedBody(m_table, QStringLiteral("stockExpiry"), 10, 44);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_parts->column(m_body, m_parts->toolbar()));

    bindTableRows(m_table, &m_list);
    bindPagedList(m_body, &m_list);
    connect(&m_list, &PaginatedListBase::changed, this, &ExpiryTab::rebuild);
    // Draws the controller's present state, as the connection only reports later changes.
    // rebuild() uses m_segments and m_warehouse without a null test, so addFilters() must have run
    // by now.
    rebuild();
}

// Handed to the scaffold as its filters callback. The widgets get the toolbar as their parent and
// are kept in members, so that rebuild() can set them later.
void ExpiryTab::addFilters(ErpFlowLayout *flow, QWidget *toolbar)
{
    m_segments = new ErpSegmentedButton(toolbar);
    m_segments->setObjectName(QStringLiteral("stockExpiryFilter"));
    m_segments->setShowCheckmark(false);
    m_segments->setCompact(true);
    m_segments->setLabelSize(12.5);
    // Each segment carries its filter as an int. The handler below turns that int back into
    // ExpiryFilter, and rebuild() selects by the same cast, so all three places have to agree.
    for (ExpiryFilter f : expiryFilters())
        m_segments->addSegment(expiryFilterLabel(f), int(f));
    connect(m_segments, &ErpSegmentedButton::selectionChanged, this,
            [this](const QVariant &value) { m_list.setFilter(ExpiryFilter(value.toInt())); });
    flow->addWidget(m_segments);

    m_warehouse =
        list_parts::idFilterBox(QStringLiteral("全部仓库"), 160, QStringLiteral("stockExpiryWarehouse"), toolbar);
    // The id is optional and is passed on unchanged, so an empty choice reaches the controller as
    // no warehouse.
    connect(m_warehouse, &ListIdFilterBox::chosen, this, [this](std::optional<qint64> id) { m_list.setWarehouse(id); });
    flow->addWidget(m_warehouse);
}

// Brings the widgets in line with the controller, which matters after the empty state's reset:
// clearFilters() changes the controller only, and the segments and the warehouse follow here. The
// search text is left out, which is why it survives a reset.
void ExpiryTab::rebuild()
{
    m_parts->rebuild();
    m_segments->setSelectedValue(int(m_list.filter()));
    // The warehouses are filled in before the choice is set, so that the chosen id is applied to
    // the current list.
    m_warehouse->setWarehouses(m_list.warehouses());
    m_warehouse->setChosen(m_list.warehouseId());
}
