// Starts the console headless against the sample business, signs in, shows every navigation key in turn
// and writes one PNG per key at 1440×900 and 900×700 (or the sizes given), plus the sign-in page and a
// master list page over the sample warehouses ("master.scaffold"). Every dialog is shot over its page at every size
// too (a dialog is as large as its window lets it be): the alert rule dialog ("stock.alertRules.new",
// "stock.alertRules.edit"), the customer form ("basic.customers.new", "basic.customers.edit",
// "basic.customers.walkIn"), the market's cart, orders and dialogs ("purchases.cloud.*"), the freight and coupon
// forms ("cloud.freight.new", "cloud.freight.edit", "cloud.shopCoupons.new"), the inquiry reply
// ("cloud.sellerInquiries.reply"), the sample's approval and refusal ("cloud.sellerSamples.approve",
// "cloud.sellerSamples.reject"), the review and the reply
// to one ("cloud.reviews.write", "cloud.customerReviews.reply"), a market conversation ("cloud.chats.conversation",
// "cloud.chats.empty"), the administration's editors ("system.roles.edit", "system.users.edit",
// "system.settings.pos", "system.departments.edit", "system.print.edit", "system.announcements.edit"), the
// membership's dialogs ("basic.memberLevels.edit", "basic.pointProducts.new", "basic.pointProducts.edit",
// "basic.pointLedger.adjust"), the CRM centre's other tabs and dialogs ("crm.center.opportunities",
// "crm.center.segments", "crm.center.followUp", "crm.center.opportunity", "crm.center.segment"), the sales ranking
// ("crm.performance.ranking"), the finance books' entry dialogs ("finance.cashFlow.new", "finance.reimbursements.new",
// "finance.salary.new"), the deposit use dialog ("finance.deposits.use"), the settlement of a receivable and of a
// payable, within its term and overdue ("finance.receivables.settle", "finance.receivables.settle.overdue",
// "finance.payables.settle", "finance.payables.settle.overdue"), a customer's and a supplier's statement
// ("finance.statements.open", "finance.statements.supplier"), the report centre's ABC report
// ("finance.reportCenter.abc"), the shift dialogs ("pos.shift.close", "pos.shift.open"), the WeChat Pay dialog
// ("orders.wechat.scan", "orders.wechat.qr"), the lists' dialogs (a sale's detail, return, cancellation and receipt,
// the stock adjustment, a new transfer and count, a count's detail, a product's codes, form and detail, a combo's
// detail, the supplier, warehouse, category and equipment forms, a budget, a new inquiry, a claim's refusal, the
// market's shipping), and the keys of the page table that no menu item carries
// ("finance.overview", with its day-closing ledger "finance.overview.ledger").
//   tarvic_snapshots <output-dir> [key-prefix] [WIDTHxHEIGHT ...]
#include "app/models/biz_extra.h"
#include "app/quarn_app.h"
#include "app/screens/batch/serial_page.h"
#include "app/screens/cloud/cloud_chat_detail_page.h"
#include "app/screens/cloud/cloud_chats_page.h"
#include "app/screens/cloud/cloud_coupon_form_dialog.h"
#include "app/screens/cloud/cloud_freight_page.h"
#include "app/screens/cloud/cloud_inquiries_page.h"
#include "app/screens/cloud/cloud_market_page.h"
#include "app/screens/cloud/cloud_pay_qr_dialog.h"
#include "app/screens/cloud/cloud_quantity_dialog.h"
#include "app/screens/cloud/cloud_receiver_dialog.h"
#include "app/screens/cloud/cloud_review_parts.h"
#include "app/screens/cloud/cloud_reviews_page.h"
#include "app/screens/cloud/cloud_samples_page.h"
#include "app/screens/cloud/cloud_ship_dialog.h"
#include "app/screens/crm/crm_page.h"
#include "app/screens/crm/crm_performance_page.h"
#include "app/screens/crm/follow_up_dialog.h"
#include "app/screens/crm/opportunity_dialog.h"
#include "app/screens/crm/segment_create_dialog.h"
#include "app/screens/customers/customer_form_dialog.h"
#include "app/screens/customers/customers_page.h"
#include "app/screens/finance/cash_flow_dialog.h"
#include "app/screens/finance/cash_flow_page.h"
#include "app/screens/finance/debt_settle_dialog.h"
#include "app/screens/finance/debts_page.h"
#include "app/screens/finance/deposit_page.h"
#include "app/screens/finance/deposit_use_dialog.h"
#include "app/screens/finance/finance_overview_page.h"
#include "app/screens/finance/finance_trend_chart.h"
#include "app/screens/finance/ledger_dialog.h"
#include "app/screens/finance/reimburse_dialog.h"
#include "app/screens/finance/reimbursement_page.h"
#include "app/screens/finance/report_center_page.h"
#include "app/screens/finance/salary_form_dialog.h"
#include "app/screens/finance/salary_page.h"
#include "app/screens/finance/statement_page.h"
#include "app/screens/inquiries/inquiries_page.h"
#include "app/screens/inquiries/inquiry_create_dialog.h"
#include "app/screens/list/master_page_scaffold.h"
#include "app/screens/master/categories_page.h"
#include "app/screens/master/category_form_dialog.h"
#include "app/screens/master/equipment_form_dialog.h"
#include "app/screens/master/equipment_page.h"
#include "app/screens/master/supplier_form_dialog.h"
#include "app/screens/master/suppliers_page.h"
#include "app/screens/master/warehouse_form_dialog.h"
#include "app/screens/master/warehouses_page.h"
#include "app/screens/members/member_level_dialog.h"
#include "app/screens/members/member_page.h"
#include "app/screens/members/point_ledger_page.h"
#include "app/screens/members/point_product_dialog.h"
#include "app/screens/orders/order_create_page.h"
#include "app/screens/orders/quarn_wechat_pay_dialog.h"
#include "app/screens/orders/widgets/order_product_finder.h"
#include "app/screens/page_table.h"
#include "app/screens/pos/pos_shift_dialogs.h"
#include "app/screens/pos/pos_shift_page.h"
#include "app/screens/products/barcode_codes_dialog.h"
#include "app/screens/products/barcode_page.h"
#include "app/screens/products/product_combo_detail_dialog.h"
#include "app/screens/products/product_combo_page.h"
#include "app/screens/products/product_detail_dialog.h"
#include "app/screens/products/product_form_dialog.h"
#include "app/screens/products/products_page.h"
#include "app/screens/purchases/budget_editor_dialog.h"
#include "app/screens/purchases/purchase_budgets_page.h"
#include "app/screens/purchases/purchase_picker_dialog.h"
#include "app/screens/purchases/purchase_return_create_page.h"
#include "app/screens/quarn_shell.h"
#include "app/screens/sales/quarn_print_receipt_dialog.h"
#include "app/screens/sales/quote_create_page.h"
#include "app/screens/sales/sale_detail_dialog.h"
#include "app/screens/sales/sale_return_dialog.h"
#include "app/screens/sales/sales_page.h"
#include "app/screens/sales/sales_quotes_page.h"
#include "app/screens/shared/nav_registry.h"
#include "app/screens/shared/stock_adjust_dialog.h"
#include "app/screens/stock/alert_rule_dialog.h"
#include "app/screens/stock/stock_alerts_page.h"
#include "app/screens/stock/stock_check_create_dialog.h"
#include "app/screens/stock/stock_check_detail_dialog.h"
#include "app/screens/stock/stock_checks_page.h"
#include "app/screens/stock/stock_transfers_page.h"
#include "app/screens/stock/transfer_create_dialog.h"
#include "app/screens/system/announcement_dialog.h"
#include "app/screens/system/announcement_page.h"
#include "app/screens/system/department_dialog.h"
#include "app/screens/system/print_template_dialog.h"
#include "app/screens/system/role_editor_dialog.h"
#include "app/screens/system/settings_group_page.h"
#include "app/screens/system/system_admin_page.h"
#include "app/screens/system/system_extra_page.h"
#include "app/screens/system/user_editor_dialog.h"
#include "app/state/stock/alert_rule_list_controller.h"
#include "app/state/products/barcode_list_controller.h"
#include "app/state/finance/debt_list_controller.h"
#include "app/state/finance/deposit_controller.h"
#include "app/state/inquiries/inquiry_controllers.h"
#include "app/state/master/master_list_controllers.h"
#include "app/state/members/membership_controllers.h"
#include "app/state/pos/pos_ops_controllers.h"
#include "app/state/products/product_combo_list_controller.h"
#include "app/state/products/product_list_controller.h"
#include "app/state/purchases/purchase_budget_list_controller.h"
#include "app/state/finance/reimbursement_controller.h"
#include "app/state/finance/report_center_controller.h"
#include "app/state/sales/sales_list_controller.h"
#include "app/state/sales/sales_quote_list_controller.h"
#include "app/state/finance/statement_controller.h"
#include "app/state/stock/stock_check_controller.h"
#include "app/state/system/system_controllers.h"
#include "app/state/system/system_extra_controllers.h"
#include "app/state/stock/transfer_list_controller.h"
#include "erp_core/state/erp_session.h"
#include "erp_ui/components/erp_tab_view.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_page_route.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Runs the event loop for at least ms milliseconds, so that replies arrive, timers fire and
// layouts settle before a shot. It waits for time and not for a state; where a state can be asked
// for, waitFor() below is the better tool, and several sections use both.
void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // main() never enters exec(), and processEvents() alone does not deliver deletions
        // requested with deleteLater() in that situation. Sending them by hand lets pages and
        // dialogs given up in that way really go, instead of piling up until the program ends.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Tests the condition before the clock, so one that already holds returns true at once without
