/*
 * Sets up the supplier list by giving the page scaffold a Config with texts, columns, row actions,
 * a form and summary cards. The scaffold's controller is the state they share: the cards read
 * their figures from it whenever it reports a change, and the form saves through it. The cell
 * functions keep no state and turn one supplier into text and colours.
 */
#include "suppliers_page.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/master_cells.h"
#include "app/screens/master/supplier_form_dialog.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_theme.h"

// config() has to stay static: its result is an argument for the base, so it runs before any part
// of this object is constructed.
SuppliersPage::SuppliersPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : MasterPageScaffold(api, config(), parent)
{
    setObjectName(QStringLiteral("suppliersPage"));
}

namespace {
QList<QWidget *> summaryCards(SupplierListController &list)
{
    using list_parts::statCard;
    ErpStatCard *total = statCard(QStringLiteral("供应商总数"), QStringLiteral("local_shipping"), std::nullopt,
                                  QStringLiteral("supplierTotalCard"), nullptr);
    ErpStatCard *active = statCard(QStringLiteral("启用中"), QStringLiteral("verified_user"), ErpTheme::good(),
                                   QStringLiteral("supplierActiveCard"), nullptr);
    ErpStatCard *debt = statCard(QStringLiteral("应付总额"), QStringLiteral("account_balance_wallet"), std::nullopt,
                                 QStringLiteral("supplierDebtCard"), nullptr);
    ErpStatCard *withDebt = statCard(QStringLiteral("有应付的供应商"), QStringLiteral("receipt_long"), std::nullopt,
                                     QStringLiteral("supplierWithDebtCard"), nullptr);
    auto sync = [&list, total, active, debt, withDebt] {
        const MasterSummary s = list.summary();
        // A first load that fails leaves loaded() false but sets an error, so this turns false and
        // the cards leave their loading state along with the skeleton.
        const bool firstLoad = !list.loaded() && !list.error(); // as long as the skeleton shows
        total->setValue(QString::number(s.total));
        active->setValue(QString::number(s.active));
        debt->setValue(ErpMoney::formatNumber(s.debtSum));
        // The accent is worked out anew on each change, so it also goes away: a sum of 300 gives
        // the pending colour, and a later sum of 0 takes it back to nullopt.
        debt->setAccent(s.debtSum > 0 ? std::optional<QColor>(ErpTheme::pending()) : std::nullopt);
        withDebt->setValue(QString::number(s.withDebt));
        withDebt->setAccent(s.withDebt >= 1 ? std::optional<QColor>(ErpTheme::bad()) : std::nullopt);
        for (ErpStatCard *c : {total, active, debt, withDebt})
            c->setLoading(firstLoad);
    };
    // With total as the context object, the connection ends when that card is destroyed. The
    // lambda holds the other three as plain pointers, so the four cards have to live and die
    // together.
    QObject::connect(&list, &PaginatedListBase::changed, total, sync);
    // Fills the cards once by hand, because they would otherwise stay blank until the controller's
    // next change.
    sync();
    return {total, active, debt, withDebt};
}

ErpCell nameCell(const Supplier &s)
{
    const ErpSemanticColors &sem = ErpTheme::semantic();
    ErpCell cell = ErpCell::twoLine(s.name, s.nameUg, ErpTheme::current().text, sem.textFaint);
    // A disabled supplier is told apart by its icon alone, which turns faint; the name keeps its
    // normal text colour.
    return cell.withIcon(QStringLiteral("local_shipping"), s.status ? sem.infoColor : sem.textFaint, 15);
}

// Zero and negative amounts both show as a faint dash, so only money really owed stands out: a
// debt of 80 is formatted as a number in the pending colour at weight 600.
ErpCell debtCell(const Supplier &s)
{
    if (s.debt <= 0)
        return ErpCell::mono(QStringLiteral("—"), ErpTheme::semantic().textFaint, 11.5);
    ErpCell c = ErpCell::mono(ErpMoney::formatNumber(s.debt), ErpTheme::pending(), 11.5);
    c.weight = 600;
    return c;
}
} // namespace

SuppliersPage::Config SuppliersPage::config()
{
    // The column lambdas below capture sem by value, which copies the colours, so they don't
    // depend on this reference after config() returns. nameCell and debtCell ask the theme on each
    // call instead.
    const ErpSemanticColors &sem = ErpTheme::semantic();
    Config c;
    c.area = QStringLiteral("supplier");
    c.title = QStringLiteral("供应商管理");
    c.subtitle = QStringLiteral("基础资料");
    c.searchHint = QStringLiteral("搜索名称 / 联系人 / 电话");
    c.createLabel = QStringLiteral("新增供应商");
    c.emptyTitle = QStringLiteral("还没有供应商");
    c.emptyMessage = QStringLiteral("录入供应商后，采购入库、应付账款才有归属");
    c.emptyIcon = QStringLiteral("local_shipping");
    c.showSummary = true;
    c.showStatusFilter = true;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    c.columns = {
        {QStringLiteral("供应商名称"), 240, nameCell, left, true},
        {QStringLiteral("联系人"), 130,
         [sem](const Supplier &s) { return master_cells::textOrDash(s.contactPerson, sem.textMuted); }, left},
        {QStringLiteral("电话"), 130,
         [sem](const Supplier &s) { return master_cells::textOrDash(s.phone, sem.textMuted, true, 11.5); }, left},
        {QStringLiteral("主营商品"), 160,
         [sem](const Supplier &s) {
             return ErpCell::plain(s.mainProducts.isEmpty() ? QStringLiteral("—") : s.mainProducts, sem.textMuted);
         },
         left},
        {QStringLiteral("采购单数"), 86,
         [sem](const Supplier &s) { return ErpCell::mono(QString::number(s.purchaseCount), sem.textMuted, 11.5); },
         right},
        {QStringLiteral("应付金额"), 120, debtCell, right},
        {QStringLiteral("状态"), 76, [](const Supplier &s) { return master_cells::enabledBadge(s.status); },
         Qt::AlignCenter},
    };
    // An empty optional opens the form for a new supplier. The form saves through the page's own
    // controller, the same one that feeds the list and the cards.
    c.formBuilder = [](MasterPageScaffold &page, std::optional<Supplier> supplier) -> MasterFormDialog * {
        return new SupplierFormDialog(std::move(supplier), page.controller(), &page);
    };
    c.rowActions = [](MasterPageScaffold &page, const Supplier &s) {
        // The last argument gives the reason against deleting a supplier. With a purchaseCount of
        // 3 it returns a text that names the 3 purchases and advises disabling instead; with 0 it
        // returns an empty text, meaning there is no objection.
        return page.standardRowActions(s, QStringLiteral("供应商已更新"), [](const Supplier &sup) {
            if (sup.purchaseCount > 0)
                return QStringLiteral("该供应商有 ") + QString::number(sup.purchaseCount) +
                       QStringLiteral(" 笔采购单，建议停用而非删除");
            return QString();
        });
    };
    c.summaryCards = summaryCards;
    return c;
}
