/*
 * Qt Test slots drive the salary page, its form and its list controller against a fake HTTP server
 * whose answers are built from this class's own members. The handlers capture this and read those
 * members when a request arrives, so a test can change a status, a delay or the stores between two
 * clicks and the next answer follows. Tests act through clicks or direct calls, wait for the
 * result, then check both what is shown and which requests reached the server. Request counts are
 * taken before an action and compared after it, so earlier reads must have settled first. The last
 * salary test before main uses a separate server with sample data instead of these members.
 */
#include "app/screens/finance/finance_filter_bar.h"
#include "app/screens/finance/salary_form_dialog.h"
#include "app/screens/finance/salary_page.h"
#include "app/screens/list/card_list_view.h"
#include "app/state/finance/salary_list_controller.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_desktop_keys.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_theme.h"
#include "sample_business.h"
#include "session_fixture.h"
#include "widget_finders.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <tuple>

// The salaries: the records and figures read from the answer's top level, the status filter on the wire (a new
// status supersedes the read on its way), the two questions and their steps sent once, and the salary form: its
// stores, its checks, its total and its body, kept on a refusal.
class TestSalaries : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init before and cleanup after each test function, and again for each data row,
    // so no test sees rows or settings left by another.
    void init();
    void cleanup();

    // The _data suffix ties this slot to recordsAreRead: Qt Test calls it first to fill the table
    // and then runs the test once per row.
    void recordsAreRead_data();
    void recordsAreRead();
    void summaryAndPagingAtTheTopLevel();
    void statusFilterOnTheWire();
    void newStatusSupersedesTheReadOnItsWay();
    void cardsShowTheirLinesAndButtons();
    void questionsAndStepsRunOnce();

    void formStores_data();
    void formStores();
    void titleBarHoldsRefreshAndAddIcons();
    void failedStoreListIsSaidWithRetry();
    void formChecksEachField();
    void formTotalAndBody();
    void formKeepsTheRecordUntilTheServerTakesIt();
    void periodChoicesCrossTheYear();
    void sampleBusinessSalaries();

private:
    void serve();
    SalaryPage *makePage();
    SalaryFormDialog *openForm(SalaryPage *page);

    // Owns the server, the API client and the shown widgets' session. It is rebuilt for each test,
    // so pointers taken from it must not outlive cleanup.
    std::unique_ptr<SessionFixture> m_f;
    // The server's records in list order. Approve and pay requests rewrite them in place, so a
    // later list read shows the new status.
    QList<QJsonObject> m_rows;
    QJsonArray m_stores;
    int m_storeStatus = 200;
    // Any value but 200 makes every POST under /salaries fail with the same message, creating a
    // record as well as approving or paying one.
    int m_postStatus = 200;
    int m_postDelayMs = 0;
    // The key "all" stands for a request without a status. A status with no entry gives 0, which
    // means no added delay.
    QMap<QString, int> m_delayOf; // a status' list answer delay
};

namespace {
// Amounts come in mixed JSON forms on purpose of reading both: for 4001, "amount" is the text
// "4001.00" while "basic" is the number 4001. The two step flags follow from the status: a draft
// can be approved, an approved record can be paid, a paid one offers neither. Ids divisible by 3
// belong to the second store, and even ids have an empty department.
QJsonObject record(int id, const QString &name, const QString &status, double amount)
{
    return QJsonObject{{"id", id},
                       {"employee_name", name},
                       {"department", id % 2 ? "门店" : ""},
                       {"amount", QString::number(amount, 'f', 2)},
                       {"basic", amount},
                       {"subsidy", "0.00"},
                       {"deduction", 0},
                       {"status", status},
                       {"status_label", status == "paid"       ? "已发放"
                                        : status == "approved" ? "已审批"
                                                               : "待审批"},
                       {"pay_period", "2026-12"},
                       {"store_name", id % 3 ? "乌鲁木齐旗舰店" : "喀什古城店"},
                       {"paid_at", status == "paid" ? QJsonValue("2026-12-05 11:00") : QJsonValue()},
                       {"can_approve", status == "draft"},
                       {"can_pay", status == "approved"}};
}
// Whether the question shows a label with the text (its title).
bool askShows(ErpConfirmDialog *ask, const QString &text)
{
    // Searches labels at any depth and compares the whole text, so a title that is part of a
    // longer label does not count.
    for (const QLabel *l : ask->findChildren<QLabel *>())
        if (l->text() == text)
            return true;
    return false;
}
} // namespace

