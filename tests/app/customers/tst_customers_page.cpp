/*
 * Shows the customers page in a window against a fake server and checks both what the user sees
 * and which requests leave the page. A test builds its own Page, sets rows, summary, delays or
 * failures on the fake, then signs in, installs the routes and shows the page, in that order. From
 * there it acts through mouse clicks, typed keys or direct widget calls, and waits on the request
 * count, the toast or the list's view. The fake's settings can be changed after the first load and
 * then shape later answers. Request counts run from the start of the test, so a step added early
 * on shifts the numbers expected after it.
 */
#include "app/screens/customers/customer_form_dialog.h"
#include "app/screens/customers/customers_page.h"
#include "app/screens/customers/widgets/customer_table.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_page.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_customers.h"
#include "session_fixture.h"
#include "table_actions.h"
#include "widget_finders.h"
#include "widget_input.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// Positions of the table's columns from the left, 0 for cNumber up to 12 for cActions. They are
// handed to cellAt(), columnWidth() and index() as plain ints, so a column added or moved in the
// table has to be added or moved here too; otherwise the checks read a neighbouring cell.
enum Column {
    cNumber,
    cId,
    cCustomer,
    cPhone,
    cType,
    cLevel,
    cDiscount,
    cDebt,
    cLimit,
    cAmount,
    cCount,
    cStatus,
    cActions
};

// Builds one record as the server would send it. The extra fields come by value, so the insertions
// change only this copy, and since id and name go in last they win over the same keys in `more`.
// Fields not given are absent from the record, which several cell checks depend on.
QJsonObject customer(qint64 id, const QString &name, QJsonObject more = {})
{
    more.insert("id", id);
    more.insert("name", name);
    return more;
}

// Presses one of the row's buttons by its place in the actions cell: 0 edits, 1 switches the
// status, 2 deletes. Tests also press disabled buttons through it, to show that nothing follows.
void clickAction(ErpDataTableView *table, int row, int action)
{
    erpClickTableAction(table, row, cActions, action);
}

// value() hands back a default-made action when the row has no button at that index, where at()
// would stop the run on an assertion.
bool actionEnabled(ErpDataTableView *table, int row, int action)
{
    return table->cellAt(row, cActions).actions.value(action).enabled;
}

// What one test needs, made new for each. Members are destroyed in reverse order, so the fixture
// with its server goes first and the customers its routes read go last; swapping the two
// declarations would break that. `page` is a plain pointer that this struct never deletes, null
// until the page has been shown.
struct Page {
    FakeCustomers customers; // outlives the server's routes
    SessionFixture f;
    CustomersPage *page = nullptr;

    // Returns false when the sign-in fails or when the list is still a skeleton after 3 seconds.
    // True means only that the first read has ended: the view may be rows, empty or error, so a
    // test that cares checks which one.
    bool open(QSize size = QSize(1440, 900))
    {
        if (!f.signIn())
            return false;
        // The routes have to be in place before the page is shown, because showing it sets off the
        // first read. Whatever the test put on `customers` before open() therefore already applies
        // to that read.
        customers.install(f.server);
        page = f.show<CustomersPage>(size);
        return QTest::qWaitFor([this] { return page->listBody()->view() != ErpPagedView::skeleton; }, 3000);
    }
    ErpDataTableView *table() const { return page->tableView(); }
    // An empty string stands for no toast on show, so one comparison covers both the text and
    // whether there is a toast at all.
    QString toast() const { return f.toasts()->isShowing() ? f.toasts()->currentText() : QString(); }
    // Counts list reads since the server started, the first load included: it is 1 right after
    // open(), and each later read adds one.
    int gets() const { return f.server.count("/master/customers", "GET"); }
};

} // namespace

class TestCustomersPage : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test, so the pages are built under the light theme and the colour
    // checks compare against the same tokens.
    void initTestCase() { ErpTheme::apply(*qApp, ErpTheme::light()); }
    void debtorsSuffix_data();
    void debtorsSuffix();
    void figures();
    void cells();
    void rateText_data();
    void rateText();
    void tableWidth();
    void toolbarFilters();
    void emptyStates();
    void formToasts();
    void closedFormChangesNothing();
    void toggleRunsOnce();
    void deleteAsksFirst();
    void failedWritesToast();
    void writeWithoutAClearAnswerReadsTheListAgain();
    void customerWithoutAnIdOffersNoWrite();
    void failedFirstLoad();
    void failedReloadIsShown();
    void shortWindowScrolls();
    void loadMoreNearTheEnd();
};

void TestCustomersPage::debtorsSuffix_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("debtors");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("no customers: no suffix") << 0 << 0 << "";
    QTest::newRow("a third") << 3 << 1 << "占 33%";
    QTest::newRow("two thirds round up") << 3 << 2 << "占 67%";
    QTest::newRow("nobody owes") << 8 << 0 << "占 0%";
}

