/*
 * Runs the inquiry list, detail and options controllers against a fake server and checks both
 * sides: what the server logged and what the controller then shows. A test registers its answers,
 * builds a controller on the shared client, and waits for the returned coroutine or for the
 * request count to move. Registering a route again replaces its earlier answer, which is how one
 * test walks through success, refusal and retry. Qt Test calls init and cleanup around each test
 * function and each data row, so logs and handlers do not leak between them. Where nothing may be
 * sent, a fixed wait gives a late request time to show up.
 */
#include "app/state/inquiries/inquiry_controllers.h"
#include "erp_core/api/erp_api_client.h"
#include "fake_paged_resource.h"
#include "fake_server.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// A list of n inquiries, 20 a page; row i is a draft when i % 4 == 0, sent at 1, received at 2, and
// carries an unknown code at 3.
FakeServer::Handler inquiries(int n, int delayMs = 0)
{
    // Captured by value, because the handler is called long after this function has returned.
    return [n, delayMs](const FakeRequest &r) {
        static const char *codes[] = {"draft", "sent", "received", "paused"};
        // A missing or unreadable page gives 0 from toInt and is raised to 1, so a request without
        // the parameter gets the first page.
        const int page = std::max(1, r.query.value("page").toInt());
        QJsonArray data;
        // Ids start at 1: with n = 30, page 1 holds 1 to 20 and page 2 holds 21 to 30. A page past
        // the end leaves the loop unentered and answers with an empty list.
        for (int i = (page - 1) * 20 + 1; i <= std::min(n, page * 20); ++i)
            data.append(QJsonObject{{"id", i}, {"title", QStringLiteral("询价%1").arg(i)}, {"status", codes[i % 4]}});
        // The last page is rounded up: 30 rows give 49 / 20 = 2, and 3 rows give 22 / 20 = 1. No
        // rows would give 0, so it is raised to 1.
        return FakeResponse::json(QJsonObject{{"data", data},
                                              {"meta", QJsonObject{{"current_page", page},
                                                                   {"last_page", std::max(1, (n + 19) / 20)},
                                                                   {"total", n}}}})
            .delayed(delayMs);
    };
}

// Builds the bare record without the "data" wrapper, so that callers can send it either way. The
// status is a wire code such as "sent", which the tests compare with the parsed InquiryStatus.
QJsonObject detailJson(const QString &status, const QString &title = QStringLiteral("冬季乳品备货"))
{
    return QJsonObject{{"inquiry_no", "XJ20241112003"},
                       {"title", title},
                       {"status", status},
                       {"items", QJsonArray{QJsonObject{{"product_id", 17}, {"quantity", 240}}}},
                       {"quotations", QJsonArray{QJsonObject{{"id", 8}, {"supplier_id", 3}}}}};
}

} // namespace

class TestInquiryControllers : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listQuery_data();
    void listQuery();
    void unchangedFiltersSendNothing();
    void clearFiltersAlwaysReloads();
    void countsCoverLoadedRowsOnly();
    void createPostsTheBodyAndDoesNotReload();
    void detailPayloadRule_data();
    void detailPayloadRule();
    void detailLoadFailureKeepsWhatWasShown();
    void secondLoadWhileOneRunsSendsNothing();
    void actionsReloadOnlyOnSuccess();
    void actionClosingReadIsNotDropped();
    void unknownOutcomeIsSaidAndReadAgain();
    void quotationBodies();
    void acceptKeepsTheOrderNumber_data();
    void acceptKeepsTheOrderNumber();
    void optionsAndTheProductFallback();
    void failedOptionsAreSaidNotEmpty();

private:
    // Declared before the client, so that even implicit destruction, which runs in reverse order,
    // takes the client down first.
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
};

void TestInquiryControllers::init()
{
    // The server has to exist first, as the client is made by it.
    m_server = std::make_unique<FakeServer>();
    m_api = m_server->makeClient(2000, 20);
}

