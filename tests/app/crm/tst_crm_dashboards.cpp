/*
 * Runs the CRM dashboards' controller and its three pages against a fake server, inside a
 * signed-in session. init() registers one GET handler for each path of the batch, and the handlers
 * look up m_rows, m_status and m_delayMs as a request arrives, so a test steers the next batch by
 * changing these fields before it loads. show() opens a page and waits for its first batch; later
 * batches start from the page's controller or its refresh button. Tests of single rules call the
 * record readers and static functions directly, with fixedNow() as the clock where the rule takes
 * one.
 */
#include "app/screens/crm/crm_performance_page.h"
#include "app/screens/crm/crm_promotion_page.h"
#include "app/screens/crm/crm_reminder_page.h"
#include "app/state/crm/crm_extra_controller.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_tab_view.h"
#include "erp_ui/components/erp_toast.h"
#include "sample_business.h"
#include "session_fixture.h"
#include "widget_finders.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace crm_extra;

// The CRM dashboards: the five-request batch with an error per request, the records' alternative keys, and the
// reminders, promotions and performance pages over real HTTP.
class TestCrmDashboards : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void alternativeKeys();
    void dueRule_data();
    void dueRule();
    void promotionPhases_data();
    void promotionPhases();

    void batchIsSentTogetherAndKeepsAnErrorPerRequest();
    void everyRequestFailing();

    void remindersPutDueOnesFirst();
    void remindersSayTheirOwnFailure();
    void capsAreSaid();
    void promotionValueByType_data();
    void promotionValueByType();
    void promotionsPage();
    void performanceFiguresAndBars();
    void performanceEmptyStatesAndErrors();
    void sampleBusinessFillsTheDashboards();

private:
    void answer(const QString &path, QJsonArray rows, int status = 200);
    template <typename P> P *show();

    std::unique_ptr<SessionFixture> m_f;
    // Rows to answer with, by path; a path without an entry answers 200 with an empty list.
    QMap<QString, QJsonArray> m_rows;
    QMap<QString, int> m_status;
    // Holds back each answer of the shared handlers, in milliseconds. Tests raise it to look at a
    // page or controller while a batch is still running.
    int m_delayMs = 0;
};

namespace {
// The follow-ups come first, and it is their message that the controller reports when the whole
// batch fails.
const QStringList kPaths{"/crm/follow-ups", "/crm/opportunities", "/promotions", "/performance/targets",
                         "/performance/sales-ranking"};

// 5 March 2025, noon, local time.
QDateTime fixedNow()
{
    return QDateTime(QDate(2025, 3, 5), QTime(12, 0));
}

QJsonObject followUp(const QString &customer, const QString &next)
{
    QJsonObject o{{"customer_name", customer}, {"content", "回访"}, {"follow_up_at", "2025-03-01 10:00:00"}};
    // Only a null QString leaves the key out. An empty literal is not null, so followUp(name, "")
    // sends the key with an empty text.
    if (!next.isNull())
        o.insert("next_follow_up_at", next);
    return o;
}

// Reads the display text alone; weights, colours and the status texts are checked through the
// table's cellAt() instead.
QString cell(const QAbstractItemModel *model, int row, int column)
{
    return model->index(row, column).data().toString();
}
} // namespace

void TestCrmDashboards::init()
{
    m_f = std::make_unique<SessionFixture>();
    // One test object serves all the test functions, so what the previous one set has to be
    // cleared here.
    m_rows.clear();
    m_status.clear();
    m_delayMs = 0;
    for (const QString &path : kPaths) {
        // The path is copied into the handler, but the fields are reached through this at the time
        // of each request, so a change made after init() still takes effect.
        m_f->server.on("GET", path, [this, path](const FakeRequest &) {
            const int status = m_status.value(path, 200);
            if (status != 200)
                return FakeResponse::json(QJsonObject{{"message", path + " 出错"}}, status).delayed(m_delayMs);
            return FakeResponse::json(QJsonObject{{"data", m_rows.value(path)}}).delayed(m_delayMs);
        });
    }
    // The tests rely on signing in leaving nothing in the request log: five entries there mean
    // exactly one batch.
    QVERIFY(m_f->signIn());
}

