/*
 * Checks how customer records, their summary and their option lists are read from JSON, and how
 * CustomerListController queries, pages, filters and writes customers. The parsing slots work on
 * literals alone, while the later ones start a FakeServer, make a client for it and look at both
 * the controller's state and the requests the server counted. Loads and writes are awaited with
 * ERP_AWAIT, but a filter setter starts its reload on its own, so the tests poll for the request
 * and then for the end of loading. The last two slots put SampleBusiness behind the server and
 * follow one customer across several endpoints and across a restart.
 */
#include "app/models/customer.h"
#include "app/state/customers/customer_list_controller.h"
#include "erp_test_await.h"
#include "fake_server.h"
#include "json_fixture.h"
#include "sample_business.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A list answer as the server sends it: the customers, paging, the summary and the option lists under "data".
QJsonObject answer(const QJsonArray &rows, int page, int lastPage, int total, const QJsonObject &summary,
                   const QJsonValue &levels, const QJsonValue &creditLevels)
{
    // The option lists go in as given, so an empty array reaches the controller as a present but
    // empty list, which is not the same as a missing key.
    QJsonObject data{{"data", rows},
                     {"meta", QJsonObject{{"current_page", page}, {"last_page", lastPage}, {"total", total}}},
                     {"levels", levels},
                     {"credit_levels", creditLevels}};
    // An empty object leaves the "summary" key out altogether, so passing {} gives an answer
    // without a summary.
    if (!summary.isEmpty())
        data.insert("summary", summary);
    return QJsonObject{{"data", data}};
}