void TestInquiryControllers::cleanup()
{
    // The client goes before the server it was made for. The controllers are locals of the test
    // functions and are already gone here, so none is left with a reference to the client.
    m_api.reset();
    m_server.reset();
}

// The query column is compared as a whole map, so a parameter too many fails as well as a missing
// one. Without a status the request says "all", while a blank keyword leaves its parameter out
// altogether.
void TestInquiryControllers::listQuery_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("status"); // -1: none
    QTest::addColumn<ApiQuery>("query");
    QTest::addColumn<bool>("hasFilter");
    QTest::newRow("nothing") << "" << -1 << ApiQuery{{"page", "1"}, {"per_page", "20"}, {"status", "all"}} << false;
    QTest::newRow("two blanks") << "  " << -1 << ApiQuery{{"page", "1"}, {"per_page", "20"}, {"status", "all"}}
                                << false;
    QTest::newRow("keyword trimmed")
        << " 乳品 " << -1 << ApiQuery{{"page", "1"}, {"per_page", "20"}, {"keyword", "乳品"}, {"status", "all"}}
        << true;
    // A plus sign stands for a space in form encoding. Had it been sent unescaped, the server
    // would have read "C" and two blanks.
    QTest::newRow("C++ stays C++")
        << "C++" << int(InquiryStatus::received)
        << ApiQuery{{"page", "1"}, {"per_page", "20"}, {"keyword", "C++"}, {"status", "received"}} << true;
    QTest::newRow("status only") << "" << int(InquiryStatus::closed)
                                 << ApiQuery{{"page", "1"}, {"per_page", "20"}, {"status", "closed"}} << true;
    // A code the program does not know cannot be asked for, so this row expects the same request
    // as no status at all, and hasFilter must agree.
    QTest::newRow("unknown is no filter")
        << "" << int(InquiryStatus::unknown) << ApiQuery{{"page", "1"}, {"per_page", "20"}, {"status", "all"}} << false;
}

// Sets the filters first and then refreshes explicitly. Since search and setStatus can cause
// requests of their own, the comparison uses what settledRequest returns and not the first request
// logged.
void TestInquiryControllers::listQuery()
{
    QFETCH(QString, keyword);
    QFETCH(int, status);
    QFETCH(ApiQuery, query);
    QFETCH(bool, hasFilter);
    m_server->on("GET", "/inquiries", inquiries(3));
    InquiryListController list(*m_api);
    list.search(keyword);
    // The int column is cast back to the enum here. For -1 the setter is not called, so these rows
    // also cover a list whose status was left untouched.
    if (status >= 0)
        list.setStatus(InquiryStatus(status));
    QCoro::waitFor(list.refresh());
    QCOMPARE(list.hasFilter(), hasFilter);
    const FakeRequest last = settledRequest(*m_server, *m_api, list, "/inquiries");
    QCOMPARE(last.query, query); // form-decoded by the server, so "+" arrived as "+"
}

// Compares filters after trimming: the same keyword with other blanks around it, or a status
// already set, must not cost a request. The counts run 1, 1, 2, 2, 3, rising only where a filter
// really changed.
void TestInquiryControllers::unchangedFiltersSendNothing()
{
    m_server->on("GET", "/inquiries", inquiries(3));
    InquiryListController list(*m_api);
    list.search(QStringLiteral("乳品"));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/inquiries"), 1, 2000);
    // The list must be idle before the next step, so that a request missing afterwards is due to
    // the unchanged filter and not to a load still running.
    QTRY_VERIFY(!list.loading());
    list.search(QStringLiteral("  乳品 "));
    list.setStatus(std::nullopt);
    // A search is sent with a delay, so the count proves something only after a wait long enough
    // for a delayed request to have been logged.
    QTest::qWait(450);
    QCOMPARE(m_server->count("/inquiries"), 1);

    list.setStatus(InquiryStatus::sent);
    QTRY_COMPARE(m_server->count("/inquiries"), 2);
    QTRY_VERIFY(!list.loading());
    list.setStatus(InquiryStatus::sent);
    QTest::qWait(50);
    QCOMPARE(m_server->count("/inquiries"), 2);
    list.setStatus(std::nullopt); // "全部状态"
    QTRY_COMPARE(m_server->count("/inquiries"), 3);
    // Going back to no status is a change like any other and must be sent as "all", not by
    // dropping the parameter.
    QCOMPARE(m_server->requestsTo("/inquiries").last().query.value("status"), QStringLiteral("all"));
}

