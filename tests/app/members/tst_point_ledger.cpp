/*
 * Drives the points ledger, its adjustment dialog and the exchange list against a fake server, and
 * checks both the requests that arrive and what the widgets show. init() gives each case a new
 * session and ties the server's handlers to the row lists and status members of the test. A case
 * fills those members, shows a page and waits for its controller to settle before it looks. The
 * handlers read the members when a request comes in, so a change in the middle of a case shapes
 * the next answer. Cases that count requests often clear the log after the first read has landed.
 */
#include "app/screens/list/card_list_view.h"
#include "app/screens/list/list_chip_filter.h"
#include "app/screens/members/point_exchange_page.h"
#include "app/screens/members/point_ledger_page.h"
#include "app/state/members/membership_controllers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_paged_resource.h"
#include "session_fixture.h"
#include "toast_probe.h"
#include "widget_finders.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include <memory>

// A member-centre list of the fake server: rows by filter code, 20 a page under "data"."items" with "last_page".
struct CentreList {
    // The whole list in the server's order, before filter and paging.
    QList<QJsonObject> rows;
    // Name of the query parameter that carries the filter code: "type" for the ledger, "status"
    // for the exchanges.
    QString filterKey;
    // Figures sent beside the items in "data", such as a total. They stay the same whatever the
    // filter or page.
    QJsonObject extra;
    int delayFirstMs = 0; // the next answer only
    int status = 200;
    // Leaves "last_page" out of the answer, as for a server that does not say how many pages there
    // are.
    bool omitLastPage = false;

    FakeResponse answer(const FakeRequest &r)
    {
        // A failure is answered before the delay is looked at, so a delay set earlier stays in
        // force for the next good answer.
        if (status != 200)
            return FakeResponse::json(QJsonObject{{"message", "流水服务暂停"}}, status);
        // A request without the parameter gives an empty code, which lets every row through.
        const QString code = r.query.value(filterKey);
        QList<QJsonObject> shown;
        for (const QJsonObject &o : rows)
            if (code.isEmpty() || o.value("type").toString() == code || o.value("status").toString() == code)
                shown.append(o);
        // Pages count from 1, and a request has to carry one, since the first row index is derived
        // from it. With 45 rows, page 2 covers indexes 20 to 39, page 3 covers 40 to 44, and page
        // 4 has no items.
        const int page = r.query.value("page").toInt();
        // Rounds up: 21 rows give 40 / 20 = 2 pages and 60 rows give 79 / 20 = 3. An empty list
        // gives 0, which is raised to 1.
        const int last = std::max<int>(1, int((shown.size() + 19) / 20));
        QJsonArray items;
        for (int i = (page - 1) * 20; i < std::min<int>(int(shown.size()), page * 20); ++i)
            items.append(shown[i]);
        QJsonObject payload = extra;
        payload.insert("items", items);
        if (!omitLastPage)
            payload.insert("last_page", last);
        FakeResponse response = FakeResponse::json(QJsonObject{{"data", payload}});
        // The delay is used up by one answer, so a request sent after a slow one is answered at
        // once and overtakes it.
        if (delayFirstMs > 0) {
            response.delayed(delayFirstMs);
            delayFirstMs = 0;
        }
        return response;
    }
};

class TestPointLedger : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void ledgerTilesFiguresAndPaging();
    void ledgerFilterButtons();
    void aNewerLoadSupersedesTheRunningOne();
    void reloadsEmptyTheListFirst();
    void ledgerFailures();
    void adjustChecksItsFields_data();
    void adjustChecksItsFields();
    void adjustSendsAndStaysBusyUntilTheReloadLands();
    void adjustFailureStaysOpen();
    void adjustNamesTheMemberBeforeItSends();
    void adjustSendsNothingForANumberNobodyHas();
    void adjustWithoutAClearAnswerIsNotOfferedAgain();
    void exchangesTilesTotalAndFilter();
    void exchangesPageByScrollingAndOldAnswersDropped();
    void numbersBeyondAnIntegerReadAsNone();

private:
    // The ledger shown, its first read settled and the log cleared, then its adjustment dialog opened (none when
    // either did not come within the wait).
    PointAdjustDialog *openAdjustOnSettledLedger(PointLedgerPage **shown = nullptr);
    void addLogs(int count, const QString &type = QStringLiteral("earn"));
    static void scrollToEnd(CardListView *cards);

    std::unique_ptr<SessionFixture> m_f;
    // The handlers set up in init() capture this and read the members below for each request.
    CentreList m_logs;
    CentreList m_exchanges;
    // Any value but 200 makes the server refuse the adjustment without storing it.
    int m_adjustStatus = 200;
    // The customer list the dialog looks numbers up in: 150 records (two pages of 100), without number 42.
    QList<QJsonObject> m_customers;
    int m_customersStatus = 200;
    // Stores the movement and then answers 500, so the client cannot tell from the answer that it
    // was made.
    bool m_adjustStoredThenFails = false;
};