// Both ends are included: customers(21, 25) gives five rows with ids 21 to 25, and from greater
// than to gives an empty array.
QJsonArray customers(int from, int to)
{
    QJsonArray rows;
    for (int id = from; id <= to; ++id)
        rows.append(QJsonObject{{"id", id}, {"name", QStringLiteral("客户%1").arg(id)}});
    return rows;
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data is not a test
// of its own: it fills the table for the slot with the same name, which then runs once per row.
// The slots keep no members, so each test builds its own server, client and list.
class TestCustomerRecords : public QObject
{
    Q_OBJECT
private slots:
    void customerFields();
    void rates_data();
    void rates();
    void typeParse_data();
    void typeParse();
    void activeFlag_data();
    void activeFlag();
    void summaryAndOptions();
    void optionEquality();
    void query_data();
    void query();
    void filtersReloadOnlyOnChange();
    void extrasFollowEachAnswer();
    void failedFetchKeepsEverything();
    void supersededAnswerLeavesSummary();
    void writesOnTheWire();
    void sampleCustomers();
    void sampleCustomerWritesAreKept();
};

void TestCustomerRecords::customerFields()
{
    // Numbers come as text and text as numbers on purpose: the id, debt and rates are quoted while
    // the phone is not, and "locked" is the word "true". Parsing has to accept either form.
    const Customer c = Customer::fromJson(erpJsonObject(R"({
        "id": "12", "name": "艾力·买买提", "name_ug": "ئەلى مەمەت", "phone": 13999120311, "address": "新华南路",
        "member_no": "VIP0088", "type": "retail", "type_label": "零售客户", "debt": "1280.50", "credit_limit": 3000,
        "credit_level": "A", "discount_rate": "98", "member_level_id": 2, "member_level": "黄金会员",
        "member_level_rate": "95.5", "sale_count": "46", "sale_amount": 12880.4, "remark": null, "status": 1,
        "locked": "true", "points": 460, "registered_at": "2024-01-01"})"));
    QCOMPARE(c.id, 12);
    QCOMPARE(c.nameUg, QStringLiteral("ئەلى مەمەت"));
    // The phone was sent as the number 13999120311, which does not fit in 32 bits, so reading it
    // through an int would lose digits.
    QCOMPARE(c.phone, QStringLiteral("13999120311"));
    QCOMPARE(c.typeLabel, QStringLiteral("零售客户"));
    QCOMPARE(c.debt, 1280.5);
    QCOMPARE(c.creditLimit, 3000.0);
    QCOMPARE(c.creditLevel, QStringLiteral("A"));
    QCOMPARE(c.discountRate, 98.0);
    QCOMPARE(c.memberLevelId, 2);
    QCOMPARE(c.memberLevel, QStringLiteral("黄金会员"));
    QCOMPARE(c.memberLevelRate, 95.5);
    QCOMPARE(c.saleCount, 46);
    QCOMPARE(c.saleAmount, 12880.4);
    // Comparing with QString() accepts a null or an empty string, so this only demands that a JSON
    // null does not turn into visible text.
    QCOMPARE(c.remark, QString());
    QVERIFY(c.isActive);
    QVERIFY(c.locked);

    // Nothing readable: every default, never a failure.
    const Customer empty = Customer::fromJson(erpJsonObject(R"({"id": [1], "debt": "abc", "sale_count": "1.5x"})"));
    QCOMPARE(empty.id, 0);
    QCOMPARE(empty.debt, 0.0);
    QCOMPARE(empty.saleCount, 0);
    // The type, status and lock were not sent at all. A missing status counts as active and a
    // missing lock as unlocked.
    QCOMPARE(empty.type, CustomerType::retail);
    QVERIFY(empty.isActive);
    QVERIFY(!empty.locked);
}

void TestCustomerRecords::rates_data()
{
    // The second column is the customer's own rate as parsed, the third what
    // effectiveDiscountRate() makes of it. They differ only where a member level takes over.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("effective");
    QTest::newRow("no rate key: no discount") << QByteArray(R"({})") << 100.0 << 100.0;
    QTest::newRow("a present null reads 0") << QByteArray(R"({"discount_rate": null})") << 0.0 << 0.0;
    // The level's 90 replaces the customer's 97 only in the effective rate; discountRate itself
    // must stay 97.
    QTest::newRow("retail member: the level's rate")
        << QByteArray(R"({"type": "retail", "member_level_id": 5, "member_level_rate": 90, "discount_rate": 97})")
        << 97.0 << 90.0;
    // The level id alone switches away from the customer's own rate. With no level rate sent, the
    // level counts as 100, so the result is 100 and not 97.
    QTest::newRow("retail member without level rate key")
        << QByteArray(R"({"type": "retail", "member_level_id": 5, "discount_rate": 97})") << 97.0 << 100.0;
    QTest::newRow("wholesale keeps its own rate")
        << QByteArray(R"({"type": "wholesale", "member_level_id": 5, "member_level_rate": 90, "discount_rate": 97})")
        << 97.0 << 97.0;
    // A level id of 0 means no level, so the 90 sent with it is ignored and the own 96 applies.
    QTest::newRow("retail without level: own rate")
        << QByteArray(R"({"type": "retail", "member_level_id": 0, "member_level_rate": 90, "discount_rate": 96})")
        << 96.0 << 96.0;
}

void TestCustomerRecords::rates()
{
    QFETCH(QByteArray, json);
    QFETCH(double, discount);
    QFETCH(double, effective);
    // Malformed JSON would give an empty object here without an error, and a mistyped row would
    // then behave like the row with no rate key.
    const Customer c = Customer::fromJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(c.discountRate, discount);
    QCOMPARE(c.effectiveDiscountRate(), effective);
}

void TestCustomerRecords::typeParse_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<int>("type");
    // Blanks are trimmed before the code is matched, but case counts, and a code that matches
    // nothing falls back to retail.
    QTest::newRow("blanks around") << QJsonValue(" wholesale ") << int(CustomerType::wholesale);
    QTest::newRow("capitals") << QJsonValue("WHOLESALE") << int(CustomerType::retail);
    QTest::newRow("unknown") << QJsonValue("vip") << int(CustomerType::retail);
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << int(CustomerType::retail);
    QTest::newRow("hui_gou") << QJsonValue("hui_gou") << int(CustomerType::huiGou);
    QTest::newRow("vip_hui_gou") << QJsonValue("vip_hui_gou") << int(CustomerType::vipHuiGou);
    QTest::newRow("h5") << QJsonValue("h5") << int(CustomerType::h5);
}