// If signing in fails here, Qt Test skips the test function itself, so the tests can take a
// signed-in client for granted.
void TestSalaries::init()
{
    m_f = std::make_unique<SessionFixture>(1500);
    m_rows.clear();
    // 25 rows fill one page of 20 and leave 5 for a second. By status they are 9 drafts, 8
    // approved and 8 paid. Row index n holds id n + 1, so index 0 is a draft, index 1 approved and
    // index 2 paid; the card and button tests count on this order.
    for (int i = 1; i <= 25; ++i)
        m_rows.append(record(i, "员工" + QString::number(i),
                             i % 3 == 0   ? "paid"
                             : i % 3 == 1 ? "draft"
                                          : "approved",
                             4000 + i));
    m_stores =
        QJsonArray{QJsonObject{{"id", 1}, {"name", "乌鲁木齐旗舰店"}}, QJsonObject{{"id", 2}, {"name", "喀什古城店"}}};
    m_storeStatus = 200;
    m_postStatus = 200;
    m_postDelayMs = 0;
    m_delayOf.clear();
    // The routes are registered before signing in, on the server just created; a new fixture
    // starts without them.
    serve();
    QVERIFY(m_f->signIn());
}

void TestSalaries::cleanup()
{
    m_f.reset();
}

void TestSalaries::serve()
{
    // Filters first and pages afterwards, so the page count and the row count in the answer belong
    // to the chosen status.
    m_f->server.on("GET", "/salaries", [this](const FakeRequest &r) {
        const QString status = r.query.value("status");
        QList<QJsonObject> shown;
        for (const QJsonObject &o : std::as_const(m_rows))
            if (status.isEmpty() || o.value("status").toString() == status)
                shown.append(o);
        // The request must carry a page of at least 1: a missing one reads as 0, and the loop
        // below would then start at index -20.
        const int page = r.query.value("page").toInt();
        // Rounds up: 25 rows give 44 / 20 = 2 pages and 8 rows give 27 / 20 = 1. The max keeps an
        // empty list at one page rather than none.
        const int last = std::max<int>(1, (shown.size() + 19) / 20);
        QJsonArray items;
        for (int i = (page - 1) * 20; i < std::min<int>(shown.size(), page * 20); ++i)
            items.append(shown[i]);
        // The total is 1000 times the page number, which lets a test tell whose answer the summary
        // came from. The unpaid count is simply the number of rows matching the filter, so it also
        // shows which status was answered.
        return FakeResponse::json(QJsonObject{{"items", items},
                                              {"last_page", last},
                                              {"total_amount", 1000 * page},
                                              {"unpaid_amount", "600.5"},
                                              {"unpaid_count", int(shown.size())}})
            .delayed(m_delayOf.value(status.isEmpty() ? "all" : status));
    });
    m_f->server.on("GET", "/stores", [this](const FakeRequest &) {
        if (m_storeStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "x"}}, m_storeStatus);
        return FakeResponse::json(QJsonObject{{"data", m_stores}});
    });
    // The wildcard takes both the create request and the steps on a single record.
    m_f->server.on("POST", "/salaries*", [this](const FakeRequest &r) {
        if (m_postStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "该员工本月已有工资条"}}, m_postStatus)
                .delayed(m_postDelayMs);
        // "/salaries/2/pay" splits into three parts: "salaries", "2" and "pay". A create request
        // has fewer, so it is answered with success but adds no row to the list.
        const QStringList parts = r.path.split('/', Qt::SkipEmptyParts);
        // The row is rebuilt through record() so that its label, paid time and step flags change
        // together with the status. This happens when the request arrives, before the delayed
        // answer goes out.
        if (parts.size() == 3)
            for (QJsonObject &o : m_rows)
                if (o.value("id").toInteger() == parts.at(1).toLongLong())
                    o = record(int(o.value("id").toInteger()), o.value("employee_name").toString(),
                               parts.at(2) == "approve" ? "approved" : "paid", o.value("basic").toDouble());
        return FakeResponse::json(QJsonObject{{"message", "ok"}}).delayed(m_postDelayMs);
    });
}

SalaryPage *TestSalaries::makePage()
{
    return m_f->show<SalaryPage>(QSize(1280, 800));
}