// Numbers go on from the rows already held, and id and member_id are the same number: addLogs(3)
// followed by addLogs(2, "adjust") gives 4 and 5 to the adjustments.
void TestPointLedger::addLogs(int count, const QString &type)
{
    for (int i = 0; i < count; ++i) {
        const int n = int(m_logs.rows.size()) + 1;
        m_logs.rows.append(QJsonObject{{"id", n},
                                       {"member_id", n},
                                       {"member_name", QStringLiteral("会员%1").arg(n)},
                                       {"type", type},
                                       {"type_label", type == "earn" ? "消费获得" : "手工调整"},
                                       {"points", type == "earn" ? 10 : -5},
                                       {"balance_after", 100 + n},
                                       {"created_at", "2026-12-01 10:00"}});
    }
}

void TestPointLedger::scrollToEnd(CardListView *cards)
{
    // A scroll bar set to the value it already has emits nothing. Going to the top first makes the
    // jump to the end a real change even when the view is there already.
    cards->verticalScrollBar()->setValue(0);
    cards->verticalScrollBar()->setValue(cards->verticalScrollBar()->maximum());
}

PointAdjustDialog *TestPointLedger::openAdjustOnSettledLedger(PointLedgerPage **shown)
{
    // The page is handed out before the waits, so the caller has it even when no dialog comes.
    auto *page = m_f->show<PointLedgerPage>();
    if (shown)
        *shown = page;
    // The first read has to be over before the log is cleared, otherwise its request could be
    // counted among those of the dialog.
    if (!QTest::qWaitFor([page] { return page->controller()->settled(); }))
        return nullptr;
    m_f->server.clearLog();
    page->openAdjust();
    PointAdjustDialog *dialog = nullptr;
    // The dialog may not be up when openAdjust() returns, so it is polled for. The assignment
    // inside the condition keeps the pointer that ended the wait.
    return QTest::qWaitFor([&dialog] { return (dialog = erpShownDialog<PointAdjustDialog>()) != nullptr; }) ? dialog
                                                                                                            : nullptr;
}

void TestPointLedger::init()
{
    m_f = std::make_unique<SessionFixture>();
    // A fresh value also resets the delay, the status and the page switch, so nothing carries over
    // from the case before.
    m_logs = CentreList{};
    m_logs.filterKey = "type";
    m_logs.extra = QJsonObject{{"points_in_circulation", 123456}, {"members_with_points", 7}};
    m_exchanges = CentreList{};
    m_exchanges.filterKey = "status";
    m_adjustStatus = 200;
    m_customersStatus = 200;
    m_customers.clear();
    for (int id = 1; id <= 151; ++id)
        if (id != 42)
            m_customers.append(QJsonObject{{"id", id}, {"name", QStringLiteral("客户%1").arg(id)}});
    // Index 6 is id 7, since the gap at 42 comes later. This is the only customer with a member
    // number, which the dialog shows in brackets.
    m_customers[6] = QJsonObject{{"id", 7}, {"name", "王建国"}, {"member_no", "VIP0047"}};
    // In the list, so the dialog can name it; a refusal for 999 can then come only from the
    // adjustment itself.
    m_customers.append(QJsonObject{{"id", 999}, {"name", "热娜古丽"}});
    // The status is checked on each request, so a case can let the customer list fail after it has
    // been read once.
    m_f->server.on("GET", "/master/customers", [this](const FakeRequest &r) {
        if (m_customersStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "客户服务暂停"}}, m_customersStatus);
        return FakeResponse::json(FakePagedResource::page(r, m_customers));
    });
    m_adjustStoredThenFails = false;
    m_f->server.on("GET", "/member-center/point-logs", [this](const FakeRequest &r) { return m_logs.answer(r); });
    m_f->server.on("GET", "/member-center/point-exchanges",
                   [this](const FakeRequest &r) { return m_exchanges.answer(r); });
    m_f->server.on("POST", "/member-center/point-logs/adjust", [this](const FakeRequest &r) {
        if (m_adjustStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "会员不存在"}}, m_adjustStatus);
        const QJsonObject b = r.json();
        // Put at the front, as the ledger shows the newest movement first. It has no member name,
        // and its balance is a fixed 50.
        m_logs.rows.prepend(QJsonObject{{"id", 999},
                                        {"member_id", b.value("member_id")},
                                        {"type", "adjust"},
                                        {"type_label", "手工调整"},
                                        {"points", b.value("points")},
                                        {"balance_after", 50}});
        // The row is already stored at this point, so the next read of the ledger shows it despite
        // the error.
        if (m_adjustStoredThenFails)
            return FakeResponse::json(QJsonObject{{"message", "Server Error"}}, 500);
        return FakeResponse::json(QJsonObject{{"message", "ok"}});
    });
    QVERIFY(m_f->signIn());
}