void TestCrmDashboards::cleanup()
{
    m_f.reset();
}

// Changes only what later requests get. The status defaults to 200, so calling this without one
// also ends a failure set earlier for the path.
void TestCrmDashboards::answer(const QString &path, QJsonArray rows, int status)
{
    m_rows[path] = rows;
    m_status[path] = status;
}

template <typename P> P *TestCrmDashboards::show()
{
    P *page = m_f->show<P>(QSize(1440, 900));
    // The first batch has been sent and applied.
    if (!QTest::qWaitFor([&] { return m_f->server.requests().size() >= 5 && !page->controller()->loading(); }, 20000))
        qFatal("the first batch never landed");
    return page;
}

void TestCrmDashboards::alternativeKeys()
{
    // "else": the second key only when the first is absent or null; "when not empty, else": also when empty.
    QCOMPARE(CrmFollowUp::fromJson({{"customer_name", ""}, {"customer", QJsonObject{{"name", "张三"}}}}).customerName,
             QStringLiteral("张三"));
    QCOMPARE(
        CrmFollowUp::fromJson({{"customer_name", "李四"}, {"customer", QJsonObject{{"name", "张三"}}}}).customerName,
        QStringLiteral("李四"));
    QCOMPARE(CrmFollowUp::fromJson({{"content", QJsonValue::Null}, {"remark", "回访"}}).content,
             QStringLiteral("回访"));
    // An empty content stays empty although a remark is there, since this pair gives way only to
    // an absent or null first key. The customer name above differs: an empty text falls through to
    // the related record.
    QCOMPARE(CrmFollowUp::fromJson({{"content", ""}, {"remark", "回访"}}).content, QString());
    QCOMPARE(CrmFollowUp::fromJson({{"created_at", "2025-03-01"}}).followUpAt, QStringLiteral("2025-03-01"));
    QCOMPARE(CrmFollowUp::fromJson({}).nextFollowUpAt, QString());
    QCOMPARE(CrmPromotion::fromJson({{"discount_value", 8}}).discount, 8.0);
    // The first key wins even when it arrives as text: "7.5" is read as 7.5 and the 8 is ignored.
    QCOMPARE(CrmPromotion::fromJson({{"discount", "7.5"}, {"discount_value", 8}}).discount, 7.5);
    // The ranking keeps an empty user_name, while the target at the end of this test falls through
    // to the user record; the two readers do not share one rule.
    QCOMPARE(SalesRankingRow::fromJson({{"user_name", ""}, {"name", "王五"}}).userName, QString());
    QCOMPARE(SalesRankingRow::fromJson({{"name", "王五"}, {"sales_amount", "99.5"}}).amount, 99.5);
    QCOMPARE(PerformanceTarget::fromJson({{"month", "2025-03"}}).period, QStringLiteral("2025-03"));
    QCOMPARE(PerformanceTarget::fromJson({}).period, QString());
    QCOMPARE(PerformanceTarget::fromJson({{"user_name", ""}, {"user", QJsonObject{{"name", "阿依古丽"}}}}).userName,
             QStringLiteral("阿依古丽"));
}

// Rows for the due rule of crm_extra, judged at noon on 5 March 2025. Unlike the rule in
// crm_center, days already past count as due here too.
void TestCrmDashboards::dueRule_data()
{
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("due");
    QTest::newRow("today, a date alone") << "2025-03-05" << true;
    // Not due although 09:30 has passed by noon. The rows fit a cut at the start of today: a date
    // alone counts as midnight and meets it, while any later time today does not.
    QTest::newRow("today, after midnight") << "2025-03-05 09:30:00" << false;
    QTest::newRow("yesterday evening") << "2025-03-04 18:00:00" << true;
    QTest::newRow("with a T") << "2025-03-04T18:00:00" << true;
    QTest::newRow("tomorrow") << "2025-03-06" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("words") << "下周" << false;
    // February 2025 has 28 days, so the text names no day and is never due, even though it would
    // sort before today.
    QTest::newRow("no such day") << "2025-02-30" << false;
}