// The suffix is a static function of the summary, so it is checked without a page or server; only
// the two fields it needs are filled.
void TestCustomersPage::debtorsSuffix()
{
    QFETCH(int, total);
    QFETCH(int, debtors);
    QFETCH(QString, suffix);
    CustomerSummary s;
    s.total = total;
    s.debtCount = debtors;
    QCOMPARE(CustomersPage::debtorsSuffix(s), suffix);
}

// Does the steps of open() by hand, because open() returns only after the load has ended and the
// cards' loading state would be over by then.
void TestCustomersPage::figures()
{
    Page p;
    // Holds the first answer back for 150 ms, which leaves time to see the cards loading right
    // after the page is shown.
    p.customers.delayMs = 150;
    p.customers.rows = {customer(1, "散客")};
    // The summary says 3 customers while a single row is served, so a card that counted loaded
    // rows would show 1 and fail. The debt comes as text with one decimal and has to appear
    // grouped with two: "12345.6" becomes 12,345.60.
    p.customers.summary = QJsonObject{{"total", 3}, {"active", 2}, {"debt_total", "12345.6"}, {"debt_count", 1}};
    QVERIFY(p.f.signIn());
    p.customers.install(p.f.server);
    p.page = p.f.show<CustomersPage>();
    auto *total = erpChild<ErpStatCard>(p.page, "customerTotalCard");
    auto *active = erpChild<ErpStatCard>(p.page, "customerActiveCard");
    auto *debt = erpChild<ErpStatCard>(p.page, "customerDebtCard");
    auto *debtors = erpChild<ErpStatCard>(p.page, "customerDebtorsCard");
    QVERIFY(total->isLoading());
    QTRY_COMPARE_WITH_TIMEOUT(p.page->listBody()->view(), ErpPagedView::rows, 3000);
    QVERIFY(!total->isLoading());
    QCOMPARE(p.page->page()->title(), QStringLiteral("客户管理"));
    QCOMPARE(p.page->page()->breadcrumbs(), (QStringList{"首页", "基础资料", "客户管理"}));
    // The server's figures over every customer the filters match, not the loaded rows.
    QCOMPARE(total->value(), QStringLiteral("3"));
    QCOMPARE(total->accent(), ErpTheme::brand());
    QCOMPARE(active->value(), QStringLiteral("2"));
    QCOMPARE(active->accent(), ErpTheme::good());
    QCOMPARE(debt->value(), QStringLiteral("12,345.60"));
    QCOMPARE(debt->accent(), ErpTheme::pending());
    QCOMPARE(debtors->value(), QStringLiteral("1"));
    QCOMPARE(debtors->accent(), ErpTheme::bad());
    QCOMPARE(debtors->suffix(), QStringLiteral("占 33%"));
    // The footer goes by the list and not by the summary: it says 1 customer where the card above
    // says 3.
    QCOMPARE(erpChild<QLabel>(p.page, "customerFooterText")->text(), QStringLiteral("共 1 位客户 · 已加载 1"));

    // Nothing owed: default accents, no suffix without customers.
    p.customers.summary = QJsonObject{{"total", 0}, {"active", 0}, {"debt_total", 0}, {"debt_count", 0}};
    // The page is the same one; the fake answers this refresh with the summary just replaced.
    QTest::mouseClick(erpChild<QPushButton>(p.page, "customerRefresh"), Qt::LeftButton);
    // The card had shown 3, so waiting for 0 makes sure that the accents and the suffix below are
    // read after the new figures have arrived.
    QTRY_COMPARE_WITH_TIMEOUT(total->value(), QStringLiteral("0"), 3000);
    QCOMPARE(debt->accent(), ErpTheme::brand());
    QCOMPARE(debtors->accent(), ErpTheme::brand());
    QCOMPARE(debtors->suffix(), QString());
}