SalaryFormDialog *TestSalaries::openForm(SalaryPage *page)
{
    QTest::mouseClick(erpChild<QPushButton>(page, "salaryAdd"), Qt::LeftButton);
    SalaryFormDialog *d = nullptr;
    // QTRY_VERIFY leaves its function with a plain return when it fails, which does not compile in
    // a function returning a pointer. The lambda gives it a void function to leave; after a
    // timeout the failure is recorded and the result here is null.
    [&] { QTRY_VERIFY((d = erpShownDialog<SalaryFormDialog>())); }();
    return d;
}

void TestSalaries::recordsAreRead_data()
{
    QTest::addColumn<QJsonValue>("flag");
    QTest::addColumn<bool>("offered");
    // Only the JSON value true offers a step.
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
    // The remaining rows hold values that loose conversion might take for true, such as 1 and the
    // text "true".
    QTest::newRow("false") << QJsonValue(false) << false;
    QTest::newRow("one") << QJsonValue(1) << false;
    QTest::newRow("text") << QJsonValue("true") << false;
    QTest::newRow("true") << QJsonValue(true) << true;
}

void TestSalaries::recordsAreRead()
{
    QFETCH(QJsonValue, flag);
    QFETCH(bool, offered);
    QJsonObject o{{"id", 3}, {"amount", "12.5"}, {"paid_at", QJsonValue::Null}};
    // An undefined flag means the key is left out altogether, which is a different case from a key
    // holding false.
    if (!flag.isUndefined()) {
        o.insert("can_approve", flag);
        o.insert("can_pay", flag);
    }
    const SalaryRow r = SalaryRow::fromJson(o);
    QCOMPARE(r.canApprove, offered);
    QCOMPARE(r.canPay, offered);
    QCOMPARE(r.amount, 12.5);
    // A JSON null and a missing key both leave the time unset, while an empty text is kept as a
    // set but empty value. The fallback "x" below would show if that last case were taken for
    // unset.
    QVERIFY(!r.paidAt);
    QVERIFY(!SalaryRow::fromJson({}).paidAt);
    QCOMPARE(SalaryRow::fromJson({{"paid_at", ""}}).paidAt.value_or("x"), QString());
    QCOMPARE(SalaryPage::cardHeight(r) > 0, true);
}

void TestSalaries::summaryAndPagingAtTheTopLevel()
{
    // The controller is used without a page here, so the reads are the ones the test asks for.
    SalaryListController c(*m_f->api);
    ERP_AWAIT(c.refresh());
    QCOMPARE(c.count(), 20);
    QVERIFY(c.hasMore());
    QCOMPARE(c.summary().totalAmount, 1000.0);
    QCOMPARE(c.summary().unpaidAmount, 600.5);
    QCOMPARE(c.summary().unpaidCount, 25);
    ERP_AWAIT(c.loadMore());
    // The second page is appended to the first: 20 + 5 = 25 rows.
    QCOMPARE(c.count(), 25);
    QVERIFY(!c.hasMore());
    QCOMPARE(c.summary().totalAmount, 2000.0); // replaced by every page's answer
    c.dispose();

    // Without "last_page" the paging ends after the first page; without "items" the summary still changes.
    m_f->server.onJson("GET", "/salaries",
                       QJsonObject{{"items", QJsonArray{record(1, "甲", "draft", 10)}}, {"total_amount", 10}});
    // A new controller reads from the fixed answers, which take the place of the paged handler
    // from here on.
    SalaryListController bare(*m_f->api);
    ERP_AWAIT(bare.refresh());
    QCOMPARE(bare.count(), 1);
    QVERIFY(!bare.hasMore());
    m_f->server.onJson("GET", "/salaries",
                       QJsonObject{{"data", QJsonArray{record(2, "乙", "draft", 10)}}, {"total_amount", 77}});
    ERP_AWAIT(bare.refresh());
    // Rows under "data" are not picked up, and the row from the previous read is gone rather than
    // kept.
    QCOMPARE(bare.count(), 0);
    QCOMPARE(bare.summary().totalAmount, 77.0);
    bare.dispose();
}

