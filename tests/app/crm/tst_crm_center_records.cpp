/*
 * Turns hand-written JSON into CRM records and drives the follow-up, opportunity, segment and
 * customer loaders against a local fake HTTP server. The reader tests send no requests; a
 * controller test installs its routes on m_server, builds a controller over m_api, loads it, then
 * compares the controller's figures with the server's request log. Route handlers share their rows
 * with the test by reference, so a write that a handler accepts shows up in the next read.
 * Clearing the log between steps makes the request counts speak of the last action alone.
 */
#include "app/models/crm_center.h"
#include "app/state/crm/crm_center_controllers.h"
#include "erp_test_await.h"
#include "fake_paged_resource.h"
#include "fake_server.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

using namespace crm_center;

// The CRM centre's records and controllers: the readers' edge cases, the due rule against a fixed day, and the
// controllers' requests, figures and writes over real HTTP.
class TestCrmCenterRecords : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init() before and cleanup() after each test function, and around each data row
    // of the data-driven ones, so routes, log and client start afresh each time.
    void init();
    void cleanup();

    void followUpReader();
    void dueRule_data();
    void dueRule();
    void opportunityReader();
    void colorReader_data();
    void colorReader();
    void segmentAndCustomerReaders();

    void followUpCountsCoverEveryLoadedPage();
    void followUpCreateReloadsBeforeItAnswers();
    void followUpCreateRefusedLeavesTheList();
    void opportunityFiguresUnderEachStage();
    void opportunityCreateBody();
    void wonAndLostAreSentOnce();
    void refusedStatusFreesTheRow();
    void segmentCreatedDuringALoadIsReadAgain();
    void segmentCreateRefused();
    void customerLoaderReadsOnePageAndSaysItsCap();
    void customerLoaderFailures();

private:
    // Declared ahead of m_api so that plain member destruction would also drop the client before
    // the server, the order cleanup() follows.
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
};

namespace {
// Handed to the due rule as an argument and to the follow-up controller through setToday(), so the
// expected results do not depend on the day the tests run.
const QDate kToday(2024, 5, 1);

// Builds one follow-up row; next is a QJsonValue rather than a string so that a caller can ask for
// an absent key, an explicit null, an empty text or a date.
QJsonObject followUp(qint64 id, const QJsonValue &next)
{
    QJsonObject o{{"id", id},
                  {"customer", QJsonObject{{"id", 1}, {"name", "艾力"}}},
                  {"user", QJsonObject{{"id", 7}, {"name", "阿依古丽"}}},
                  {"type", "phone"},
                  {"content", "回访"},
                  {"created_at", "2024-04-20 10:00:00"}};
    // Undefined means no key at all. A default-constructed QJsonValue is null, not undefined, so
    // followUp(1, QJsonValue()) does carry the key, with null in it.
    if (!next.isUndefined())
        o.insert("next_follow_up_at", next);
    return o;
}

// The probability is in whole percent and is passed on unclamped, which lets the figures test feed
// 120 and -10.
QJsonObject opportunity(qint64 id, double amount, int probability, const QString &status)
{
    return QJsonObject{{"id", id},
                       {"title", QStringLiteral("商机 %1").arg(id)},
                       {"expected_amount", amount},
                       {"probability", probability},
                       {"status", status}};
}
} // namespace

void TestCrmCenterRecords::init()
{
    m_server = std::make_unique<FakeServer>();
    m_api = m_server->makeClient(2000, 20);
}

void TestCrmCenterRecords::cleanup()
{
    // The client goes first because it was made by the server and talks to it.
    m_api.reset();
    m_server.reset();
}