void TestCustomerRecords::typeParse()
{
    QFETCH(QJsonValue, value);
    QFETCH(int, type);
    QJsonObject o;
    // Undefined stands for a missing key, so the object is left empty for that row.
    if (!value.isUndefined())
        o.insert("type", value);
    QCOMPARE(int(Customer::fromJson(o).type), type);
    // Codes and labels in their order, as every type list shows them.
    QStringList codes, labels;
    // This part does not depend on the row and simply runs again with each one. A new type, or a
    // changed order in customerTypes(), has to be entered in both lists below.
    for (CustomerType t : customerTypes()) {
        codes << customerTypeCode(t);
        labels << customerTypeLabel(t);
    }
    QCOMPARE(codes, (QStringList{"retail", "wholesale", "hui_gou", "vip_hui_gou", "h5"}));
    QCOMPARE(labels, (QStringList{"零售", "批发", "回购", "VIP回购", "线上"}));
}

void TestCustomerRecords::activeFlag_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("active");
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << true;
    // A status that is present but not understood means inactive, while a missing one means
    // active.
    QTest::newRow("\"active\" is not a truth") << QJsonValue("active") << false;
    // Unlike the type codes, the status is matched without regard to case as well as trimmed.
    QTest::newRow("yes") << QJsonValue(" Yes ") << true;
    QTest::newRow("1") << QJsonValue(1) << true;
    QTest::newRow("0") << QJsonValue(0) << false;
    // Null is a present value and reads as inactive, which sets it apart from the missing key in
    // the first row.
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
}

void TestCustomerRecords::activeFlag()
{
    QFETCH(QJsonValue, value);
    QFETCH(bool, active);
    QJsonObject o;
    if (!value.isUndefined())
        o.insert("status", value);
    QCOMPARE(Customer::fromJson(o).isActive, active);
}

void TestCustomerRecords::summaryAndOptions()
{
    // A default QJsonValue is null, so this covers an answer whose summary is null: it must read
    // as an untouched default.
    QCOMPARE(CustomerSummary::fromJson(QJsonValue()), CustomerSummary{});
    const CustomerSummary s = CustomerSummary::fromJson(
        erpJsonObject(R"({"s": {"total": "3", "active": 2, "debt_total": "500.50", "debt_count": 1}})").value("s"));
    QCOMPARE(s.total, 3);
    QCOMPARE(s.active, 2);
    QCOMPARE(s.debtTotal, 500.5);
    QCOMPARE(s.debtCount, 1);

    // An object where the array should be gives an empty list, not a list of one.
    QVERIFY(CustomerOption::listOf(erpJsonObject(R"({"l": {"value": "1"}})").value("l")).isEmpty());
    // Five elements go in and three come out: 7 and "x" are dropped because they are not objects.
    // An object stays even if its value is not a number or its label is missing, so the kept
    // entries are "3", "abc" and " 12 ".
    const QList<CustomerOption> levels =
        CustomerOption::listOf(erpJsonObject(R"({"l": [7, {"value": "3", "label": "钻石会员"}, "x",
                                                     {"value": "abc", "label": "?"}, {"value": " 12 "}]})")
                                   .value("l"));
    QCOMPARE(levels.size(), 3);
    QCOMPARE(levels.at(0).intValue(), 3);
    QCOMPARE(levels.at(0).label, QStringLiteral("钻石会员"));
    QCOMPARE(levels.at(1).intValue(), 0); // letters
    QCOMPARE(levels.at(2).label, QString());
    // If the base were detected from the prefix, this would read as 16.
    QCOMPARE(CustomerOption{"0x10"}.intValue(), 0); // decimal only
}

void TestCustomerRecords::optionEquality()
{
    // Value and label both take part in equality, so a renamed level with the same value counts as
    // a different option.
    const CustomerOption a{"1", "普通会员"};
    QCOMPARE(a, (CustomerOption{"1", "普通会员"}));
    QVERIFY(a != (CustomerOption{"1", "普通"}));
    QVERIFY(a != (CustomerOption{"2", "普通会员"}));
    // Equal options must also hash alike, or the set would keep the duplicate and hold three
    // entries.
    QSet<CustomerOption> set{a, CustomerOption{"1", "普通会员"}, CustomerOption{"2", "黄金会员"}};
    QCOMPARE(set.size(), 2);
}