void TestSalaries::statusFilterOnTheWire()
{
    SalaryPage *page = makePage();
    QTRY_VERIFY(page->controller()->loaded());
    const FakeRequest first = m_f->server.requestsTo("/salaries").at(0);
    // No filter means the key is absent from the query, not sent empty or as "all".
    QVERIFY(!first.query.contains("status"));
    QCOMPARE(first.query.value("per_page"), QStringLiteral("20"));
    QCOMPARE(first.query.value("page"), QStringLiteral("1"));
    QTest::mouseClick(page->filterBar()->pill("paid"), Qt::LeftButton);
    // Waiting for loading to end works because the click has started the read by the time it
    // returns; otherwise the check could pass before the request was sent.
    QTRY_VERIFY(!page->controller()->loading());
    QCOMPARE(m_f->server.requestsTo("/salaries").last().query.value("status"), QStringLiteral("paid"));
    QCOMPARE(page->filterBar()->selected(), QStringLiteral("paid"));
    // The selected pill again sends nothing.
    const int reads = m_f->server.count("/salaries");
    QTest::mouseClick(page->filterBar()->pill("paid"), Qt::LeftButton);
    // A request that should not happen cannot be waited for, so this gives a stray one time to
    // arrive before the count is compared.
    QTest::qWait(50);
    QCOMPARE(m_f->server.count("/salaries"), reads);
    QTest::mouseClick(page->filterBar()->pill("all"), Qt::LeftButton);
    QTRY_VERIFY(!page->controller()->loading());
    QVERIFY(!m_f->server.requestsTo("/salaries").last().query.contains("status"));
}

void TestSalaries::newStatusSupersedesTheReadOnItsWay()
{
    // The read of every status is slow; "已发放" chosen meanwhile: its rows only, never the two mixed.
    m_delayOf.insert("all", 400);
    SalaryPage *page = makePage();
    // The slow read must have reached the server before the click, or there would be nothing on
    // its way to supersede.
    QTRY_COMPARE(m_f->server.count("/salaries"), 1);
    QTest::mouseClick(page->filterBar()->pill("paid"), Qt::LeftButton);
    QTRY_COMPARE(m_f->server.count("/salaries"), 2);
    QTRY_VERIFY(page->controller()->loaded() && !page->controller()->loading());
    // 500 ms outlasts the 400 ms delay of the first answer, so a late overwrite would show in the
    // checks below: 20 rows if it replaced the list, 28 if it were added to the 8 paid ones.
    QTest::qWait(500); // the slower answer has come and gone
    QCOMPARE(page->controller()->count(), 8);
    for (const SalaryRow &r : page->controller()->items())
        QCOMPARE(r.status, QStringLiteral("paid"));
    QCOMPARE(page->controller()->summary().unpaidCount, 8);
}

void TestSalaries::cardsShowTheirLinesAndButtons()
{
    // A draft offers one button. Setting the flags by hand afterwards shows that the buttons
    // follow the flags and not the status.
    SalaryRow r = SalaryRow::fromJson(record(1, "阿依努尔", "draft", 4200));
    r.subsidy = 300;
    r.deduction = 100.5;
    QCOMPARE(SalaryPage::periodLine(r), QStringLiteral("2026-12　乌鲁木齐旗舰店"));
    QCOMPARE(SalaryPage::partsLine(r), QStringLiteral("基本 4200.00　补贴 300.00　扣款 100.50"));
    QCOMPARE(salary::yuan(12345.6), QStringLiteral("¥12345.60")); // no group separators
    const QRect card(0, 0, 600, SalaryPage::cardHeight(r));
    QCOMPARE(SalaryPage::buttonRects(r, card).size(), 1);
    r.canPay = true;
    QCOMPARE(SalaryPage::buttonRects(r, card).size(), 2);
    r.canApprove = r.canPay = false;
    QVERIFY(SalaryPage::buttonRects(r, card).isEmpty());
    // A paid record's "发放于" line makes its card taller than one without steps or that line.
    QVERIFY(SalaryPage::cardHeight(r) < SalaryPage::cardHeight(SalaryRow::fromJson(record(3, "x", "paid", 1))));

    SalaryPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    QCOMPARE(page->list()->cardCount(), 20);
    QVERIFY(page->list()->hasTail()); // more pages remain
    QCOMPARE(erpChild<QLabel>(page, "salaryTotal")->text(), QStringLiteral("¥1000.00"));
    QCOMPARE(erpChild<QLabel>(page, "salaryUnpaid")->text(), QStringLiteral("¥600.50"));
    QCOMPARE(erpChild<QLabel>(page, "salaryUnpaidCount")->text(), QStringLiteral("25"));
    // The argument is a position in the list, not a record id: positions 0 and 2 hold ids 1 and 3.
    QCOMPARE(page->list()->buttonsOf(0).size(), 1); // a draft: "审批"
    QCOMPARE(page->list()->buttonsOf(2).size(), 0); // paid
}