void TestCrmCenterRecords::followUpReader()
{
    const CrmFollowUp f = CrmFollowUp::fromJson(followUp(3, "2024-05-01 09:30:00"));
    QCOMPARE(f.id, 3);
    QCOMPARE(f.customerName, QStringLiteral("艾力"));
    QCOMPARE(f.userName, QStringLiteral("阿依古丽"));
    // Only the day is kept: the 09:30:00 of the next contact falls away, and so does the 10:00:00
    // of created_at in the check below.
    QCOMPARE(f.nextDateOnly(), std::optional<QString>(QStringLiteral("2024-05-01")));
    QCOMPARE(f.dateOnly(), QStringLiteral("2024-04-20"));
    // Null related records and a missing, null or empty next date.
    const CrmFollowUp bare =
        CrmFollowUp::fromJson({{"customer", QJsonValue::Null}, {"user", "7"}, {"next_follow_up_at", ""}});
    // A related record that is null, or a bare text such as "7" where an object is expected, reads
    // as an empty name; the record itself is still built.
    QCOMPARE(bare.customerName, QString());
    QCOMPARE(bare.userName, QString());
    QVERIFY(!bare.nextFollowUpAt);
    QVERIFY(!CrmFollowUp::fromJson({{"next_follow_up_at", QJsonValue::Null}}).nextDateOnly());
    // A created_at shorter than a full date passes through whole instead of becoming empty.
    QCOMPARE(CrmFollowUp::fromJson({{"created_at", "2024"}}).dateOnly(), QStringLiteral("2024"));
    // A listed way, one typed by hand, none.
    QCOMPARE(FollowUpType::labelOf("wechat"), QStringLiteral("微信"));
    // The lookup is exact and case-sensitive: a code outside the list is shown as it was typed, so
    // "WeChat" does not become 微信. Only an empty code gets the catch-all label.
    QCOMPARE(FollowUpType::labelOf("抖音私信"), QStringLiteral("抖音私信"));
    QCOMPARE(FollowUpType::labelOf("WeChat"), QStringLiteral("WeChat"));
    QCOMPARE(FollowUpType::labelOf(""), QStringLiteral("其他"));
}

// Rows for dueRule(), judged against 2024-05-01. Here due and overdue exclude each other: the same
// day is due whatever its time, an earlier day is overdue and no longer due, and a value that
// names no real day is neither.
void TestCrmCenterRecords::dueRule_data()
{
    QTest::addColumn<QJsonValue>("next");
    QTest::addColumn<bool>("due");
    QTest::addColumn<bool>("overdue");
    QTest::newRow("today with a time") << QJsonValue("2024-05-01 18:00:00") << true << false;
    QTest::newRow("today") << QJsonValue("2024-05-01") << true << false;
    QTest::newRow("yesterday") << QJsonValue("2024-04-30") << false << true;
    // The ISO form with T and Z is read as well as the one with a blank; its day lies before
    // kToday, so the row is overdue.
    QTest::newRow("last year") << QJsonValue("2023-12-31T23:59:59Z") << false << true;
    QTest::newRow("tomorrow") << QJsonValue("2024-05-02") << false << false;
    QTest::newRow("a word") << QJsonValue("下周再说") << false << false;
    // February 2024 ends on the 29th. Compared as plain text this value would sort before
    // 2024-05-01 and look overdue, so the rule has to check that the day exists.
    QTest::newRow("no such day") << QJsonValue("2024-02-30") << false << false;
    // Undefined makes followUp() leave the key out, while the next two rows keep the key with null
    // and with an empty text; all three must give the same answer.
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false << false;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false << false;
    QTest::newRow("empty") << QJsonValue("") << false << false;
}

void TestCrmCenterRecords::dueRule()
{
    QFETCH(QJsonValue, next);
    QFETCH(bool, due);
    QFETCH(bool, overdue);
    const CrmFollowUp f = CrmFollowUp::fromJson(followUp(1, next));
    QCOMPARE(f.isDueToday(kToday), due);
    QCOMPARE(f.isOverdue(kToday), overdue);
}