// Clearing reloads even when no filter was set, unlike the setters, which stay silent when nothing
// changes. It must also cancel a search that is still waiting to be sent.
void TestInquiryControllers::clearFiltersAlwaysReloads()
{
    m_server->on("GET", "/inquiries", inquiries(3));
    InquiryListController list(*m_api);
    QCoro::waitFor(list.clearFilters());
    QCOMPARE(m_server->count("/inquiries"), 1);
    // These two are not awaited, so the clear comes while the status request may be running and
    // the search for the keyword is still pending.
    list.setStatus(InquiryStatus::draft);
    list.search(QStringLiteral("干果"));
    QCoro::waitFor(list.clearFilters());
    QVERIFY(!list.hasFilter());
    QCOMPARE(list.keyword(), QString());
    // Looks at the last request instead of the count, as setStatus may have sent one of its own
    // before the clear. The outer parentheses keep the commas in the braces from splitting the
    // macro's arguments.
    QCOMPARE(m_server->requestsTo("/inquiries").last().query,
             (ApiQuery{{"page", "1"}, {"per_page", "20"}, {"status", "all"}}));
    // The debounced search of before does not come back with the old keyword.
    QTest::qWait(400);
    QCOMPARE(m_server->requestsTo("/inquiries").last().query.value("keyword"), QString());
}

// The total comes from the server's "meta", while the draft and pending counts are taken from the
// rows loaded so far and grow with each page.
void TestInquiryControllers::countsCoverLoadedRowsOnly()
{
    m_server->on("GET", "/inquiries", inquiries(30));
    InquiryListController list(*m_api);
    QCoro::waitFor(list.load());
    // Rows 1..20: drafts 4,8,..,20; sent 1,5,..,17 and received 2,6,..,18; 3,7,.. unknown.
    QCOMPARE(list.total(), 30);
    QCOMPARE(list.draftCount(), 5);
    // Pending is sent plus received: 5 + 5 on the first page. The five rows with an unknown code
    // count neither here nor as drafts.
    QCOMPARE(list.pendingCount(), 10);
    QCoro::waitFor(list.loadMore());
    QCOMPARE(list.count(), 30);
    // Page two adds drafts 24 and 28, giving 5 + 2 = 7. Sent 21, 25, 29 and received 22, 26, 30
    // take pending from 10 to 16.
    QCOMPARE(list.draftCount(), 7);
    QCOMPARE(list.pendingCount(), 16);
}

// Creating leaves the list alone: no GET follows and changed is not emitted, so the caller has to
// refresh when it wants the new row. The whole answer is handed back, from which the caller can
// read the new id.
void TestInquiryControllers::createPostsTheBodyAndDoesNotReload()
{
    m_server->on("GET", "/inquiries", inquiries(3));
    m_server->onJson("POST", "/inquiries", QJsonObject{{"data", QJsonObject{{"id", 9}}}}, 201);
    InquiryListController list(*m_api);
    // Attached before the call, so that a signal emitted right at its start would be counted too.
    QSignalSpy changed(&list, &PaginatedListBase::changed);
    InquiryPayload payload;
    payload.title = QStringLiteral(" 年货饮料 ");
    payload.items = {{19, 120}};
    payload.supplierIds = {4, 2};
    const ApiResult result = QCoro::waitFor(list.create(payload));
    QVERIFY(result.ok());
    QCOMPARE(result.value().value("data").toObject().value("id").toInt(), 9);
    QCOMPARE(m_server->requestsTo("/inquiries", "POST").size(), 1);
    // The blanks in the title and the supplier order 4, 2 are there to be noticed: the controller
    // has to post exactly what toJson gives, without changes of its own.
    QCOMPARE(m_server->requestsTo("/inquiries", "POST").first().json(), payload.toJson());
    QCOMPARE(m_server->count("/inquiries", "GET"), 0);
    QCOMPARE(changed.count(), 0);

    // For a 422 the server's own sentence must reach the user unchanged.
    m_server->onJson("POST", "/inquiries", QJsonObject{{"message", "请填写询价标题"}}, 422);
    const ApiResult refused = QCoro::waitFor(list.create(payload));
    QCOMPARE(refused.userMessage(), QStringLiteral("请填写询价标题"));
}