void TestSalaries::questionsAndStepsRunOnce()
{
    // The delay holds the step's answer back long enough to look at the busy row while the request
    // is still open.
    m_postDelayMs = 250;
    SalaryPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    CardListView *list = page->list();
    // The buttons are areas of the list rather than child widgets, so the click goes to the
    // viewport at the centre of the button's rectangle. The row must have that button, since at()
    // requires a valid index.
    auto press = [list](int row, int button) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->buttonsOf(row).at(button).rect.center());
    };
    // Declined: nothing sent.
    press(0, 0);
    ErpConfirmDialog *ask = nullptr;
    QTRY_VERIFY((ask = erpShownDialog<ErpConfirmDialog>()));
    QVERIFY(askShows(ask, QStringLiteral("审批工资条")));
    QCOMPARE(ask->messageLabel()->text(),
             QStringLiteral("员工1（2026-12）应付 ¥4001.00。\n审批后即可发放，金额将无法再修改。"));
    QTest::mouseClick(ask->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!erpShownDialog<ErpConfirmDialog>());
    // The dialog disappearing is not enough: the page must also have finished its question before
    // the next press.
    QTRY_VERIFY(!page->asking());
    QCOMPARE(m_f->server.count("/salaries/1/approve"), 0);

    // Paying an approved record: the question, one request, the row busy until the list is read again.
    press(1, 0);
    QTRY_VERIFY((ask = erpShownDialog<ErpConfirmDialog>()));
    QVERIFY(askShows(ask, QStringLiteral("确认发放")));
    QCOMPARE(ask->messageLabel()->text(),
             QStringLiteral("将向 员工2 发放 ¥4002.00。\n发放后会同时记一笔现金支出，操作不可撤销。"));
    // Taken before confirming, so the single extra read after payment can be told from the earlier
    // ones.
    const int reads = m_f->server.count("/salaries");
    QTest::mouseClick(ask->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(m_f->server.count("/salaries/2/pay"), 1);
    // The busy state goes by record id 2, while the button lookup below uses list position 1 for
    // the same record.
    QVERIFY(page->controller()->isBusy(2));
    QVERIFY(!list->buttonsOf(1).at(0).enabled);
    // Presses the disabled button while the payment is open: no second question may appear.
    press(1, 0);
    QTest::qWait(50);
    QVERIFY(!erpShownDialog<ErpConfirmDialog>());
    QTRY_COMPARE(m_f->toasts()->currentText(), QStringLiteral("已发放"));
    // Compared without waiting, so the list must have been read again, and the row updated, by the
    // time the toast shows.
    QCOMPARE(m_f->server.count("/salaries"), reads + 1);
    QCOMPARE(m_f->server.count("/salaries/2/pay"), 1);
    QVERIFY(!page->controller()->isBusy(2));
    QCOMPARE(page->controller()->at(1).status, QStringLiteral("paid"));
    QCOMPARE(list->buttonsOf(1).size(), 0);
}

void TestSalaries::formStores_data()
{
    QTest::addColumn<QJsonArray>("stores");
    QTest::addColumn<QStringList>("offered");
    // A sole store is preselected; with two the user has to choose, so nothing is.
    QTest::addColumn<qint64>("chosen"); // 0: none
    QTest::newRow("one") << QJsonArray{QJsonObject{{"id", 2}, {"name", "喀什古城店"}}} << QStringList{"喀什古城店"}
                         << qint64(2);
    QTest::newRow("two") << QJsonArray{QJsonObject{{"id", 1}, {"name", "甲"}}, QJsonObject{{"id", 2}, {"name", "乙"}}}
                         << QStringList{"甲", "乙"} << qint64(0);
    // Stores without a positive id are dropped: one remains, chosen at once.
    QTest::newRow("without ids") << QJsonArray{QJsonObject{{"name", "无号"}}, QJsonObject{{"id", 0}, {"name", "零"}},
                                               QJsonObject{{"id", -3}, {"name", "负"}},
                                               QJsonObject{{"id", 5}, {"name", "库尔勒店"}}, QJsonValue("x")}
                                 << QStringList{"库尔勒店"} << qint64(5);
    QTest::newRow("none") << QJsonArray{} << QStringList{} << qint64(0);
}