void TestPointLedger::cleanup()
{
    // The session goes while the lists that its handlers read are still alive.
    m_f.reset();
}

void TestPointLedger::ledgerTilesFiguresAndPaging()
{
    // 60 rows make exactly three pages of 20.
    addLogs(60);
    // Row 0 tests the fallback for a missing name and row 1 the minus sign. Both are on the first
    // page.
    m_logs.rows[0].remove("member_name");
    m_logs.rows[1].insert("points", -30);
    m_logs.rows[1].insert("remark", "退货扣回");
    auto *page = m_f->show<PointLedgerPage>(QSize(1280, 800));
    PointLogController *c = page->controller();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    QCOMPARE(c->count(), 20);
    QCOMPARE(c->at(0).shownMember(), QStringLiteral("会员 #1"));
    QCOMPARE(c->at(0).pointsText(), QStringLiteral("+10"));
    QCOMPARE(c->at(1).pointsText(), QStringLiteral("-30"));
    QCOMPARE(erpChild<ErpStatCard>(page, "pointLedgerCirculation")->value(), QStringLiteral("123456"));
    QCOMPARE(erpChild<ErpStatCard>(page, "pointLedgerMembers")->value(), QStringLiteral("7"));

    // Scrolling to the end asks for pages 2 and 3, each once, then nothing more.
    for (int wanted : {2, 3}) {
        scrollToEnd(page->cards());
        QTRY_COMPARE(c->count(), wanted * 20);
        // The page has to finish loading before the next scroll, so that each scroll meets an idle
        // list.
        QTRY_VERIFY(!c->loading());
    }
    scrollToEnd(page->cards());
    // A request that must not come cannot be waited for, so a fixed pause gives it time to show
    // up.
    QTest::qWait(50);
    const QList<FakeRequest> asked = m_f->server.requestsTo("/member-center/point-logs");
    QCOMPARE(asked.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(asked[i].query.value("page"), QString::number(i + 1));
    // The last row of page 3 belongs to member 60: the pages were joined in order, without a gap
    // or a repeat.
    QCOMPARE(c->at(59).memberId, 60);
}

void TestPointLedger::ledgerFilterButtons()
{
    addLogs(3);
    addLogs(2, "adjust");
    auto *page = m_f->show<PointLedgerPage>();
    PointLogController *c = page->controller();
    QTRY_VERIFY(c->settled());
    QVERIFY(!m_f->server.requests().first().query.contains("type"));
    m_f->server.clearLog();
    // The type already chosen sends nothing.
    erpChild<ErpChip>(page, "pointLedgerFilter_all")->click();
    QTest::qWait(50);
    QCOMPARE(m_f->server.count("/member-center/point-logs"), 0);
    erpChild<ErpChip>(page, "pointLedgerFilter_adjust")->click();
    QTRY_VERIFY(c->settled());
    // The log was cleared before the click, so the first request in it is the one the filter sent.
    QCOMPARE(m_f->server.requests().first().query.value("type"), QStringLiteral("adjust"));
    // Two of the five rows are adjustments, and the three of the earlier read have been replaced,
    // not added to.
    QCOMPARE(c->count(), 2);
    // The kit's chips: the chosen one filled in the primary colour, the others outlined on the chip colour.
    QVERIFY(page->filter()->button("adjust")->isChecked());
    QVERIFY(!page->filter()->button(QString())->isChecked());
    QCOMPARE(page->filter()->button("adjust")->backgroundColor(), ErpTheme::current().primary);
    QCOMPARE(page->filter()->button(QString())->backgroundColor(), ErpTheme::current().chipBg);
}

void TestPointLedger::aNewerLoadSupersedesTheRunningOne()
{
    addLogs(3);
    addLogs(2, "adjust");
    // A controller without a page, so the only reads that reach the server are the ones started
    // here.
    PointLogController c(*m_f->api);
    // The first page of all types is slow; a type chosen meanwhile is asked for at once and wins.
    m_logs.delayFirstMs = 600;
    auto slow = c.load(true);
    // The slow request has to arrive before the type changes. The delay goes to whichever request
    // comes first, and it must not hit the newer one.
    QTRY_COMPARE(m_f->server.count("/member-center/point-logs"), 1);
    c.setType("adjust");
    QTRY_COMPARE(m_f->server.count("/member-center/point-logs"), 2);
    // The controller settles on the newer answer while the older read is still waiting for its
    // own.
    QTRY_VERIFY(c.settled());
    QCOMPARE(c.count(), 2);
    ERP_AWAIT(std::move(slow)); // the slow answer has come and gone
    QCOMPARE(c.count(), 2);
    QCOMPARE(c.type(), QStringLiteral("adjust"));
    for (int i = 0; i < c.count(); ++i)
        QCOMPARE(c.at(i).typeLabel, QStringLiteral("手工调整"));
    // The dropped answer must not leave the loading flag up either.
    QVERIFY(!c.loading());
}

void TestPointLedger::reloadsEmptyTheListFirst()
{
    addLogs(5);
    auto *page = m_f->show<PointLedgerPage>();
    PointLogController *c = page->controller();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    // Keeps the reload running long enough for the state in between to be seen.
    m_logs.delayFirstMs = 300;
    erpChild<QPushButton>(page, "pointLedgerRefresh")->click();
    // Looked at straight after the click, before any answer could arrive: the old rows go when the
    // read starts, not when it ends.
    QCOMPARE(c->count(), 0);
    QCOMPARE(page->listBody()->view(), ErpPagedView::skeleton);
    // "刷新" stays pressable while the read runs: another press reads page 1 anew over it.
    QVERIFY(c->loading());
    QVERIFY(erpChild<QPushButton>(page, "pointLedgerRefresh")->isEnabled());
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    QCOMPARE(c->count(), 5);
    // F5 reads again too.
    m_f->server.clearLog();
    // Shortcuts act only in the active window, so the test makes it active and gives the list the
    // focus before it presses F5.
    m_f->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_f->window.get()));
    page->cards()->setFocus();
    QTest::keyClick(page->cards(), Qt::Key_F5);
    QTRY_COMPARE(m_f->server.count("/member-center/point-logs"), 1);
}