// Fixes where the detail is read from: a "data" object when there is one, the answer itself when
// "data" is missing or null, and an error for other kinds of value.
void TestInquiryControllers::detailPayloadRule_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("title"); // empty: the earlier detail stays
    QTest::addColumn<QString>("error");
    QTest::newRow("wrapped") << QJsonObject{{"data", detailJson("sent", "包着的")}} << "包着的"
                             << "";
    QTest::newRow("bare") << detailJson("sent", "没包的") << "没包的"
                          << "";
    // Built in a lambda because the null "data" has to sit beside the fields of a bare record.
    // Null counts as absent here, so the title is read from the top level.
    QTest::newRow("null data: the answer itself") <<
        [] {
            QJsonObject o = detailJson("sent", "自身");
            o.insert("data", QJsonValue());
            return o;
        }() << "自身"
                                                  << "";
    // A list passes the client's own check, as list answers have that shape, and is turned down
    // only by the detail controller. Hence its error text differs from that of the next row.
    QTest::newRow("data is a list") << QJsonObject{{"data", QJsonArray{detailJson("sent")}}} << ""
                                    << "详情数据格式异常";
    // Refused by the client already: the detail's "data" is no record.
    QTest::newRow("data is a text") << QJsonObject{{"data", "ok"}} << ""
                                    << "数据格式错误：data 不是对象或列表";
}

void TestInquiryControllers::detailPayloadRule()
{
    QFETCH(QJsonObject, answer);
    QFETCH(QString, title);
    QFETCH(QString, error);
    // An earlier detail is loaded first. Without it, a refused answer could not be told from one
    // that wiped the detail.
    m_server->onJson("GET", "/inquiries/12", QJsonObject{{"data", detailJson("draft", "先前的")}});
    InquiryDetailController c(*m_api, 12);
    QCoro::waitFor(c.load());
    QCOMPARE(c.detail()->title, QStringLiteral("先前的"));

    m_server->onJson("GET", "/inquiries/12", answer);
    QCoro::waitFor(c.load());
    // For the refused rows this proves that the old detail stays on show while the error is set
    // beside it. The accepted rows expect an empty error.
    QCOMPARE(c.detail()->title, title.isEmpty() ? QStringLiteral("先前的") : title);
    QCOMPARE(c.error().value_or(QString()), error);
    // Also checked for refused answers: a flag left on would make later loads be ignored, since a
    // load does nothing while one is running.
    QVERIFY(!c.loading());
}

// A failed load sets the error but leaves the detail as it was: empty before the first success,
// the last good record afterwards. A good load clears the error.
void TestInquiryControllers::detailLoadFailureKeepsWhatWasShown()
{
    InquiryDetailController c(*m_api, 12);
    m_server->onJson("GET", "/inquiries/12", QJsonObject{{"message", "x"}}, 404);
    QCoro::waitFor(c.load());
    QCOMPARE(c.detail(), std::nullopt);
    // For a 404 the text is a fixed one and the server's "x" is dropped. The 403 below shows the
    // server's message instead.
    QCOMPARE(c.error(), std::optional<QString>(QStringLiteral("数据不存在或已被删除")));

    m_server->onJson("GET", "/inquiries/12", detailJson("received"));
    QCoro::waitFor(c.load());
    QCOMPARE(c.error(), std::nullopt);
    m_server->onJson("GET", "/inquiries/12", QJsonObject{{"message", "x"}}, 403);
    QCoro::waitFor(c.load());
    QCOMPARE(c.detail()->status, InquiryStatus::received);
    QCOMPARE(c.error(), std::optional<QString>(QStringLiteral("x")));
}

