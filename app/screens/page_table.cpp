/*
 * Maps page keys to factories, so that a page is built only when its factory is called. buildTable
 * fills the map with small lambdas, which take the api and the session from the PageContext, add
 * the tab, side or view bound to the key, and return a new widget with the given parent.
 * activeTable holds the one live map; quarnPageTable lends it out read-only and
 * replaceQuarnPageTable swaps or restores it. Separately, tabFamilies lists which keys open tabs
 * of the same page type, and quarnTabKeys turns a key into its family's keys in tab order. A new
 * tab key needs an entry in both.
 */
#include "page_table.h"

#include "app/screens/batch/batch_page.h"
#include "app/screens/batch/serial_page.h"
#include "app/screens/cloud/cloud_chats_page.h"
#include "app/screens/cloud/cloud_coupons_page.h"
#include "app/screens/cloud/cloud_favorites_page.h"
#include "app/screens/cloud/cloud_freight_page.h"
#include "app/screens/cloud/cloud_inquiries_page.h"
#include "app/screens/cloud/cloud_market_page.h"
#include "app/screens/cloud/cloud_reviews_page.h"
#include "app/screens/cloud/cloud_sales_orders_page.h"
#include "app/screens/cloud/cloud_samples_page.h"
#include "app/screens/cloud/cloud_shop_settings_page.h"
#include "app/screens/crm/crm_page.h"
#include "app/screens/crm/crm_performance_page.h"
#include "app/screens/crm/crm_promotion_page.h"
#include "app/screens/crm/crm_reminder_page.h"
#include "app/screens/customers/customers_page.h"
#include "app/screens/dashboard/dashboard_page.h"
#include "app/screens/dashboard/store_switch_page.h"
#include "app/screens/finance/cash_flow_page.h"
#include "app/screens/finance/daily_ledger_page.h"
#include "app/screens/finance/debts_page.h"
#include "app/screens/finance/deposit_page.h"
#include "app/screens/finance/finance_overview_page.h"
#include "app/screens/finance/reimbursement_page.h"
#include "app/screens/finance/report_center_page.h"
#include "app/screens/finance/salary_page.h"
#include "app/screens/finance/statement_page.h"
#include "app/screens/finance/tax_page.h"
#include "app/screens/inquiries/inquiries_page.h"
#include "app/screens/master/categories_page.h"
#include "app/screens/master/equipment_page.h"
#include "app/screens/master/suppliers_page.h"
#include "app/screens/master/warehouses_page.h"
#include "app/screens/members/member_page.h"
#include "app/screens/members/point_exchange_page.h"
#include "app/screens/members/point_ledger_page.h"
#include "app/screens/pos/pos_cashier_page.h"
#include "app/screens/pos/pos_hold_page.h"
#include "app/screens/pos/pos_shift_page.h"
#include "app/screens/products/barcode_page.h"
#include "app/screens/products/product_combo_page.h"
#include "app/screens/products/product_reviews_page.h"
#include "app/screens/products/product_tag_page.h"
#include "app/screens/products/products_page.h"
#include "app/screens/purchases/purchase_budgets_page.h"
#include "app/screens/purchases/purchase_returns_page.h"
#include "app/screens/purchases/purchases_page.h"
#include "app/screens/sales/h5_orders_page.h"
#include "app/screens/sales/sales_page.h"
#include "app/screens/sales/sales_quotes_page.h"
#include "app/screens/sales/sales_returns_page.h"
#include "app/screens/stock/stock_alerts_page.h"
#include "app/screens/stock/stock_checks_page.h"
#include "app/screens/stock/stock_logs_page.h"
#include "app/screens/stock/stock_overview_page.h"
#include "app/screens/stock/stock_reports_page.h"
#include "app/screens/stock/stock_transfers_page.h"
#include "app/screens/system/announcement_page.h"
#include "app/screens/system/system_admin_page.h"
#include "app/screens/system/system_extra_page.h"

#include <algorithm>