// Numbers that arrive as text are accepted here: "9" becomes the id and "1000.50" the amount. The
// customer option reader is stricter and refuses a text id.
void TestCrmCenterRecords::opportunityReader()
{
    const CrmOpportunity r = CrmOpportunity::fromJson({{"id", "9"},
                                                       {"customer", QJsonObject{{"name", "红山超市"}}},
                                                       {"title", "饮料备货"},
                                                       {"expected_amount", "1000.50"},
                                                       {"probability", 120},
                                                       {"status", "abc"}});
    QCOMPARE(r.id, 9);
    QCOMPARE(r.customerName, QStringLiteral("红山超市"));
    QCOMPARE(r.expectedAmount, 1000.5);
    // The ratio is held between 0 and 1, so 120 percent reads 1.0 here and -10 reads 0.0 further
    // down.
    QCOMPARE(r.probabilityRatio(), 1.0);
    // The weighted amount uses the probability as received, not the clamped ratio: 1000.5 × 120 /
    // 100 = 1200.6. QCOMPARE allows a tiny relative difference between doubles, so the product
    // need not match bit for bit.
    QCOMPARE(r.weightedAmount(), 1200.6);
    // An unknown stage is labelled with its own code and counts as open, which is why the pipeline
    // figures include it.
    QCOMPARE(r.statusLabel(), QStringLiteral("abc"));
    QVERIFY(!r.isClosed());
    QCOMPARE(CrmOpportunity::fromJson({{"probability", -10}}).probabilityRatio(), 0.0);
    QCOMPARE(CrmOpportunity::fromJson({{"customer", "x"}}).customerName, QString());
    QCOMPARE(OpportunityStatus::labelOf(""), QStringLiteral("未分类"));
    QCOMPARE(OpportunityStatus::labelOf("won"), QStringLiteral("已成交"));
    QVERIFY(OpportunityStatus::isClosed("won") && OpportunityStatus::isClosed("lost"));
    QVERIFY(!OpportunityStatus::isClosed("Won") && !OpportunityStatus::isClosed(""));
    QStringList codes;
    for (const OpportunityStatus &s : OpportunityStatus::all())
        codes << s.code;
    // Comparing whole lists pins the order of the stages as well as their codes.
    QCOMPARE(codes, (QStringList{"new", "following", "quoted", "won", "lost"}));
}

// Texts for parseColor(): it takes exactly six hex digits with at most one leading # and blanks
// around them. The other rows are refused, among them forms that looser parsers would take.
void TestCrmCenterRecords::colorReader_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("color"); // "" for none
    QTest::newRow("#1E88E5") << "#1E88E5"
                             << "#1e88e5";
    QTest::newRow("lower, no #") << "1e88e5"
                                 << "#1e88e5";
    QTest::newRow("blanks around") << "  #1E88E5 "
                                   << "#1e88e5";
    // QColor itself reads #RGB, #AARRGGBB and colour names such as orange, so passing the text
    // straight to it would let this row and two of the later ones through.
    QTest::newRow("short form") << "#1E8"
                                << "";
    QTest::newRow("with alpha") << "#FF1E88E5"
                                << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("a name") << "orange"
                            << "";
    QTest::newRow("not hex") << "#12345G"
                             << "";
    // Six characters long, like the 0x row below, so a length check is not enough: a number parser
    // that allows a sign or a 0x prefix would accept both.
    QTest::newRow("signed") << "+12345"
                            << "";
    QTest::newRow("0x") << "0x1234"
                        << "";
    QTest::newRow("two #") << "##1E88E5"
                           << "";
}

void TestCrmCenterRecords::colorReader()
{
    QFETCH(QString, text);
    QFETCH(QString, color);
    const std::optional<QColor> c = parseColor(text);
    QCOMPARE(c.has_value(), !color.isEmpty());
    if (c) {
        // QColor::name() answers in lower case as #rrggbb, hence the lower-case expected column
        // even for upper-case input.
        QCOMPARE(c->name(), color);
        QCOMPARE(c->alpha(), 255);
    }
    // The same text goes through a segment record: dotColor() gives the parsed colour or, when
    // there is none, the opaque fallback #0369a1, so a segment has a dot colour in either case.
    const CrmSegment s = CrmSegment::fromJson({{"color", text}});
    QCOMPARE(s.dotColor(), c.value_or(QColor::fromRgba(0xFF0369A1)));
}