void TestCustomerRecords::query_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("type"); // -1 none
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("debtOnly");
    // The keys and values are parallel lists, matched by position. Their order is part of the
    // check, not only their content.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("hasFilter");
    QTest::newRow("nothing") << 1 << "" << -1 << int(CustomerStatusFilter::all) << false
                             << QStringList{"page", "per_page"} << QStringList{"1", "20"} << false;
    // The keyword is kept as typed, so two blanks count as a filter, but it is trimmed for the
    // query and nothing remains to send.
    QTest::newRow("two blanks filter but send no search")
        << 1 << "  " << -1 << int(CustomerStatusFilter::all) << false << QStringList{"page", "per_page"}
        << QStringList{"1", "20"} << true;
    // " 张 " is sent without its blanks, the inactive status becomes "0" and the debt-only switch
    // becomes "1".
    QTest::newRow("every filter, in the server's order")
        << 3 << " 张 " << int(CustomerType::vipHuiGou) << int(CustomerStatusFilter::inactive) << true
        << QStringList{"page", "per_page", "search", "type", "status", "debt_only"}
        << QStringList{"3", "20", "张", "vip_hui_gou", "0", "1"} << true;
    QTest::newRow("type before status") << 1 << "" << int(CustomerType::wholesale) << int(CustomerStatusFilter::active)
                                        << false << QStringList{"page", "per_page", "type", "status"}
                                        << QStringList{"1", "20", "wholesale", "1"} << true;
    QTest::newRow("debt only") << 1 << "" << -1 << int(CustomerStatusFilter::all) << true
                               << QStringList{"page", "per_page", "debt_only"} << QStringList{"1", "20", "1"} << true;
}

void TestCustomerRecords::query()
{
    QFETCH(int, page);
    QFETCH(QString, keyword);
    QFETCH(int, type);
    QFETCH(int, status);
    QFETCH(bool, debtOnly);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, values);
    QFETCH(bool, hasFilter);
    // The controller needs a client, but none of its requests are wanted here. Disposing the list
    // has to come before the setters, since a changed filter would otherwise start a reload.
    ErpApiClient client(QStringLiteral("http://127.0.0.1:9/api"));
    CustomerListController list(client);
    list.dispose(); // the filters are still taken, nothing is sent
    list.search(keyword);
    // The tables carry the type as an int, and a negative one is turned back into no type at all.
    list.setType(type < 0 ? std::nullopt : std::optional<CustomerType>(CustomerType(type)));
    list.setStatus(CustomerStatusFilter(status));
    list.setDebtOnly(debtOnly);
    QCOMPARE(list.hasFilter(), hasFilter);
    QCOMPARE(int(list.status()), status);
    const ApiQuery q = list.queryOf(page);
    QCOMPARE(q.keys(), keys);
    QStringList got;
    for (const QString &k : q.keys())
        got << q.value(k);
    QCOMPARE(got, values);
}

void TestCustomerRecords::filtersReloadOnlyOnChange()
{
    FakeServer server;
    server.onJson("GET", "/master/customers", answer(customers(1, 2), 1, 1, 2, {}, QJsonArray{}, QJsonArray{}));
    auto client = server.makeClient();
    CustomerListController list(*client);
    ERP_AWAIT(list.load());
    QCOMPARE(server.count("/master/customers"), 1);

    list.setStatus(CustomerStatusFilter::all); // the status already chosen
    list.setType(std::nullopt);
    list.setDebtOnly(false);
    // A reload would be sent from the event loop, so without this pause the count below could be
    // read before an unwanted request had arrived.
    QTest::qWait(50);
    QCOMPARE(server.count("/master/customers"), 1);

    list.setDebtOnly(true);
    // The count rises when the request reaches the server, which is before the controller has
    // taken the answer. Waiting for loading to end as well lets the next filter change start from
    // an idle list.
    QTRY_COMPARE_WITH_TIMEOUT(server.count("/master/customers"), 2, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!list.loading(), 3000);
    list.setType(CustomerType::h5);
    QTRY_COMPARE_WITH_TIMEOUT(server.count("/master/customers"), 3, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!list.loading(), 3000);
    // The debt filter set earlier must still be there when the type is added. The pairs leave out
    // the paging keys and put debt_only before type, although queryOf() has them the other way
    // round.
    QCOMPARE(server.requests().last().filterPairs(), (QStringList{"debt_only=1", "type=h5"}));

    // Clearing takes the type and debt-only too, in one request.
    ERP_AWAIT(list.clearFilters());
    QCOMPARE(server.count("/master/customers"), 4);
    QVERIFY(!list.hasFilter());
    QCOMPARE(server.requests().last().filterPairs(), QStringList{});
    // ...and reloads when nothing was filtered.
    ERP_AWAIT(list.clearFilters());
    QCOMPARE(server.count("/master/customers"), 5);
}