void TestCrmDashboards::dueRule()
{
    QFETCH(QString, next);
    QFETCH(bool, due);
    CrmFollowUp f;
    f.nextFollowUpAt = next;
    QCOMPARE(f.isDue(fixedNow()), due);
}

// The status is looked at first: an active code wins over any end. Otherwise an ended status or a
// past end gives 已结束, and what remains is 未开始.
void TestCrmDashboards::promotionPhases_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("label");
    QTest::newRow("active") << "active"
                            << ""
                            << "进行中";
    // Still running although its end lies two months back, because the active code outranks the
    // end.
    QTest::newRow("1") << "1"
                       << "2025-01-01"
                       << "进行中";
    QTest::newRow("enabled") << "enabled"
                             << ""
                             << "进行中";
    // The codes are compared exactly, without folding case or trimming, so this row and the next
    // fall through to 未开始.
    QTest::newRow("capitals are not active") << "ACTIVE"
                                             << ""
                                             << "未开始";
    QTest::newRow("a leading blank is not active") << " active"
                                                   << ""
                                                   << "未开始";
    QTest::newRow("ended") << "ended"
                           << "2026-01-01"
                           << "已结束";
    QTest::newRow("end already past") << "paused"
                                      << "2025-03-04"
                                      << "已结束";
    // An end without a time covers its whole day, so at noon on 5 March it has not passed. With
    // 09:00:00 added, as in the next row, it has.
    QTest::newRow("a day alone lasts through it") << "paused"
                                                  << "2025-03-05"
                                                  << "未开始";
    QTest::newRow("an end time past today") << ""
                                            << "2025-03-05 09:00:00"
                                            << "已结束";
    QTest::newRow("no end") << ""
                            << ""
                            << "未开始";
    // An end that cannot be read as a date is treated like no end.
    QTest::newRow("unreadable end") << "draft"
                                    << "下个月"
                                    << "未开始";
}

void TestCrmDashboards::promotionPhases()
{
    QFETCH(QString, status);
    QFETCH(QString, end);
    QFETCH(QString, label);
    CrmPromotion p;
    p.status = status;
    p.endAt = end;
    QCOMPARE(p.statusLabel(fixedNow()), label);
}

// Watches three batches of one controller: the first shows that the requests leave together, the
// second that one failure stays with its own list, the third that a success wipes that error out.
void TestCrmDashboards::batchIsSentTogetherAndKeepsAnErrorPerRequest()
{
    answer("/crm/follow-ups", {followUp("甲", "")});
    answer("/promotions", {QJsonObject{{"name", "满减"}, {"status", "active"}}});
    answer("/performance/targets", {QJsonObject{{"user_name", "甲"}, {"target_amount", 100}}});
    answer("/performance/sales-ranking", {QJsonObject{{"user_name", "甲"}}});
    CrmExtraController c(*m_f->api);
    int notes = 0;
    connect(&c, &CrmExtraController::changed, this, [&notes] { ++notes; });
    // Long enough to tell a joint start from a sequence: sent one after another, the fifth request
    // would leave only after 4 × 1.5 = 6 s, beyond the 5 s that QTRY_COMPARE waits.
    m_delayMs = 1500;
    auto running = c.load();
    // All five are on their way before the first answer comes back; a second load sends nothing.
    QTRY_COMPARE(m_f->server.requests().size(), 5);
    QVERIFY(c.loading());
    // The running batch is left alone: the log stays at five and no further change is signalled.
    c.load();
    ERP_AWAIT(std::move(running));
    QCOMPARE(m_f->server.requests().size(), 5);
    QCOMPARE(notes, 2); // one as the batch starts, one as it ends
    QCOMPARE(c.promotions().rows.size(), 1);

    // "/promotions" alone fails: its rows stay with its own error; the others are replaced; no overall error.
    m_delayMs = 0;
    answer("/promotions", {}, 503);
    answer("/crm/follow-ups", {followUp("甲", ""), followUp("乙", "")});
    ERP_AWAIT(c.load());
    QCOMPARE(c.followUps().rows.size(), 2);
    QVERIFY(!c.followUps().error);
    QCOMPARE(c.promotions().rows.size(), 1);
    // For a 503 the text is a general one and not the message in the body; a 422 passes the
    // server's message on, as the next test shows.
    QCOMPARE(c.promotions().error, QStringLiteral("服务暂时不可用，请稍后重试"));
    QVERIFY(!c.error());
    // A later success clears it.
    answer("/promotions", {});
    ERP_AWAIT(c.load());
    QVERIFY(!c.promotions().error);
    // An empty success does replace the held rows. Only a failure keeps them.
    QVERIFY(c.promotions().rows.isEmpty());
}