// The customer option reader can refuse a record, which is why its result is reached through ->
// and tested with !. The segment reader falls back to 0 for a missing count instead.
void TestCrmCenterRecords::segmentAndCustomerReaders()
{
    QCOMPARE(CrmSegment::fromJson({{"customers_count", "12"}}).customersCount, 12);
    QCOMPARE(CrmSegment::fromJson({}).customersCount, 0);
    QCOMPARE(CrmCustomerOption::fromJson({{"id", 3.7}, {"name", "艾力"}, {"phone", "138"}})->label(),
             QStringLiteral("艾力（138）"));
    // A fractional id is cut, not rounded: 3.7 gives 3.
    QCOMPARE(CrmCustomerOption::fromJson({{"id", 3.7}})->id, 3);
    QCOMPARE(CrmCustomerOption::fromJson({{"name", "王建国"}, {"phone", QJsonValue::Null}})->label(),
             QStringLiteral("王建国"));
    // The phone is not trimmed. Two blanks count as a phone and are shown inside the brackets,
    // whereas a null phone leaves the brackets out.
    QCOMPARE(CrmCustomerOption::fromJson({{"name", "王建国"}, {"phone", "  "}})->label(),
             QStringLiteral("王建国（  ）"));
    // A missing id is accepted as 0, while an id of the wrong type, such as the text "3", refuses
    // the record.
    QCOMPARE(CrmCustomerOption::fromJson({})->id, 0);
    QVERIFY(!CrmCustomerOption::fromJson({{"id", "3"}}));
    // No integer holds these: no customer is named by them (and no undefined conversion is made).
    QVERIFY(!CrmCustomerOption::fromJson({{"id", 1e308}}));
    QVERIFY(!CrmCustomerOption::fromJson({{"id", -1e300}}));
}

// With 20 rows to a page, ids 1 to 20 come first and 21 to 25 second. Rows 22 and 24 fall on
// kToday, row 25 three days before it, and the rest on 1 June, which is neither due nor overdue.
void TestCrmCenterRecords::followUpCountsCoverEveryLoadedPage()
{
    FakePagedResource list;
    for (int i = 1; i <= 25; ++i) // two due today and one overdue on the second page only
        list.rows.append(followUp(i, i == 22 || i == 24 ? QJsonValue("2024-05-01")
                                     : i == 25          ? QJsonValue("2024-04-28")
                                                        : QJsonValue("2024-06-01")));
    list.install(*m_server, "/crm/follow-ups");
    FollowUpListController c(*m_api);
    c.setToday([] { return kToday; });
    ERP_AWAIT(c.load());
    QCOMPARE(c.count(), 20);
    QCOMPARE(c.dueTodayCount(), 0);
    // Comparing the whole query map also proves that no filter key is sent along.
    QCOMPARE(m_server->requests().last().query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));
    ERP_AWAIT(c.loadMore());
    QCOMPARE(c.count(), 25);
    // The counts grow with the rows held: 0 due after the first page, 2 after the second, with 1
    // overdue.
    QCOMPARE(c.dueTodayCount(), 2);
    QCOMPARE(c.overdueCount(), 1);
    QCOMPARE(m_server->requests().last().query.value("page"), QStringLiteral("2"));
}