void TestPointLedger::ledgerFailures()
{
    m_logs.status = 503;
    auto *page = m_f->show<PointLedgerPage>();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::error);
    // The points system's figures never read are a dash, never "0".
    QCOMPARE(erpChild<ErpStatCard>(page, "pointLedgerCirculation")->value(), QStringLiteral("—"));
    QCOMPARE(erpChild<ErpStatCard>(page, "pointLedgerMembers")->value(), QStringLiteral("—"));
    m_logs.status = 200;
    addLogs(2);
    // The server answers again by now, so the retry button alone has to bring the page from the
    // error to the rows.
    page->listBody()->retryButton()->click();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    // A failed next page keeps the rows and says why.
    m_logs.rows.clear();
    // Two pages, so that there is a next page left to fail.
    addLogs(40);
    ERP_AWAIT(page->controller()->load(true));
    m_logs.status = 503;
    // Without true this asks for page 2, which fails. The 20 rows of page 1 have to stay in view,
    // and the reason goes to a toast instead of the error view.
    ERP_AWAIT(page->controller()->load());
    QCOMPARE(page->listBody()->view(), ErpPagedView::rows);
    QCOMPARE(page->controller()->count(), 20);
    QCOMPARE(page->controller()->page(), 2);
    QVERIFY(!ToastProbe::lastText(m_f->window.get()).isEmpty());

    // Nothing held at all: the empty state.
    m_logs.status = 200;
    m_logs.rows.clear();
    // A successful answer without rows gives the empty state, which is distinct from the error
    // view above.
    ERP_AWAIT(page->controller()->load(true));
    QCOMPARE(page->listBody()->view(), ErpPagedView::empty);
    QCOMPARE(page->listBody()->emptyState()->title(), QStringLiteral("还没有积分流水"));

    // The exchanges' count never read is a dash as well.
    m_exchanges.status = 503;
    auto *exchanges = m_f->show<PointExchangePage>();
    QTRY_VERIFY(exchanges->controller()->settled());
    QCOMPARE(erpChild<QLabel>(exchanges, "pointExchangeTotal")->text(), QStringLiteral("—"));
}

void TestPointLedger::adjustChecksItsFields_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("points");
    QTest::addColumn<bool>("memberRefused");
    QTest::addColumn<bool>("pointsRefused");
    QTest::newRow("0") << "0"
                       << "0" << true << true;
    // A minus sign is refused even for a deduction: the direction is chosen with a switch, and the
    // field takes only amounts above 0.
    QTest::newRow("-5") << "-5"
                        << "-5" << true << true;
    QTest::newRow("abc") << "abc"
                         << "abc" << true << true;
    QTest::newRow("empty") << ""
                           << "" << true << true;
    // The fields are judged separately: a good member number keeps its field free of errors while
    // the points are refused.
    QTest::newRow("member only") << "12"
                                 << "" << false << true;
}