// The overall error is set only when no request of the batch succeeds. A single answer is enough
// to clear it, while the lists that failed keep both their rows and their own errors.
void TestCrmDashboards::everyRequestFailing()
{
    answer("/crm/follow-ups", {followUp("甲", "")});
    CrmExtraController c(*m_f->api);
    ERP_AWAIT(c.load());
    for (const QString &path : kPaths)
        m_status[path] = 422;
    ERP_AWAIT(c.load());
    QCOMPARE(c.error(), QStringLiteral("/crm/follow-ups 出错"));
    QVERIFY(!c.loading());
    QCOMPARE(c.followUps().rows.size(), 1);
    // Only the opportunities answer: no overall error, the four lists keep what they held.
    m_status["/crm/opportunities"] = 200;
    ERP_AWAIT(c.load());
    QVERIFY(!c.error());
    QCOMPARE(c.followUps().rows.size(), 1);
    QVERIFY(c.followUps().error);
}

// The two due rows move to the front and otherwise each group keeps the server's order: 今天 before
// 逾期, then 不到期, 没有下次 and 下周 as they came.
void TestCrmDashboards::remindersPutDueOnesFirst()
{
    answer("/crm/follow-ups",
           {followUp("不到期", "2025-03-06"), followUp("今天", "2025-03-05"), followUp("没有下次", QString()),
            followUp("逾期", "2025-03-01 08:00:00"), followUp("下周", "下周")});
    auto *page = show<CrmReminderPage>();
    // Set after the first batch has landed and with no load to follow, so the page has to judge
    // and order the rows again as soon as its clock changes.
    page->setClock(fixedNow);
    const QAbstractItemModel *model = page->table()->model();
    QStringList order;
    for (int row = 0; row < page->table()->rowCount(); ++row)
        order << cell(model, row, 0);
    QCOMPARE(order, (QStringList{"今天", "逾期", "不到期", "没有下次", "下周"}));
    QCOMPARE(page->table()->cellAt(0, 5).text, QStringLiteral("该联系"));
    QCOMPARE(page->table()->cellAt(0, 4).weight, 600);
    // A missing next date shows a dash, whereas a text that is no date is shown as it stands in
    // the row below.
    QCOMPARE(cell(model, 3, 4), QStringLiteral("—"));
    QCOMPARE(cell(model, 4, 4), QStringLiteral("下周")); // shown unchanged, never due
    QCOMPARE(cell(model, 4, 5), QStringLiteral("—"));
    auto *all = erpChild<ErpStatCard>(page, "crmReminderStatAll");
    auto *due = erpChild<ErpStatCard>(page, "crmReminderStatDue");
    QCOMPARE(all->value(), QStringLiteral("5"));
    QCOMPARE(due->value(), QStringLiteral("2"));
    QCOMPARE(due->accent(), QColor::fromRgba(0xFFB45309));

    // While "刷新" runs both cards wait, the button is off and the rows stay.
    m_delayMs = 800;
    // Takes effect with the next batch only, so the five old rows stay in the table until the
    // delayed answer replaces them.
    answer("/crm/follow-ups", {followUp("不到期", "2025-03-06")});
    auto *refresh = erpChild<QPushButton>(page, "crmReminderRefresh");
    QTest::mouseClick(refresh, Qt::LeftButton);
    QVERIFY(all->isLoading() && due->isLoading() && !refresh->isEnabled());
    QCOMPARE(page->table()->rowCount(), 5);
    QTRY_VERIFY(!page->controller()->loading());
    // The one row left is for 6 March, a day after the page's clock, so nothing is due and the
    // card changes its accent.
    QCOMPARE(due->value(), QStringLiteral("0"));
    QCOMPARE(due->accent(), QColor::fromRgba(0xFF15803D));
}