// One page with four records, each a different case for the cells; the checks go through them in
// row order.
void TestCustomersPage::cells()
{
    Page p;
    // The debts decide the colours below: 500 against a limit of 300 is over it, 80 comes with no
    // limit at all, and 100 against 300 is within it. Amounts and rates are sent partly as text
    // and partly as numbers, and both forms have to be read.
    p.customers.rows = {
        customer(1, "散客", {{"locked", true}, {"type", "retail"}, {"sale_count", 3}, {"sale_amount", "99"}}),
        customer(2, "迪丽努尔餐厅",
                 {{"type", "wholesale"},
                  {"debt", 500},
                  {"credit_limit", 300},
                  {"member_no", "VIP7"},
                  {"name_ug", "دىلنۇر"},
                  {"discount_rate", "95.50"},
                  {"phone", "0991-4812235"}}),
        customer(3, "古丽",
                 {{"type", "hui_gou"},
                  {"type_label", "回购客户"},
                  {"debt", "80"},
                  {"name_ug", "گۈل"},
                  {"member_level", "黄金会员"},
                  {"status", 0}}),
        customer(4, "王",
                 {{"type", "retail"},
                  {"member_level_id", 2},
                  {"member_level_rate", 90},
                  {"debt", 100},
                  {"credit_limit", 300},
                  {"discount_rate", 100}}),
    };
    QVERIFY(p.open());
    ErpDataTableView *t = p.table();
    const ErpSemanticColors &sem = ErpTheme::semantic();

    // The walk-in customer: a lock after the name, one line, delete greyed; edit and toggle stay.
    QCOMPARE(t->cellAt(0, cNumber).text, QStringLiteral("1"));
    // The record's number beside the row's place: the number the points adjustment asks for.
    QCOMPARE(t->cellAt(1, cNumber).text, QStringLiteral("2"));
    QCOMPARE(t->cellAt(1, cId).text, QString::number(p.customers.rows.at(1).value("id").toInteger()));
    QCOMPARE(t->cellAt(0, cCustomer).trailingIcon, QStringLiteral("lock"));
    QCOMPARE(t->cellAt(0, cCustomer).second, QString());
    QCOMPARE(t->cellAt(0, cPhone).text, QStringLiteral("—"));
    QVERIFY(actionEnabled(t, 0, 0));
    QVERIFY(actionEnabled(t, 0, 1));
    QVERIFY(!actionEnabled(t, 0, 2));
    // This record has no type_label, so the page's own word for "retail" is shown; the third row
    // sends a label and gets exactly that one.
    QCOMPARE(t->cellAt(0, cType).text, QStringLiteral("零售"));
    QCOMPARE(t->cellAt(0, cDiscount).text, QStringLiteral("—"));
    QCOMPARE(t->cellAt(0, cDebt).text, QStringLiteral("—"));
    QCOMPARE(t->cellAt(0, cAmount).text, QStringLiteral("¥99.00"));

    // A debt over its limit: both in the danger colour; the member number before the Uyghur name.
    QCOMPARE(t->cellAt(1, cCustomer).second, QStringLiteral("会员号 VIP7"));
    QCOMPARE(t->cellAt(1, cCustomer).trailingIcon, QString());
    QCOMPARE(t->cellAt(1, cDebt).text, QStringLiteral("¥500.00"));
    QCOMPARE(t->cellAt(1, cDebt).color, sem.dangerColor);
    QCOMPARE(t->cellAt(1, cLimit).text, QStringLiteral("¥300.00"));
    QCOMPARE(t->cellAt(1, cLimit).color, sem.dangerColor);
    // The rate arrives as "95.50" and loses its trailing zero.
    QCOMPARE(t->cellAt(1, cDiscount).text, QStringLiteral("95.5%"));
    QCOMPARE(t->cellAt(1, cDiscount).color, sem.successColor);
    QCOMPARE(t->cellAt(1, cType).color, sem.warningColor);
    QCOMPARE(t->cellAt(1, cPhone).text, QStringLiteral("0991-4812235"));
    QVERIFY(t->cellAt(1, cPhone).monospace);
    QVERIFY(actionEnabled(t, 1, 2));

    // No limit: the debt in the warning colour and the limit as a dash; the server's type label; disabled faded.
    QCOMPARE(t->cellAt(2, cCustomer).second, QStringLiteral("گۈل"));
    QCOMPARE(t->cellAt(2, cDebt).color, sem.warningColor);
    QCOMPARE(t->cellAt(2, cLimit).text, QStringLiteral("—"));
    QCOMPARE(t->cellAt(2, cType).text, QStringLiteral("回购客户"));
    QCOMPARE(t->cellAt(2, cType).color, sem.successColor);
    QCOMPARE(t->cellAt(2, cLevel).text, QStringLiteral("黄金会员"));
    QCOMPARE(t->cellAt(2, cStatus).text, QStringLiteral("停用"));
    // The button's tip says what a press would do, not the present state: a disabled customer is
    // offered enabling. The last row sends no status, counts as active and is offered disabling.
    QCOMPARE(t->cellAt(2, cActions).actions.value(1).toolTip, QStringLiteral("启用"));
    QCOMPARE(t->tableModel()->rowOpacityAt(2), 0.55);
    QCOMPARE(t->tableModel()->rowOpacityAt(1), 1.0);

    // Within its limit: the warning colour, the limit muted; a retail member's level rate.
    QCOMPARE(t->cellAt(3, cDebt).color, sem.warningColor);
    QCOMPARE(t->cellAt(3, cLimit).color, sem.textMuted);
    // The customer's own rate is 100, which is no discount, and the member level's rate is 90; the
    // cell shows the level's.
    QCOMPARE(t->cellAt(3, cDiscount).text, QStringLiteral("90%"));
    // Only the level's id was sent, not its name. The level cell stays a dash, although the
    // level's rate is used in the discount cell.
    QCOMPARE(t->cellAt(3, cLevel).text, QStringLiteral("—"));
    QCOMPARE(t->cellAt(3, cActions).actions.value(1).toolTip, QStringLiteral("停用"));
}

