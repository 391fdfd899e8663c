/*
 * Builds the fixed menu tree and answers whether a session may use a given entry. buildRegistry
 * assembles groups and entries through item and perm, quarnMenuRegistry keeps the one built list,
 * and quarnMenuGrants passes it through applyPermissionFilter with the session's permissions and
 * plugins before searching the result by key. The registry is the same for all sessions; what
 * differs is the filtered list made per call. Keys, permissions and plugins are plain strings, so
 * a misspelt one still compiles.
 */
#include "nav_registry.h"

#include "erp_core/state/erp_session.h"

namespace {
using P = std::optional<QString>;
// Fills a group's permission or plugin slot when the group itself sets no condition; its entries
// may still carry their own.
const P none = std::nullopt;

// Leaving out the last two arguments sets no condition, so such an entry depends on its group's
// alone. A plugin can be given only after a permission, as stock.expiry does.
ErpNavItem item(const char *key, const char *label, const char *icon, P permission = std::nullopt,
                P plugin = std::nullopt)
{
    // The Chinese labels rely on this decoding, so the literals must be UTF-8 in the source.
    return ErpNavItem{QString::fromUtf8(key), QString::fromUtf8(label), QString::fromUtf8(icon), permission, plugin};
}
// Wraps a name in a filled optional, which tells a real condition apart from none. Nothing ties it
// to permissions: the plugin name lot_expiry is made with it too.
P perm(const char *name)
{
    return QString::fromUtf8(name);
}

// Groups are appended in display order, and so are the entries within a group; moving a block here
// moves it in the menu.
QList<ErpNavGroup> buildRegistry()
{
    QList<ErpNavGroup> g;
    g << ErpNavGroup{
        "dashboard",
        "经营概览",
        "dashboard",
        {item("dashboard.home", "数据看板", "trending_up"), item("dashboard.store", "门店零售分析", "storefront")},
        none,
        none};
    g << ErpNavGroup{"pos",
                     "POS 收银",
                     "point_of_sale",
                     {item("pos.cashier", "收银台", "shopping_cart"), item("pos.hold", "挂单管理", "pause_circle"),
                      item("pos.shift", "交接班", "swap_horiz")},
                     none,
                     none};
    // The group asks for sales.view and the returns entry for sales.return. An entry needs its
    // group's condition as well, so sales.return without sales.view does not grant sales.returns.
    g << ErpNavGroup{"sales",
                     "销售管理",
                     "receipt_long",
                     {item("sales.orders", "销售单", "list_alt", perm("sales.view")),
                      item("sales.quotes", "销售报价", "request_quote", perm("sales.view")),
                      item("sales.returns", "销售退货", "assignment_return", perm("sales.return")),
                      item("sales.h5", "网店订单", "phone_iphone", perm("sales.view"))},
                     perm("sales.view"),
                     none};
    // Shared by the group and all its entries but purchases.returns. The cloud.* entries live here
    // too, so a key's prefix does not tell which group holds it.
    const P pv = perm("purchases.view");
    g << ErpNavGroup{"purchases",
                     "采购管理",
                     "shopping_bag",
                     {item("purchases.orders", "采购单", "list_alt", pv),
                      item("purchases.returns", "采购退货", "assignment_return", perm("purchases.return")),
                      item("purchases.budgets", "采购预算", "savings", pv),
                      item("purchases.inquiries", "询价单", "help_outline", pv),
                      item("purchases.cloud", "云市场采购", "storefront", pv),
                      item("cloud.orders", "我的云采购订单", "receipt_long", pv),
                      item("cloud.favorites", "我的收藏", "favorite_border", pv),
                      item("cloud.coupons", "我的优惠券", "confirmation_number", pv),
                      item("cloud.inquiries", "我的询价单", "request_quote", pv),
                      item("cloud.samples", "我的样品申请", "science", pv),
                      item("cloud.reviews", "我的评价", "rate_review", pv),
                      item("cloud.salesOrders", "云市场销售订单", "local_shipping", pv),
                      item("cloud.sellerInquiries", "询价管理", "forum", pv),
                      item("cloud.sellerSamples", "样品单管理", "assignment_turned_in", pv),
                      item("cloud.customerReviews", "客户评价", "star_border", pv),
                      item("cloud.shopCoupons", "店铺优惠券管理", "discount", pv),
                      item("cloud.freight", "运费模板管理", "local_shipping", pv),
                      item("cloud.shop", "店铺信息设置", "add_business", pv),
                      item("cloud.chats", "云市场 IM 消息", "chat_bubble_outline", pv)},
                     pv,
                     none};
    // Shared by the group and most of its entries. stock.overview names no permission and rests on
    // the group's, while stock.expiry asks for the plugin lot_expiry on top of stock.view.
    const P sv = perm("stock.view");
    g << ErpNavGroup{"stock",
                     "库存管理",
                     "inventory_2",
                     {item("stock.overview", "库存查询", "content_paste"), item("stock.low", "库存预警", "warning", sv),
                      item("stock.checks", "库存盘点", "checklist", perm("stock_checks.view")),
                      item("stock.transfers", "调拨单", "swap_horiz", perm("stock_transfers.view")),
                      item("stock.logs", "出入库流水", "history", sv),
                      item("stock.barcodes", "条码生成", "qr_code", sv), item("stock.abc", "ABC 分析", "pie_chart", sv),
                      item("stock.turnover", "周转率", "autorenew", sv),
                      item("stock.dead", "滞销品", "hourglass_empty", sv),
                      item("stock.expiry", "效期预警", "event_busy", sv, perm("lot_expiry")),
                      item("stock.alertRules", "预警规则", "notifications_active", sv)},
                     sv,
                     none};
    const P fv = perm("finance.view");
    g << ErpNavGroup{
        "finance",
        "财务管理",
        "account_balance_wallet",
        {item("finance.receivables", "客户欠款", "credit_card", perm("customer_debts.view")),
         item("finance.payables", "供应商欠款", "credit_score", perm("supplier_debts.view")),
         item("finance.reports", "财务报表", "bar_chart", fv),
         item("finance.dailyLedger", "每日流水", "calendar_today", fv),
         item("finance.cashFlow", "资金流水", "currency_exchange", fv),
         item("finance.statements", "对账单", "description", fv),
         item("finance.reportCenter", "报表中心", "assessment", fv), item("finance.taxes", "税务管理", "receipt", fv),
         item("finance.reimbursements", "费用报销", "money_off", perm("reimbursements.view")),
         item("finance.deposits", "预收预付", "savings", fv), item("finance.salary", "薪资发放", "payments", fv)},
        fv,
        none};
    // With no condition on the group, each entry has to carry its own; one added without a
    // permission would be open to every session. Some borrow a name from another area, such as
    // basic.warehouses with stock.view.
    g << ErpNavGroup{"basic",
                     "基础资料",
                     "menu_book",
                     {item("basic.products", "商品管理", "content_paste", perm("products.view")),
                      item("basic.categories", "商品分类", "category", perm("categories.view")),
                      item("basic.tags", "商品标签", "label", perm("products.view")),
                      item("basic.combos", "组合商品", "grid_view", perm("products.view")),
                      item("basic.productReviews", "产品评论", "rate_review", perm("products.view")),
                      item("basic.customers", "客户管理", "people", perm("customers.view")),
                      item("basic.suppliers", "供应商", "business", perm("suppliers.view")),
                      item("basic.warehouses", "仓库管理", "warehouse", perm("stock.view")),
                      item("basic.memberLevels", "会员等级", "workspace_premium", perm("admin.member-levels")),
                      item("basic.pointProducts", "积分商品", "card_giftcard", perm("admin.point-products")),
                      item("basic.pointLedger", "会员积分", "loyalty", perm("admin.point-products")),
                      item("basic.pointExchanges", "积分兑换", "redeem", perm("admin.point-products")),
                      item("basic.equipment", "设备管理", "devices", perm("admin.equipment"))},
                     none,
                     none};
    g << ErpNavGroup{"crm",
                     "客户与营销",
                     "campaign",
                     {item("crm.reminders", "客户提醒台", "notifications", perm("customers.view")),
                      item("crm.center", "客户关系", "favorite", perm("customers.view")),
                      item("crm.promotions", "促销活动", "local_offer", perm("promotions.view")),
                      item("crm.performance", "员工业绩", "emoji_events", perm("performance.view"))},
                     none,
                     none};
    // The sole condition sits in the group's last slot, the plugin. The entries set nothing
    // themselves, so without lot_expiry none of them is granted; one place earlier the same value
    // would be a permission.
    g << ErpNavGroup{"batch",
                     "批次序列号",
                     "qr_code_scanner",
                     {item("batch.batches", "商品批次", "layers"), item("batch.serials", "序列号", "tag"),
                      item("batch.lookup", "序列号查询", "search")},
                     none,
                     perm("lot_expiry")};
    // The group's admin.settings applies on top of each entry's permission: admin.users alone does
    // not grant system.users.
    g << ErpNavGroup{"system",
                     "系统管理",
                     "settings",
                     {item("system.users", "员工管理", "manage_accounts", perm("admin.users")),
                      item("system.roles", "角色权限", "admin_panel_settings", perm("admin.roles")),
                      item("system.departments", "部门管理", "apartment", perm("admin.departments")),
                      item("system.settings", "系统设置", "tune", perm("admin.settings")),
                      item("system.print", "打印设置", "print", perm("admin.settings")),
                      item("system.announcements", "公告通知", "campaign", perm("admin.announcements")),
                      item("system.backups", "数据备份", "backup", perm("admin.backup")),
                      item("system.logs", "操作日志", "receipt_long", perm("admin.logs"))},
                     perm("admin.settings"),
                     none};
    return g;
}
} // namespace

// The list is const and lives until the program ends, so callers may hold on to the reference.
const QList<ErpNavGroup> &quarnMenuRegistry()
{
    // Built on the first call; C++ initialises a local static once even when several threads
    // arrive together.
    static const QList<ErpNavGroup> registry = buildRegistry();
    return registry;
}

// Each call filters the whole registry again, so it answers from the session's rights at that
// moment. For stock.expiry both stock.view and lot_expiry are needed.
bool quarnMenuGrants(const ErpSession &session, const QString &key)
{
    const QList<ErpNavGroup> shown = applyPermissionFilter(
        quarnMenuRegistry(), [&session](const QString &p) { return session.can(p); },
        [&session](const QString &p) { return session.hasPlugin(p); });
    // Entry keys alone are compared, exactly and with case: a group key such as stock yields
    // false, as does an unknown key.
    for (const ErpNavGroup &g : shown)
        for (const ErpNavItem &i : g.items)
            if (i.key == key)
                return true;
    return false;
}
