// The shell's live pages over the sample business: every menu entry's page answers F5 with a read, and a page shown
// again after a write elsewhere in the console reads again quietly, while the page on screen is left alone.
#include "app/screens/customers/customers_page.h"
#include "app/screens/finance/debt_settle_dialog.h"
#include "app/screens/finance/debts_page.h"
#include "app/screens/list/cloud_list_scaffold.h"
#include "app/screens/list/erp_data_table.h"
#include "app/screens/members/point_ledger_page.h"
#include "app/screens/page_table.h"
#include "app/state/customers/customer_list_controller.h"
#include "app/state/finance/debt_list_controller.h"
#include "app/state/members/membership_controllers.h"
#include "app/state/pos/pos_ops_controllers.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_test_await.h"
#include "erp_ui/components/erp_money_edit.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/layout/erp_desktop_keys.h"
#include "sample_business.h"
#include "shell_fixture.h"
#include "toast_probe.h"
#include "widget_finders.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <chrono>

class TestShellPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyMenuEntryAnswersF5();
    void pageShownAgainAfterAWriteReadsAgainQuietly();
    void failedReadAgainIsSaidAndKeepsTheRows();
    void listsThatEmptyOnRefreshKeepTheirRowsWhenReadAgain();
    void pageShownWhileAnOlderReadRunsReadsAgainAfterIt();
};

namespace {
// The console signed in to the sample business, every page made and every first read answered.
struct SampleConsole {
    ShellFixture f;
    std::shared_ptr<SampleBusiness::State> business;

    bool start()
    {
        business = SampleBusiness::install(f.server); // later routes win: the sample's sign-in over the fixture's
        f.start();
        f.signInThroughUi(SampleBusiness::account, SampleBusiness::password);
        if (!QTest::qWaitFor([this] { return f.shell() && f.shell()->isVisible(); }, 20000))
            return false;
        if (!QTest::qWaitForWindowActive(f.host.get()))
            return false;
        return QTest::qWaitFor([this] { return f.shell()->pagesWaiting() == 0 && idle(); }, 60000);
    }
    QuarnShell *shell() const { return f.shell(); }
    ErpApiClient *api() const { return f.host->api(); }
    bool idle() const { return api()->inFlight() == 0 && api()->waiting() == 0; }
    int reads() const
    {
        const QList<FakeRequest> log = f.server.requests();
        return int(std::count_if(log.begin(), log.end(), [](const FakeRequest &r) { return r.method == "GET"; }));
    }
};

QStringList menuKeys(const QuarnShell *shell)
{
    QStringList keys;
    for (const ErpNavGroup &g : shell->menus())
        for (const ErpNavItem &i : g.items)
            keys << i.key;
    return keys;
}

// The row of a named partner in the receivables as read.
std::optional<DebtRow> debtOf(const DebtListController &list, const QString &party)
{
    for (const DebtRow &r : list.items())
        if (r.partyName == party && r.settleable())
            return r;
    return std::nullopt;
}

std::optional<Customer> customerNamed(const CustomerListController &list, const QString &name)
{
    for (const Customer &c : list.items())
        if (c.name == name)
            return c;
    return std::nullopt;
}
} // namespace

void TestShellPages::initTestCase()
{
    // The holds' poll would read on its own; these tests count the reads that F5 and a page shown again send.
    PosHoldController::setPollIntervalForTests(std::chrono::hours(1));
}