void TestCrmDashboards::remindersSayTheirOwnFailure()
{
    // Every request fails on the first load: the follow-ups' message, without a retry button.
    for (const QString &path : kPaths)
        m_status[path] = 503;
    auto *page = show<CrmReminderPage>();
    QCOMPARE(page->listBody()->view(), ErpPagedView::error);
    QCOMPARE(erpChild<QLabel>(page, "crmReminderErrorText")->text(), QStringLiteral("服务暂时不可用，请稍后重试"));
    // isVisibleTo() tells whether the button would show if the page did, so the check speaks of
    // the button's own state and not of the window's.
    QVERIFY(!erpChild<QPushButton>(page, "crmReminderRetry")->isVisibleTo(page));
    // Only the follow-ups fail: their own failure shows, not "还没有跟进记录".
    for (const QString &path : kPaths)
        m_status[path] = 200;
    m_status["/crm/follow-ups"] = 422;
    // The other four requests succeed, so the controller has no overall error. The page must look
    // at the follow-ups' own error, or it would claim that there are none.
    ERP_AWAIT(page->controller()->load());
    QCOMPARE(page->listBody()->view(), ErpPagedView::error);
    QCOMPARE(erpChild<QLabel>(page, "crmReminderErrorText")->text(), QStringLiteral("/crm/follow-ups 出错"));
    // Once rows are held, a failed batch keeps them and says so.
    answer("/crm/follow-ups", {followUp("甲", "")});
    ERP_AWAIT(page->controller()->load());
    QCOMPARE(page->listBody()->view(), ErpPagedView::rows);
    m_status["/crm/follow-ups"] = 422;
    // With a row on screen the failure goes to a toast, and the table stays instead of giving way
    // to the error view.
    ERP_AWAIT(page->controller()->load());
    QCOMPARE(page->listBody()->view(), ErpPagedView::rows);
    QCOMPARE(m_f->toasts()->currentText(), QStringLiteral("/crm/follow-ups 出错"));
}

void TestCrmDashboards::capsAreSaid()
{
    QJsonArray twenty;
    for (int i = 0; i < 20; ++i)
        twenty.append(followUp(QStringLiteral("客户%1").arg(i), ""));
    // Takes the place of the handler from init() for this path, since that one sends rows without
    // the meta block from which the total of 31 is read.
    m_f->server.onJson(
        "GET", "/crm/follow-ups",
        QJsonObject{{"data", twenty}, {"meta", QJsonObject{{"current_page", 1}, {"last_page", 2}, {"total", 31}}}});
    auto *page = show<CrmReminderPage>();
    auto *cap = erpChild<ErpBanner>(page, "crmReminderCap");
    QVERIFY(cap->isVisibleTo(page));
    QCOMPARE(cap->text(), QStringLiteral("只显示前 20 条，共 31 条"));
    // Everything held: nothing to say.
    m_f->server.onJson("GET", "/crm/follow-ups", QJsonObject{{"data", twenty}});
    // Twenty rows with no word of more pages count as complete, so the banner disappears again.
    ERP_AWAIT(page->controller()->load());
    QVERIFY(!cap->isVisibleTo(page));
}