void TestCustomerRecords::extrasFollowEachAnswer()
{
    FakeServer server;
    const QJsonArray levels{QJsonObject{{"value", "1"}, {"label", "普通会员"}}};
    const QJsonArray credit{QJsonObject{{"value", "A"}, {"label", "A 级"}}};
    // Three answers are told apart by the query. The active count is 23 on the first page and 24
    // on the second, and only the first page has credit levels, so the checks below can tell which
    // answer was applied.
    server.on("GET", "/master/customers", [&](const FakeRequest &r) {
        if (r.query.value("page") == "2")
            return FakeResponse::json(answer(customers(21, 25), 2, 2, 25,
                                             QJsonObject{{"total", 25}, {"active", 24}, {"debt_count", 3}}, levels,
                                             QJsonArray{}));
        if (r.query.contains("search")) // a bare array under "data": the rows only
            return FakeResponse::json(QJsonObject{{"data", customers(1, 1)}});
        return FakeResponse::json(answer(customers(1, 20), 1, 2, 25,
                                         QJsonObject{{"total", 25}, {"active", 23}, {"debt_total", "1200"}}, levels,
                                         credit));
    });
    auto client = server.makeClient();
    CustomerListController list(*client);
    ERP_AWAIT(list.load());
    QCOMPARE(list.count(), 20);
    QCOMPARE(list.summary().active, 23);
    QCOMPARE(list.summary().debtTotal, 1200.0);
    QCOMPARE(list.levels(), (QList<CustomerOption>{{"1", "普通会员"}}));
    QCOMPARE(list.creditLevels(), (QList<CustomerOption>{{"A", "A 级"}}));

    // A next page's answer is read the same way.
    ERP_AWAIT(list.loadMore());
    // The second page's 5 rows are added to the first 20.
    QCOMPARE(list.count(), 25);
    QCOMPARE(list.summary().active, 24);
    // An empty list in the answer replaces the stored one; only an answer without the lists leaves
    // them as they were.
    QCOMPARE(list.creditLevels(), QList<CustomerOption>{});

    // "data" as an array: the customers, and the summary and options stay.
    ERP_AWAIT(list.searchNow("x"));
    // A search starts the list anew, so its single row replaces the 25.
    QCOMPARE(list.count(), 1);
    // 24 is still the value from the second page, as the search answer carried no summary.
    QCOMPARE(list.summary().active, 24);
    QCOMPARE(list.levels().size(), 1);
}

void TestCustomerRecords::failedFetchKeepsEverything()
{
    FakeServer server;
    bool fail = false;
    server.on("GET", "/master/customers", [&](const FakeRequest &) {
        // The flag is captured by reference, so setting it after the first load makes the same
        // handler refuse the next request.
        if (fail)
            return FakeResponse::json(QJsonObject{{"message", "服务繁忙"}}, 422);
        return FakeResponse::json(answer(customers(1, 3), 1, 1, 3, QJsonObject{{"total", 3}},
                                         QJsonArray{QJsonObject{{"value", "2"}, {"label", "黄金会员"}}}, QJsonArray{}));
    });
    auto client = server.makeClient();
    CustomerListController list(*client);
    ERP_AWAIT(list.load());
    fail = true;
    ERP_AWAIT(list.refresh());
    // The error shown is the server's own message, while the rows, summary and levels of the
    // earlier load remain.
    QCOMPARE(list.error(), std::optional<QString>("服务繁忙"));
    QCOMPARE(list.count(), 3);
    QCOMPARE(list.summary().total, 3);
    QCOMPARE(list.levels().size(), 1);
}

