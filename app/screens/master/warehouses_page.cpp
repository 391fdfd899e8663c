/*
 * Describes the warehouse list to the page scaffold: its texts, its columns, the form it opens,
 * its row actions and its four summary cards. Figures flow one way, from the controller into the
 * cards, each time the controller signals a change. Edits go the other way, through a form that is
 * given the same controller. The rule on deleting looks at the stock held in the warehouse record
 * itself.
 */
#include "warehouses_page.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/master_cells.h"
#include "app/screens/master/warehouse_form_dialog.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_theme.h"

// The Config is complete before the base is constructed, so config() can't rely on any member of
// the page; its lambdas get the page as an argument instead.
WarehousesPage::WarehousesPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : MasterPageScaffold(api, config(), parent)
{
    setObjectName(QStringLiteral("warehousesPage"));
}

namespace {
QList<QWidget *> summaryCards(WarehouseListController &list)
{
    // Puts the accent last and fixes the parent to null; the caller gets the cards without a
    // parent.
    const auto card = [](const QString &label, const QString &icon, const QString &name, std::optional<QColor> accent) {
        return list_parts::statCard(label, icon, accent, name, nullptr);
    };
    ErpStatCard *total = card(QStringLiteral("仓库总数"), QStringLiteral("warehouse"),
                              QStringLiteral("warehouseTotalCard"), std::nullopt);
    ErpStatCard *active = card(QStringLiteral("启用中"), QStringLiteral("verified_user"),
                               QStringLiteral("warehouseActiveCard"), ErpTheme::good());
    ErpStatCard *skus =
        card(QStringLiteral("SKU 总数"), QStringLiteral("category"), QStringLiteral("warehouseSkuCard"), std::nullopt);
    // fromRgba() reads the number as alpha, red, green, blue: FF makes it opaque, followed by 03,
    // 69 and A1, a strong blue. Without the leading FF the colour would be fully transparent.
    ErpStatCard *value = card(QStringLiteral("库存总额"), QStringLiteral("account_balance_wallet"),
                              QStringLiteral("warehouseValueCard"), QColor::fromRgba(0xFF0369A1));
    // Two figures don't come from the summary: the SKU count and the stock quantity are asked from
    // the controller directly. The quantity has no card of its own and is shown as the suffix of
    // the stock value.
    auto sync = [&list, total, active, skus, value] {
        const MasterSummary s = list.summary();
        // True only before the first result of either kind; a later reload keeps the old figures
        // visible, as long as loaded() stays true.
        const bool firstLoad = !list.loaded() && !list.error(); // as long as the skeleton shows
        total->setValue(QString::number(s.total));
        active->setValue(QString::number(s.active));
        skus->setValue(QString::number(list.skuSum()));
        value->setValue(ErpMoney::formatNumber(s.amountSum));
        value->setSuffix(QStringLiteral("数量 ") + ErpMoney::formatNumber(list.stockQtySum()));
        for (ErpStatCard *c : {total, active, skus, value})
            c->setLoading(firstLoad);
    };
    // The cards are captured as raw pointers and only total guards the connection, so none of the
    // others may be deleted before it. The list is captured by reference and is the sender, so its
    // end stops the calls too.
    QObject::connect(&list, &PaginatedListBase::changed, total, sync);
    sync();
    return {total, active, skus, value};
}

ErpCell nameCell(const Warehouse &w)
{
    const ErpSemanticColors &sem = ErpTheme::semantic();
    // The second line is the address, not the Uyghur name.
    ErpCell cell = ErpCell::twoLine(w.name, w.address, ErpTheme::current().text, sem.textFaint);
    return cell.withIcon(QStringLiteral("warehouse"), w.status ? sem.infoColor : sem.textFaint, 15);
}
} // namespace

WarehousesPage::Config WarehousesPage::config()
{
    // Copied into each lambda that captures it, which is needed because the columns are used after
    // this function has returned.
    const ErpSemanticColors &sem = ErpTheme::semantic();
    Config c;
    c.area = QStringLiteral("warehouse");
    c.title = QStringLiteral("仓库管理");
    c.subtitle = QStringLiteral("基础资料");
    c.searchHint = QStringLiteral("搜索仓库名称 / 负责人");
    c.createLabel = QStringLiteral("新增仓库");
    c.emptyTitle = QStringLiteral("还没有仓库");
    c.emptyMessage = QStringLiteral("至少建一个仓库，采购入库和库存查询才有存放位置");
    c.emptyIcon = QStringLiteral("warehouse");
    c.showSummary = true;
    c.showStatusFilter = false;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    c.columns = {
        {QStringLiteral("仓库名称"), 240, nameCell, left, true},
        {QStringLiteral("负责人"), 120,
         [sem](const Warehouse &w) { return master_cells::textOrDash(w.ownerLine(), sem.textMuted); }, left},
        {QStringLiteral("电话"), 120,
         [sem](const Warehouse &w) { return master_cells::textOrDash(w.phone, sem.textMuted, true, 11.5); }, left},
        {QStringLiteral("SKU"), 76,
         [sem](const Warehouse &w) { return ErpCell::mono(QString::number(w.skuCount), sem.textMuted, 11.5); }, right},
        {QStringLiteral("库存数量"), 100,
         [sem](const Warehouse &w) { return ErpCell::mono(ErpMoney::formatNumber(w.stockQty), sem.textMuted, 11.5); },
         right},
        {QStringLiteral("库存金额"), 120,
         [](const Warehouse &w) {
             // Unlike the other figures in the row, the stock value gets the normal text colour
             // and weight 600. It has no dash for zero, so an empty warehouse shows a formatted 0.
             ErpCell cell = ErpCell::mono(ErpMoney::formatNumber(w.stockValue), ErpTheme::current().text, 11.5);
             cell.weight = 600;
             return cell;
         },
         right},
        {QStringLiteral("库区"), 70,
         [sem](const Warehouse &w) {
             return w.hasZones ? ErpCell::plain(QStringLiteral("已划分"), sem.infoColor, 11, 500)
                               : ErpCell::plain(QStringLiteral("—"), sem.textFaint, 11, 500);
         },
         Qt::AlignCenter},
        {QStringLiteral("状态"), 76, [](const Warehouse &w) { return master_cells::enabledBadge(w.status); },
         Qt::AlignCenter},
    };
    // The page is the dialog's parent as well as the source of its controller, so Qt deletes the
    // dialog with the page at the latest.
    c.formBuilder = [](MasterPageScaffold &page, std::optional<Warehouse> warehouse) -> MasterFormDialog * {
        return new WarehouseFormDialog(std::move(warehouse), page.controller(), &page);
    };
    c.rowActions = [](MasterPageScaffold &page, const Warehouse &w) {
        return page.standardRowActions(w, QStringLiteral("仓库已更新"), [](const Warehouse &wh) {
            // Either sign of stock is enough to object: a quantity of 0 with a skuCount of 2 still
            // returns the text, which names 2 SKUs. Only when neither is above zero does the empty
            // text let the deletion go on.
            if (wh.stockQty > 0 || wh.skuCount > 0)
                return QStringLiteral("该仓库还有 ") + QString::number(wh.skuCount) +
                       QStringLiteral(" 个 SKU 的库存，请先清空或调拨后再删除");
            return QString();
        });
    };
    c.summaryCards = summaryCards;
    return c;
}