void TestCrmCenterRecords::followUpCreateReloadsBeforeItAnswers()
{
    FakePagedResource list;
    list.rows = {followUp(1, QJsonValue())};
    list.install(*m_server, "/crm/follow-ups");
    // The accepted row goes to the front of the shared list, so the next GET returns it. The check
    // that log[1] asks for page 1 shows that the controller really read again and did not merely
    // add the row from this answer.
    m_server->on("POST", "/crm/follow-ups", [&list](const FakeRequest &r) {
        QJsonObject row = followUp(2, r.json().value("next_follow_up_at"));
        list.rows.prepend(row);
        return FakeResponse::json(QJsonObject{{"data", row}}, 201);
    });
    FollowUpListController c(*m_api);
    ERP_AWAIT(c.load());
    m_server->clearLog();
    // create() answers nullopt on success and a message to show on failure; the other writes
    // tested here follow the same convention.
    QCOMPARE(ERP_AWAIT(c.create("约了周三送货", 5, QString("2025-03-05"), "wechat")), std::nullopt);
    // The list was read again before the answer: the new row is there.
    QCOMPARE(c.count(), 2);
    const QList<FakeRequest> log = m_server->requests();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log[0].method, QStringLiteral("POST"));
    QCOMPARE(
        log[0].json(),
        (QJsonObject{
            {"customer_id", 5}, {"type", "wechat"}, {"content", "约了周三送货"}, {"next_follow_up_at", "2025-03-05"}}));
    QCOMPARE(log[1].query.value("page"), QStringLiteral("1"));
    // Without a day, and with an empty one, the key is absent.
    QVERIFY(!FollowUpListController::createBody("x", 1, std::nullopt, "phone").contains("next_follow_up_at"));
    QVERIFY(!FollowUpListController::createBody("x", 1, QString(), "phone").contains("next_follow_up_at"));
}

// Separates a refusal from an unknown outcome. A 422 means nothing was stored, so the server's
// message comes back and no read follows; a 500 leaves it open whether the row was stored.
void TestCrmCenterRecords::followUpCreateRefusedLeavesTheList()
{
    FakePagedResource list;
    list.rows = {followUp(1, QJsonValue())};
    list.install(*m_server, "/crm/follow-ups");
    m_server->onJson("POST", "/crm/follow-ups", QJsonObject{{"message", "客户不存在"}}, 422);
    FollowUpListController c(*m_api);
    ERP_AWAIT(c.load());
    m_server->clearLog();
    QCOMPARE(ERP_AWAIT(c.create("x", 5, std::nullopt, "phone")), std::optional<QString>(QStringLiteral("客户不存在")));
    QCOMPARE(m_server->requests().size(), 1); // no read after a refusal
    // A server failure leaves the outcome open: sent once, the list read again, and said so.
    m_server->onJson("POST", "/crm/follow-ups", QJsonObject{{"message", "boom"}}, 500);
    m_server->clearLog();
    const std::optional<QString> unknown = ERP_AWAIT(c.create("x", 5, std::nullopt, "phone"));
    QVERIFY(unknown && unknown->contains(QStringLiteral("已刷新跟进记录")));
    // The POST is not repeated, since a second one could store the follow-up twice; the single GET
    // lets the user see what happened instead.
    QCOMPARE(m_server->count("/crm/follow-ups", "POST"), 1);
    QCOMPARE(m_server->count("/crm/follow-ups", "GET"), 1);
}