// A load called during another one returns without a request of its own. Both answers are delayed
// by 200 ms so that the second calls surely fall within the first.
void TestInquiryControllers::secondLoadWhileOneRunsSendsNothing()
{
    m_server->on("GET", "/inquiries/12",
                 [](const FakeRequest &) { return FakeResponse::json(detailJson("draft")).delayed(200); });
    m_server->on("GET", "/inquiries/options", [](const FakeRequest &) {
        // At least one product is included, as an empty product list would make the controller ask
        // /products as well.
        return FakeResponse::json(QJsonObject{{"products", QJsonArray{QJsonObject{{"id", 1}}}}}).delayed(200);
    });
    InquiryDetailController c(*m_api, 12);
    InquiryOptionsController options(*m_api);
    // Both tasks are kept to be awaited at the end. The loading flags must be up as soon as the
    // calls return, before the event loop runs, because the guard against a second load depends on
    // them.
    auto first = c.load();
    auto firstOptions = options.load();
    QVERIFY(c.loading() && options.loading());
    QCoro::waitFor(c.load());
    QCoro::waitFor(options.load());
    QCoro::waitFor(first);
    QCoro::waitFor(firstOptions);
    QCOMPARE(m_server->count("/inquiries/12"), 1);
    QCOMPARE(m_server->count("/inquiries/options"), 1);
}

// An action returns nothing on success and the message on refusal. Only a success is followed by a
// new read, through which the detail gets its new status; the action's answer does not carry it.
void TestInquiryControllers::actionsReloadOnlyOnSuccess()
{
    QString status = QStringLiteral("draft");
    // The status is captured by reference and read at each request, so the read after the send
    // sees what the send handler has set. The variable must outlive the requests of this test.
    m_server->on("GET", "/inquiries/12",
                 [&status](const FakeRequest &) { return FakeResponse::json(detailJson(status)); });
    m_server->on("POST", "/inquiries/12/send", [&status](const FakeRequest &) {
        status = QStringLiteral("sent");
        return FakeResponse::json(QJsonObject{{"message", "ok"}});
    });
    m_server->onJson("POST", "/inquiries/12/close", QJsonObject{{"message", "询价单已结束"}}, 422);
    InquiryDetailController c(*m_api, 12);
    QCoro::waitFor(c.load());

    QCOMPARE(QCoro::waitFor(c.send()), std::nullopt);
    QCOMPARE(c.detail()->status, InquiryStatus::sent);
    // One read from the explicit load and one from the send.
    QCOMPARE(m_server->count("/inquiries/12"), 2);
    QCOMPARE(m_server->requestsTo("/inquiries/12/send").first().json(), QJsonObject{});

    // Created after the send, so that it counts just what the refused close emits. Nothing shown
    // has changed, hence the expected 0.
    QSignalSpy changed(&c, &InquiryDetailController::changed);
    QCOMPARE(QCoro::waitFor(c.close()), std::optional<QString>(QStringLiteral("询价单已结束")));
    QCOMPARE(m_server->count("/inquiries/12"), 2);
    QCOMPARE(m_server->count("/inquiries/12/close"), 1); // refused answers are not sent again
    QCOMPARE(changed.count(), 0);
}