void TestPointLedger::adjustChecksItsFields()
{
    QFETCH(QString, member);
    QFETCH(QString, points);
    QFETCH(bool, memberRefused);
    QFETCH(bool, pointsRefused);
    auto *page = m_f->show<PointLedgerPage>();
    QTRY_VERIFY(page->controller()->settled());
    // The dialog is never shown here. submit() is called directly, and the errors are read from
    // the fields afterwards.
    PointAdjustDialog dialog(*page->controller(), page);
    dialog.memberInput()->setText(member);
    dialog.pointsInput()->setText(points);
    ERP_AWAIT(dialog.submit());
    QCOMPARE(dialog.memberField()->error().has_value(), memberRefused);
    QCOMPARE(dialog.pointsField()->error().has_value(), pointsRefused);
    if (memberRefused)
        QCOMPARE(*dialog.memberField()->error(), QStringLiteral("请输入有效的会员 ID"));
    if (pointsRefused)
        QCOMPARE(*dialog.pointsField()->error(), QStringLiteral("请输入大于 0 的积分"));
    // A refused field stops the dialog before it sends an adjustment.
    QCOMPARE(m_f->server.count("/member-center/point-logs/adjust"), 0);
}

void TestPointLedger::adjustSendsAndStaysBusyUntilTheReloadLands()
{
    addLogs(3);
    auto *page = m_f->show<PointLedgerPage>();
    PointLogController *c = page->controller();
    QTRY_VERIFY(c->settled());
    m_f->server.clearLog();
    erpChild<QPushButton>(page, "pointLedgerAdjust")->click();
    PointAdjustDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = erpShownDialog<PointAdjustDialog>()) != nullptr);
    QCOMPARE(erpChild<QLabel>(dialog->pointsField(), "fieldLabel")->text(), QStringLiteral("增加积分"));
    // Segment 1 stands for a deduction. It changes the label and the sign that is sent, so the 50
    // typed below goes out as -50.
    dialog->direction()->segment(1)->click();
    QCOMPARE(erpChild<QLabel>(dialog->pointsField(), "fieldLabel")->text(), QStringLiteral("扣减积分"));
    // The blanks around the number are dropped and member 7 is looked up.
    dialog->memberInput()->setText(" 7 ");
    dialog->pointsInput()->setText("50");
    // The counter counts the three blanks as typed, but a remark of blanks alone is left out of
    // the request.
    dialog->remarkInput()->setText("   ");
    QCOMPARE(dialog->remarkCounter()->text(), QStringLiteral("3/255"));
    m_logs.delayFirstMs = 1500; // the reload after the adjustment
    // The first "确认" names the member; the second sends.
    erpChild<QPushButton>(dialog, "pointAdjustConfirm")->click();
    // The first press reads the customer list and shows whom the number belongs to. The points are
    // still untouched, as the count of 0 below confirms.
    QTRY_COMPARE(dialog->memberName()->text(), QStringLiteral("会员：王建国（会员号 VIP0047）"));
    // The second press has to wait until the lookup is over and the dialog takes input again.
    QTRY_VERIFY(!dialog->isBusy());
    QCOMPARE(m_f->server.count("/member-center/point-logs/adjust"), 0);
    erpChild<QPushButton>(dialog, "pointAdjustConfirm")->click();
    QTRY_COMPARE(m_f->server.count("/member-center/point-logs/adjust"), 1);
    const QJsonObject body = m_f->server.requestsTo("/member-center/point-logs/adjust").first().json();
    QCOMPARE(body.value("member_id").toInteger(), 7);
    QCOMPARE(body.value("points").toInteger(), -50);
    QVERIFY(!body.contains("remark"));
    // Busy until the first page has been read again.
    QTRY_COMPARE(m_f->server.count("/member-center/point-logs"), 1);
    // The adjustment itself was answered at once. What holds the dialog is the delayed ledger
    // read, so it closes on a list that already shows the movement.
    QVERIFY(dialog->isBusy());
    QCOMPARE(m_f->server.count("/master/customers"), 1); // the member was read once
    QVERIFY(dialog->isVisible());
    QTRY_VERIFY(!erpShownDialog<PointAdjustDialog>());
    // The three rows of before and the new one, which comes first.
    QCOMPARE(c->count(), 4);
    QCOMPARE(c->at(0).points, -50);
    QCOMPARE(m_f->server.requestsTo("/member-center/point-logs").first().query.value("page"), QStringLiteral("1"));
}