void TestCrmCenterRecords::opportunityFiguresUnderEachStage()
{
    FakePagedResource list;
    list.rows = {opportunity(1, 1000, 50, "new"), opportunity(2, 2000, 120, "quoted"),
                 opportunity(3, 500, -10, "abc"), opportunity(4, 3000, 100, "won"),
                 opportunity(5, 700, 80, "won"),  opportunity(6, 900, 10, "lost")};
    // Without a status key every row passes; with one, only the rows of that stage do.
    list.filter = [](const QJsonObject &row, const FakeRequest &r) {
        return !r.query.contains("status") || row.value("status").toString() == r.query.value("status");
    };
    list.install(*m_server, "/crm/opportunities");
    OpportunityListController c(*m_api);
    ERP_AWAIT(c.load());
    QVERIFY(!m_server->requests().last().query.contains("status"));
    QCOMPARE(c.pipelineAmount(), 3500.0);              // new, quoted and the unknown stage
    QCOMPARE(c.weightedPipeline(), 500.0 + 2400 - 50); // raw probabilities, 120 and -10 included
    QCOMPARE(c.wonAmount(), 3700.0);
    QCOMPARE(c.wonCount(), 2);

    // setStatus() starts the read itself and gives nothing to await here, so the test polls
    // loading() until the new rows have landed.
    c.setStatus(QString("won"));
    QVERIFY(QTest::qWaitFor([&] { return !c.loading(); }, 5000));
    QCOMPARE(m_server->requests().last().query.value("status"), QStringLiteral("won"));
    // The figures cover only the rows held under the filter, so with won alone on the list both
    // open figures drop to zero.
    QCOMPARE(c.pipelineAmount(), 0.0);
    QCOMPARE(c.weightedPipeline(), 0.0);
    QCOMPARE(c.wonAmount(), 3700.0);

    c.setStatus(QString("lost"));
    QVERIFY(QTest::qWaitFor([&] { return !c.loading(); }, 5000));
    QCOMPARE(c.wonAmount() + c.pipelineAmount() + c.weightedPipeline(), 0.0);
    QCOMPARE(c.wonCount(), 0);

    // The same stage again sends nothing; clearing always reads again.
    const int sent = m_server->requests().size();
    c.setStatus(QString("lost"));
    QCOMPARE(m_server->requests().size(), sent);
    c.clearFilters();
    QVERIFY(QTest::qWaitFor([&] { return !c.loading(); }, 5000));
    c.clearFilters();
    // Two clears make two reads, the second although no filter was set any more. Waiting for the
    // request count as well as for loading() keeps the check from passing before that second read
    // has gone out.
    QVERIFY(QTest::qWaitFor([&] { return m_server->requests().size() == sent + 2 && !c.loading(); }, 5000));
    QVERIFY(!m_server->requests().last().query.contains("status"));
    QCOMPARE(c.count(), 6);
}

void TestCrmCenterRecords::opportunityCreateBody()
{
    OpportunityListController::NewOpportunity in;
    in.customerId = 3;
    in.title = "Q4 补货";
    in.expectedAmount = 1000.5;
    in.probability = 0;
    in.status = "won";
    // A probability of 0 is sent as 0 and an unset description as an empty text, while the closing
    // day is left out until it is set; comparing whole objects would reveal a stray key.
    QCOMPARE(OpportunityListController::createBody(in), (QJsonObject{{"customer_id", 3},
                                                                     {"title", "Q4 补货"},
                                                                     {"expected_amount", 1000.5},
                                                                     {"probability", 0},
                                                                     {"status", "won"},
                                                                     {"description", ""}}));
    in.expectedClosedAt = "2025-03-05";
    QCOMPARE(OpportunityListController::createBody(in).value("expected_closed_at"), QJsonValue("2025-03-05"));
}

// Follows one row through a status change: it is busy from the call until the list read that
// follows the PUT has landed, and a second change on it in between is turned away with a message.
void TestCrmCenterRecords::wonAndLostAreSentOnce()
{
    FakePagedResource list;
    list.rows = {opportunity(1, 1000, 50, "new"), opportunity(2, 2000, 60, "quoted")};
    list.install(*m_server, "/crm/opportunities");
    int puts = 0;
    m_server->on("PUT", "/crm/opportunities/*", [&](const FakeRequest &r) {
        ++puts;
        // The row changes while the PUT is being handled, but the answer is held back 100 ms,
        // which leaves time to press again while the first change is pending.
        list.rows[0].insert("status", r.json().value("status"));
        return FakeResponse::json(QJsonObject{}).delayed(100);
    });
    OpportunityListController c(*m_api);
    ERP_AWAIT(c.load());
    // Set only after the first load. It stretches the read that follows the PUT, so the test can
    // catch the row still busy between the two.
    list.delayMs = 100;
    auto first = c.updateStatus(1, "won");
    QVERIFY(c.isRowBusy(1));
    QVERIFY(!c.isRowBusy(2));
    // A second press while the first runs sends nothing.
    QVERIFY(ERP_AWAIT(c.updateStatus(1, "lost")).has_value());
    // Busy until the list read after the success has landed.
    QVERIFY(QTest::qWaitFor([&] { return puts == 1 && c.loading(); }, 5000));
    QVERIFY(c.isRowBusy(1));
    QCOMPARE(ERP_AWAIT(std::move(first)), std::nullopt);
    QVERIFY(!c.isRowBusy(1));
    QCOMPARE(puts, 1);
    // The first change answers only after the list has been read again, so the row already shows
    // its new stage without a further wait.
    QCOMPARE(c.at(0).status, QStringLiteral("won"));
    const FakeRequest put = m_server->requestsTo("/crm/opportunities/1", "PUT").first();
    QCOMPARE(put.json(), (QJsonObject{{"status", "won"}}));
}