// How a discount reads depends on its type: an amount off is money with grouped thousands, a rate
// is given in tenths with 折 after it, and a type that is neither gets a bare number with two
// decimals.
void TestCrmDashboards::promotionValueByType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("amount off") << "满减" << 30.0 << "¥30.00";
    QTest::newRow("large amount off is grouped") << "满减" << 1200.0 << "¥1,200.00";
    QTest::newRow("rate") << "会员折扣" << 9.5 << "9.5 折";
    QTest::newRow("whole rate") << "折扣" << 8.0 << "8 折";
    // Decimals are kept as far as they carry something: 8.75 keeps both, 9.5 one, and 8.0 none.
    QTest::newRow("rate of two decimals") << "折扣" << 8.75 << "8.75 折";
    // A rate may also arrive in percent and is then divided by ten: 95 / 10 = 9.5 折. The next
    // value, 150, fits neither scale, so it is shown without a unit and not turned into a wrong
    // rate.
    QTest::newRow("rate in percent") << "折扣" << 95.0 << "9.5 折";
    QTest::newRow("rate out of range has no unit") << "折扣" << 150.0 << "150.00";
    QTest::newRow("server code of a rate") << "Discount" << 9.0 << "9 折";
    QTest::newRow("unknown type has no unit") << "买赠" << 12.0 << "12.00";
}

void TestCrmDashboards::promotionValueByType()
{
    QFETCH(QString, type);
    QFETCH(double, value);
    QFETCH(QString, text);
    crm_extra::CrmPromotion p;
    p.type = type;
    p.discount = value;
    QCOMPARE(CrmPromotionPage::discountText(p), text);
}

void TestCrmDashboards::promotionsPage()
{
    auto promo = [](const QString &name, const QString &status, double discount, const QString &start,
                    const QString &end) {
        return QJsonObject{{"name", name},  {"type", "满减"},   {"discount", discount}, {"start_at", start},
                           {"end_at", end}, {"status", status}, {"used_count", 3}};
    };
    // The page keeps the real clock in this test, so the ends that matter lie far off: 2099 for a
    // running promotion and 2001 for one that has finished.
    answer("/promotions", {promo("A", "active", 8, "2025-03-01 10:00:00", "2099-01-01"),
                           promo("B", "1", 7.5, "3月1日", ""), promo("C", "enabled", 0, "", ""),
                           promo("", "ended", 1, "", ""), promo("E", "", 1, "", "2001-01-01 00:00:00")});
    auto *page = show<CrmPromotionPage>();
    // Counts the rows with the codes active, 1 and enabled.
    QCOMPARE(page->subtitle(), QStringLiteral("3 个进行中"));
    const QAbstractItemModel *model = page->table()->model();
    QCOMPARE(cell(model, 0, 2), QStringLiteral("¥8.00")); // 满减: an amount off
    QCOMPARE(cell(model, 1, 2), QStringLiteral("¥7.50"));
    // A discount of 0 shows a dash and not ¥0.00.
    QCOMPARE(cell(model, 2, 2), QStringLiteral("—"));
    QCOMPARE(cell(model, 0, 3), QStringLiteral("2025-03-01"));
    // A start that is no date is shown as it came; one that can be read is cut to its day, as in
    // the row above.
    QCOMPARE(cell(model, 1, 3), QStringLiteral("3月1日"));
    QCOMPARE(cell(model, 2, 3), QString()); // an empty start is an empty cell
    QCOMPARE(cell(model, 3, 0), QStringLiteral("—"));
    QStringList labels;
    for (int row = 0; row < 5; ++row)
        labels << page->table()->cellAt(row, 6).text;
    // The fourth row has ended by its status and the fifth by its end in 2001, its status being
    // empty.
    QCOMPARE(labels, (QStringList{"进行中", "进行中", "进行中", "已结束", "已结束"}));
    QCOMPARE(page->table()->cellAt(0, 6).color, ErpTheme::semantic().successColor);
    QCOMPARE(page->table()->cellAt(3, 6).color, ErpTheme::semantic().textFaint);

    // "/promotions" alone failing on a list that holds nothing says its own failure.
    answer("/promotions", {});
    ERP_AWAIT(page->controller()->load());
    QCOMPARE(page->listBody()->view(), ErpPagedView::empty);
    QCOMPARE(page->listBody()->emptyState()->title(), QStringLiteral("还没有促销活动"));
    // The list is empty by now, so the error view replaces the empty state, which would otherwise
    // claim that there are no promotions.
    m_status["/promotions"] = 503;
    ERP_AWAIT(page->controller()->load());
    QCOMPARE(page->listBody()->view(), ErpPagedView::error);
    QCOMPARE(page->subtitle(), QStringLiteral("0 个进行中"));
}