void TestPointLedger::adjustWithoutAClearAnswerIsNotOfferedAgain()
{
    // Stored, then answered 500: a second press would move the points twice.
    m_adjustStoredThenFails = true;
    addLogs(2);
    PointLedgerPage *page = nullptr;
    // The log is cleared in here, so the single ledger read counted below is the one made after
    // the failed answer.
    PointAdjustDialog *dialog = openAdjustOnSettledLedger(&page);
    QVERIFY(dialog);
    PointLogController *c = page->controller();
    dialog->memberInput()->setText("7");
    dialog->pointsInput()->setText("30");
    // The first press names the member; the second sends.
    erpChild<QPushButton>(dialog, "pointAdjustConfirm")->click();
    QTRY_VERIFY(dialog->memberName()->text().startsWith(QStringLiteral("会员：王建国")));
    QTRY_VERIFY(!dialog->isBusy());
    erpChild<QPushButton>(dialog, "pointAdjustConfirm")->click();
    // A 500 does not say whether the points were moved. The dialog says so and reads the ledger
    // again, where the user can see the outcome.
    QTRY_VERIFY(dialog->banner()->text().contains(QStringLiteral("不确定操作是否成功，已刷新积分流水")));
    QCOMPARE(m_f->server.count("/member-center/point-logs"), 1); // read again: the movement is there
    // The two rows of before and the movement that was stored despite the error.
    QCOMPARE(c->count(), 3);
    QVERIFY(!erpChild<QPushButton>(dialog, "pointAdjustConfirm")->isEnabled());
    // Clicking a disabled button does nothing in Qt, so the number of adjustments sent has to stay
    // at 1.
    erpChild<QPushButton>(dialog, "pointAdjustConfirm")->click();
    QTest::qWait(100);
    QCOMPARE(m_f->server.count("/member-center/point-logs/adjust"), 1);
    // Closes the dialog, which stays open after a failure, before the session is torn down.
    dialog->reject();
}

void TestPointLedger::adjustFailureStaysOpen()
{
    // Unlike a 500, this answer is clear: the adjustment was refused and no points were moved.
    m_adjustStatus = 422;
    PointAdjustDialog *dialog = openAdjustOnSettledLedger();
    QVERIFY(dialog);
    dialog->memberInput()->setText("999");
    dialog->pointsInput()->setText("20");
    // 300 characters are typed one by one, and the field stops taking them at 255, the same length
    // that is sent below.
    QTest::keyClicks(dialog->remarkInput(), QString(300, QLatin1Char('x')));
    QCOMPARE(dialog->remarkInput()->text().size(), 255);
    erpChild<QPushButton>(dialog, "pointAdjustConfirm")->click();
    QTRY_COMPARE(dialog->memberName()->text(), QStringLiteral("会员：热娜古丽"));
    QTRY_VERIFY(!dialog->isBusy());
    erpChild<QPushButton>(dialog, "pointAdjustConfirm")->click();
    QTRY_COMPARE(dialog->banner()->text(), QStringLiteral("会员不存在"));
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->memberInput()->text(), QStringLiteral("999"));
    // The direction was not touched, and it starts on adding, so the amount goes out positive.
    QCOMPARE(m_f->server.requestsTo("/member-center/point-logs/adjust").first().json().value("points").toInteger(), 20);
    QCOMPARE(
        m_f->server.requestsTo("/member-center/point-logs/adjust").first().json().value("remark").toString().size(),
        255);
    // Nothing was moved, so the ledger is not read again after a refusal.
    QCOMPARE(m_f->server.count("/member-center/point-logs"), 0);
    dialog->reject();
}

void TestPointLedger::adjustNamesTheMemberBeforeItSends()
{
    PointLedgerPage *page = nullptr;
    PointAdjustDialog *dialog = openAdjustOnSettledLedger(&page);
    QVERIFY(dialog);
    // Typed and left: the member is named from the second page of the list, before anything is sent.
    dialog->activateWindow();
    dialog->memberInput()->setFocus();
    // The lookup is set off by leaving the field, so the field must really have the focus before
    // Tab takes it away.
    QTRY_VERIFY(dialog->memberInput()->hasFocus());
    QTest::keyClicks(dialog->memberInput(), "150");
    QTest::keyClick(dialog->memberInput(), Qt::Key_Tab);
    QTRY_COMPARE(dialog->memberName()->text(), QStringLiteral("会员：客户150"));
    // With 42 missing, customer 150 is the 149th record and so lies beyond the first page of 100.
    // The lookup has to go on to page 2.
    QCOMPARE(m_f->server.count("/master/customers"), 2);
    QCOMPARE(m_f->server.requestsTo("/master/customers").last().query.value("page"), QStringLiteral("2"));
    QTest::keyClicks(dialog->pointsInput(), "30");
    // Another number: the name goes; the read of before no longer names anyone.
    dialog->memberInput()->setText("7");
    QVERIFY(dialog->memberName()->isHidden());
    // A changed number discards the lookup as well as the label, so an earlier confirmation cannot
    // count for another member.
    QVERIFY(!page->controller()->memberLookup().names(150));
    // Typing the old number back does not restore its name. It has to be looked up again before
    // anything is sent.
    dialog->memberInput()->setText("150");
    QVERIFY(dialog->memberName()->isHidden());
    // Named once more, then sent for that member.
    erpChild<QPushButton>(dialog, "pointAdjustConfirm")->click();
    QTRY_COMPARE(dialog->memberName()->text(), QStringLiteral("会员：客户150"));
    QTRY_VERIFY(!dialog->isBusy());
    // The points were filled in already, but this press only named the member once more.
    QCOMPARE(m_f->server.count("/member-center/point-logs/adjust"), 0);
    erpChild<QPushButton>(dialog, "pointAdjustConfirm")->click();
    QTRY_VERIFY(!erpShownDialog<PointAdjustDialog>());
    const QList<FakeRequest> sent = m_f->server.requestsTo("/member-center/point-logs/adjust");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().json().value("member_id").toInteger(), 150);
    QCOMPARE(sent.first().json().value("points").toInteger(), 30);
}