namespace {
// For pages that need nothing beyond the api, the session and a parent. A page type without that
// constructor fails to compile in buildTable, not when its key is opened.
template <typename Page> PageFactory page()
{
    return [](const PageContext &c, QWidget *parent) -> QWidget * { return new Page(c.api, c.session, parent); };
}

// A page that several keys open, each on its own tab: every key gets its own page P(api, session, tab).
template <typename Page> PageFactory pageOnTab(int tab)
{
    // The tab is captured by value, because the factory lives on in the table long after this
    // call. The same number is the key's position in the list from quarnTabKeys, so the two uses
    // have to agree.
    return
        [tab](const PageContext &c, QWidget *parent) -> QWidget * { return new Page(c.api, c.session, tab, parent); };
}

// The receivables and the payables: one page type, a page of its own for each side.
PageFactory debtsPage(bool receivable)
{
    // True makes the receivables, false the payables. The side is not a tab, so neither key
    // appears in tabFamilies and quarnTabKeys returns an empty list for both.
    return [receivable](const PageContext &c, QWidget *parent) -> QWidget * {
        return new DebtsPage(c.api, c.session, receivable, parent);
    };
}

// The partner statements, opened on one kind of partner.
PageFactory statementPage(const QString &partnerKind)
{
    // The kind arrives by reference but is captured as a copy, so the factory does not depend on
    // the caller's string.
    return [partnerKind](const PageContext &c, QWidget *parent) -> QWidget * {
        return new StatementPage(c.api, c.session, partnerKind, parent);
    };
}

// The market's coupons: the buyer's and the seller's view, a page of its own for each.
PageFactory couponsPage(bool sellerView)
{
    // The view comes first in this constructor, ahead of the api, which is why the pageOnTab
    // template does not fit. False is the buyer's side, under cloud.coupons, and true the
    // seller's, under cloud.shopCoupons.
    return [sellerView](const PageContext &c, QWidget *parent) -> QWidget * {
        return new CloudCouponsPage(sellerView, c.api, c.session, parent);
    };
}

// The market's inquiries: the buyer's and the seller's view, a page of its own for each.
PageFactory inquiriesPage(bool sellerView)
{
    // False serves cloud.inquiries and true cloud.sellerInquiries. The key purchases.inquiries
    // opens another page type, InquiriesPage.
    return [sellerView](const PageContext &c, QWidget *parent) -> QWidget * {
        return new CloudInquiriesPage(sellerView, c.api, c.session, parent);
    };
}

// The market's reviews: the buyer's and the seller's view, a page of its own for each.
PageFactory reviewsPage(bool sellerView)
{
    // True, the seller's side, is registered as cloud.customerReviews, while cloud.reviews is the
    // buyer's. The similar basic.productReviews belongs to ProductReviewsPage.
    return [sellerView](const PageContext &c, QWidget *parent) -> QWidget * {
        return new CloudReviewsPage(sellerView, c.api, c.session, parent);
    };
}

// The market's sample requests: the buyer's and the seller's view, a page of its own for each.
PageFactory samplesPage(bool sellerView)
{
    // Two calls with different flags give two independent factories, here for cloud.samples
    // (false) and cloud.sellerSamples (true).
    return [sellerView](const PageContext &c, QWidget *parent) -> QWidget * {
        return new CloudSamplesPage(sellerView, c.api, c.session, parent);
    };
}

// Makes a new map on each call and no pages. It runs at the first use of the table and again
// whenever the defaults are restored, so it must not depend on earlier replacements.
QHash<QString, PageFactory> buildTable()
{
    // The order of the entries has no effect, as a QHash is unordered. Keys have to be unique: of
    // two entries with the same key only the later would remain, without any message. The reverse
    // is allowed: finance.reports and finance.reportCenter both make a ReportCenterPage, each key
    // with a factory of its own.
    return {
        {QStringLiteral("dashboard.home"), page<DashboardPage>()},
        {QStringLiteral("dashboard.store"), page<StoreSwitchPage>()},
        {QStringLiteral("basic.products"), page<ProductsPage>()},
        {QStringLiteral("purchases.orders"), page<PurchasesPage>()},
        {QStringLiteral("purchases.returns"), page<PurchaseReturnsPage>()},
        {QStringLiteral("purchases.budgets"), page<PurchaseBudgetsPage>()},
        {QStringLiteral("basic.categories"), page<CategoriesPage>()},
        {QStringLiteral("basic.suppliers"), page<SuppliersPage>()},
        {QStringLiteral("basic.warehouses"), page<WarehousesPage>()},
        {QStringLiteral("basic.tags"), page<ProductTagPage>()},
        {QStringLiteral("basic.combos"), page<ProductComboPage>()},
        {QStringLiteral("basic.productReviews"), page<ProductReviewsPage>()},
        {QStringLiteral("basic.equipment"), page<EquipmentPage>()},
        {QStringLiteral("basic.customers"), page<CustomersPage>()},
        {QStringLiteral("stock.barcodes"), page<BarcodePage>()},
        {QStringLiteral("purchases.inquiries"), page<InquiriesPage>()},
        {QStringLiteral("stock.checks"), page<StockChecksPage>()},
        {QStringLiteral("stock.overview"), page<StockOverviewPage>()},
        {QStringLiteral("stock.logs"), page<StockLogsPage>()},
        {QStringLiteral("stock.transfers"), page<StockTransfersPage>()},
        {QStringLiteral("stock.low"), pageOnTab<StockAlertsPage>(StockAlertsPage::lowTab)},
        {QStringLiteral("stock.expiry"), pageOnTab<StockAlertsPage>(StockAlertsPage::expiryTab)},
        {QStringLiteral("stock.alertRules"), pageOnTab<StockAlertsPage>(StockAlertsPage::rulesTab)},
        {QStringLiteral("stock.abc"), pageOnTab<StockReportsPage>(StockReportsPage::abcTab)},
        {QStringLiteral("stock.turnover"), pageOnTab<StockReportsPage>(StockReportsPage::turnoverTab)},
        {QStringLiteral("stock.dead"), pageOnTab<StockReportsPage>(StockReportsPage::deadTab)},
        {QStringLiteral("sales.orders"), page<SalesPage>()},
        {QStringLiteral("batch.batches"), page<BatchPage>()},
        {QStringLiteral("batch.serials"), pageOnTab<SerialPage>(SerialPage::ledgerTab)},
        {QStringLiteral("batch.lookup"), pageOnTab<SerialPage>(SerialPage::traceTab)},
        {QStringLiteral("pos.cashier"), page<PosCashierPage>()},
        {QStringLiteral("pos.hold"), page<PosHoldPage>()},
        {QStringLiteral("pos.shift"), page<PosShiftPage>()},
        {QStringLiteral("sales.quotes"), page<SalesQuotesPage>()},
        {QStringLiteral("sales.returns"), page<SalesReturnsPage>()},
        {QStringLiteral("sales.h5"), page<H5OrdersPage>()},
        {QStringLiteral("finance.receivables"), debtsPage(true)},
        {QStringLiteral("finance.payables"), debtsPage(false)},
        {QStringLiteral("finance.cashFlow"), page<CashFlowPage>()},
        {QStringLiteral("finance.reimbursements"), page<ReimbursementPage>()},
        {QStringLiteral("finance.salary"), page<SalaryPage>()},
        {QStringLiteral("finance.deposits"), page<DepositPage>()},
        {QStringLiteral("finance.taxes"), page<TaxPage>()},
        {QStringLiteral("finance.statements"), statementPage(statement_kind::customer)},
        {QStringLiteral("finance.reports"), page<ReportCenterPage>()},
        {QStringLiteral("finance.reportCenter"), page<ReportCenterPage>()},
        {QStringLiteral("purchases.cloud"), pageOnTab<CloudMarketPage>(CloudMarketPage::productsTab)},
        {QStringLiteral("cloud.orders"), pageOnTab<CloudMarketPage>(CloudMarketPage::ordersTab)},
        {QStringLiteral("cloud.favorites"), page<CloudFavoritesPage>()},
        {QStringLiteral("cloud.freight"), page<CloudFreightPage>()},
        {QStringLiteral("cloud.shop"), page<CloudShopSettingsPage>()},
        {QStringLiteral("cloud.coupons"), couponsPage(false)},
        {QStringLiteral("cloud.shopCoupons"), couponsPage(true)},
        {QStringLiteral("cloud.inquiries"), inquiriesPage(false)},
        {QStringLiteral("cloud.sellerInquiries"), inquiriesPage(true)},
        {QStringLiteral("cloud.salesOrders"), page<CloudSalesOrdersPage>()},
        {QStringLiteral("cloud.samples"), samplesPage(false)},
        {QStringLiteral("cloud.sellerSamples"), samplesPage(true)},
        {QStringLiteral("cloud.reviews"), reviewsPage(false)},
        {QStringLiteral("cloud.customerReviews"), reviewsPage(true)},
        {QStringLiteral("cloud.chats"), page<CloudChatsPage>()},
        // In no menu: the table holds it so that its key opens it.
        {QStringLiteral("finance.overview"), page<FinanceOverviewPage>()},
        {QStringLiteral("finance.dailyLedger"), page<DailyLedgerPage>()},
        {QStringLiteral("system.users"), pageOnTab<SystemAdminPage>(SystemAdminPage::usersTab)},
        {QStringLiteral("system.roles"), pageOnTab<SystemAdminPage>(SystemAdminPage::rolesTab)},
        {QStringLiteral("system.settings"), pageOnTab<SystemAdminPage>(SystemAdminPage::settingsTab)},
        {QStringLiteral("crm.center"), pageOnTab<CrmPage>(CrmPage::followUpsTab)},
        {QStringLiteral("system.logs"), pageOnTab<SystemExtraPage>(SystemExtraPage::logsTab)},
        {QStringLiteral("system.departments"), pageOnTab<SystemExtraPage>(SystemExtraPage::departmentsTab)},
        {QStringLiteral("system.print"), pageOnTab<SystemExtraPage>(SystemExtraPage::printTab)},
        {QStringLiteral("system.backups"), pageOnTab<SystemExtraPage>(SystemExtraPage::backupsTab)},
        {QStringLiteral("system.announcements"), page<AnnouncementPage>()},
        {QStringLiteral("crm.reminders"), page<CrmReminderPage>()},
        {QStringLiteral("crm.promotions"), page<CrmPromotionPage>()},
        {QStringLiteral("crm.performance"), page<CrmPerformancePage>()},
        {QStringLiteral("basic.memberLevels"), pageOnTab<MemberPage>(MemberPage::levelsTab)},
        {QStringLiteral("basic.pointProducts"), pageOnTab<MemberPage>(MemberPage::pointsTab)},
        {QStringLiteral("basic.pointLedger"), page<PointLedgerPage>()},
        {QStringLiteral("basic.pointExchanges"), page<PointExchangePage>()},
    };
}

// The pages opened on a tab of their own per key, tab by tab (keep in step with the pageOnTab lines above).
struct TabEntry {
    // Has to be spelled exactly as in buildTable, since nothing ties the two lists together when
    // compiling.
    QString key;
    // Counted from 0 and never negative, because quarnTabKeys uses it as a list index.
    int tab;
};
// Each inner list is one page type, and a key belongs in one family only, since quarnTabKeys stops
// at the first that holds it. The families do not follow the active table: after
// replaceQuarnPageTable they still describe the default pages.
const QList<QList<TabEntry>> &tabFamilies()
{
    // Built once, at the first call, and constant from then on, so the reference returned below
    // stays valid for callers to iterate over.
    static const QList<QList<TabEntry>> families = {
        {{QStringLiteral("stock.low"), StockAlertsPage::lowTab},
         {QStringLiteral("stock.expiry"), StockAlertsPage::expiryTab},
         {QStringLiteral("stock.alertRules"), StockAlertsPage::rulesTab}},
        {{QStringLiteral("stock.abc"), StockReportsPage::abcTab},
         {QStringLiteral("stock.turnover"), StockReportsPage::turnoverTab},
         {QStringLiteral("stock.dead"), StockReportsPage::deadTab}},
        {{QStringLiteral("batch.serials"), SerialPage::ledgerTab},
         {QStringLiteral("batch.lookup"), SerialPage::traceTab}},
        {{QStringLiteral("purchases.cloud"), CloudMarketPage::productsTab},
         {QStringLiteral("cloud.orders"), CloudMarketPage::ordersTab}},
        {{QStringLiteral("system.users"), SystemAdminPage::usersTab},
         {QStringLiteral("system.roles"), SystemAdminPage::rolesTab},
         {QStringLiteral("system.settings"), SystemAdminPage::settingsTab}},
        {{QStringLiteral("system.logs"), SystemExtraPage::logsTab},
         {QStringLiteral("system.departments"), SystemExtraPage::departmentsTab},
         {QStringLiteral("system.print"), SystemExtraPage::printTab},
         {QStringLiteral("system.backups"), SystemExtraPage::backupsTab}},
        {{QStringLiteral("basic.memberLevels"), MemberPage::levelsTab},
         {QStringLiteral("basic.pointProducts"), MemberPage::pointsTab}},
    };
    return families;
}

// The one place where the live table is kept. It is returned as a modifiable reference because
// replaceQuarnPageTable assigns through it; other code gets the const view of quarnPageTable.
QHash<QString, PageFactory> &activeTable()
{
    // A static inside the function is built at the first call, so code that runs during the start
    // of the program finds a filled table whatever the order in which source files are
    // initialised.
    static QHash<QString, PageFactory> table = buildTable();
    return table;
}
} // namespace