// running any event. After a timeout it returns false and leaves the decision to the caller;
// several callers ignore the result and look at the data again. The condition runs once per turn
// of the loop, so it has to be cheap and bear repetition.
bool waitFor(const std::function<bool()> &cond, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// grab() paints the widget with its child widgets, but not other top-level windows. A dialog is a
// window of its own and would be absent from a shot of the host, which is why dialogs are passed
// here themselves. The path goes to stdout as a running list of the shots.
void save(QWidget *w, const QString &path)
{
    w->grab().save(path);
    QTextStream(stdout) << path << Qt::endl;
}

// One row of the scaffold page's table. The id starts at 0 and the texts empty;
// SampleWarehouses::parse() fills the fields by position, so their order here is part of its
// contract.
struct SampleWarehouse {
    qint64 id = 0;
    QString name;
    QString code;
    QString address;
};

// Supplies the scaffold page with rows from "/master/warehouses". The base class is given the path
// and this class adds only the reading of one row, which is all that the scaffold needs to be
// shown with real data.
class SampleWarehouses : public MasterListController<SampleWarehouse>
{
public:
    SampleWarehouses(ErpApiClient &api, QObject *parent)
        : MasterListController(api, QStringLiteral("/master/warehouses"), false, parent)
    {
    }
    SampleWarehouse parse(const QJsonObject &m) const override
    {
        // The values are matched to SampleWarehouse by position. Name, code and address are all
        // strings, so swapping two of them, here or in the struct, still compiles and merely puts
        // the texts in the wrong columns.
        return {lenient::_int(m.value("id")), lenient::_str(m.value("name")), lenient::_str(m.value("code")),
                lenient::_str(m.value("address"))};
    }
};

using WarehousePage = MasterPageScaffold<SampleWarehouse, SampleWarehouses>;

// Describes the warehouse page to the scaffold: headings, columns, row actions, and the texts for
// an empty list. Each column carries a function that turns a row into a cell, so a new column
// needs a field in SampleWarehouse, a value in parse() and an entry here.
WarehousePage::Config warehouseConfig()
{
    WarehousePage::Config c;
    c.title = QStringLiteral("仓库管理");
    c.subtitle = QStringLiteral("基础资料");
    c.columns = {
        {QStringLiteral("仓库名称"), 280, [](const SampleWarehouse &w) { return ErpCell::twoLine(w.name, w.address); },
         Qt::AlignLeft | Qt::AlignVCenter, true},
        {QStringLiteral("编码"), 120, [](const SampleWarehouse &w) { return ErpCell::mono(w.code); }, Qt::AlignCenter},
    };
    // The three callbacks do nothing on purpose: the shots need the action cell to be drawn, and
    // no step of this program clicks it. The page and the row are therefore left unnamed.
    c.rowActions = [](WarehousePage &, const SampleWarehouse &) {
        return MasterRowActions::cell(
            true, [] {}, [] {}, [] {});
    };
    c.emptyTitle = QStringLiteral("还没有仓库");
    c.emptyMessage = QStringLiteral("新增仓库后即可分仓管理库存");
    c.emptyIcon = QStringLiteral("warehouse");
    c.createLabel = QStringLiteral("新增仓库");
    c.searchHint = QStringLiteral("搜索仓库名称");
    c.showSummary = true;
    return c;
}
// Keeps a pushed page's coroutine going while main() carries on. Callers drop the returned task: a
// QCoro task starts at once and runs on after its Task object is gone, so the push has begun when
// this returns. Waiting for it in the caller would block before the shot could be taken. Beyond
// orders it also pushes returns, quotations, conversations and a settings group.
QCoro::Task<void> pushOrderPage(QWidget *opener, QWidget *page)
{
    co_await ErpPageRoute::push(opener, page);
}
} // namespace