// Two decimals at most, without trailing zeros. 88.885 has to come out as 88.89 even though that
// decimal has no exact binary form, so a change in how the rate is rounded shows up here first.
void TestCustomersPage::rateText_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 95.0 << "95";
    QTest::newRow("one decimal") << 92.5 << "92.5";
    QTest::newRow("two decimals") << 88.88 << "88.88";
    QTest::newRow("95.50") << 95.50 << "95.5";
    QTest::newRow("rounded to two") << 88.885 << "88.89";
}

void TestCustomersPage::rateText()
{
    QFETCH(double, rate);
    QFETCH(QString, text);
    QCOMPARE(CustomerTable::trimRate(rate), text);
}

// Checks both directions of one layout rule: in a narrow window the customer column shrinks, in a
// wide one it takes the spare room, and the actions column keeps the same width in both.
void TestCustomersPage::tableWidth()
{
    Page p;
    p.customers.rows = {customer(1, "甲")};
    QVERIFY(p.open(QSize(1000, 800)));
    // Narrower than its columns (1230): the table fits its place, the customer column giving up width first, and
    // the actions keep what their buttons need (more than the 90 declared).
    QCOMPARE(p.table()->tableWidth(), p.table()->viewport()->width());
    // No range on the horizontal scroll bar: the columns were fitted into the view, not pushed out
    // of it.
    QCOMPARE(p.table()->horizontalScrollBar()->maximum(), 0);
    // 170 is the customer column's declared width; below that, it has given some up.
    QVERIFY(p.table()->columnWidth(cCustomer) < 170);
    const int actions = p.table()->columnWidth(cActions);
    QVERIFY(actions >= 90);
    QCOMPARE(actions, p.table()->contentWidth(cActions));
    QVERIFY(p.table()->cutColumns().isEmpty());

    p.f.window->resize(1800, 800);
    // The new width reaches the table only once the layout has run, so the test waits for it
    // before measuring columns.
    QTRY_VERIFY_WITH_TIMEOUT(p.table()->tableWidth() > 1230, 2000);
    // The spare width goes to the customer column alone.
    QCOMPARE(p.table()->columnWidth(cCustomer), 170 + p.table()->tableWidth() - (1230 - 90 + actions));
    QCOMPARE(p.table()->columnWidth(cActions), actions);
    QCOMPARE(p.table()->columnWidth(cPhone), 124);
}