void TestShellPages::everyMenuEntryAnswersF5()
{
    SampleConsole c;
    QVERIFY(c.start());
    const QStringList keys = menuKeys(c.shell());
    QVERIFY(keys.size() >= 78);
    QStringList silent;
    for (const QString &key : keys) {
        c.shell()->select(key);
        QWidget *page = c.shell()->currentPage();
        QVERIFY2(page && page == c.shell()->builtPageFor(key), qPrintable(key));
        // The page's refresh action is free once its reads have been answered.
        QVERIFY2(QTest::qWaitFor([&] { return c.idle(); }, 20000), qPrintable(key));
        if (!QTest::qWaitFor([&] { return ErpDesktopKeys::refreshActionOf(page) != nullptr; }, 2000)) {
            silent << key + QStringLiteral(" (no refresh action)");
            continue;
        }
        // F5 where the user is: the focus inside the page, as after a click on one of its parts.
        ErpDesktopKeys::refreshActionOf(page)->setFocus(Qt::OtherFocusReason);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus && page->isAncestorOf(focus), qPrintable(key));
        const int before = c.reads();
        QTest::keyClick(focus, Qt::Key_F5);
        if (!QTest::qWaitFor([&] { return c.reads() > before; }, 5000))
            silent << key + QStringLiteral(" (F5 read nothing)");
        QVERIFY(QTest::qWaitFor([&] { return c.idle(); }, 20000));
    }
    QVERIFY2(silent.isEmpty(), qPrintable(silent.join(QStringLiteral(", "))));
}

void TestShellPages::pageShownAgainAfterAWriteReadsAgainQuietly()
{
    SampleConsole c;
    QVERIFY(c.start());
    auto *customers = dynamic_cast<CustomersPage *>(c.shell()->builtPageFor(QStringLiteral("basic.customers")));
    auto *debts = dynamic_cast<DebtsPage *>(c.shell()->builtPageFor(QStringLiteral("finance.receivables")));
    QVERIFY(customers && debts);
    const std::optional<Customer> hotelBefore = customerNamed(customers->controller(), QStringLiteral("红山宾馆"));
    QVERIFY(hotelBefore && hotelBefore->debt > 800);
    // Reads of the list from its first page (scrolling to the end reads the next page, which is no read again).
    const auto customerReads = [&c] {
        const QList<FakeRequest> log = c.f.server.requestsTo("/master/customers", "GET");
        return int(
            std::count_if(log.begin(), log.end(), [](const FakeRequest &r) { return r.query.value("page") == "1"; }));
    };
    const int signInReads = customerReads();
    // The customers page was read at sign-in and is shown now: nothing was written since, nothing is read.
    c.shell()->select(QStringLiteral("basic.customers"));
    QTest::qWait(100);
    QCOMPARE(customerReads(), signInReads);

    // On the receivables page: 800 of 红山宾馆's debt settled through its dialog.
    c.shell()->select(QStringLiteral("finance.receivables"));
    const std::optional<DebtRow> owed = debtOf(*debts->controller(), QStringLiteral("红山宾馆"));
    QVERIFY(owed);
    debts->openSettle(*owed);
    DebtSettleDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = erpShownDialog<DebtSettleDialog>()));
    dialog->amountEdit()->setText(QStringLiteral("800"));
    const int debtReads = c.f.server.count("/customer-debts", "GET");
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    // Said once the page has read its list again.
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(c.f.host.get()), QStringLiteral("收款已登记"), 10000);
    QTRY_VERIFY(c.idle());
    QCOMPARE(c.f.server.requestsTo("/customer-debts/" + QString::number(owed->id) + "/payment", "POST").size(), 1);
    // The page that wrote read its own list again, once; the customers page, hidden, read nothing yet.
    QCOMPARE(c.f.server.count("/customer-debts", "GET"), debtReads + 1);
    QCOMPARE(customerReads(), signInReads);

    // Shown again, the customers page reads again: its rows and its scroll stay until the answer is in.
    QScrollBar *scroll = customers->tableView()->verticalScrollBar();
    const int rowsBefore = customers->tableView()->model()->rowCount();
    QVERIFY(rowsBefore > 0);
    QVERIFY(scroll->maximum() > 0);
    scroll->setValue(scroll->maximum());
    const int scrolled = scroll->value();
    c.shell()->select(QStringLiteral("basic.customers"));
    // The read is on its way (no answer can come before the event loop runs again).
    QVERIFY(customers->controller().loading());
    QCOMPARE(customers->tableView()->model()->rowCount(), rowsBefore);
    QCOMPARE(customers->listBody()->view(), ErpPagedView::rows);
    QCOMPARE(scroll->value(), scrolled);
    QTRY_COMPARE(customerReads(), signInReads + 1);
    QTRY_VERIFY(!customers->controller().loading());
    const std::optional<Customer> hotelAfter = customerNamed(customers->controller(), QStringLiteral("红山宾馆"));
    QVERIFY(hotelAfter);
    QCOMPARE(qRound64(hotelAfter->debt * 100), qRound64((hotelBefore->debt - 800) * 100));

    // A write that lands while the customers page is on screen leaves it as it is, mid-edit or not...
    const std::optional<DebtRow> more = debtOf(*debts->controller(), QStringLiteral("红山宾馆"));
    QVERIFY(more);
    const ApiResult paid = ERP_AWAIT(c.api()->post(QStringLiteral("/customer-debts/%1/payment").arg(more->id),
                                                   QJsonObject{{"amount", 100}, {"method", "cash"}}));
    QVERIFY(paid.ok());
    QTest::qWait(100);
    QCOMPARE(customerReads(), signInReads + 1);
    // ...until it is shown again, once: read again after the write, it is not read again when next shown.
    c.shell()->select(QStringLiteral("finance.receivables"));
    c.shell()->select(QStringLiteral("basic.customers"));
    QTRY_COMPARE(customerReads(), signInReads + 2);
    QTRY_VERIFY(c.idle());
    c.shell()->select(QStringLiteral("finance.receivables"));
    c.shell()->select(QStringLiteral("basic.customers"));
    QTest::qWait(100);
    QCOMPARE(customerReads(), signInReads + 2);
}