// Signs in once and then walks through independent sections, each of which checks the prefix for
// itself. The exit code is 1 when the host builds no root within 15 seconds, 2 when the sign-in is
// refused, 3 when no shell appears within 5 seconds, and 0 at the end. A page whose cast fails
// only loses its own shots and leaves the exit code alone.
int main(int argc, char **argv)
{
    // Has to be set before QApplication is constructed, because the platform plugin is chosen
    // there. A value already in the environment wins, so the same program can be watched on a real
    // screen.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A missing argument falls back to the folder "snapshots" and to an empty prefix, which
    // selects every section. Arguments are read by position, so giving sizes without a filter
    // takes an empty string in the prefix's place.
    const QString out = args.value(1, QStringLiteral("snapshots"));
    const QString prefix = args.value(2);
    QList<QSize> sizes;
    // Accepts exactly two positive numbers around a lower-case x. "1280x800" becomes 1280 by 800;
    // "0x800", "1280" and "wide" are dropped without a message, since toInt() gives 0 for text
    // that is no number. If nothing usable is left, the two default sizes below apply.
    for (const QString &a : args.mid(3)) {
        const QStringList wh = a.split(QLatin1Char('x'));
        if (wh.size() == 2 && wh[0].toInt() > 0 && wh[1].toInt() > 0)
            sizes.append(QSize(wh[0].toInt(), wh[1].toInt()));
    }
    if (sizes.isEmpty())
        sizes = {QSize(1440, 900), QSize(900, 700)};
    QDir().mkpath(out);

    // The server and the profile folder are declared before the host, so they are destroyed after
    // it. The host can then finish its last requests and file accesses against things that still
    // exist.
    FakeServer server;
    auto business = SampleBusiness::install(server);
    // A fresh folder for each run, removed at the end, so preferences stored by one run cannot
    // change the pictures of the next.
    QTemporaryDir profile;

    QuarnHost host(QuarnHost::Options{profile.filePath("prefs.ini"), true, server.baseUrl()});
    host.resize(1440, 900);
    host.show();
    if (!waitFor([&] { return host.root() != nullptr; }, 15000))
        return 1;
    // The sign-in page is shot on every run, whatever the prefix, and at two fixed sizes instead
    // of those from the command line. It has to happen here, as the session is signed in just
    // below and the page is then gone.
    pump(300);
    save(&host, out + "/login.png");
    host.resize(900, 700);
    pump(200);
    save(&host, out + "/login@900x700.png");

    // Signs in through the session and not through the form. QCoro::waitFor() runs a nested event
    // loop until the task finishes, so network replies are still handled while this line blocks.
    const bool ok = QCoro::waitFor(host.session()->login(SampleBusiness::account, QString(), SampleBusiness::password));
    if (!ok)
        return 2;
    QuarnShell *shell = nullptr;
    // The condition also stores what it finds: shell is set by the same call that ends the wait,
    // and stays null when the wait runs out. The sections below use the pointer without checking
    // it again, which this early return makes possible.
    if (!waitFor([&] { return (shell = host.findChild<QuarnShell *>()) != nullptr; }, 5000))
        return 3;
    // The profile keeps its token in memory only, which the console says once after the sign-in: not a page's.
    waitFor([&] { return !ErpToastHost::of(&host) || !ErpToastHost::of(&host)->isShowing(); }, 5000);

    auto suffixOf = [](QSize size) {
        return size == QSize(1440, 900) ? QString() : QStringLiteral("@%1x%2").arg(size.width()).arg(size.height());
    };
    // A dialog over its page at every size (a dialog is as large as its window lets it be): the window at the size,
    // the dialog made afresh over it, shot once it has settled, then closed. `ready` steps it on before the shot.
    const auto shootDialog = [&](const QString &name, const std::function<QDialog *()> &make, int settle = 400,
                                 const std::function<void(QDialog *)> &ready = {}) {
        // A new dialog is made for each size because it takes its size from the window it opens
        // over. Resizing the host comes first and is given 200 ms, so the dialog meets the final
        // geometry and not the previous one.
        for (const QSize size : sizes) {
            host.resize(size);
            pump(200);
            QDialog *dialog = make();
            // A null dialog means the page has nothing to open, which no other size would change,
            // so the whole shoot ends here.
            if (!dialog)
                return;
            // open() shows the dialog and returns at once. exec() would block in a loop of its
            // own, and the steps below that wait, shoot and delete would not be reached until
            // somebody closed the dialog.
            dialog->open();
            pump(settle);
            // Runs after the dialog has settled, so the step finds its contents loaded, and a
            // further 300 ms lets the result be laid out before the shot. It runs once per size,
            // each time on a newly made dialog.
            if (ready) {
                ready(dialog);
                pump(300);
            }
            save(dialog, QStringLiteral("%1/%2%3.png").arg(out, name, suffixOf(size)));
            // Deleted directly and not with deleteLater(), so the dialog is gone before the next
            // size makes another. What the make function refers to, such as a controller or a row,
            // has to live only as long as this call to shootDialog.
            delete dialog;
        }
        // The next section starts from the first size, not from the last one shot here.
        host.resize(sizes.first());
        pump(150);
    };
    // Sizes are the outer loop, so the host is resized once per size and not once per page. It
    // also means that a page is visited again at the second size after it has already been built
    // and loaded at the first.
    for (const QSize size : sizes) {
        host.resize(size);
        pump(300);
        for (const ErpNavGroup &g : shell->menus())
            for (const ErpNavItem &i : g.items) {
                // Menu keys are compared in one direction only: "finance" takes "finance.salary",
                // while the longer "finance.salary.new" names a dialog and takes no page here.
                // Many sections below also test the other direction, so that such a longer name
                // still reaches them.
                if (!prefix.isEmpty() && !i.key.startsWith(prefix))
                    continue;
                shell->select(i.key);
                // A page has 450 ms to fetch and draw its rows. The pages share no common signal
                // for being ready, so this is a plain wait; a page that needs longer would be shot
                // half loaded.
                pump(450);
                save(&host, QStringLiteral("%1/%2%3.png").arg(out, i.key, suffixOf(size)));
            }
    }

    // The finance books' entry dialogs over their pages ("finance.cashFlow.new", "finance.reimbursements.new",
    // "finance.salary.new").
    for (const QString &key : {QStringLiteral("finance.cashFlow"), QStringLiteral("finance.reimbursements"),
                               QStringLiteral("finance.salary")}) {
        // The filter looks at the full dialog name, so "finance", "finance.salary" and
        // "finance.salary.new" all select the salary dialog, while "finance.deposits" selects none
        // of the three.
        const QString name = key + QStringLiteral(".new");
        if (!prefix.isEmpty() && !name.startsWith(prefix))
            continue;
        QWidget *page = shell->pageFor(key);
        shell->select(key);
        // One function serves three page types. Each key leads to one page, so at most one of the
        // casts succeeds and decides which dialog is made; if none does, including when there is
        // no page, the null ends the shoot.
        shootDialog(name, [&]() -> QDialog * {
            if (auto *cash = qobject_cast<CashFlowPage *>(page))
                return new CashFlowDialog(cash->controller(), cash);
            if (auto *claims = qobject_cast<ReimbursementPage *>(page))
                return new ReimburseDialog(claims->controller(), claims);
            if (auto *salaries = qobject_cast<SalaryPage *>(page))
                return new SalaryFormDialog(*host.api(), salaries->controller(), salaries);
            return nullptr;
        });
    }

    // The deposit use dialog over its page, for the first deposit that offers it ("finance.deposits.use").
    if (prefix.isEmpty() || QStringLiteral("finance.deposits.use").startsWith(prefix)) {
        if (auto *deposits = qobject_cast<DepositPage *>(shell->pageFor(QStringLiteral("finance.deposits")))) {
            // A local copy, because the iterator found below has to stay valid while shootDialog
            // runs the event loop and the controller may replace its own list.
            const QList<Deposit> held = deposits->controller()->items();
            const auto usable = std::find_if(held.begin(), held.end(), [](const Deposit &d) { return d.isActive(); });
            // Without an active deposit there is nothing the dialog could use, so the page is not
            // even selected and no file is written.
            if (usable != held.end()) {
                shell->select(QStringLiteral("finance.deposits"));
                shootDialog(QStringLiteral("finance.deposits.use"),
                            [&] { return new DepositUseDialog(*usable, deposits->controller(), deposits); });
            }
        }
    }

    if (prefix.isEmpty() || QStringLiteral("finance.statements").startsWith(prefix) ||
        prefix.startsWith(QStringLiteral("finance.statements"))) {
        // The statement of the customer who owes most, then of a supplier.
        if (auto *statements = qobject_cast<StatementPage *>(shell->pageFor(QStringLiteral("finance.statements")))) {
            // The filter above tests both directions. "finance" runs this section because the key
            // starts with it, and "finance.statements.supplier" because it starts with the key;
            // "finance.salary" passes neither test. A longer prefix still yields all of the
            // section's shots, not just the one it names.
            shell->select(QStringLiteral("finance.statements"));
            StatementController *c = statements->controller();
            // Used for both kinds of partner. It waits for the list, picks the row with the
            // highest balance (the first of equals), opens it and waits for the statement. With
            // balances of 120, 900 and 300 the second partner is opened. The large balance is
            // chosen for a statement with something to show.
            const auto openLargest = [&] {
                waitFor([&] { return !c->partnersLoading() && !c->partners().isEmpty(); }, 5000);
                // Copied, so that the row found by max_element stays valid while it is handed to
                // openDetail().
                const QList<StatementPartnerRow> partners = c->partners();
                const auto most = std::max_element(partners.begin(), partners.end(),
                                                   [](const auto &a, const auto &b) { return a.balance < b.balance; });
                c->openDetail(*most);
                waitFor([&] { return c->statement().has_value(); }, 5000);
            };
            openLargest();
            for (const QSize size : sizes) {
                host.resize(size);
                pump(450);
                save(&host, QStringLiteral("%1/finance.statements.open%2.png").arg(out, suffixOf(size)));
            }
            // Changing the kind makes the controller deal with suppliers, and openLargest then
            // waits for their list before it picks. The order matters: opening first would take
            // another customer.
            c->setKind(QStringLiteral("supplier"));
            openLargest();
            // The supplier's statement is shot at the first size only, so its file name carries no
            // size even when that first size is not 1440 by 900.
            host.resize(sizes.first());
            pump(450);
            save(&host, QStringLiteral("%1/finance.statements.supplier.png").arg(out));
            // Puts the page back to customers, since the shell keeps using the same page and later
            // visitors should find it as it began.
            c->setKind(QStringLiteral("customer"));
            pump(300);
        }
    }
    if (prefix.isEmpty() || QStringLiteral("finance.reportCenter").startsWith(prefix) ||
        prefix.startsWith(QStringLiteral("finance.reportCenter"))) {
        if (auto *reports = qobject_cast<ReportCenterPage *>(shell->pageFor(QStringLiteral("finance.reportCenter")))) {
            shell->select(QStringLiteral("finance.reportCenter"));
            // The report is requested by its key, and the wait ends when the controller holds a
            // section. The 450 ms in the loop below are then for drawing at each size, not for the
            // request.
            reports->controller()->load(QStringLiteral("abc"));
            waitFor([&] { return reports->controller()->section().has_value(); }, 5000);
            for (const QSize size : sizes) {
                host.resize(size);
                pump(450);
                save(&host, QStringLiteral("%1/finance.reportCenter.abc%2.png").arg(out, suffixOf(size)));
            }
            // Returns the page to its overview, for the same reason as the statements page goes
            // back to customers.
            reports->controller()->load(QStringLiteral("overview"));
            pump(300);
        }
    }
    if (prefix.isEmpty() || QStringLiteral("batch.lookup").startsWith(prefix)) {
        // The trace of a sold unit under warranty, typed as a scanner types it.
        if (auto *serials = qobject_cast<SerialPage *>(shell->pageFor(QStringLiteral("batch.lookup")))) {
            shell->select(QStringLiteral("batch.lookup"));
            if (auto *field = serials->findChild<QLineEdit *>(QStringLiteral("serialTraceField"))) {
                // setText() fills the field but does not emit returnPressed, which is what a
                // scanner's closing Enter would cause. The signal is therefore emitted by hand to
                // start the search.
                field->setText(QStringLiteral("SN-X1-240001"));
                Q_EMIT field->returnPressed();
            }
            // The search is not waited for separately: the first 450 ms pass cover both the reply
            // and the drawing, and the second size shows a result already there.
            for (const QSize size : sizes) {
                host.resize(size);
                pump(450);
                save(&host, QStringLiteral("%1/batch.lookup.found%2.png").arg(out, suffixOf(size)));
            }
        }
    }
    if (prefix.isEmpty() || QStringLiteral("purchases.cloud").startsWith(prefix) ||
        prefix.startsWith(QStringLiteral("purchases.cloud"))) {
        // The market page's cart and orders tabs, and its dialogs: the quantity, the receiver and the QR payment.
        shell->select(QStringLiteral("purchases.cloud"));
        if (auto *market = qobject_cast<CloudMarketPage *>(shell->pageFor(QStringLiteral("purchases.cloud")))) {
            for (const QSize size : sizes) {
                host.resize(size);
                // The enumerators are cast to int so that the braces hold plain integers, the type
                // setCurrentTab() is given. Each tab has 500 ms, since switching may fetch its
                // contents.
                for (const int tab : {int(CloudMarketPage::cartTab), int(CloudMarketPage::ordersTab)}) {
                    market->setCurrentTab(tab);
                    pump(500);
                    save(&host, QStringLiteral("%1/purchases.cloud.%2%3.png")
                                    .arg(out, tab == CloudMarketPage::cartTab ? "cart" : "orders", suffixOf(size)));
                }
            }
            host.resize(sizes.first());
            // Built from JSON in the form the server sends, so no row of the page is needed. The
            // amounts are fractional on purpose of the picture: a least order of 2.5 against 96.5
            // available shows how the quantity dialog writes halves, which whole numbers would
            // hide.
            CloudProductItem product = CloudProductItem::fromJson(QJsonObject{{"id", 107},
                                                                              {"name", "和田玫瑰花酱"},
                                                                              {"wholesale_price", 32.5},
                                                                              {"min_order_qty", 2.5},
                                                                              {"available_qty", 96.5},
                                                                              {"unit", "罐"}});
            shootDialog(
                QStringLiteral("purchases.cloud.quantity"), [&] { return new CloudQuantityDialog(product, market); },
                300);
            shootDialog(
                QStringLiteral("purchases.cloud.receiver"), [&] { return new CloudReceiverDialog(market); }, 300);
            // The payment code is fetched once, before the dialog exists, because the dialog takes
            // the finished SVG text in its constructor. The dialogs made for the different sizes
            // all show this one code.
            const ApiResult code = QCoro::waitFor(host.api()->post(QStringLiteral("/cloud-market/orders/9001/native")));
            shootDialog(
                QStringLiteral("purchases.cloud.pay"),
                [&] {
                    return new CloudPayQrDialog(*host.api(), 9001, code.value().value("qr_svg").toString(),
                                                QStringLiteral("CM20261226001"), 1373.2, market);
                },
                300);
            pump(CloudPayQrDialog::timing().pollInterval.count() + 300); // its polling ends with it
            // Back to the products tab, so the page is left as a user would first meet it and not
            // on its orders.
            market->setCurrentTab(CloudMarketPage::productsTab);
            pump(200);
        }
    }
    // Keys of the page table outside the menus: each page in a window of its own, built by its key.
    for (const QString &key : {QStringLiteral("finance.overview")}) {
        // The same two-way test, written as a skip: "finance.overview.ledger" reaches this page
        // because it starts with the key, and "finance" because the key starts with it.
        if (!prefix.isEmpty() && !key.startsWith(prefix) && !prefix.startsWith(key))
            continue;
        // QHash and QMap both give a default value for an unknown key, here an empty function. A
        // key that has been taken out of the page table is thus skipped and not called.
        const PageFactory factory = quarnPageTable().value(key);
        if (!factory)
            continue;
        // Lives on the stack and is the parent of the toast host, the layout and the page, so they
        // all go with it at the end of this turn of the loop. The page borrows the host's client
        // and session, which outlive it.
        QWidget window;
        new ErpToastHost(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        QWidget *page = factory(PageContext{*host.api(), *host.session()}, &window);
        layout->addWidget(page);
        window.show();
        for (const QSize size : sizes) {
            window.resize(size);
            pump(600);
            save(&window, QStringLiteral("%1/%2%3.png").arg(out, key, suffixOf(size)));
        }
        if (auto *overview = qobject_cast<FinanceOverviewPage *>(page)) {
            // A bar pointed at, then the day-closing ledger over the page.
            window.resize(sizes.first());
            pump(300);
            FinanceTrendChart *chart = overview->trendChart();
            // Points at the last bar but one of the series: with 12 points the index is 10. The
            // index is counted from the end so that it follows the length of the sample data, but
            // it needs at least two points.
            const QPointF bar = chart->barRect({int(chart->points().size()) - 2, true}).center();
            // No real pointer moves over an offscreen window, so the hover is made by hand. The
            // event carries the position in the chart and on the screen, with no button pressed,
            // and goes straight to the chart without passing through the window.
            QMouseEvent move(QEvent::MouseMove, bar, chart->mapToGlobal(bar), Qt::NoButton, {}, {});
            QCoreApplication::sendEvent(chart, &move);
            pump(100);
            save(&window, QStringLiteral("%1/%2.tip.png").arg(out, key));
            for (const QSize size : sizes) {
                window.resize(size);
                pump(300);
                shootDialog(
                    QStringLiteral("%1.ledger%3").arg(key, suffixOf(size)),
                    [&] { return new LedgerDialog(*overview->controller(), QDateTime::currentDateTime(), overview); },
                    600);
            }
        }
    }
    if (prefix.isEmpty() || QStringLiteral("master").startsWith(prefix)) {
        // A master list page in a window of its own, over the sample warehouses.
        QWidget window;
        new ErpToastHost(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The controller, the table and the actions come from the generic scaffold; this section
        // is the one place that uses SampleWarehouses and warehouseConfig(). The signed-in client
        // of the host is reused, so the page needs no sign-in of its own.
        layout->addWidget(new WarehousePage(*host.api(), warehouseConfig(), &window));
        window.show();
        for (const QSize size : sizes) {
            window.resize(size);
            pump(450);
            save(&window, QStringLiteral("%1/master.scaffold%2.png").arg(out, suffixOf(size)));
        }
    }
    if (prefix.isEmpty() || QStringLiteral("orders").startsWith(prefix) ||
        prefix.startsWith(QStringLiteral("orders"))) {
        // The order entry pushed over the shell: a sale with scanned and searched lines, a purchase, and the
        // WeChat Pay dialog in both modes.
        for (const QSize size : sizes) {
            host.resize(size);
            for (const OrderKind kind : {OrderKind::sale, OrderKind::purchase}) {
                // A new page for each kind and size, so every shot starts from an empty order.
                // Reusing one would add the same scanned lines again at the second size.
                auto *page = new OrderCreatePage(*host.api(), *host.session(), kind);
                pushOrderPage(shell, page);
                pump(500);
                // Goes through the finder's own entry for scanned codes and not through key
                // presses. The 200 ms after each code give its lookup time to finish before the
                // next begins, so the lines keep the same order from run to run.
                page->finder()->scanAdd(QStringLiteral("6971234500011"));
                pump(200);
                page->finder()->scanAdd(QStringLiteral("26971234500219"));
                pump(200);
                page->finder()->scanAdd(QStringLiteral("6971234500172"));
                pump(200);
                // Done last so that the found products are still on show in the picture, beside
                // the lines that the scans have added.
                page->finder()->doSearch(QStringLiteral("枣"));
                pump(400);
                const QString name =
                    kind == OrderKind::sale ? QStringLiteral("orders.sale") : QStringLiteral("orders.purchase");
                save(&host, QStringLiteral("%1/%2%3.png").arg(out, name, suffixOf(size)));
                if (kind == OrderKind::sale) {
                    // Only the sale is paid by this dialog. It is made by hand here and not
                    // through shootDialog, because both of its modes are shot from one instance
                    // and the order page has to remain open beneath it.
                    auto *pay = new QuarnWechatPayDialog(*host.api(), QStringLiteral("商品消费"), 99.5,
                                                         QuarnWechatPayMode::customerScan, page);
                    pay->open();
                    pump(300);
                    save(pay, QStringLiteral("%1/orders.wechat.scan%2.png").arg(out, suffixOf(size)));
                    pay->setMode(QuarnWechatPayMode::merchantQr);
                    pump(200);
                    // The button is looked up after the mode has changed and its view has had 200
                    // ms to appear. The click asks the server for a code, hence the longer wait of
                    // 600 ms before the second shot. Without the button the shot is still taken,
                    // just without a new code.
                    if (auto *create = pay->findChild<QPushButton *>(QStringLiteral("wechatPayCreateQr")))
                        create->click();
                    pump(600);
                    save(pay, QStringLiteral("%1/orders.wechat.qr%2.png").arg(out, suffixOf(size)));
                    // The dialog is a child of the order page, so it is removed before that page
                    // is popped and cannot outlast what it belongs to.
                    delete pay;
                }
                // Popped before the next kind or size pushes its own page; otherwise the entries
                // would lie on top of one another above the shell.
                ErpPageRoute::pop(page, false);
                pump(200);
            }
        }
    }
    if (prefix.isEmpty() || QStringLiteral("purchases.returns").startsWith(prefix) ||
        prefix.startsWith(QStringLiteral("purchases.returns"))) {
        // The return entry pushed over the returns page: the picker, then a purchase with its lines.
        shell->select(QStringLiteral("purchases.returns"));
        for (const QSize size : sizes) {
            host.resize(size);
            auto *page = new PurchaseReturnCreatePage(*host.api());
            pushOrderPage(shell, page);
            pump(500);
            save(&host, QStringLiteral("%1/purchases.returns.create%2.png").arg(out, suffixOf(size)));
            // Called directly in place of a click. The picker it opens is found among the page's
            // children after 400 ms, shot, and then rejected, so no purchase is chosen and the
            // page is still empty for the next step.
            page->pickPurchase();
            pump(400);
            if (auto *picker = page->findChild<PurchasePickerDialog *>()) {
                save(picker, QStringLiteral("%1/purchases.returns.picker%2.png").arg(out, suffixOf(size)));
                picker->reject();
            }
            pump(200);
            // The same page loads three sample purchases one after another, and each load replaces
            // what the previous one showed. The ids 4, 5 and 21 belong to the sample data: if
            // those purchases change there, the files named "lines", "deadline" and "refused" no
            // longer show what their names say.
            page->loadEligibility(4);
            pump(500);
            save(&host, QStringLiteral("%1/purchases.returns.lines%2.png").arg(out, suffixOf(size)));
            page->loadEligibility(5);
            pump(500);
            save(&host, QStringLiteral("%1/purchases.returns.deadline%2.png").arg(out, suffixOf(size)));
            page->loadEligibility(21);
            pump(500);
            save(&host, QStringLiteral("%1/purchases.returns.refused%2.png").arg(out, suffixOf(size)));
            ErpPageRoute::pop(page, false);
            pump(200);
        }
    }
    if (prefix.isEmpty() || prefix.startsWith(QStringLiteral("pos"))) {
        // The shift dialogs over the shift page: closing the sample's running shift, and opening one.
        shell->select(QStringLiteral("pos.shift"));
        pump(450);
        // Looked up only after the key was selected and given time, since findChild() sees just
        // the pages that have been built.
        QWidget *shiftPage = shell->findChild<PosShiftPage *>();
        // A controller of this section's own, independent of the one behind the page. The dialogs
        // hold a reference to it, which works because shootDialog deletes each dialog before it
        // returns, while this local is still alive.
        ShiftController shifts(*host.api());
        QCoro::waitFor(shifts.load());
        // Both dialogs depend on a loaded, running shift. The closing dialog needs it for its
        // contents and the optional is dereferenced below, so this check must come first; without
        // a shift the opening dialog is left out too.
        if (shiftPage && shifts.status().shift) {
            shootDialog(
                QStringLiteral("pos.shift.close"),
                [&] { return new CloseShiftDialog(shifts, *shifts.status().shift, shiftPage); }, 300);
            shootDialog(
                QStringLiteral("pos.shift.open"),
                [&] { return new OpenShiftDialog(shifts, shifts.warehouses(), shiftPage); }, 300);
        }
    }
    if (prefix.isEmpty() || QStringLiteral("sales.quotes").startsWith(prefix) ||
        prefix.startsWith(QStringLiteral("sales.quotes"))) {
        // The quotation entry pushed over the shell: a new one with two typed lines, and a re-quote of the first
        // listed quotation.
        shell->select(QStringLiteral("sales.quotes"));
        pump(600);
        // May be null when the page was not built. The new quotation does not need it, so the
        // pointer is checked only where the first listed quotation is wanted.
        auto *list = shell->findChild<SalesQuotesPage *>();
        for (const QSize size : sizes) {
            host.resize(size);
            auto *page = new QuoteCreatePage(*host.api(), std::nullopt);
            pushOrderPage(shell, page);
            pump(400);
            // The customer is set in two places: the draft takes the name together with the id 3,
            // and the field takes the visible text. The second call is what puts the name into the
            // picture's input.
            page->draft()->setCustomer(QStringLiteral("阿不都热合曼餐厅"), 3);
            page->customerField()->setText(QStringLiteral("阿不都热合曼餐厅"));
            page->draft()->addLine();
            page->draft()->updateLine(0, QStringLiteral("天山雪花粉"), 20, QStringLiteral("袋"), 54);
            page->draft()->addLine();
            page->draft()->updateLine(1, QStringLiteral("宴会定制干果礼盒"), 12, QStringLiteral("盒"), 168);
            // Counted from today, so the quotation is valid on whatever day the program runs. The
            // price is that this date differs between pictures taken on different days.
            page->draft()->setValidUntil(QDate::currentDate().addDays(30).toString(QStringLiteral("yyyy-MM-dd")));
            pump(300);
            save(&host, QStringLiteral("%1/sales.quotes.new%2.png").arg(out, suffixOf(size)));
            ErpPageRoute::pop(page, false);
            pump(200);
            if (list && list->controller()->count() > 0) {
                // The constructor's second argument decides the form: nullopt above starts an
                // empty quotation, and a listed one given here fills the page from it. The list's
                // first row is used, so the check of count() has to stand before it.
                auto *again = new QuoteCreatePage(*host.api(), list->controller()->at(0));
                pushOrderPage(shell, again);
                pump(400);
                save(&host, QStringLiteral("%1/sales.quotes.requote%2.png").arg(out, suffixOf(size)));
                ErpPageRoute::pop(again, false);
                pump(200);
            }
        }
    }
    if (prefix.isEmpty() || prefix.startsWith(QStringLiteral("stock.alertRules")) ||
        QStringLiteral("stock.alertRules").startsWith(prefix)) {
        // The rule dialog over the rules tab: a new rule, and one being edited.
        host.resize(sizes.first());
        shell->select(QStringLiteral("stock.alertRules"));
        pump(450);
        if (auto *page = qobject_cast<StockAlertsPage *>(shell->pageFor(QStringLiteral("stock.alertRules")))) {
            // Taken from the page and handed to the dialog by reference, so the dialog works on
            // the same list of rules that the tab beneath it shows.
            AlertRuleListController *rules = page->rulesController();
            for (const bool editing : {false, true}) {
                // An empty optional stands for a new rule and a filled one for editing. The row is
                // copied out of the controller, so it stays usable for each size even if the list
                // reloads in between.
                std::optional<StockAlertRule> rule;
                if (editing && rules->count() > 0)
                    rule = rules->at(0);
                shootDialog(
                    QStringLiteral("stock.alertRules.%1").arg(editing ? "edit" : "new"),
                    [&] { return new AlertRuleDialog(*host.api(), *rules, rule, page); }, 500);
            }
        }
    }
    if (prefix.isEmpty() || prefix.startsWith(QStringLiteral("basic.customers")) ||
        QStringLiteral("basic.customers").startsWith(prefix)) {
        // The customer form over the customers page: a new customer, a member with a level, the walk-in customer.
        host.resize(sizes.first());
        shell->select(QStringLiteral("basic.customers"));
        pump(450);
        if (auto *page = qobject_cast<CustomersPage *>(shell->pageFor(QStringLiteral("basic.customers")))) {
            CustomerListController &list = page->controller();
            // Pairs the end of each file name with a row of the list. The row -1 means no customer
            // at all, 1 is the second row and 0 the first. Which customers these are depends on
            // the order of the sample list, so a change of its sorting changes what "edit" and
            // "walkIn" show.
            const std::pair<const char *, int> shots[] = {{"new", -1}, {"edit", 1}, {"walkIn", 0}};
            for (const auto &[name, row] : shots) {
                std::optional<Customer> customer;
                // The lower bound turns -1 into an empty form and the upper one guards a short
                // list. With two customers both rows are valid; with a single one, row 1 is
                // refused and the optional stays empty.
                if (row >= 0 && row < list.count())
                    customer = list.at(row);
                shootDialog(
                    QStringLiteral("basic.customers.%1").arg(QString::fromLatin1(name)),
                    [&] { return new CustomerFormDialog(customer, list, page); }, 500);
            }
        }
    }
    if (prefix.isEmpty() || prefix.startsWith(QStringLiteral("cloud")) || QStringLiteral("cloud").startsWith(prefix)) {
        // The freight form, new and edited, over the freight templates; the coupon form over the shop's coupons.
        host.resize(sizes.first());
        shell->select(QStringLiteral("cloud.freight"));
        pump(450);
        if (auto *page = qobject_cast<CloudFreightPage *>(shell->pageFor(QStringLiteral("cloud.freight")))) {
            for (const bool editing : {false, true}) {
                std::optional<CloudFreightItem> item;
                // The second template is the one edited, hence the test for more than one and not
                // just for a list that is not empty.
                if (editing && page->items().size() > 1)
                    item = page->items().at(1);
                shootDialog(
                    QStringLiteral("cloud.freight.%1").arg(editing ? "edit" : "new"),
                    [&] { return new FreightFormDialog(item, page); }, 400);
            }
        }
        shell->select(QStringLiteral("cloud.shopCoupons"));
        pump(450);
        // No cast is needed: the coupon form takes the page only as its parent and asks nothing of
        // it, so a plain widget will do.
        if (auto *page = shell->pageFor(QStringLiteral("cloud.shopCoupons"))) {
            shootDialog(
                QStringLiteral("cloud.shopCoupons.new"), [&] { return new CouponFormDialog(page); }, 400);
        }
        shell->select(QStringLiteral("cloud.sellerInquiries"));
        pump(450);
        if (auto *page = qobject_cast<CloudInquiriesPage *>(shell->pageFor(QStringLiteral("cloud.sellerInquiries")))) {
            // Tested before the dialog function is built, as that function reads row 0 each time
            // it is called, once per size.
            if (!page->items().isEmpty()) {
                shootDialog(
                    QStringLiteral("cloud.sellerInquiries.reply"),
                    [&] { return new CloudInquiryReplyDialog(page->items().at(0), page); }, 400);
            }
        }
        // A conversation pushed over the inbox, at every size: one with a long history, one not begun yet.
        shell->select(QStringLiteral("cloud.chats"));
        pump(450);
        if (auto *inbox = qobject_cast<CloudChatsPage *>(shell->pageFor(QStringLiteral("cloud.chats")))) {
            // The inbox can refresh while the event loop runs inside this loop, so the
            // conversations are walked in a local copy.
            const QList<CloudChatItem> chats = inbox->items();
            for (const QSize size : sizes) {
                host.resize(size);
                for (const CloudChatItem &chat : chats) {
                    const bool empty = !chat.lastMessagePreview;
                    // Lets through the second conversation and those without any message. With the
                    // ids 11, 12 and 13, of which 13 has no preview, 11 is skipped, 12 becomes
                    // "conversation" and 13 "empty". value(1) gives a default item when there are
                    // fewer than two, where at(1) would be out of range.
                    if (chat.id != chats.value(1).id && !empty)
                        continue;
                    auto *page = new CloudChatDetailPage(*host.api(), chat.id, chat.peer);
                    pushOrderPage(shell, page);
                    pump(600);
                    save(&host, QStringLiteral("%1/cloud.chats.%2%3.png")
                                    .arg(out, empty ? "empty" : "conversation", suffixOf(size)));
                    ErpPageRoute::pop(page);
                    pump(200);
                }
            }
            host.resize(sizes.first());
        }
        shell->select(QStringLiteral("cloud.sellerSamples"));
        pump(450);
        // The same dialog is shot twice for the first sample; the flag tells the approval from the
        // refusal. Neither is submitted, so the second still finds the sample undecided.
        if (auto *page = qobject_cast<CloudSamplesPage *>(shell->pageFor(QStringLiteral("cloud.sellerSamples")))) {
            if (!page->items().isEmpty()) {
                shootDialog(
                    QStringLiteral("cloud.sellerSamples.approve"),
                    [&] { return new CloudSampleDecideDialog(page->items().at(0), true, page); }, 400);
                shootDialog(
                    QStringLiteral("cloud.sellerSamples.reject"),
                    [&] { return new CloudSampleDecideDialog(page->items().at(0), false, page); }, 400);
            }
        }
        shell->select(QStringLiteral("cloud.reviews"));
        pump(450);
        if (auto *page = qobject_cast<CloudReviewsPage *>(shell->pageFor(QStringLiteral("cloud.reviews")))) {
            // This list holds what is still waiting for a review, a different one from the items()
            // used for the replies further down. One page class serves both keys, and each key's
            // page is asked for the list that its dialog needs.
            if (!page->pending().isEmpty()) {
                shootDialog(
                    QStringLiteral("cloud.reviews.write"),
                    [&] { return new cloud_review::ReviewFormDialog(page->pending().first(), page); }, 400);
            }
        }
        shell->select(QStringLiteral("cloud.customerReviews"));
        pump(450);
        if (auto *page = qobject_cast<CloudReviewsPage *>(shell->pageFor(QStringLiteral("cloud.customerReviews")))) {
            if (!page->items().isEmpty()) {
                shootDialog(
                    QStringLiteral("cloud.customerReviews.reply"),
                    [&] { return new cloud_review::ReplyDialog(page->items().first(), page); }, 400);
            }
        }
    }
    if (prefix.isEmpty() || prefix.startsWith(QStringLiteral("system")) ||
        QStringLiteral("system").startsWith(prefix)) {
        // The role editor over the roles tab, the user editor over the users tab, and a settings group pushed over
        // the settings tab.
        host.resize(sizes.first());
        shell->select(QStringLiteral("system.roles"));
        pump(450);
        if (auto *page = qobject_cast<SystemAdminPage *>(shell->pageFor(QStringLiteral("system.roles")))) {
            RoleController *roles = page->rolesController();
            // The third role is edited, so there must be at least three. Its position in the
            // sample list decides which permissions the editor shows.
            if (roles->roles().size() > 2) {
                shootDialog(
                    QStringLiteral("system.roles.edit"),
                    [&] { return new RoleEditorDialog(*roles, roles->roles().at(2), page); }, 600,
                    [](QDialog *dialog) {
                        // A static cast is enough here, because the function just above makes
                        // exactly this type and shootDialog hands the same object on.
                        auto *editor = static_cast<RoleEditorDialog *>(dialog);
                        // The lookup can come back empty, in which case the tree is shot as it
                        // opened. Otherwise the "sales" entry is switched over, so that the
                        // picture also shows the entries below it.
                        if (auto *entry = editor->entryOf(QStringLiteral("sales")))
                            editor->toggleExpanded(entry->key());
                    });
            }
        }
        shell->select(QStringLiteral("system.users"));
        pump(450);
        if (auto *page = qobject_cast<SystemAdminPage *>(shell->pageFor(QStringLiteral("system.users")))) {
            SystemUserListController *users = page->usersController();
            if (users->count() > 0) {
                shootDialog(
                    QStringLiteral("system.users.edit"),
                    [&] {
                        // The editor gets the page's roles controller beside the users one, so
                        // that the roles it offers are those the page holds.
                        return new UserEditorDialog(*host.api(), *users, *page->rolesController(), users->at(0), page);
                    },
                    600);
            }
        }
        shell->select(QStringLiteral("system.settings"));
        pump(450);
        if (auto *page = qobject_cast<SystemAdminPage *>(shell->pageFor(QStringLiteral("system.settings")))) {
            for (const SettingGroup &g : page->settingsController()->groups()) {
                if (g.key != QStringLiteral("pos"))
                    continue;
                // Borrows the settings controller of the page beneath, which the shell keeps alive
                // while this one is pushed over it.
                auto *groupPage = new SettingsGroupPage(*page->settingsController(), g);
                pushOrderPage(shell, groupPage);
                // Puts a changed value into the form, so the shots show it with an edit under way.
                // Nothing here saves it, and the page is popped afterwards.
                if (QLineEdit *input = groupPage->inputOf(QStringLiteral("receipt_copies")))
                    input->setText(QStringLiteral("3"));
                // Unlike the dialogs, the pushed page stays the same for all sizes and only the
                // host is resized around it, so the typed value is entered once.
                for (const QSize size : sizes) {
                    host.resize(size);
                    pump(450);
                    save(&host, QStringLiteral("%1/system.settings.pos%2.png").arg(out, suffixOf(size)));
                }
                ErpPageRoute::pop(groupPage, false);
                pump(200);
            }
        }
        // The operations' editors over their tabs, and the announcement editor.
        host.resize(sizes.first());
        shell->select(QStringLiteral("system.departments"));
        pump(450);
        if (auto *page = qobject_cast<SystemExtraPage *>(shell->pageFor(QStringLiteral("system.departments")))) {
            DepartmentController *departments = page->departmentsController();
            // The first department is edited, so one must be held. As in the other sections, a
            // list that is still empty costs the shot and nothing else.
            if (departments->heldCount() > 0) {
                shootDialog(
                    QStringLiteral("system.departments.edit"),
                    [&] { return new DepartmentDialog(*departments, departments->departments().at(0), page); }, 400);
            }
        }
        shell->select(QStringLiteral("system.print"));
        pump(450);
        if (auto *page = qobject_cast<SystemExtraPage *>(shell->pageFor(QStringLiteral("system.print")))) {
            PrintTemplateController *templates = page->printController();
            for (const PrintTemplate &t : templates->templates()) {
                // Templates that do not allow editing are passed over, because the dialog shown
                // here is the editor.
                if (!t.canEdit)
                    continue;
                shootDialog(
                    QStringLiteral("system.print.edit"),
                    [&] { return new PrintTemplateDialog(*templates, t, templates->options(), page); }, 400);
                // One editable template is enough: a second would be written under the same file
                // name and replace the first.
                break;
            }
        }
        shell->select(QStringLiteral("system.announcements"));
        pump(450);
        if (auto *page = qobject_cast<AnnouncementPage *>(shell->pageFor(QStringLiteral("system.announcements")))) {
            AnnouncementController *announcements = page->controller();
            if (announcements->heldCount() > 0) {
                shootDialog(
                    QStringLiteral("system.announcements.edit"),
                    [&] { return new AnnouncementDialog(*announcements, announcements->items().at(0), page); }, 400);
            }
        }
    }
    if (prefix.isEmpty() || prefix.startsWith(QStringLiteral("basic")) || QStringLiteral("basic").startsWith(prefix)) {
        // A level with a fractional rate, the point product dialog new and edited, and the points adjustment.
        host.resize(sizes.first());
        shell->select(QStringLiteral("basic.memberLevels"));
        pump(450);
        if (auto *page = qobject_cast<MemberPage *>(shell->pageFor(QStringLiteral("basic.memberLevels")))) {
            const QList<MemberLevel> levels = page->levelsController()->levels();
            // The third level is the one wanted, so the list needs at least three. It is read from
            // the copy above, which no reload can shorten.
            if (levels.size() > 2) {
                shootDialog(
                    QStringLiteral("basic.memberLevels.edit"),
                    [&] { return new MemberLevelDialog(*page->levelsController(), levels.at(2), page); }, 400);
            }
        }
        shell->select(QStringLiteral("basic.pointProducts"));
        pump(450);
        if (auto *page = qobject_cast<MemberPage *>(shell->pageFor(QStringLiteral("basic.pointProducts")))) {
            PointProductListController *points = page->pointsController();
            for (const bool editing : {false, true}) {
                // Unlike the alert rules above, the edit is skipped altogether when there is no
                // product, so no file with that name is written.
                if (editing && points->count() == 0)
                    continue;
                std::optional<PointProduct> product;
                if (editing)
                    product = points->at(0);
                shootDialog(
                    QStringLiteral("basic.pointProducts.%1").arg(editing ? "edit" : "new"),
                    [&] { return new PointProductDialog(*host.api(), *points, product, page); }, 600);
            }
        }
        shell->select(QStringLiteral("basic.pointLedger"));
        pump(450);
        if (auto *page = qobject_cast<PointLedgerPage *>(shell->pageFor(QStringLiteral("basic.pointLedger")))) {
            shootDialog(
                QStringLiteral("basic.pointLedger.adjust"),
                [&] { return new PointAdjustDialog(*page->controller(), page); }, 400);
        }
    }
    if (prefix.isEmpty() || QStringLiteral("crm.center").startsWith(prefix) || prefix.startsWith("crm.center")) {
        // The opportunities and segments tabs at every size, then the three dialogs over their tabs.
        shell->select(QStringLiteral("crm.center"));
        if (auto *page = qobject_cast<CrmPage *>(shell->pageFor(QStringLiteral("crm.center")))) {
            // Indexed by the tab's number, with an empty text in the place of tab 0, which the
            // loop does not visit. The names fit only while the opportunities tab is 1 and the
            // segments tab is 2; a new tab in between needs its name in this list.
            const QStringList names{QString(), QStringLiteral("opportunities"), QStringLiteral("segments")};
            for (const QSize size : sizes) {
                host.resize(size);
                for (int tab = CrmPage::opportunitiesTab; tab <= CrmPage::segmentsTab; ++tab) {
                    page->tabs()->setCurrentIndex(tab);
                    pump(450);
                    save(&host, QStringLiteral("%1/crm.center.%2%3.png").arg(out, names[tab], suffixOf(size)));
                }
            }
            host.resize(sizes.first());
            // The loop above leaves the segments tab open, so the follow-ups tab is chosen again
            // before the first dialog is shown over the page.
            page->tabs()->setCurrentIndex(CrmPage::followUpsTab);
            pump(300);
            shootDialog(
                QStringLiteral("crm.center.followUp"), [&] { return new FollowUpDialog(*page->followUps(), page); },
                600);
            shootDialog(
                QStringLiteral("crm.center.opportunity"),
                [&] { return new OpportunityDialog(*page->opportunities(), page); }, 600);
            shootDialog(
                QStringLiteral("crm.center.segment"), [&] { return new SegmentCreateDialog(*page->segments(), page); },
                300);
        }
    }
    // The dialogs of the other lists, each over its page with the page's first row where it needs one.
    const auto wanted = [&](const QString &key) {
        // Accepts a key when it and the prefix agree as far as the shorter one goes. For
        // "stock.checks" that holds for "stock" and for "stock.checks.detail", but not for
        // "stock.transfers".
        return prefix.isEmpty() || key.startsWith(prefix) || prefix.startsWith(key);
    };
    // Selects a page for the blocks below and returns it, or null when the prefix does not ask for
    // it. The null passes through their qobject_cast, so the filter and the check of the page's
    // type are one condition. Unwanted pages are turned away before the shell is asked for them.
    const auto over = [&](const QString &key) -> QWidget * {
        if (!wanted(key))
            return nullptr;
        QWidget *page = shell->pageFor(key);
        if (page) {
            shell->select(key);
            pump(450);
        }
        return page;
    };
    if (auto *sales = qobject_cast<SalesPage *>(over(QStringLiteral("sales.orders")))) {
        SaleListController *list = sales->controller();
        // The result is not used, since the count is tested right after: the wait only gives the
        // list up to 5 seconds. Asking for both conditions matters, as a list that has not begun
        // to load is not loading either, but is still empty.
        waitFor([&] { return !list->loading() && list->count() > 0; }, 5000);
        if (list->count() > 0) {
            // Copied once, so all four dialogs and all sizes show the same sale even if the list
            // reloads while the events run.
            const Sale sale = list->at(0);
            shootDialog(
                QStringLiteral("sales.orders.detail"),
                [&] { return new SaleDetailDialog(*host.api(), sale, list, sales); }, 600);
            shootDialog(QStringLiteral("sales.orders.return"), [&] { return new SaleReturnDialog(sale, sales); });
            // The warning depends on the sale's status, so the text is asked for with the status
            // of the row being shown and not written out here.
            shootDialog(QStringLiteral("sales.orders.cancel"),
                        [&] { return new SaleCancelDialog(SaleDetailDialog::cancelWarning(sale.status), sales); });
            shootDialog(
                QStringLiteral("sales.orders.receipt"),
                [&] { return new QuarnPrintReceiptDialog(*host.api(), sale.id, sales); }, 600);
        }
    }
    // The adjustment is opened without a product, so no row of the overview is needed and there is
    // no wait for its list.
    if (QWidget *stock = over(QStringLiteral("stock.overview")))
        shootDialog(
            QStringLiteral("stock.overview.adjust"),
            [&] { return new StockAdjustDialog(*host.api(), std::nullopt, false, stock); }, 600);
    if (auto *transfers = qobject_cast<StockTransfersPage *>(over(QStringLiteral("stock.transfers"))))
        shootDialog(
            QStringLiteral("stock.transfers.new"),
            [&] { return new TransferCreateDialog(*host.api(), *transfers->controller(), transfers); }, 600);
    if (auto *checks = qobject_cast<StockChecksPage *>(over(QStringLiteral("stock.checks")))) {
        StockCheckController *list = checks->controller();
        // The form for a new count comes before the wait, since it needs no row. It is therefore
        // shot even if the list stays empty, and only the detail below depends on a count being
        // there.
        shootDialog(
            QStringLiteral("stock.checks.new"), [&] { return new StockCheckCreateDialog(*host.api(), list, checks); },
            600);
        waitFor([&] { return !list->loading() && list->count() > 0; }, 5000);
        if (list->count() > 0)
            shootDialog(
                QStringLiteral("stock.checks.detail"),
                [&] { return new StockCheckDetailDialog(list->at(0), list, checks); }, 600);
    }
    if (auto *barcodes = qobject_cast<BarcodePage *>(over(QStringLiteral("stock.barcodes")))) {
        BarcodeListController *list = barcodes->controller();
        waitFor([&] { return !list->loading() && list->count() > 0; }, 5000);
        if (list->count() > 0)
            shootDialog(QStringLiteral("stock.barcodes.codes"),
                        [&] { return new BarcodeCodesDialog(list->at(0), barcodes); });
    }
    if (auto *products = qobject_cast<ProductsPage *>(over(QStringLiteral("basic.products")))) {
        ProductListController *list = products->controller();
        waitFor([&] { return !list->loading() && list->count() > 0; }, 5000);
        // The session may have no current store, as when all stores are viewed. The form needs an
        // id in any case, so 1, a store of the sample, takes its place.
        const qint64 store = host.session()->currentStore() ? host.session()->currentStore()->id : 1;
        // Shot outside the check of the count: the form for a new product works with an empty
        // list, while editing and the detail need its first row.
        shootDialog(
            QStringLiteral("basic.products.new"),
            [&] { return new ProductFormDialog(list, std::nullopt, store, products); }, 600);
        if (list->count() > 0) {
            shootDialog(
                QStringLiteral("basic.products.edit"),
                [&] { return new ProductFormDialog(list, list->at(0), store, products); }, 600);
            shootDialog(
                QStringLiteral("basic.products.detail"), [&] { return new ProductDetailDialog(list->at(0), products); },
                600);
        }
    }
    if (auto *combos = qobject_cast<ProductComboPage *>(over(QStringLiteral("basic.combos")))) {
        ProductComboListController *list = combos->controller();
        waitFor([&] { return !list->loading() && list->count() > 0; }, 5000);
        if (list->count() > 0)
            shootDialog(QStringLiteral("basic.combos.detail"),
                        [&] { return new ProductComboDetailDialog(list->at(0), combos); });
    }
    if (auto *suppliers = qobject_cast<SuppliersPage *>(over(QStringLiteral("basic.suppliers")))) {
        SupplierListController &list = suppliers->controller();
        // Holds a copy of the first supplier, or nothing when the list is empty. The form takes
        // the optional as it is, so the shot is taken in both cases. The warehouse and category
        // blocks below follow the same pattern.
        std::optional<Supplier> first;
        if (!list.items().isEmpty())
            first = list.items().first();
        shootDialog(QStringLiteral("basic.suppliers.edit"),
                    [&] { return new SupplierFormDialog(first, list, suppliers); });
    }
    if (auto *warehouses = qobject_cast<WarehousesPage *>(over(QStringLiteral("basic.warehouses")))) {
        WarehouseListController &list = warehouses->controller();
        std::optional<Warehouse> first;
        if (!list.items().isEmpty())
            first = list.items().first();
        shootDialog(QStringLiteral("basic.warehouses.edit"),
                    [&] { return new WarehouseFormDialog(first, list, warehouses); });
    }
    if (auto *categories = qobject_cast<CategoriesPage *>(over(QStringLiteral("basic.categories")))) {
        CategoryListController &list = categories->controller();
        std::optional<Category> first;
        if (!list.items().isEmpty())
            first = list.items().first();
        shootDialog(QStringLiteral("basic.categories.edit"),
                    [&] { return new CategoryFormDialog(first, list, categories); });
    }
    if (auto *equipment = qobject_cast<EquipmentPage *>(over(QStringLiteral("basic.equipment"))))
        shootDialog(
            QStringLiteral("basic.equipment.new"),
            [&] { return new EquipmentFormDialog(*equipment->controller(), std::nullopt, equipment); }, 600);
    if (auto *budgets = qobject_cast<PurchaseBudgetsPage *>(over(QStringLiteral("purchases.budgets")))) {
        // The dialog opens on the month in which the program runs, so its year and month differ
        // between pictures taken in different months. The date is read once, which keeps the sizes
        // consistent with one another.
        const QDate today = QDate::currentDate();
        shootDialog(QStringLiteral("purchases.budgets.new"), [&] {
            return new BudgetEditorDialog(budgets->controller(), std::nullopt, today.year(), today.month(), budgets);
        });
    }
    if (auto *inquiries = qobject_cast<InquiriesPage *>(over(QStringLiteral("purchases.inquiries"))))
        shootDialog(
            QStringLiteral("purchases.inquiries.new"),
            [&] { return new InquiryCreateDialog(*host.api(), *inquiries->controller(), inquiries); }, 600);
    if (auto *claims = qobject_cast<ReimbursementPage *>(over(QStringLiteral("finance.reimbursements")))) {
        const QList<Reimbursement> held = claims->controller()->items();
        // Only a claim still pending can be refused, so the first such one is looked for. The
        // iterator points into the local copy above, which outlives the dialogs made from it.
        const auto pending =
            std::find_if(held.begin(), held.end(), [](const Reimbursement &r) { return r.isPending(); });
        if (pending != held.end())
            shootDialog(QStringLiteral("finance.reimbursements.reject"),
                        [&] { return new RejectReasonDialog(*pending, claims->controller(), claims); });
    }
    if (QWidget *orders = over(QStringLiteral("cloud.salesOrders")))
        shootDialog(QStringLiteral("cloud.salesOrders.ship"), [&] {
            // The dialog is given its title and its warning as plain texts, so it needs neither an
            // order nor a loaded list, only the page to open over.
            return new CloudShipDialog(QStringLiteral("发货 · CS20261226001"),
                                       QStringLiteral("单号填错买家将无法追踪物流，请核对后再提交"), orders);
        });
    for (const QString &key : {QStringLiteral("finance.receivables"), QStringLiteral("finance.payables")}) {
        // The settlement dialog over each side's list: a debt within its term and an overdue one.
        if (!prefix.isEmpty() && !key.startsWith(prefix) && !prefix.startsWith(key))
            continue;
        // Receivables and payables are two keys of one page class, and so one loop covers both.
        // The cast also rejects a null page.
        auto *debts = qobject_cast<DebtsPage *>(shell->pageFor(key));
        if (!debts)
            continue;
        shell->select(key);
        DebtListController *list = debts->controller();
        waitFor([&] { return !list->loading() && list->count() > 0; }, 5000);
        pump(300);
        // Looks for one debt per state. In the first round a settleable row within its term is
        // wanted, in the second an overdue one; the searches stop at the first match because their
        // conditions also test that no row has been found yet.
        for (const bool overdue : {false, true}) {
            std::optional<DebtRow> row;
            for (int i = 0; i < list->count() && !row; ++i)
                if (list->at(i).settleable() && list->at(i).isOverdue == overdue)
                    row = list->at(i);
            // A side whose sample debts are all within their term: the first open one, as if a fortnight late.
            for (int i = 0; i < list->count() && !row && overdue; ++i)
                if (list->at(i).settleable()) {
                    // Works on a copy, so the list on the page keeps its true state. The flag, the
                    // status and the days are changed together, because a row with only one of
                    // them set would contradict itself. With two open debts within their term, the
                    // first is shown again, now 14 days late.
                    row = list->at(i);
                    row->isOverdue = true;
                    row->status = DebtStatus::overdue;
                    row->overdueDays = 14;
                }
            // A side without any settleable debt gets no picture in this round, and the next round
            // or key goes on as usual.
            if (row)
                shootDialog(key + (overdue ? QStringLiteral(".settle.overdue") : QStringLiteral(".settle")),
                            [&] { return new DebtSettleDialog(*row, list, debts); });
        }
    }
    if (prefix.isEmpty() || QStringLiteral("crm.performance").startsWith(prefix) ||
        prefix.startsWith(QStringLiteral("crm.performance"))) {
        // The sales ranking, the performance page's second tab.
        if (auto *performance = qobject_cast<CrmPerformancePage *>(shell->pageFor(QStringLiteral("crm.performance")))) {
            shell->select(QStringLiteral("crm.performance"));
            // The tab is chosen by its number, so a tab inserted before the ranking would change
            // what this picture shows.
            performance->tabs()->setCurrentIndex(1);
            for (const QSize size : sizes) {
                host.resize(size);
                pump(450);
                save(&host, QStringLiteral("%1/crm.performance.ranking%2.png").arg(out, suffixOf(size)));
            }
            // Leaves the page on its first tab, as the sections before it do with theirs.
            performance->tabs()->setCurrentIndex(0);
        }
    }
    return 0;
}