// A 422 frees the row at once without a read. When no answer comes at all, the change may still
// have been made, so the PUT is not repeated and the list is read instead.
void TestCrmCenterRecords::refusedStatusFreesTheRow()
{
    FakePagedResource list;
    list.rows = {opportunity(1, 1000, 50, "new")};
    list.install(*m_server, "/crm/opportunities");
    m_server->onJson("PUT", "/crm/opportunities/1", QJsonObject{{"message", "商机已关闭"}}, 422);
    OpportunityListController c(*m_api);
    ERP_AWAIT(c.load());
    m_server->clearLog();
    QCOMPARE(ERP_AWAIT(c.updateStatus(1, "won")), std::optional<QString>(QStringLiteral("商机已关闭")));
    QVERIFY(!c.isRowBusy(1));
    QCOMPARE(m_server->requests().size(), 1);
    // A time-out is not sent again: the list is read and the row waits for it.
    m_server->on("PUT", "/crm/opportunities/1", [](const FakeRequest &) { return FakeResponse::silent(); });
    m_server->clearLog();
    const std::optional<QString> unknown = ERP_AWAIT(c.updateStatus(1, "won"));
    QVERIFY(unknown && unknown->contains(QStringLiteral("已刷新商机列表")));
    QCOMPARE(m_server->count("/crm/opportunities/1", "PUT"), 1);
    QCOMPARE(m_server->count("/crm/opportunities", "GET"), 1);
    QVERIFY(!c.isRowBusy(1));
}

// The first read is answered late with the rows as they stood when it was sent. Were it the last
// word, the segment created meanwhile would be missing, so the controller has to read once more.
void TestCrmCenterRecords::segmentCreatedDuringALoadIsReadAgain()
{
    QJsonArray rows{QJsonObject{{"name", "沉睡客户"}, {"customers_count", 30}}};
    // The body is built when the request is handled and only its delivery waits, so the first
    // answer holds one segment even though the POST adds another before it arrives.
    m_server->on("GET", "/crm/segments", [&rows](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", rows}}).delayed(1000);
    });
    m_server->on("POST", "/crm/segments", [&rows](const FakeRequest &r) {
        rows.append(QJsonObject{{"name", r.json().value("name")}, {"customers_count", "12"}});
        return FakeResponse::json(QJsonObject{}, 201);
    });
    SegmentController c(*m_api);
    // Kept without awaiting, so that the create below overlaps this read.
    auto loading = c.load();
    QVERIFY(c.loading());
    // A second load while one runs sends nothing.
    ERP_AWAIT(c.load());
    // The create answers while the first read (sent before it) is still on its way: one more read follows.
    QCOMPARE(ERP_AWAIT(c.create("高价值客户")), std::nullopt);
    ERP_AWAIT(std::move(loading));
    const QList<FakeRequest> reads = m_server->requestsTo("/crm/segments", "GET");
    const FakeRequest post = m_server->requestsTo("/crm/segments", "POST").first();
    QCOMPARE(reads.size(), 2);
    // The create was answered while the first read was still out, and the second read followed it.
    QVERIFY(post.atMs < reads[0].atMs + 1000);
    QVERIFY(reads[1].atMs >= post.atMs);
    QCOMPARE(m_server->requestsTo("/crm/segments", "POST").first().json(), (QJsonObject{{"name", "高价值客户"}}));
    QCOMPARE(c.segments().size(), 2);
    // 30 from the first segment plus 12 from the new one, whose count arrives as text.
    QCOMPARE(c.totalCustomers(), 42);
}