// The read that ends an action is exempt from the rule that a second load is dropped. If it were
// dropped here, the screen would stay on "draft" although the inquiry had been sent.
void TestInquiryControllers::actionClosingReadIsNotDropped()
{
    // The first read is answered late with what the server held before the send.
    QString status = QStringLiteral("draft");
    int reads = 0;
    m_server->on("GET", "/inquiries/12", [&](const FakeRequest &) {
        // The body is built when the request arrives and only its delivery is delayed. So the
        // first answer carries "draft" and comes after 400 ms, while the read after the send
        // overtakes it with "sent".
        return FakeResponse::json(detailJson(status)).delayed(++reads == 1 ? 400 : 0);
    });
    m_server->on("POST", "/inquiries/12/send", [&status](const FakeRequest &) {
        status = QStringLiteral("sent");
        return FakeResponse::json(QJsonObject{});
    });
    InquiryDetailController c(*m_api, 12);
    auto first = c.load();
    QCOMPARE(QCoro::waitFor(c.send()), std::nullopt);
    QCOMPARE(c.detail()->status, InquiryStatus::sent);
    QCoro::waitFor(first);
    // Gives the late first answer time to arrive and be ignored. Checking earlier would pass even
    // if it overwrote the newer detail.
    QTest::qWait(100);
    QCOMPARE(c.detail()->status, InquiryStatus::sent); // the stale answer does not win afterwards
    QVERIFY(!c.loading());
    // Exactly two reads: the closing one was neither dropped nor repeated once the old answer came
    // in.
    QCOMPARE(reads, 2);
}

// A timeout says nothing about whether the accept took effect. So the controller does not repeat
// it, reads the inquiry again, and returns a text that asks the user to check.
void TestInquiryControllers::unknownOutcomeIsSaidAndReadAgain()
{
    // Replaced before the controller is built, since the controller keeps using the client it was
    // given. The lower first value makes the unanswered request give up sooner than with the one
    // from init.
    m_api = m_server->makeClient(300, 20);
    m_server->onJson("GET", "/inquiries/12", detailJson("received"));
    m_server->on("POST", "/inquiries/12/accept", [](const FakeRequest &) {
        FakeResponse never;
        never.neverAnswer = true;
        return never;
    });
    InquiryDetailController c(*m_api, 12);
    QCoro::waitFor(c.load());
    // From here on the server acts as if the accept had gone through, although its answer never
    // arrives.
    m_server->onJson("GET", "/inquiries/12", detailJson("ordered"));
    const auto answer = QCoro::waitFor(c.accept(8, 1));
    QCOMPARE(answer,
             std::optional<QString>(QStringLiteral("请求超时，不确定操作是否成功，已重新读取询价单，请核对后再操作")));
    // The post must not be sent again after the timeout, as a repeat could accept the quotation
    // twice.
    QCOMPARE(m_server->count("/inquiries/12/accept"), 1);
    QCOMPARE(c.detail()->status, InquiryStatus::ordered); // what the server holds is shown
    // The order number comes from the accept answer alone. The new read shows the status "ordered"
    // but supplies no number.
    QCOMPARE(c.orderNo(), std::nullopt);
}

// Shows how the arguments map to the body: days, lines, notes, quotation id, supplier id,
// valid-until day. An absent id or day leaves its key out, while zero days, empty notes and an
// empty line list are still sent.
void TestInquiryControllers::quotationBodies()
{
    m_server->onJson("GET", "/inquiries/12", detailJson("sent"));
    m_server->onJson("POST", "/inquiries/12/quotation", QJsonObject{});
    InquiryDetailController c(*m_api, 12);
    // Prices are cut to two decimals, so 3.14159 goes out as 3.14 and 35 stays 35. The blanks
    // around the notes are kept as typed.
    QCOMPARE(QCoro::waitFor(c.receiveQuotation(0, {{17, 3.14159}, {18, 35}}, QStringLiteral(" 含运费 "), std::nullopt,
                                               3, std::nullopt)),
             std::nullopt);
    QCOMPARE(m_server->requestsTo("/inquiries/12/quotation").last().json(),
             QJsonDocument::fromJson(R"({"supplier_id": 3, "delivery_days": 0, "notes": " 含运费 ",
                 "items": [{"product_id": 17, "unit_price": 3.14}, {"product_id": 18, "unit_price": 35}]})")
                 .object());
    // No load was called in this test, so the one read belongs to the action.
    QCOMPARE(m_server->count("/inquiries/12"), 1); // read again after the save

    // The reverse case: both optional values are present. The null QString for the notes has to
    // arrive as an empty text, not as null.
    QCoro::waitFor(c.receiveQuotation(7, {}, QString(), 8, 3, QStringLiteral("2024-12-31")));
    QCOMPARE(m_server->requestsTo("/inquiries/12/quotation").last().json(),
             QJsonDocument::fromJson(R"({"quotation_id": 8, "supplier_id": 3, "delivery_days": 7,
                 "valid_until": "2024-12-31", "notes": "", "items": []})")
                 .object());
}