void TestSalaries::formStores()
{
    QFETCH(QJsonArray, stores);
    QFETCH(QStringList, offered);
    QFETCH(qint64, chosen);
    m_stores = stores;
    SalaryListController c(*m_f->api);
    // Creating the form is enough to request the stores; it need not be shown.
    SalaryFormDialog d(*m_f->api, &c);
    QTRY_COMPARE(m_f->server.count("/stores"), 1);
    QTRY_VERIFY(!d.storesLoading());
    QStringList names;
    for (int i = 0; i < d.storeBox()->count(); ++i)
        names << d.storeBox()->itemText(i);
    QCOMPARE(names, offered);
    QCOMPARE(d.chosenStore().value_or(0), chosen);
    QVERIFY(!d.storeErrorLabel()->isVisible());
    c.dispose();
}

void TestSalaries::titleBarHoldsRefreshAndAddIcons()
{
    SalaryPage *page = makePage();
    auto *refresh = erpChild<QPushButton>(page, "salaryRefresh");
    // The actions are compared as an ordered list, so swapping the two buttons or adding a third
    // fails the test.
    auto *add = erpChild<QPushButton>(page, "salaryAdd");
    // Refresh, then add: two icon buttons of the kit, each saying what it does in its tool tip.
    QCOMPARE(page->actions(), (QList<QWidget *>{refresh, add}));
    QCOMPARE(refresh->toolTip(), QStringLiteral("刷新"));
    QCOMPARE(add->toolTip(), QStringLiteral("新增工资条"));
    for (QPushButton *b : {refresh, add}) {
        QVERIFY(b->text().isEmpty());
        QVERIFY(!b->icon().isNull());
        QCOMPARE(erpButtonKind(b), ErpButtonKind::outlined);
        // Width equals height, so the button is a square whatever height the style gives it.
        QCOMPARE(b->size(), QSize(b->height(), b->height()));
        QVERIFY(b->height() >= ErpMetrics::buttonHeight);
    }
    // F5 presses the page's refresh.
    QCOMPARE(ErpDesktopKeys::refreshActionOf(page), refresh);
    // The page's first read has to finish before counting, or its request could be mistaken for
    // the one the click sends.
    QTRY_VERIFY(page->controller()->loaded() && !page->controller()->loading());
    QVERIFY(refresh->isEnabled());
    const int reads = m_f->server.count("/salaries");
    QTest::mouseClick(refresh, Qt::LeftButton);
    QTRY_COMPARE(m_f->server.count("/salaries"), reads + 1);
    // The add icon opens the form.
    SalaryFormDialog *form = openForm(page);
    QVERIFY(form);
    form->reject();
}

void TestSalaries::failedStoreListIsSaidWithRetry()
{
    // Fails the store list alone; the salary list still answers, so the page opens as usual.
    m_storeStatus = 503;
    SalaryPage *page = makePage();
    SalaryFormDialog *d = openForm(page);
    QTRY_VERIFY(d->storeErrorLabel()->isVisible());
    QVERIFY(d->storeErrorLabel()->text().contains(QStringLiteral("服务暂时不可用")));
    QVERIFY(d->storeRetryButton()->isVisible());
    // The server recovers before the retry is pressed, because the handler looks at the status
    // when the request comes in.
    m_storeStatus = 200;
    m_stores = QJsonArray{QJsonObject{{"id", 1}, {"name", "乌鲁木齐旗舰店"}}};
    QTest::mouseClick(d->storeRetryButton(), Qt::LeftButton);
    QTRY_COMPARE(d->storeBox()->count(), 1);
    QVERIFY(!d->storeErrorLabel()->isVisible());
    // A successful retry also applies the preselection of a sole store, just as a first load does.
    QCOMPARE(d->chosenStore().value_or(0), 1);
}