void TestCustomerRecords::supersededAnswerLeavesSummary()
{
    // A filter changed while a load runs: the old answer (summary included) is dropped.
    FakeServer server;
    // Unfiltered answers hold 5 rows and come 300 ms late, the filtered one holds a single row and
    // comes at once. The numbers 5 and 1 therefore show whose answer the list holds.
    server.on("GET", "/master/customers", [](const FakeRequest &r) {
        const bool debt = r.query.contains("debt_only");
        FakeResponse resp =
            FakeResponse::json(answer(customers(1, debt ? 1 : 5), 1, 1, debt ? 1 : 5,
                                      QJsonObject{{"total", debt ? 1 : 5}}, QJsonArray{}, QJsonArray{}));
        return debt ? resp : resp.delayed(300);
    });
    auto client = server.makeClient();
    CustomerListController list(*client);
    // The load is started but not awaited, so that it is still running when the next steps begin.
    auto first = list.load();
    QTRY_COMPARE_WITH_TIMEOUT(server.count("/master/customers"), 1, 3000);
    ERP_AWAIT(list.refresh()); // so the slow answer is the older one
    list.setDebtOnly(true);
    QTRY_VERIFY_WITH_TIMEOUT(!list.loading() && list.count() == 1, 3000);
    // The wait is longer than the 300 ms delay, so a late answer would have had time to overwrite
    // the summary before it is checked.
    QTest::qWait(400); // the slow answers have come and gone
    QCOMPARE(list.summary().total, 1);
    QCOMPARE(list.count(), 1);
    // The first load's task must still come to an end although newer requests have taken its
    // place.
    ERP_AWAIT(std::move(first));
}

void TestCustomerRecords::writesOnTheWire()
{
    FakeServer server;
    // The create fails with a 500, the kind of answer a client might retry; the changes succeed,
    // and the delete is refused with a message.
    server.on("POST", "/master/customers", [](const FakeRequest &) { return FakeResponse::json(QJsonObject{}, 500); });
    server.on("PUT", "/master/customers/*", [](const FakeRequest &) { return FakeResponse::json(QJsonObject{}); });
    server.on("DELETE", "/master/customers/*", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"message", "有未结欠款"}}, 422);
    });
    auto client = server.makeClient(2000, 10);
    CustomerListController list(*client);
    // The spy is set up before the first write so that no notification is missed.
    QSignalSpy changed(&list, &PaginatedListBase::changed);

    // A create is never sent twice, even after a server failure.
    const ApiResult created = ERP_AWAIT(list.create(QJsonObject{{"name", "新客户"}}));
    QVERIFY(!created.ok());
    QCOMPARE(server.count("/master/customers", "POST"), 1);

    // Only the id needs filling in, because it gives the path and the body carries nothing but the
    // new status.
    Customer c;
    c.id = 42;
    QVERIFY(ERP_AWAIT(list.setActive(c, false)).ok());
    // The whole body is compared, so switching a customer on or off must not send other fields
    // along. value(0) gives an empty request if none was made, and the comparison then fails
    // instead of reading past the end.
    QCOMPARE(server.requestsTo("/master/customers/42", "PUT").value(0).json(), (QJsonObject{{"status", false}}));
    QVERIFY(ERP_AWAIT(list.update(42, QJsonObject{{"name", "改名"}})).ok());
    const ApiResult removed = ERP_AWAIT(list.remove(42));
    QCOMPARE(removed.userMessage(), QStringLiteral("有未结欠款"));
    QCOMPARE(server.count("/master/customers/42", "DELETE"), 1);
    // The writes neither reload nor notify.
    QCOMPARE(server.count("/master/customers", "GET"), 0);
    QCOMPARE(changed.count(), 0);
}