// Gives the live table, not a copy. The reference itself outlasts a replacement and then shows the
// new entries, but iterators and pointers to single factories taken from it do not, so look a key
// up afresh for each use.
const QHash<QString, PageFactory> &quarnPageTable()
{
    return activeTable();
}

// Replaces the whole table; nothing is merged, so a key missing from the new one can no longer be
// opened. Pages already made are not touched. An empty table stands for the defaults, which means
// that a table without pages cannot be installed.
void replaceQuarnPageTable(QHash<QString, PageFactory> table)
{
    // The argument is the function's own copy, so its contents can be moved into place instead of
    // being copied again.
    activeTable() = table.isEmpty() ? buildTable() : std::move(table);
}

// The position in the result is the tab number, so a caller can go from a tab to its key by index.
// Any key of a family gives the same list: batch.serials and batch.lookup both return the two keys
// of SerialPage.
QStringList quarnTabKeys(const QString &key)
{
    for (const QList<TabEntry> &family : tabFamilies()) {
        // Passes over a family in which no entry has the key. The comparison is exact, including
        // upper and lower case.
        if (std::none_of(family.begin(), family.end(), [&](const TabEntry &e) { return e.key == key; }))
            continue;
        QStringList keys;
        for (const TabEntry &e : family) {
            // Grows the list until the tab's index exists, so entries may stand in any order. With
            // tabs 2 and 0 listed in that order, the first makes three empty strings and fills the
            // last, and the second fills position 0.
            while (keys.size() <= e.tab)
                keys << QString();
            // The index is valid by now. A tab that no entry names keeps its empty string, so the
            // keys after it are not shifted, and a caller has to expect such gaps.
            keys[e.tab] = e.key;
        }
        return keys;
    }
    // A key outside the families, such as dashboard.home, and an unknown key give the same empty
    // list, so this cannot tell whether a key exists; the page table can.
    return {};
}