void TestSalaries::formChecksEachField()
{
    SalaryListController c(*m_f->api);
    SalaryFormDialog d(*m_f->api, &c);
    // With two stores loaded none is preselected, which is what makes the store check fail below.
    QTRY_COMPARE(d.storeBox()->count(), 2);
    d.basicEdit()->clear();
    d.subsidyEdit()->clear();
    d.deductionEdit()->setText(".");
    // body() returns nothing when a check fails. One call leaves a message on each failing field
    // rather than stopping at the first.
    QVERIFY(!d.body());
    QCOMPARE(d.field("门店")->error().value_or(QString()), QStringLiteral("请选择门店"));
    QCOMPARE(d.field("员工姓名")->error().value_or(QString()), QStringLiteral("请填写姓名"));
    QCOMPARE(d.field("基本工资")->error().value_or(QString()), QStringLiteral("请填写有效金额"));
    QVERIFY(!d.field("补贴")->error()); // empty passes
    QCOMPARE(d.field("扣款")->error().value_or(QString()), QStringLiteral("请输入数字"));
    QVERIFY(!d.field("部门（选填）")->error());
    // amountCheck returns the message, or nothing when the text is acceptable. Blank text passes
    // here, so a required amount such as the basic pay needs its own check.
    QCOMPARE(SalaryFormDialog::amountCheck("-1").value_or(QString()), QStringLiteral("不能为负数"));
    QVERIFY(!SalaryFormDialog::amountCheck("  "));
    QCOMPARE(SalaryFormDialog::numberOf(" 12.5 "), 12.5);
    // Text that is not a number counts as 0, which lets the total be worked out while the user is
    // still typing.
    QCOMPARE(SalaryFormDialog::numberOf("."), 0.0);
    c.dispose();
}

void TestSalaries::formTotalAndBody()
{
    SalaryListController c(*m_f->api);
    // The date is passed in so that the pay period, 2026-12 here, does not depend on the day the
    // test runs.
    SalaryFormDialog d(*m_f->api, &c, nullptr, QDate(2026, 12, 27));
    QTRY_COMPARE(d.storeBox()->count(), 2);
    d.storeBox()->setCurrentIndex(1);
    d.nameEdit()->setText(" 帕提古丽 ");
    d.departmentEdit()->setText("  ");
    d.basicEdit()->setText("3800");
    d.subsidyEdit()->setText("200");
    d.deductionEdit()->setText("4000.01");
    // 3800 + 200 - 4000.01 = -0.01. The total follows the edits at once, without a call to body().
    QCOMPARE(d.totalLabel()->text(), QStringLiteral("¥-0.01"));
    // isHidden() reads the label's own flag. The dialog is not shown here, so isVisible() would be
    // false whether or not the warning was on.
    QVERIFY(!d.warningLabel()->isHidden());
    QCOMPARE(d.warningLabel()->text(), QStringLiteral("扣款不能大于「基本工资 + 补贴」"));
    QVERIFY(!d.body()); // the warning stops the save
    d.deductionEdit()->setText("4000");
    QCOMPARE(d.totalLabel()->text(), QStringLiteral("¥0.00"));
    QVERIFY(d.warningLabel()->isHidden());
    // Parts that cancel to the cent leave binary noise below zero: the total is 0.00, never "¥-0.00".
    for (const auto &[basic, subsidy, deduction] :
         {std::tuple{"0.7", "0.1", "0.8"}, std::tuple{"3800.7", "200.1", "4000.8"}}) {
        // In binary, 0.7 + 0.1 comes out just below 0.8, so comparing the raw result with zero
        // would raise the warning for a deduction that exactly matches the pay.
        d.basicEdit()->setText(basic);
        d.subsidyEdit()->setText(subsidy);
        d.deductionEdit()->setText(deduction);
        QCOMPARE(d.totalLabel()->text(), QStringLiteral("¥0.00"));
        QVERIFY(d.warningLabel()->isHidden());
    }
    d.basicEdit()->setText("3800");
    d.subsidyEdit()->setText("200");
    // Filled and then emptied, so the body has to turn an empty subsidy into 0 rather than leave
    // it out or keep 200.
    d.subsidyEdit()->clear();
    d.deductionEdit()->setText("100");
    d.methodBox()->setCurrentIndex(1);
    const std::optional<QJsonObject> body = d.body();
    QVERIFY(body);
    // The whole object is compared, so an extra key fails too: the name is trimmed, the blank
    // department is left out, and box index 1 gives store id 2 and "wechat".
    QCOMPARE(*body, (QJsonObject{{"store_id", 2},
                                 {"pay_period", "2026-12"},
                                 {"employee_name", "帕提古丽"},
                                 {"basic", 3800},
                                 {"subsidy", 0},
                                 {"deduction", 100},
                                 {"payment_method", "wechat"}}));
    QVERIFY(!body->contains("amount"));
    c.dispose();
}