// The cards sum the targets first: 10000 + 5000 + 0 = 15000 and 12000 + 1000 + 0 = 13000, so the
// rate is 13000 / 15000 = 86.7%. Averaging the rates of the single rows would give another figure.
void TestCrmDashboards::performanceFiguresAndBars()
{
    answer("/performance/targets",
           {QJsonObject{{"user_name", "甲"}, {"target_amount", 10000}, {"achieved_amount", 12000}},
            QJsonObject{{"user_name", "乙"}, {"target_amount", 5000}, {"achieved_amount", 1000}},
            QJsonObject{{"user_name", "丙"}, {"target_amount", 0}, {"achieved_amount", 0}}});
    answer("/performance/sales-ranking",
           {QJsonObject{{"user_name", "乙"}, {"amount", 10}}, QJsonObject{{"user_name", "甲"}, {"amount", 900}},
            QJsonObject{{"user_name", "丙"}}, QJsonObject{{"name", "丁"}}});
    auto *page = show<CrmPerformancePage>();
    QCOMPARE(erpChild<ErpStatCard>(page, "crmPerformanceStatTarget")->value(), QStringLiteral("15,000.00"));
    QCOMPARE(erpChild<ErpStatCard>(page, "crmPerformanceStatAchieved")->value(), QStringLiteral("13,000.00"));
    auto *rate = erpChild<ErpStatCard>(page, "crmPerformanceStatRate");
    QCOMPARE(rate->value(), QStringLiteral("86.7%"));
    QCOMPARE(rate->accent(), QColor::fromRgba(0xFFB45309));
    QCOMPARE(cell(page->targetTable()->model(), 0, 4), QStringLiteral("120%"));
    QCOMPARE(cell(page->targetTable()->model(), 1, 4), QStringLiteral("20%"));
    // A target of 0 has no rate, so the cell shows a dash and nothing is divided by zero.
    QCOMPARE(cell(page->targetTable()->model(), 2, 4), QStringLiteral("—"));
    // The colour follows the unrounded rate: 99.6 reads 100% on amber.
    QCOMPARE(CrmPerformancePage::rateColor(99.6), ErpTheme::semantic().warningColor);
    QCOMPARE(CrmPerformancePage::rateColor(100), ErpTheme::semantic().successColor);
    QCOMPARE(CrmPerformancePage::rateColor(59.9), ErpTheme::semantic().dangerColor);
    // 996 of 1000 is 99.6 percent. It rounds to 100 in the text, yet the colour has to stay amber
    // because the target is not met.
    PerformanceTarget near{QString(), QString(), 1000, 996};
    QCOMPARE(QString::number(std::llround(*near.rate())), QStringLiteral("100"));
    // The ranking's tab is made when first shown, with the rows the batch read.
    QVERIFY(!page->tabs()->builtView(1));
    page->tabs()->setCurrentIndex(1);
    QVERIFY(page->tabs()->builtView(1) && page->tabs()->builtView(1)->isVisible());
    // Still one request: opening the tab builds its view from rows already held and does not read
    // again.
    QCOMPARE(m_f->server.count("/performance/sales-ranking"), 1);
    // The ranking in the server's order, the first three highlighted.
    const QAbstractItemModel *ranking = page->rankingTable()->model();
    // 乙 with 10 stays ahead of 甲 with 900: the page trusts the order received and does not sort by
    // amount.
    QCOMPARE(cell(ranking, 0, 1), QStringLiteral("乙"));
    QCOMPARE(cell(ranking, 3, 1), QStringLiteral("丁"));
    QCOMPARE(page->rankingTable()->cellAt(2, 0).weight, 700);
    // Row index 3 is the fourth place, the first without the highlight.
    QCOMPARE(page->rankingTable()->cellAt(3, 0).color, ErpTheme::semantic().textFaint);
}