void TestShellPages::failedReadAgainIsSaidAndKeepsTheRows()
{
    SampleConsole c;
    QVERIFY(c.start());
    auto *customers = dynamic_cast<CustomersPage *>(c.shell()->builtPageFor(QStringLiteral("basic.customers")));
    QVERIFY(customers);
    const int rows = customers->tableView()->model()->rowCount();
    QVERIFY(rows > 0);
    // The server fails the next read of the customers; a write is accepted meanwhile.
    c.f.server.onJson("GET", "/master/customers", QJsonObject{{"message", "服务器维护中"}}, 400);
    const DebtRow owed = [&] {
        auto *debts = dynamic_cast<DebtsPage *>(c.shell()->builtPageFor(QStringLiteral("finance.receivables")));
        return debts ? debtOf(*debts->controller(), QStringLiteral("红山宾馆")).value_or(DebtRow{}) : DebtRow{};
    }();
    QVERIFY(owed.id > 0);
    QVERIFY(ERP_AWAIT(c.api()->post(QStringLiteral("/customer-debts/%1/payment").arg(owed.id),
                                    QJsonObject{{"amount", 10}, {"method", "cash"}}))
                .ok());
    const int reads = c.f.server.count("/master/customers", "GET");
    c.shell()->select(QStringLiteral("basic.customers"));
    QTRY_VERIFY(c.f.server.count("/master/customers", "GET") > reads);
    // Said as F5 says it: the rows stay and the failure's message shows.
    QTRY_COMPARE(ToastProbe::lastText(c.f.host.get()), QStringLiteral("服务器维护中"));
    QCOMPARE(customers->tableView()->model()->rowCount(), rows);
    QCOMPARE(customers->listBody()->view(), ErpPagedView::rows);
}