void TestPointLedger::adjustSendsNothingForANumberNobodyHas()
{
    PointLedgerPage *page = nullptr;
    PointAdjustDialog *dialog = openAdjustOnSettledLedger(&page);
    QVERIFY(dialog);
    dialog->memberInput()->setText("42");
    dialog->pointsInput()->setText("10");
    // The second press must give the same error. It never turns into a send, because a number
    // without a member cannot be confirmed.
    for (int i = 0; i < 2; ++i) {
        erpChild<QPushButton>(dialog, "pointAdjustConfirm")->click();
        QTRY_COMPARE(dialog->memberField()->error(), std::optional<QString>(QStringLiteral("未找到该会员")));
        QTRY_VERIFY(!dialog->isBusy());
    }
    QCOMPARE(m_f->server.count("/master/customers"), 2); // read once, to its last page
    QCOMPARE(m_f->server.count("/member-center/point-logs/adjust"), 0);
    QVERIFY(dialog->isVisible());

    // A list that cannot be read: said in the banner, nothing sent, the number kept.
    m_customersStatus = 503;
    // Customer 43 is in the list, so the number is not at fault: the lookup fails because the list
    // cannot be read.
    dialog->memberInput()->setText("43");
    erpChild<QPushButton>(dialog, "pointAdjustConfirm")->click();
    QTRY_VERIFY(!dialog->banner()->text().isEmpty());
    QTRY_VERIFY(!dialog->isBusy());
    // The line under the field repeats the banner's reason, so a failed check cannot be mistaken
    // for a member that was not found.
    QCOMPARE(dialog->memberName()->text(), QStringLiteral("未能核对会员：") + dialog->banner()->text());
    QCOMPARE(m_f->server.count("/member-center/point-logs/adjust"), 0);
    QCOMPARE(dialog->memberInput()->text(), QStringLiteral("43"));
    dialog->reject();
}

void TestPointLedger::exchangesTilesTotalAndFilter()
{
    m_exchanges.extra = QJsonObject{{"total", 3}};
    // The first row has no product or member name, and the second has an empty status label.
    m_exchanges.rows = {QJsonObject{{"id", 5},
                                    {"exchange_no", "EX5"},
                                    {"quantity", 2},
                                    {"points_spent", 120},
                                    {"status", "pending"},
                                    {"status_label", "待发放"}},
                        QJsonObject{{"id", 6},
                                    {"product_name", "孜然粉"},
                                    {"member_name", "王建国"},
                                    {"status", "cancelled"},
                                    {"status_label", ""}}};
    auto *page = m_f->show<PointExchangePage>();
    PointExchangeController *c = page->controller();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    // The figure is the server's total of 3, not the two rows that were sent.
    QCOMPARE(page->totalLabel()->text(), QStringLiteral("共 3 笔"));
    QCOMPARE(c->at(0).shownProduct(), QStringLiteral("兑换商品 #5"));
    QVERIFY(c->at(0).detailLine().startsWith(QStringLiteral("×2")));
    QCOMPARE(PointExchangePage::statusColor("pending"), QColor::fromRgba(0xFFB45309));
    QCOMPARE(PointExchangePage::statusColor("cancelled"), ErpTheme::semantic().textFaint);
    QCOMPARE(PointExchangePage::statusColor("done"), QColor::fromRgba(0xFF15803D));
    // A status the page does not know gets the same colour as "done".
    QCOMPARE(PointExchangePage::statusColor("refunded"), QColor::fromRgba(0xFF15803D));

    m_f->server.clearLog();
    erpChild<ErpChip>(page, "pointExchangeFilter_pending")->click();
    QTRY_VERIFY(c->settled());
    QCOMPARE(m_f->server.requests().first().query.value("status"), QStringLiteral("pending"));
    QCOMPARE(c->count(), 1);
    // No "total": 0.
    QCOMPARE(page->totalLabel()->text(), QStringLiteral("共 3 笔"));
    m_exchanges.extra = QJsonObject{};
    m_f->server.clearLog();
    erpChild<ErpChip>(page, "pointExchangeFilter_all")->click();
    QTRY_VERIFY(c->settled());
    QVERIFY(!m_f->server.requests().first().query.contains("status"));
    // An answer without a total replaces the 3 of before with 0. The old figure is not kept.
    QCOMPARE(page->totalLabel()->text(), QStringLiteral("共 0 笔"));
}