void TestCustomerRecords::sampleCustomers()
{
    FakeServer server;
    // The returned state gives direct access to the server's stored records, which is used further
    // down to check results without going through the controller.
    auto state = SampleBusiness::install(server);
    auto client = SampleBusiness::signedInClient(server);
    QVERIFY(client);
    CustomerListController list(*client);
    ERP_AWAIT(list.load());
    QVERIFY(!list.error());
    // More than one page is needed, or the loop below would never call loadMore().
    QVERIFY(list.lastPage() > 1);
    QCOMPARE(list.summary().total, list.total());
    QCOMPARE(list.levels().size(), 3);
    QCOMPARE(list.creditLevels().size(), 3);
    // The remaining pages are fetched because the checks below compare the collected customers
    // with the complete seed list.
    while (list.page() < list.lastPage())
        ERP_AWAIT(list.loadMore());
    QSet<int> types;
    QHash<qint64, Customer> byId;
    bool walkIn = false, over = false, under = false, uyghur = false, disabled = false;
    for (const Customer &c : list.items()) {
        byId.insert(c.id, c);
        types.insert(int(c.type));
        walkIn = walkIn || (c.locked && c.name == QStringLiteral("散客"));
        // A credit limit of 0 keeps a customer out of both the over and the under case, and a debt
        // exactly at the limit counts as under.
        over = over || (c.creditLimit > 0 && c.debt > c.creditLimit);
        under = under || (c.creditLimit > 0 && c.debt > 0 && c.debt <= c.creditLimit);
        uyghur = uyghur || !c.nameUg.isEmpty();
        disabled = disabled || !c.isActive;
    }
    QCOMPARE(types.size(), 5);
    QVERIFY(walkIn && over && under && uyghur && disabled);

    // The filters are the server's: debtors only, summed.
    list.setDebtOnly(true);
    QTRY_VERIFY_WITH_TIMEOUT(!list.loading(), 3000);
    // With only debtors listed, the number of debtors in the summary must equal the number of rows
    // in total.
    QCOMPARE(list.summary().debtCount, list.total());
    QVERIFY(list.summary().debtTotal > 0);

    // The business's one customer list: the same ids, names and phones as the other areas name.
    QCOMPARE(qsizetype(byId.size()), SampleBusiness::sampleCustomers().size());
    for (const SampleBusiness::SampleCustomer &seeded : SampleBusiness::sampleCustomers()) {
        QVERIFY(byId.contains(seeded.id));
        QCOMPARE(byId.value(seeded.id).name, QString::fromUtf8(seeded.name));
        QCOMPARE(byId.value(seeded.id).phone, QString::fromUtf8(seeded.phone));
        QCOMPARE(byId.value(seeded.id).memberNo, QString::fromUtf8(seeded.memberNo));
    }
    QVERIFY(byId.value(SampleBusiness::kWalkInCustomer).locked);

    // What a customer owes is the debt book's: a payment lowers it.
    const ApiResult owed = ERP_AWAIT(client->get("/customer-debts", ApiQuery{{"keyword", "艾力·买买提"}}));
    const QList<QJsonObject> debts = ErpApiClient::extractList(owed.value());
    QCOMPARE(debts.size(), 1);
    // The amount comes as text and is compared with the debt that the customer list gave for
    // customer 1 before the payment.
    const double remain = debts.first().value("remain_amount").toString().toDouble();
    QCOMPARE(byId.value(1).debt, remain);
    // The payment goes to the id of the debt entry, not of the customer. Paying the whole
    // remaining amount brings the customer's stored debt to "0.00".
    QVERIFY(
        ERP_AWAIT(client->post(QStringLiteral("/customer-debts/%1/payment").arg(debts.first().value("id").toInteger()),
                               QJsonObject{{"amount", remain}, {"method", "cash"}}))
            .ok());
    QCOMPARE(state->customer(1).value("debt").toString(), QStringLiteral("0.00"));

    // Order entry lists the same customers: the enabled ones, the walk-in customer first; a customer made or
    // disabled on the customers page shows there, and a sale is taken for the one and refused for the other.
    const ApiResult made = ERP_AWAIT(
        list.create(QJsonObject{{"name", "新客户"}, {"phone", "13900000000"}, {"type", "retail"}, {"status", true}}));
    QVERIFY(made.ok());
    const qint64 madeId = made.value().value("data").toObject().value("id").toInteger();
    // The fixed seed list does not know the new id, so finding it among the order entry customers
    // below proves that both areas read the live records.
    QVERIFY(!SampleBusiness::sampleCustomer(madeId));
    // This copy of customer 1 dates from before the payment, which does not matter because
    // setActive() sends only the status. It has to happen before the next request, which expects
    // the customer to be gone.
    QVERIFY(ERP_AWAIT(list.setActive(byId.value(1), false)).ok());
    const ApiResult partners = ERP_AWAIT(client->get("/customers", ApiQuery{{"per_page", "200"}}));
    const QList<QJsonObject> rows = ErpApiClient::extractList(partners.value());
    QCOMPARE(rows.first().value("id").toInteger(), SampleBusiness::kWalkInCustomer);
    QSet<qint64> ids;
    for (const QJsonObject &o : rows)
        ids.insert(o.value("id").toInteger());
    QVERIFY(ids.contains(madeId) && ids.contains(2));
    QVERIFY(!ids.contains(1));  // disabled here
    QVERIFY(!ids.contains(20)); // disabled in the seed
    // Both sales are identical except for the customer, so a different outcome can only come from
    // that. One piece at 29.9 is paid in full with 29.9, so the sale leaves no debt that would
    // block deleting the new customer at the end.
    const auto sale = [](qint64 customer) {
        return QJsonObject{
            {"warehouse_id", 1},
            {"customer_id", customer},
            {"items",
             QJsonArray{QJsonObject{{"product_id", 1}, {"quantity", 1}, {"unit_price", 29.9}, {"subtotal", 29.9}}}},
            {"total_amount", 29.9},
            {"sale_type", "retail"},
            {"payment_method", "cash"},
            {"received_amount", 29.9}};
    };
    const ApiResult sold = ERP_AWAIT(client->post("/sales", sale(madeId)));
    QVERIFY2(sold.ok(), qPrintable(sold.userMessage()));
    QCOMPARE(sold.value().value("data").toObject().value("customer").toObject().value("name").toString(),
             QStringLiteral("新客户"));
    // A disabled customer is answered as one that does not exist.
    QCOMPARE(ERP_AWAIT(client->post("/sales", sale(1))).userMessage(), QStringLiteral("客户不存在"));

    // The walk-in customer cannot be deleted, nor a customer who still owes.
    QCOMPARE(ERP_AWAIT(list.remove(SampleBusiness::kWalkInCustomer)).userMessage(),
             QStringLiteral("散客是系统保留记录，不能删除"));
    QCOMPARE(ERP_AWAIT(list.remove(13)).userMessage(), QStringLiteral("该客户有未结欠款，不能删除"));
    // Having made a sale does not prevent deletion; only the reserved record and open debts do in
    // these cases.
    QVERIFY(ERP_AWAIT(list.remove(madeId)).ok());
}