void TestCrmCenterRecords::segmentCreateRefused()
{
    m_server->onJson("GET", "/crm/segments", QJsonObject{{"data", QJsonArray{}}});
    m_server->onJson("POST", "/crm/segments", QJsonObject{{"message", "分群名称已存在"}}, 422);
    SegmentController c(*m_api);
    ERP_AWAIT(c.load());
    m_server->clearLog();
    QCOMPARE(ERP_AWAIT(c.create(" 沉睡 ")), std::optional<QString>(QStringLiteral("分群名称已存在")));
    // One request in all: the refused create does not set off a read.
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().first().json().value("name"), QJsonValue(" 沉睡 ")); // as given
}

// The loader asks for a single page of 300 and reports the server's total when it holds fewer rows
// than exist: 3 rows out of 450 give a cap of 450.
void TestCrmCenterRecords::customerLoaderReadsOnePageAndSaysItsCap()
{
    QJsonArray rows;
    for (int i = 1; i <= 3; ++i)
        rows.append(QJsonObject{{"id", i}, {"name", QStringLiteral("客户%1").arg(i)}});
    m_server->onJson(
        "GET", "/customers",
        QJsonObject{{"data", rows}, {"meta", QJsonObject{{"current_page", 1}, {"last_page", 2}, {"total", 450}}}});
    CrmCustomerLoader loader(*m_api);
    QVERIFY(loader.loading()); // from creation, before anything is asked
    QCOMPARE(m_server->requests().size(), 0);
    ERP_AWAIT(loader.load());
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().first().query, (QMap<QString, QString>{{"per_page", "300"}}));
    QCOMPARE(loader.options().size(), 3);
    QCOMPARE(loader.cappedTotal(), std::optional<int>(450));
    // The total now equals the 3 rows received, and the same loader must forget the earlier cap.
    m_server->onJson("GET", "/customers", QJsonObject{{"data", rows}, {"meta", QJsonObject{{"total", 3}}}});
    ERP_AWAIT(loader.load());
    QVERIFY(!loader.cappedTotal());
}

// A failed load ends the loading state and sets an error but keeps the options read before, so a
// list already on offer does not vanish. An unreadable id fails the load as a whole; its row is
// not skipped.
void TestCrmCenterRecords::customerLoaderFailures()
{
    m_server->onJson("GET", "/customers", QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1}}}}});
    CrmCustomerLoader loader(*m_api);
    ERP_AWAIT(loader.load());
    QCOMPARE(loader.options().size(), 1);
    m_server->onJson("GET", "/customers", QJsonObject{{"message", "x"}}, 403);
    ERP_AWAIT(loader.load());
    QVERIFY(!loader.loading());
    QCOMPARE(loader.error(), std::optional<QString>(QStringLiteral("x")));
    QCOMPARE(loader.options().size(), 1); // kept
    // An id that is not a number: the answer cannot be read, and it says so.
    m_server->onJson("GET", "/customers", QJsonObject{{"data", QJsonArray{QJsonObject{{"id", "a1"}}}}});
    ERP_AWAIT(loader.load());
    QVERIFY(loader.error().has_value());
    QVERIFY(!loader.loading());
}

// The moc include after this line is needed because the Q_OBJECT class is defined in a .cpp and
// not in a header.
QTEST_MAIN(TestCrmCenterRecords)
#include "tst_crm_center_records.moc"