// Walks the toolbar step by step with a running count of list reads, from 1 after the first load
// to 8 at the end. Each step waits for its own read before the next begins, so no request can be
// credited to the wrong control.
void TestCustomersPage::toolbarFilters()
{
    Page p;
    p.customers.rows = {customer(1, "甲")};
    QVERIFY(p.open());
    auto *search = erpChild<QLineEdit>(p.page, "customerSearch");
    auto *clearSearch = erpChild<QAction>(p.page, "customerSearchClear");
    auto *clearFilters = erpChild<QPushButton>(p.page, "customerClearFilters");
    auto *type = erpChild<QComboBox>(p.page, "customerTypeFilter");
    auto *debt = erpChild<ErpChip>(p.page, "customerDebtOnly");
    QCOMPARE(search->width(), 260);
    QCOMPARE(type->width(), 130);
    QStringList types;
    for (int i = 0; i < type->count(); ++i)
        types << type->itemText(i);
    // The order matters as well as the words: the next step picks index 4, "VIP回购", and expects
    // vip_hui_gou to be sent.
    QCOMPARE(types, (QStringList{"全部类型", "零售", "批发", "回购", "VIP回购", "线上"}));
    QVERIFY(!clearSearch->isVisible());
    QVERIFY(!clearFilters->isVisible());

    // Type, status and debt-only each reload with their key.
    erpChoose(type, 4);
    QTRY_COMPARE_WITH_TIMEOUT(p.gets(), 2, 3000);
    QCOMPARE(p.f.server.requests().last().filterPairs(), QStringList{"type=vip_hui_gou"});
    QVERIFY(clearFilters->isVisible());
    // Segment 2 stands for disabled customers and sends status=0; segment 0 is the unfiltered one,
    // as the check after clearing shows.
    erpChild<ErpSegmentedButton>(p.page, "customerStatusFilter")->segment(2)->click();
    QTRY_COMPARE_WITH_TIMEOUT(p.gets(), 3, 3000);
    debt->click();
    QTRY_COMPARE_WITH_TIMEOUT(p.gets(), 4, 3000);
    // Filters add up: the debt-only click keeps the type and status chosen earlier. The first list
    // gives the keys as sent, paging included, the second the filters alone in alphabetical order,
    // so the two expectations differ in order on purpose.
    QCOMPARE(p.f.server.requests().last().wireKeys(), (QStringList{"page", "per_page", "type", "status", "debt_only"}));
    QCOMPARE(p.f.server.requests().last().filterPairs(), (QStringList{"debt_only=1", "status=0", "type=vip_hui_gou"}));

    // Three key presses, yet only one read may follow.
    QTest::keyClicks(search, "Ali");
    QVERIFY(clearSearch->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(p.gets(), 5, 3000); // after the debounce, once
    clearSearch->trigger();
    QCOMPARE(search->text(), QString());
    QVERIFY(!clearSearch->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(p.gets(), 6, 3000);

    // "清空筛选": every filter and the field, in one request; the controls follow.
    search->setText("x");
    // The search for "x" has to be sent before the clearing click, otherwise its delayed request
    // could fall into the count for the click.
    QTRY_COMPARE_WITH_TIMEOUT(p.gets(), 7, 3000);
    QTest::mouseClick(clearFilters, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(p.gets(), 8, 3000);
    // Emptying the search field could set off a delayed search of its own. The pause gives such a
    // request time to arrive, and the count has to stay at 8.
    QTest::qWait(400);
    QCOMPARE(p.gets(), 8);
    QCOMPARE(p.f.server.requests().last().filterPairs(), QStringList{});
    QCOMPARE(search->text(), QString());
    QCOMPARE(type->currentIndex(), 0);
    QVERIFY(!debt->isChecked());
    QCOMPARE(erpChild<ErpSegmentedButton>(p.page, "customerStatusFilter")->selectedIndex(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!clearFilters->isVisible(), 2000);
}

// The same empty list is worded in two ways: with no filter set the user is invited to add a
// customer, with one set to clear the filters.
void TestCustomersPage::emptyStates()
{
    Page p;
    QVERIFY(p.open());
    QCOMPARE(p.page->listBody()->view(), ErpPagedView::empty);
    // The pointer is taken once and read again after the filter changes: the page rewrites this
    // one widget and does not replace it.
    ErpEmptyState *empty = p.page->listBody()->emptyState();
    QCOMPARE(empty->title(), QStringLiteral("还没有客户"));
    QCOMPARE(empty->message(), QStringLiteral("新增客户后即可在下单时选择、并跟踪欠款"));
    QCOMPARE(empty->actionButton()->text(), QStringLiteral("新增客户"));

    erpChild<ErpChip>(p.page, "customerDebtOnly")->click();
    QTRY_COMPARE_WITH_TIMEOUT(empty->title(), QStringLiteral("没有符合条件的客户"), 3000);
    QCOMPARE(empty->message(), QStringLiteral("试试放宽筛选条件，或清空搜索关键词"));
    QCOMPARE(empty->actionButton()->text(), QStringLiteral("清空筛选"));
    // Waits until no read is on its way, so that `before` is a settled count and the one read
    // added afterwards belongs to the click.
    QTRY_VERIFY_WITH_TIMEOUT(!p.page->listBase().loading(), 3000);
    const int before = p.gets();
    QTest::mouseClick(empty->actionButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(p.gets(), before + 1, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(empty->title(), QStringLiteral("还没有客户"), 3000);
}

// Creates and then edits through the real dialog. Each saved form is followed by one more list
// read, which takes the count from 1 to 2 and then to 3.
void TestCustomersPage::formToasts()
{
    Page p;
    p.customers.rows = {customer(5, "古丽", {{"phone", "13899801276"}})};
    QVERIFY(p.open());

    QTest::mouseClick(erpChild<QPushButton>(p.page, "customerCreate"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<CustomerFormDialog>(), 2000);
    auto *dialog = erpShownDialog<CustomerFormDialog>();
    erpChild<QLineEdit>(dialog, "customerName")->setText("阿依");
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(p.toast(), QStringLiteral("客户已创建"), 3000);
    QCOMPARE(p.gets(), 2); // the list was read again before the toast
    QCOMPARE(p.f.server.count("/master/customers", "POST"), 1);

    // A click on the row (outside its buttons) edits.
    const QRect nameCell = p.table()->visualRect(p.table()->model()->index(0, cCustomer));
    QTest::mouseClick(p.table()->viewport(), Qt::LeftButton, {}, nameCell.center());
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<CustomerFormDialog>(), 2000);
    // Looked up anew, because the pointer from the create form belongs to a dialog that is already
    // closed.
    dialog = erpShownDialog<CustomerFormDialog>();
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("编辑客户"));
    QCOMPARE(erpChild<QLineEdit>(dialog, "customerPhone")->text(), QStringLiteral("13899801276"));
    // Nothing was changed in the form, and saving still sends one PUT.
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(p.toast(), QStringLiteral("客户已更新"), 3000);
    QCOMPARE(p.f.server.count("/master/customers/5", "PUT"), 1);
    QCOMPARE(p.gets(), 3);
}

void TestCustomersPage::closedFormChangesNothing()
{
    Page p;
    p.customers.rows = {customer(5, "古丽")};
    QVERIFY(p.open());
    // The first round leaves by the close button, the second by cancel. The name is changed each
    // time, so there is an edit to throw away.
    for (int way = 0; way < 2; ++way) {
        clickAction(p.table(), 0, 0);
        QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<CustomerFormDialog>(), 2000);
        auto *dialog = erpShownDialog<CustomerFormDialog>();
        erpChild<QLineEdit>(dialog, "customerName")->setText("改了");
        if (way == 0)
            dialog->closeButton()->click();
        else
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<CustomerFormDialog>(), 2000);
    }
    // Leaves time for a request that ought not to come; without the pause the counts could be read
    // too early to notice it.
    QTest::qWait(100);
    QCOMPARE(p.gets(), 1);
    QCOMPARE(p.f.server.count("/master/customers/5"), 0);
    QCOMPARE(p.toast(), QString());
}

void TestCustomersPage::toggleRunsOnce()
{
    // The row's buttons are disabled from the press until the list has been read again after it.
    Page p;
    p.customers.rows = {customer(7, "甲"), customer(8, "乙")};
    // The write stays open for 200 ms, and the second press and the press on edit fall into that
    // time.
    p.customers.writeAnswer = FakeResponse::json(QJsonObject{}).delayed(200);
    QVERIFY(p.open());
    clickAction(p.table(), 0, 1);
    clickAction(p.table(), 0, 1);
    clickAction(p.table(), 0, 0);
    QVERIFY(!actionEnabled(p.table(), 0, 1));
    QVERIFY(!actionEnabled(p.table(), 0, 2));
    QVERIFY(actionEnabled(p.table(), 1, 1)); // another row stays free
    QVERIFY(!erpShownDialog<CustomerFormDialog>());
    // Set after the first load and while the write is still open, so it slows only the read that
    // follows the write. The count reaches 2 when that read arrives at the server, 1.5 seconds
    // before its answer, which leaves a gap in which the row has to be blocked still.
    p.customers.delayMs = 1500; // the refresh after the write takes a while
    QTRY_COMPARE_WITH_TIMEOUT(p.gets(), 2, 3000);
    QVERIFY(!actionEnabled(p.table(), 0, 1));
    clickAction(p.table(), 0, 1);
    // The toast comes after the slow read has been answered, and the row's buttons are free again
    // by then.
    QTRY_COMPARE_WITH_TIMEOUT(p.toast(), QStringLiteral("已停用"), 3000);
    QVERIFY(actionEnabled(p.table(), 0, 1));
    QCOMPARE(p.f.server.count("/master/customers/7", "PUT"), 1);
    // The body names the wanted state and is not a request to flip it. The record had no status
    // and counted as active, so false is sent.
    QCOMPARE(p.f.server.requestsTo("/master/customers/7", "PUT").value(0).json(), (QJsonObject{{"status", false}}));
    QCOMPARE(p.f.toasts()->currentKind(), std::optional(ErpToastKind::success));
}

// The question's wording depends on the sales count: 12 past sales are mentioned by number, while
// a customer without any gets the plain warning that this cannot be undone. Cancelling sends
// nothing; confirming sends one DELETE and reads the list again.
void TestCustomersPage::deleteAsksFirst()
{
    Page p;
    p.customers.rows = {customer(7, "迪丽努尔餐厅", {{"sale_count", 12}}), customer(8, "新客户")};
    QVERIFY(p.open());

    clickAction(p.table(), 0, 2);
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<ErpConfirmDialog>(), 2000);
    auto *ask = erpShownDialog<ErpConfirmDialog>();
    QCOMPARE(ask->objectName(), QStringLiteral("customerDeleteDialog"));
    QStringList texts;
    // The title is looked for among all labels inside the dialog, since only the message is
    // compared through its own accessor.
    for (QLabel *l : ask->findChildren<QLabel *>())
        texts << l->text();
    QVERIFY(texts.contains(QStringLiteral("删除客户")));
    QCOMPARE(
        ask->messageLabel()->text(),
        QStringLiteral("确定删除「迪丽努尔餐厅」吗？\n该客户有 12 笔历史销售单，删除后单据上的客户信息仍会保留。"));
    QCOMPARE(ask->confirmButton()->text(), QStringLiteral("删除"));
    QTest::mouseClick(ask->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<ErpConfirmDialog>(), 2000);
    QTest::qWait(50);
    QCOMPARE(p.f.server.count("/master/customers/7", "DELETE"), 0);

    clickAction(p.table(), 1, 2);
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<ErpConfirmDialog>(), 2000);
    ask = erpShownDialog<ErpConfirmDialog>();
    QCOMPARE(ask->messageLabel()->text(), QStringLiteral("确定删除「新客户」吗？\n此操作不可撤销。"));
    QTest::mouseClick(ask->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(p.toast(), QStringLiteral("已删除「新客户」"), 3000);
    QCOMPARE(p.f.server.count("/master/customers/8", "DELETE"), 1);
    QCOMPARE(p.gets(), 2);
}

void TestCustomersPage::failedWritesToast()
{
    Page p;
    p.customers.rows = {customer(7, "甲"), customer(8, "乙")};
    // A 422 is a clear refusal: nothing was changed on the server, so its message is shown and the
    // list is not read again. The 500 in the next test is treated differently.
    p.customers.writeAnswer = FakeResponse::json(QJsonObject{{"message", "该客户有未结清欠款"}}, 422);
    QVERIFY(p.open());
    clickAction(p.table(), 1, 1);
    QTRY_COMPARE_WITH_TIMEOUT(p.toast(), QStringLiteral("该客户有未结清欠款"), 3000);
    QCOMPARE(p.f.toasts()->currentKind(), std::optional(ErpToastKind::error));
    QVERIFY(actionEnabled(p.table(), 1, 1)); // free again, the list as it was
    QCOMPARE(p.gets(), 1);

    clickAction(p.table(), 0, 2);
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<ErpConfirmDialog>(), 2000);
    // The message expected next is the same as the one the switch has just shown. Putting another
    // toast in its place first keeps the wait below from passing on the old text.
    p.f.toasts()->showToast(ErpToastKind::info, "-");
    QTest::mouseClick(erpShownDialog<ErpConfirmDialog>()->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(p.toast(), QStringLiteral("该客户有未结清欠款"), 3000);
    QCOMPARE(p.gets(), 1);
    QCOMPARE(p.table()->model()->rowCount(), 2);
}

void TestCustomersPage::writeWithoutAClearAnswerReadsTheListAgain()
{
    // The switch may have been turned (a 500 after the write): said as unknown, and the row is offered again only
    // over the list read again, so that a second press does not turn it back unseen.
    Page p;
    p.customers.rows = {customer(7, "甲"), customer(8, "乙")};
    // Unlike the 422 above, this status leaves open whether the write took effect.
    p.customers.writeAnswer = FakeResponse::json(QJsonObject{{"message", "Server Error"}}, 500);
    QVERIFY(p.open());
    clickAction(p.table(), 0, 1);
    QTRY_VERIFY_WITH_TIMEOUT(p.toast().contains(QStringLiteral("不确定操作是否成功，已刷新列表")), 3000);
    // One read for the first load and one after the unclear write; a plain refusal would have left
    // it at 1.
    QCOMPARE(p.gets(), 2);
    QVERIFY(actionEnabled(p.table(), 0, 1));
    QCOMPARE(p.f.server.count("/master/customers/7", "PUT"), 1);
}

void TestCustomersPage::customerWithoutAnIdOffersNoWrite()
{
    // A record the console cannot name: edit, switch and delete would all name no customer.
    Page p;
    // The second record is a normal one, which shows that only the row without an id is blocked
    // and not the whole table.
    p.customers.rows = {QJsonObject{{"name", "无编号"}}, customer(8, "乙")};
    QVERIFY(p.open());
    // Besides looking at the enabled state, the loop presses each button, so one that is greyed
    // but still reacts would be caught by the dialog and request checks below.
    for (int action : {0, 1, 2}) {
        QVERIFY(!actionEnabled(p.table(), 0, action));
        QVERIFY(actionEnabled(p.table(), 1, action));
        clickAction(p.table(), 0, action);
    }
    // Nor does a click on the row open its editor.
    const QRect cell = p.table()->visualRect(p.table()->model()->index(0, cPhone));
    QTest::mouseClick(p.table()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::qWait(100);
    QVERIFY(!erpShownDialog<CustomerFormDialog>());
    QVERIFY(!erpShownDialog<ErpConfirmDialog>());
    // An absent id read as a number is 0, so a write that slipped through would have gone to this
    // path.
    QCOMPARE(p.f.server.count("/master/customers/0"), 0);
    QCOMPARE(p.gets(), 1);
}

void TestCustomersPage::failedFirstLoad()
{
    // Never loaded: the failure with "重试" in place of the list, and the figures are no zeros.
    Page p;
    p.customers.rows = {customer(1, "甲")};
    p.customers.summary = QJsonObject{{"total", 1}, {"active", 1}};
    // Only one request fails. The retry further down is answered normally without the test
    // changing anything.
    p.customers.failNext = 1;
    QVERIFY(p.open());
    QCOMPARE(p.page->listBody()->view(), ErpPagedView::error);
    QCOMPARE(erpChild<QLabel>(p.page, "customerErrorText")->text(), QStringLiteral("服务繁忙"));
    auto *total = erpChild<ErpStatCard>(p.page, "customerTotalCard");
    QVERIFY(!total->isLoading());
    // A dash and not 0: the summary was never received, and a zero would read as a real figure.
    QCOMPARE(total->value(), QStringLiteral("—"));
    QCOMPARE(erpChild<ErpStatCard>(p.page, "customerDebtCard")->value(), QStringLiteral("—"));
    QTest::mouseClick(erpChild<QPushButton>(p.page, "customerRetry"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(p.page->listBody()->view(), ErpPagedView::rows, 3000);
    QCOMPARE(total->value(), QStringLiteral("1"));
}

void TestCustomersPage::failedReloadIsShown()
{
    // Rows already shown stay, and the failure is said rather than kept quiet.
    Page p;
    for (int i = 1; i <= 25; ++i)
        p.customers.rows.append(customer(i, QStringLiteral("客户%1").arg(i)));
    QVERIFY(p.open());
    QCOMPARE(p.page->listBody()->view(), ErpPagedView::rows);

    p.customers.failNext = 1;
    QTest::mouseClick(erpChild<QPushButton>(p.page, "customerRefresh"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(p.toast(), QStringLiteral("服务繁忙"), 3000);
    QCOMPARE(p.f.toasts()->currentKind(), std::optional(ErpToastKind::error));
    QCOMPARE(p.page->listBody()->view(), ErpPagedView::rows);
    // 25 customers exist and one page brings 20; the failed refresh leaves those 20 in place.
    QCOMPARE(p.table()->model()->rowCount(), 20);

    // A filter change and a further page alike.
    p.f.toasts()->showToast(ErpToastKind::info, "-");
    p.customers.failNext = 1;
    erpChoose(erpChild<QComboBox>(p.page, "customerTypeFilter"), 2);
    QTRY_COMPARE_WITH_TIMEOUT(p.toast(), QStringLiteral("服务繁忙"), 3000);
    // A read that succeeds comes in between, so the next failure is that of the further page
    // alone.
    ERP_AWAIT(p.page->listBase().refresh());
    p.f.toasts()->showToast(ErpToastKind::info, "-");
    p.customers.failNext = 1;
    QTest::mouseClick(erpChild<QPushButton>(p.page, "customerLoadMore"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(p.toast(), QStringLiteral("服务繁忙"), 3000);
    QCOMPARE(p.table()->model()->rowCount(), 20);
}

// Follows the list's height through a tall, a short and again a tall window; the last step matters
// because the limit set for the short window has to be lifted again.
void TestCustomersPage::shortWindowScrolls()
{
    Page p;
    p.customers.rows = {customer(1, "甲")};
    QVERIFY(p.open(QSize(1440, 900)));
    auto *stack = erpChild<QStackedWidget>(p.page, "customerBody");
    QTRY_VERIFY_WITH_TIMEOUT(stack->height() > 380, 2000);
    // QWIDGETSIZE_MAX is Qt's value for no maximum: in a tall window the list may grow with the
    // page.
    QCOMPARE(stack->maximumHeight(), QWIDGETSIZE_MAX);

    // Less than 520 px below the toolbar: the list keeps 380 and the page scrolls.
    p.f.window->resize(1440, 600);
    QTRY_COMPARE_WITH_TIMEOUT(stack->height(), 380, 2000);
    // The maximum is pinned as well as the height, so the list cannot stretch while the page
    // scrolls.
    QCOMPARE(stack->maximumHeight(), 380);
    p.f.window->resize(1440, 900);
    QTRY_COMPARE_WITH_TIMEOUT(stack->maximumHeight(), QWIDGETSIZE_MAX, 2000);
}

// 45 customers come in pages of 20, so the second read brings the table to 40 and leaves 5 for a
// third. A scroll position 260 px from the end asks for nothing, one 200 px from it asks for page
// 2.
void TestCustomersPage::loadMoreNearTheEnd()
{
    Page p;
    for (int i = 1; i <= 45; ++i)
        p.customers.rows.append(customer(i, QStringLiteral("客户%1").arg(i)));
    QVERIFY(p.open(QSize(1440, 600)));
    auto *more = erpChild<QPushButton>(p.page, "customerLoadMore");
    QVERIFY(more->isVisible());
    // The window is short: the page scrolls as a whole, the table showing all its rows, and the next page is asked
    // for near the end of the page's scroll.
    auto *scroll = p.page->findChild<QScrollArea *>(QStringLiteral("erpPageBodyScroll"));
    QVERIFY(scroll);
    // The table has no scroll range of its own here, so the page's bar is the one that has to
    // trigger the next read.
    QCOMPARE(p.table()->verticalScrollBar()->maximum(), 0);
    QScrollBar *bar = scroll->verticalScrollBar();
    // The bar needs a range above 240, otherwise its very first position would already count as
    // near the end.
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 240, 2000);
    bar->setValue(bar->maximum() - 260); // still more than 240 px from the end
    QTest::qWait(50);
    QCOMPARE(p.gets(), 1);
    bar->setValue(bar->maximum() - 200);
    // Read straight after the move, without a wait: the button has to change within the scroll
    // itself, which also keeps a second request from being started by a click.
    QCOMPARE(more->text(), QStringLiteral("加载中…")); // asked at once
    QVERIFY(!more->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(p.gets(), 2, 2000);
    QCOMPARE(p.f.server.requests().last().query.value("page"), QStringLiteral("2"));
    QTRY_COMPARE_WITH_TIMEOUT(p.table()->model()->rowCount(), 40, 3000);
    QCOMPARE(erpChild<QLabel>(p.page, "customerFooterText")->text(), QStringLiteral("共 45 位客户 · 已加载 40"));
}

// The test class is declared in this .cpp, not in a header, so its moc output is included right
// here at the end.
QTEST_MAIN(TestCustomersPage)
#include "tst_customers_page.moc"