void TestShellPages::listsThatEmptyOnRefreshKeepTheirRowsWhenReadAgain()
{
    SampleConsole c;
    QVERIFY(c.start());
    // The market's lists and the member centre's empty themselves on "刷新"; read again after a write they do not.
    auto *favorites = dynamic_cast<CloudListScaffoldBase *>(c.shell()->builtPageFor(QStringLiteral("cloud.favorites")));
    auto *ledger = dynamic_cast<PointLedgerPage *>(c.shell()->builtPageFor(QStringLiteral("basic.pointLedger")));
    QVERIFY(favorites && ledger);
    const int cards = favorites->listBase().count();
    const int logs = ledger->controller()->count();
    QVERIFY(cards > 0 && logs > 0);
    auto *debts = dynamic_cast<DebtsPage *>(c.shell()->builtPageFor(QStringLiteral("finance.receivables")));
    QVERIFY(debts);
    const std::optional<DebtRow> owed = debtOf(*debts->controller(), QStringLiteral("红山宾馆"));
    QVERIFY(owed);
    QVERIFY(ERP_AWAIT(c.api()->post(QStringLiteral("/customer-debts/%1/payment").arg(owed->id),
                                    QJsonObject{{"amount", 10}, {"method", "cash"}}))
                .ok());

    const int favoriteReads = c.f.server.count("/cloud-market/favorites", "GET");
    c.shell()->select(QStringLiteral("cloud.favorites"));
    QVERIFY(favorites->listBase().loading());
    QCOMPARE(favorites->listBase().count(), cards);
    QTRY_COMPARE(c.f.server.count("/cloud-market/favorites", "GET"), favoriteReads + 1);
    QTRY_VERIFY(!favorites->listBase().loading());
    QCOMPARE(favorites->listBase().count(), cards);

    const int logReads = c.f.server.count("/member-center/point-logs", "GET");
    c.shell()->select(QStringLiteral("basic.pointLedger"));
    QVERIFY(ledger->controller()->loading());
    QCOMPARE(ledger->controller()->count(), logs);
    QTRY_COMPARE(c.f.server.count("/member-center/point-logs", "GET"), logReads + 1);
    QTRY_VERIFY(!ledger->controller()->loading());
    QVERIFY(ledger->controller()->count() > 0);
    QCOMPARE(ledger->controller()->page(), 2); // the first page read again, the next one to ask for after it
}

void TestShellPages::pageShownWhileAnOlderReadRunsReadsAgainAfterIt()
{
    SampleConsole c;
    QVERIFY(c.start());
    auto *customers = dynamic_cast<CustomersPage *>(c.shell()->builtPageFor(QStringLiteral("basic.customers")));
    QVERIFY(customers);
    // The customers' answer, held until the gate opens.
    const ApiResult list =
        ERP_AWAIT(c.api()->get(QStringLiteral("/master/customers"), ApiQuery{{"page", "1"}, {"per_page", "20"}}));
    QVERIFY(list.ok());
    FakeGate gate;
    c.f.server.on("GET", "/master/customers",
                  [&gate, body = list.value()](const FakeRequest &) { return FakeResponse::json(body).heldBy(&gate); });
    const int reads = c.f.server.count("/master/customers", "GET");
    // A read of the hidden page starts, then a write is accepted elsewhere: the answer on its way may be older.
    customers->controller().refresh();
    QTRY_COMPARE(c.f.server.count("/master/customers", "GET"), reads + 1);
    auto *debts = dynamic_cast<DebtsPage *>(c.shell()->builtPageFor(QStringLiteral("finance.receivables")));
    const std::optional<DebtRow> owed = debts ? debtOf(*debts->controller(), QStringLiteral("红山宾馆")) : std::nullopt;
    QVERIFY(owed);
    QVERIFY(ERP_AWAIT(c.api()->post(QStringLiteral("/customer-debts/%1/payment").arg(owed->id),
                                    QJsonObject{{"amount", 10}, {"method", "cash"}}))
                .ok());
    // Shown while that read runs, the page sends nothing more (its refresh action is busy) ...
    c.shell()->select(QStringLiteral("basic.customers"));
    QTest::qWait(100);
    QCOMPARE(c.f.server.count("/master/customers", "GET"), reads + 1);
    // ... and reads again, once, when the older read has ended.
    gate.open();
    QTRY_COMPARE(c.f.server.count("/master/customers", "GET"), reads + 2);
    QTRY_VERIFY(c.idle() && !customers->controller().loading());
    QTest::qWait(100);
    QCOMPARE(c.f.server.count("/master/customers", "GET"), reads + 2);
}

QTEST_MAIN(TestShellPages)
#include "tst_shell_pages.moc"