void TestSalaries::formKeepsTheRecordUntilTheServerTakesIt()
{
    m_postStatus = 422;
    SalaryPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    SalaryFormDialog *d = openForm(page);
    QTRY_COMPARE(d->storeBox()->count(), 2);
    d->storeBox()->setCurrentIndex(0);
    d->nameEdit()->setText("阿卜杜拉");
    d->basicEdit()->setText("3800");
    // Creating a record posts to the same path as the list read, so these counts name the method.
    const int reads = m_f->server.count("/salaries", "GET");
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(d->banner()->text(), QStringLiteral("该员工本月已有工资条"));
    // The same dialog must still be open, with its input kept, and the refused record must not
    // cause a read of the list.
    QCOMPARE(erpShownDialog<SalaryFormDialog>(), d);
    QCOMPARE(d->nameEdit()->text(), QStringLiteral("阿卜杜拉"));
    QCOMPARE(m_f->server.count("/salaries", "GET"), reads);
    m_postStatus = 200;
    // Pressing submit again without retyping shows that the form is usable after a refusal;
    // together with the first try this makes two POSTs.
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_VERIFY(!erpShownDialog<SalaryFormDialog>());
    QTRY_COMPARE(m_f->toasts()->currentText(), QStringLiteral("工资条已创建"));
    QCOMPARE(m_f->server.count("/salaries", "GET"), reads + 1);
    QCOMPARE(m_f->server.count("/salaries", "POST"), 2);
}

void TestSalaries::periodChoicesCrossTheYear()
{
    SalaryListController c(*m_f->api);
    SalaryFormDialog d(*m_f->api, &c, nullptr, QDate(2027, 1, 15));
    QCOMPARE(d.period(), QStringLiteral("2027-01"));
    // Twelve months running backwards from the given date: index 0 is 2027-01, index 1 steps into
    // 2026-12, index 3 is 2026-10 and index 11 is 2026-02.
    const QStringList periods = d.periodChoices();
    QCOMPARE(periods.size(), 12);
    QCOMPARE(periods.first(), QStringLiteral("2027-01"));
    QCOMPARE(periods.at(1), QStringLiteral("2026-12"));
    QCOMPARE(periods.last(), QStringLiteral("2026-02"));
    d.setPeriod(periods.at(3));
    QCOMPARE(d.periodEdit()->text(), QStringLiteral("2026-10"));
    c.dispose();
}

void TestSalaries::sampleBusinessSalaries()
{
    // A separate server, so the rows, stores and delays set up in init play no part here.
    FakeServer server;
    const auto business = SampleBusiness::install(server);
    std::unique_ptr<ErpApiClient> api = SampleBusiness::signedInClient(server);
    QVERIFY(api);
    SalaryListController c(*api);
    ERP_AWAIT(c.refresh());
    QVERIFY(c.hasMore()); // more than one page
    QSet<QString> stores;
    // The second page is loaded before the stores are gathered, so the check covers rows from both
    // pages.
    ERP_AWAIT(c.loadMore());
    for (const SalaryRow &r : c.items())
        stores.insert(r.storeName);
    QVERIFY(stores.size() >= 2);
    c.setStatus("approved");
    QTRY_VERIFY(c.loaded() && !c.loading());
    QVERIFY(c.count() > 0);
    // Copied out of the list, so the payment does not depend on what index 0 holds after a later
    // read.
    const SalaryRow row = c.at(0);
    QVERIFY(row.canPay);
    QVERIFY(ERP_AWAIT(c.pay(row)).ok());
    // Paying books a cash expense.
    const ApiResult book = ERP_AWAIT(api->get("/cash-flows", {{"per_page", "5"}}));
    QVERIFY(book.ok());
    // The booking is looked for at the first position, so the cash flows must list it ahead of the
    // older entries.
    QCOMPARE(ErpApiClient::extractList(book.value()).at(0).value("category").toString(), QStringLiteral("工资"));
    const ApiResult storesAnswer = ERP_AWAIT(api->get("/stores"));
    QCOMPARE(ErpApiClient::extractList(storesAnswer.value()).size(), 2);
    c.dispose();
}

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included after
// it for the slots to be found and the program to link.
QTEST_MAIN(TestSalaries)
#include "tst_salaries.moc"