void TestCustomerRecords::sampleCustomerWritesAreKept()
{
    // The writes of one run are made again at the next start, in the order they were made.
    QTemporaryDir dir;
    // The file lives in the temporary directory and is removed with it, so nothing carries over to
    // another test run.
    const QString file = dir.filePath("business.json");
    qint64 madeId = 0;
    {
        // The inner scope ends the first run: its server, state and client are gone before the
        // second server is installed on the same file. Only the id is carried out of it.
        FakeServer server;
        auto state = SampleBusiness::install(server, file);
        auto client = SampleBusiness::signedInClient(server);
        QVERIFY(client);
        CustomerListController list(*client);
        const ApiResult made = ERP_AWAIT(list.create(QJsonObject{
            {"name", "回头客"}, {"type", "retail"}, {"member_level_id", 2}, {"credit_limit", 800}, {"status", true}}));
        QVERIFY(made.ok());
        madeId = made.value().value("data").toObject().value("id").toInteger();
        QVERIFY(ERP_AWAIT(list.update(2, QJsonObject{{"status", false}})).ok());
        list.dispose();
    }
    FakeServer server;
    auto state = SampleBusiness::install(server, file);
    // The record is read straight from the second server's state, before any request is made to
    // it.
    const QJsonObject made = state->customer(madeId);
    QCOMPARE(made.value("name").toString(), QStringLiteral("回头客"));
    // Only the level's id 2 was sent with the create; the name is filled in by the sample
    // business.
    QCOMPARE(made.value("member_level").toString(), QStringLiteral("黄金会员"));
    // No member number was sent either, so this one was assigned on creation.
    QVERIFY(made.value("member_no").toString().startsWith("VIP"));
    QCOMPARE(made.value("credit_limit").toString(), QStringLiteral("800.00"));
    // The update sent false, and the stored status is the number 0.
    QCOMPARE(state->customer(2).value("status").toInt(), 0);
    // A second run's new customer takes the next id, not the first run's again.
    auto client = SampleBusiness::signedInClient(server);
    QVERIFY(client);
    const ApiResult next = ERP_AWAIT(
        client->post("/master/customers", QJsonObject{{"name", "又一位"}, {"type", "retail"}, {"status", true}}));
    // A failed create would give an id of 0 here and so fail the comparison too.
    QVERIFY(next.value().value("data").toObject().value("id").toInteger() > madeId);
}

// Supplies main() with an application object, whose event loop the awaits and waits rely on. The
// moc file is included after it because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestCustomerRecords)
#include "tst_customer_records.moc"