void TestCrmDashboards::performanceEmptyStatesAndErrors()
{
    m_delayMs = 600;
    // Goes to the fixture directly because this class's own show() returns only once the batch has
    // landed, and the loading state would be gone by then.
    auto *page = m_f->show<CrmPerformancePage>(QSize(1440, 900));
    QTRY_VERIFY(page->controller()->loading());
    // No targets yet: the empty state says it is loading, the rate card a dash on red.
    QCOMPARE(page->targetBody()->view(), ErpPagedView::empty);
    QCOMPARE(page->targetBody()->emptyState()->message(), QStringLiteral("加载中…"));
    QTRY_VERIFY(!page->controller()->loading());
    QCOMPARE(page->targetBody()->emptyState()->message(),
             QStringLiteral("在 Web 端为每位员工设定月度目标后会显示在这里"));
    QCOMPARE(page->rankingBody()->emptyState()->message(), QStringLiteral("产生销售单后会自动统计"));
    QCOMPARE(erpChild<ErpStatCard>(page, "crmPerformanceStatTarget")->value(), QStringLiteral("0.00"));
    // With no targets the sum is 0, so there is no rate to show, and the accent is the one for the
    // lowest range.
    QCOMPARE(erpChild<ErpStatCard>(page, "crmPerformanceStatRate")->value(), QStringLiteral("—"));
    QCOMPARE(erpChild<ErpStatCard>(page, "crmPerformanceStatRate")->accent(), QColor::fromRgba(0xFFC62828));
    // Each tab says its own request's failure in place of its empty state.
    m_delayMs = 0;
    // The targets still answer with an empty list, so their tab keeps its empty state and only the
    // ranking's tab turns to an error.
    m_status["/performance/sales-ranking"] = 503;
    ERP_AWAIT(page->controller()->load());
    QCOMPARE(page->targetBody()->view(), ErpPagedView::empty);
    QCOMPARE(page->rankingBody()->view(), ErpPagedView::error);
    QCOMPARE(erpChild<QLabel>(page, "crmRankingErrorText")->text(), QStringLiteral("服务暂时不可用，请稍后重试"));
}

// Uses a server and client of its own with the sample data installed, apart from the fixture that
// init() prepares. The loops check that the sample covers the cases the dashboards tell apart.
void TestCrmDashboards::sampleBusinessFillsTheDashboards()
{
    FakeServer server;
    const auto business = SampleBusiness::install(server);
    std::unique_ptr<ErpApiClient> api = SampleBusiness::signedInClient(server);
    QVERIFY(api);
    CrmExtraController c(*api);
    ERP_AWAIT(c.load());
    QVERIFY(!c.error());
    QVERIFY(c.followUps().capped()); // the server pages its follow-ups
    int due = 0;
    // Judged by the real clock and not by fixedNow(), so the sample must contain something due on
    // whatever day the test runs.
    for (const CrmFollowUp &f : c.followUps().rows)
        due += f.isDue(QDateTime::currentDateTime()) ? 1 : 0;
    QVERIFY(due > 0);
    QSet<QString> phases;
    for (const CrmPromotion &p : c.promotions().rows)
        phases.insert(p.statusLabel(QDateTime::currentDateTime()));
    // Comparing sets asks for all three phases at once and would also catch a label outside them.
    QCOMPARE(phases, (QSet<QString>{"进行中", "已结束", "未开始"}));
    bool over = false, under = false;
    for (const PerformanceTarget &t : c.targets().rows) {
        // The dereference relies on every sample target having a rate, that is, a target amount
        // other than 0.
        over = over || *t.rate() >= 100;
        under = under || *t.rate() < 60;
    }
    QVERIFY(over && under);
    QVERIFY(!c.ranking().rows.isEmpty());
}

// QTEST_MAIN creates the application object before the tests run, which the pages need, as no
// widget can be built without one.
QTEST_MAIN(TestCrmDashboards)
#include "tst_crm_dashboards.moc"