// The rule has two steps. Without a "data" object the earlier number stays; with one, its
// "order_no" replaces the earlier number even when it is null or missing, which leaves none.
void TestInquiryControllers::acceptKeepsTheOrderNumber_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("orderNo"); // "<none>" for none
    QTest::newRow("number and purchase id")
        << QJsonObject{{"data", QJsonObject{{"purchase_id", 9031}, {"order_no", "CG20241201031"}}}} << "CG20241201031";
    // A number that arrives as a JSON number is turned into text without an exponent or decimals.
    QTest::newRow("number as a number") << QJsonObject{{"data", QJsonObject{{"order_no", 2024120131}}}} << "2024120131";
    QTest::newRow("no data keeps the earlier") << QJsonObject{{"message", "ok"}} << "CG-EARLIER";
    QTest::newRow("top level is not read") << QJsonObject{{"order_no", "CG-TOP"}} << "CG-EARLIER";
    QTest::newRow("data not an object") << QJsonObject{{"data", "CG-TEXT"}} << "CG-EARLIER";
    QTest::newRow("null number") << QJsonObject{{"data", QJsonObject{{"order_no", QJsonValue()}}}} << "<none>";
    QTest::newRow("data without number") << QJsonObject{{"data", QJsonObject{{"purchase_id", 1}}}} << "<none>";
}

void TestInquiryControllers::acceptKeepsTheOrderNumber()
{
    QFETCH(QJsonObject, answer);
    QFETCH(QString, orderNo);
    m_server->onJson("GET", "/inquiries/12", detailJson("received"));
    // The first accept stores a number, so that keeping it and clearing it give different results
    // below.
    m_server->onJson("POST", "/inquiries/12/accept", QJsonObject{{"data", QJsonObject{{"order_no", "CG-EARLIER"}}}});
    InquiryDetailController c(*m_api, 12);
    QCOMPARE(QCoro::waitFor(c.accept(8, 2)), std::nullopt);
    QCOMPARE(m_server->requestsTo("/inquiries/12/accept").last().json(),
             (QJsonObject{{"quotation_id", 8}, {"warehouse_id", 2}}));
    m_server->onJson("POST", "/inquiries/12/accept", answer);
    // Odd answers still count as success: the status code decides, and the shape of the body
    // affects the order number only.
    QCOMPARE(QCoro::waitFor(c.accept(8, 2)), std::nullopt);
    QCOMPARE(c.orderNo().value_or(QStringLiteral("<none>")), orderNo);
    // One read for each successful accept. The refused one below adds nothing and must leave the
    // number as it was, including none.
    QCOMPARE(m_server->count("/inquiries/12"), 2);

    m_server->onJson("POST", "/inquiries/12/accept", QJsonObject{{"message", "该供应商还没有报价"}}, 422);
    QCOMPARE(QCoro::waitFor(c.accept(8, 2)), std::optional<QString>(QStringLiteral("该供应商还没有报价")));
    QCOMPARE(c.orderNo().value_or(QStringLiteral("<none>")), orderNo);
}