void TestPointLedger::exchangesPageByScrollingAndOldAnswersDropped()
{
    // One row more than a page holds, so the second page has a single row.
    for (int i = 0; i < 21; ++i)
        m_exchanges.rows.append(QJsonObject{{"id", i + 1}, {"points_spent", 10}, {"status", "done"}});
    m_exchanges.omitLastPage = true; // one page, whatever it holds
    auto *page = m_f->show<PointExchangePage>(QSize(1280, 700));
    PointExchangeController *c = page->controller();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    scrollToEnd(page->cards());
    QTest::qWait(50);
    // Without "last_page" the list counts as one page, and scrolling to its end asks for nothing
    // more.
    QCOMPARE(m_f->server.count("/member-center/point-exchanges"), 1);

    m_exchanges.omitLastPage = false;
    ERP_AWAIT(c->load(true));
    scrollToEnd(page->cards());
    QTRY_COMPARE(c->count(), 21);
    QTRY_VERIFY(!c->loading());
    scrollToEnd(page->cards());
    QTest::qWait(50);
    // Three requests in all: the first read, the reload from page 1, and page 2 after the scroll.
    // The last scroll adds none.
    QCOMPARE(m_f->server.count("/member-center/point-exchanges"), 3);

    // "刷新" while a slow reload runs: its answer is dropped, the newer one stands alone.
    m_exchanges.delayFirstMs = 500;
    auto slowNext = c->load(true);
    // The slow request has to be at the server before the button is pressed, so that it takes the
    // delay and the newer one is fast.
    QTRY_COMPARE(m_f->server.count("/member-center/point-exchanges"), 4);
    erpChild<QPushButton>(page, "pointExchangeRefresh")->click();
    QTRY_VERIFY(c->settled());
    // The older read is waited out, so its late answer has had its chance to disturb the rows
    // before they are checked.
    ERP_AWAIT(std::move(slowNext));
    QTRY_VERIFY(!c->loading());
    // Each row once, in the server's order: the superseded answer added nothing.
    QVERIFY(c->count() >= 20);
    // The ids run from 1 without a break, so a row added twice or out of order would show at once.
    for (int i = 0; i < c->count(); ++i)
        QCOMPARE(c->at(i).id, i + 1);
}

void TestPointLedger::numbersBeyondAnIntegerReadAsNone()
{
    // 1e308 has no integer: converting it would be undefined behaviour (the sanitizer build stops on it).
    addLogs(1);
    m_logs.rows[0].insert("points", 1e308);
    m_logs.rows[0].insert("balance_after", -1e308);
    m_logs.rows[0].insert("member_id", 1e308);
    // The ledger's two figures get such values too, and the page still has to show its rows.
    m_logs.extra = QJsonObject{{"points_in_circulation", 1e308}, {"members_with_points", -1e300}};
    auto *ledger = m_f->show<PointLedgerPage>(QSize(1280, 800));
    QTRY_COMPARE(ledger->listBody()->view(), ErpPagedView::rows);
    // A number that fits no integer reads as 0. The row itself is kept, and its name is read as
    // usual.
    QCOMPARE(ledger->controller()->at(0).points, 0);
    QCOMPARE(ledger->controller()->at(0).balanceAfter, 0);
    QCOMPARE(ledger->controller()->at(0).memberName.value_or(QString()), QStringLiteral("会员1"));

    m_exchanges.extra = QJsonObject{{"total", 1e308}};
    m_exchanges.rows = {
        QJsonObject{{"id", 1e308}, {"quantity", 1e308}, {"points_spent", -1e308}, {"status", "pending"}}};
    auto *exchanges = m_f->show<PointExchangePage>();
    QTRY_COMPARE(exchanges->listBody()->view(), ErpPagedView::rows);
    QCOMPARE(exchanges->controller()->at(0).quantity, 0);
    QCOMPARE(exchanges->controller()->at(0).pointsSpent, 0);
}

// The cases show real widgets, which need a full QApplication.
QTEST_MAIN(TestPointLedger)
#include "tst_point_ledger.moc"