// Reads the option lists leniently, entry by entry, and asks /products only when the options
// answer brings no products.
void TestInquiryControllers::optionsAndTheProductFallback()
{
    m_server->onJson("GET", "/inquiries/options",
                     QJsonObject{{"data", QJsonObject{{"suppliers", QJsonArray{QJsonObject{{"id", 3}, {"name", "伊犁"}},
                                                                               5, QJsonObject{{"id", 1}}}},
                                                      {"products", QJsonArray{}},
                                                      {"warehouses", "米东总仓"}}}});
    m_server->onJson("GET", "/products",
                     QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 17}, {"name", "酸奶"}, {"spec", "180g"}}}}});
    InquiryOptionsController options(*m_api);
    QSignalSpy changed(&options, &InquiryOptionsController::changed);
    QCoro::waitFor(options.load());
    // The bare 5 is skipped, and the supplier without a name is kept because it has an id. The
    // order stays, so id 1 moves up to index 1. The text given for the warehouses yields an empty
    // list.
    QCOMPARE(options.suppliers().size(), 2);
    QCOMPARE(options.suppliers().at(1).id, 1);
    QCOMPARE(options.warehouses().size(), 0);
    QCOMPARE(m_server->requestsTo("/products").size(), 1);
    QCOMPARE(m_server->requestsTo("/products").first().query, (QMap<QString, QString>{{"per_page", "500"}}));
    QCOMPARE(options.products().size(), 1);
    QCOMPARE(options.products().first().label(), QStringLiteral("酸奶（180g）"));
    QCOMPARE(changed.count(), 2); // loading, then once after the fallback
    QVERIFY(options.loaded() && !options.error());

    // Products in the answer: no fallback.
    m_server->clearLog();
    m_server->onJson("GET", "/inquiries/options",
                     QJsonObject{{"products", QJsonArray{QJsonObject{{"id", 1}, {"name", "灰枣"}}}}});
    // A new controller, so that the product found through the fallback above cannot pass for one
    // of this answer. The lists stand at the top level this time, which has to work without "data"
    // too.
    InquiryOptionsController direct(*m_api);
    QCoro::waitFor(direct.load());
    QCOMPARE(direct.products().size(), 1);
    QCOMPARE(m_server->count("/products"), 0);
}

// Separates "could not be read" from "nothing on file", which would both look like empty lists.
// One controller goes through four loads, each of which has to set the error anew or clear it.
void TestInquiryControllers::failedOptionsAreSaidNotEmpty()
{
    m_server->onJson("GET", "/inquiries/options", QJsonObject{{"message", "没有权限"}}, 403);
    InquiryOptionsController options(*m_api);
    QCoro::waitFor(options.load());
    // The fallback is for a readable answer without products. A refused options request must not
    // trigger it.
    QCOMPARE(m_server->count("/products"), 0);
    QVERIFY(options.suppliers().isEmpty() && options.products().isEmpty() && options.warehouses().isEmpty());
    QCOMPARE(options.error(), std::optional<QString>(QStringLiteral("没有权限")));
    QVERIFY(!options.loaded());

    // Not a record: said, not taken as "nothing on file".
    m_server->onJson("GET", "/inquiries/options", QJsonObject{{"data", QJsonArray{}}});
    QCoro::waitFor(options.load());
    QCOMPARE(options.error(), std::optional<QString>(QStringLiteral("选项数据格式异常")));

    // A failed product fallback is said as well.
    m_server->onJson("GET", "/inquiries/options",
                     QJsonObject{{"suppliers", QJsonArray{QJsonObject{{"id", 1}, {"name", "天山"}}}}});
    m_server->onJson("GET", "/products", QJsonObject{{"message", "x"}}, 404);
    QCoro::waitFor(options.load());
    // The suppliers that did arrive are kept although the products failed, so a part of the lists
    // can be there together with an error.
    QCOMPARE(options.suppliers().size(), 1);
    QCOMPARE(options.error(), std::optional<QString>(QStringLiteral("数据不存在或已被删除")));

    // A retry that succeeds clears it.
    m_server->onJson("GET", "/products", QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1}, {"name", "灰枣"}}}}});
    QCoro::waitFor(options.load());
    QCOMPARE(options.error(), std::nullopt);
    QVERIFY(options.loaded());
    QCOMPARE(options.products().size(), 1);
}

// No widgets are used, so a core application is enough. It still provides the event loop that the
// awaited requests and the timed waits need.
QTEST_GUILESS_MAIN(TestInquiryControllers)
#include "tst_inquiry_controllers.moc"
