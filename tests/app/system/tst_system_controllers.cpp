/*
 * Drives the role, settings, user list and user option controllers against an in-process fake
 * server and checks both sides: what a controller holds afterwards and which requests reached the
 * server. A fresh server and client are built for each test, and the role route answers from
 * fields of the test object, so a test changes the next answer by changing a field. Write handlers
 * change the same data, which lets a later read prove that it left after the write. Most tests
 * follow one path: register routes, await a load, act, then compare request counts and rows.
 * Overlapping calls are made by delaying or holding an answer while a second call runs.
 */
#include "app/state/system/system_controllers.h"
#include "app/state/system/user_options_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "fake_paged_resource.h"
#include "fake_server.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

class TestSystemControllers : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rolesLoadOnceAtATimeAndKeepRowsOnFailure();
    void rolesSearchIsLocal();
    void roleBodies();
    void roleWriteEndingDuringALoadReadsOnceMore_data();
    void roleWriteEndingDuringALoadReadsOnceMore();
    void refusedRoleWriteReadsNothing();
    void roleWriteWithoutAClearAnswerIsSentOnceAndReadAgain_data();
    void roleWriteWithoutAClearAnswerIsSentOnceAndReadAgain();
    void permissionTreeAnswers_data();
    void permissionTreeAnswers();
    void settingsLoadOnceAtATime();
    void settingsSaveDuringALoadReadsOnceMore();
    void refusedSettingsSaveKeepsGroups();
    void usersQueryAndFilters();
    void userBodies();
    void userWritesReadTheListAgain();
    void userOptionsDropASupersededAnswerAndKeepThemOnFailure();

private:
    // Declared before the client so that the client, destroyed in reverse order, goes first even
    // without cleanup().
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
    // What the fake server holds as its roles. The handlers reach it through this, so a write
    // handler that edits it changes what the next read brings.
    QJsonArray m_roles;
    // Read when a request arrives, not when its answer leaves: changing it later affects only the
    // following requests.
    int m_rolesDelayMs = 0;
    // Anything but 200 turns the role answer into an error body with the message "x".
    int m_rolesStatus = 200;
};

void TestSystemControllers::init()
{
    m_server = std::make_unique<FakeServer>();
    m_api = m_server->makeClient(2000, 20);
    // One system role and two custom ones. The mixed case of "Stock_Keeper" is what the search
    // test needs to show that case is ignored.
    m_roles =
        QJsonArray{QJsonObject{{"id", 1}, {"name", "super_admin"}, {"display_name", "超级管理员"}, {"is_system", true}},
                   QJsonObject{{"id", 3}, {"name", "cashier"}, {"display_name", "收银员"}},
                   QJsonObject{{"id", 4}, {"name", "Stock_Keeper"}, {"display_name", "仓管员"}}};
    // One test object serves all tests and data rows, so values left by the previous test have to
    // be put back here.
    m_rolesDelayMs = 0;
    m_rolesStatus = 200;
    // The rows are copied into the answer as the request arrives. A delayed answer therefore
    // carries the roles from before any write that came in during the delay.
    m_server->on("GET", "/system/roles", [this](const FakeRequest &) {
        if (m_rolesStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "x"}}, m_rolesStatus).delayed(m_rolesDelayMs);
        return FakeResponse::json(QJsonObject{{"data", m_roles}}).delayed(m_rolesDelayMs);
    });
}

void TestSystemControllers::cleanup()
{
    // The client was made by the server object and talks to it, so it is released first.
    m_api.reset();
    m_server.reset();
}

// A second load() during a running one ends without a request of its own, and a failed load sets
// the error but leaves the three rows in place.
void TestSystemControllers::rolesLoadOnceAtATimeAndKeepRowsOnFailure()
{
    RoleController roles(*m_api);
    // Long enough for the second load() to be called and to return while the first is still
    // unanswered.
    m_rolesDelayMs = 150;
    // The task runs up to its first wait as soon as it is called, so loading() is true on the next
    // line although nothing has been awaited yet.
    auto first = roles.load();
    QVERIFY(roles.loading());
    ERP_AWAIT(roles.load()); // returns at once: one runs
    QVERIFY(roles.loading());
    ERP_AWAIT(std::move(first));
    QCOMPARE(m_server->count("/system/roles"), 1);
    QCOMPARE(roles.roles().size(), 3);
    // Three roles less the one with "is_system" gives 2; a role without that key counts as custom.
    QCOMPARE(roles.customRoleCount(), 2);
    QVERIFY(roles.loaded() && !roles.error());

    m_rolesStatus = 503;
    ERP_AWAIT(roles.load());
    // The body said "x", yet a fixed text is expected: for a 503 the server's own message is not
    // what the user gets to read.
    QCOMPARE(roles.error().value_or(QString()), QStringLiteral("服务暂时不可用，请稍后重试"));
    QCOMPARE(roles.roles().size(), 3);
}

// Searching filters the rows already loaded. The keyword is trimmed and compared without case,
// against the code as well as the display name.
void TestSystemControllers::rolesSearchIsLocal()
{
    RoleController roles(*m_api);
    ERP_AWAIT(roles.load());
    // Drops the load from the log, so the count of 0 at the end speaks of the searches alone.
    m_server->clearLog();
    QSignalSpy changed(&roles, &RoleController::changed);
    roles.search(QStringLiteral("  stock_KEEPER "));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(roles.keyword(), QStringLiteral("  stock_KEEPER ")); // kept as typed
    QCOMPARE(roles.filtered().size(), 1);
    QCOMPARE(roles.filtered().at(0).id, 4);
    // The keyword is unchanged, so no second signal is sent; the spy stays at 1.
    roles.search(QStringLiteral("  stock_KEEPER "));
    QCOMPARE(changed.size(), 1);
    // This text occurs only in the display name of role 3, whose code is "cashier".
    roles.search(QStringLiteral("收银"));
    QCOMPARE(roles.filtered().at(0).id, 3);
    // Blanks alone trim to nothing and mean no filter, so all three roles are back.
    roles.search(QStringLiteral("   "));
    QCOMPARE(roles.filtered().size(), 3);
    QCOMPARE(m_server->requests().size(), 0);
}

// Needs no server, as the body is built by a static function. Permission ids keep the order given,
// {3, 1}, because JSON arrays compare element by element.
void TestSystemControllers::roleBodies()
{
    // Compared as parsed JSON: a new role's blank code sends no "name"; an edited role never sends one.
    QCOMPARE(RoleController::roleBody(std::nullopt, "店员", "  ", {3, 1}),
             (QJsonObject{{"display_name", "店员"}, {"permissions", QJsonArray{3, 1}}}));
    // The code is trimmed, and an empty permission list is still sent as an empty array instead of
    // being left out.
    QCOMPARE(RoleController::roleBody(std::nullopt, "店员", " clerk ", {}),
             (QJsonObject{{"display_name", "店员"}, {"name", "clerk"}, {"permissions", QJsonArray{}}}));
    // The id 7 does not appear in the body either.
    QCOMPARE(RoleController::roleBody(7, "店员", "clerk", {2}),
             (QJsonObject{{"display_name", "店员"}, {"permissions", QJsonArray{2}}}));
}

// The HTTP method chooses both the route that is faked and the controller call that is made.
void TestSystemControllers::roleWriteEndingDuringALoadReadsOnceMore_data()
{
    QTest::addColumn<QString>("method");
    QTest::newRow("save") << "PUT";
    QTest::newRow("create") << "POST";
    QTest::newRow("delete") << "DELETE";
}

// A write that ends while an older read is running may not settle for that read's rows. The
// controller has to read again before it gives the caller an answer.
void TestSystemControllers::roleWriteEndingDuringALoadReadsOnceMore()
{
    QFETCH(QString, method);
    RoleController roles(*m_api);
    ERP_AWAIT(roles.load());
    // Creating goes to the collection, the other two to a single role. Each method, even DELETE,
    // appends role 9: it is only a mark that tells rows read after the write (4) from rows read
    // before it (3).
    m_server->on(method, method == "POST" ? "/roles" : "/roles/*", [this](const FakeRequest &) {
        m_roles.append(QJsonObject{{"id", 9}, {"name", "new"}, {"display_name", "新角色"}});
        return FakeResponse::json(QJsonObject{{"message", "ok"}});
    });
    // A read that left before the write and answers after it: its rows are of before.
    m_rolesDelayMs = 400;
    auto running = roles.load();
    // The delayed read must have reached the server before the delay is taken away. Otherwise it
    // would be answered at once and nothing would overlap.
    QTRY_COMPARE(m_server->count("/system/roles"), 2);
    // Only the read still held keeps its 400 ms; the one that follows the write is answered
    // without delay.
    m_rolesDelayMs = 0;
    WriteAnswer answer;
    if (method == "DELETE")
        answer = ERP_AWAIT(roles.removeRole(4));
    else
        answer = ERP_AWAIT(roles.saveRole(method == "PUT" ? std::optional<qint64>(4) : std::nullopt, "新角色", "", {}));
    QVERIFY(answer.ok());
    // Answered only after a read sent after the write: the new role is there.
    QCOMPARE(m_server->count("/system/roles"), 3);
    QCOMPARE(roles.roles().size(), 4);
    // Let the older read finish while the controller, a local of this test, still exists.
    ERP_AWAIT(std::move(running));
}

// Each of the three methods is paired with both failures, which gives six rows.
void TestSystemControllers::roleWriteWithoutAClearAnswerIsSentOnceAndReadAgain_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("failure");
    for (const char *m : {"DELETE", "PUT", "POST"}) {
        QTest::newRow(qPrintable(QString("%1 stored, then 500").arg(m))) << QString(m) << "500";
        QTest::newRow(qPrintable(QString("%1 stored, then dropped").arg(m))) << QString(m) << "drop";
    }
}

// A 500 or a lost connection does not tell whether the write took effect. The controller must say
// so, must not send the write a second time, and must read the roles again so the user can see
// what happened.
void TestSystemControllers::roleWriteWithoutAClearAnswerIsSentOnceAndReadAgain()
{
    QFETCH(QString, method);
    QFETCH(QString, failure);
    RoleController roles(*m_api);
    ERP_AWAIT(roles.load());
    // The server carries the write out, then its answer fails.
    m_server->on(method, method == "POST" ? "/roles" : "/roles/*", [this, method, failure](const FakeRequest &) {
        // Index 2 is role 4, the one the calls below address. The store is changed before the
        // answer fails, so the new read shows the effect of the write.
        if (method == "DELETE")
            m_roles.removeAt(2);
        else if (method == "POST")
            m_roles.append(QJsonObject{{"id", 9}, {"name", "new"}, {"display_name", "新角色"}});
        else
            m_roles[2] = QJsonObject{{"id", 4}, {"name", "Stock_Keeper"}, {"display_name", "库管"}};
        if (failure == "drop")
            return FakeResponse::dropped();
        return FakeResponse::json(QJsonObject{{"message", "Server Error"}}, 500);
    });
    WriteAnswer answer;
    if (method == "DELETE")
        answer = ERP_AWAIT(roles.removeRole(4));
    else
        answer = ERP_AWAIT(roles.saveRole(method == "PUT" ? std::optional<qint64>(4) : std::nullopt, "库管", "", {}));
    // Set apart from a plain refusal, so that a caller can tell "not done" from "not known".
    QVERIFY(answer.outcomeUnknown);
    QVERIFY2(answer.message.value_or(QString()).contains("不确定操作是否成功，已刷新角色列表"),
             qPrintable(answer.message.value_or(QString())));
    // Gives an automatic repeat time to arrive, as the count below could not notice one that came
    // later.
    QTest::qWait(100); // no send of its own follows
    QCOMPARE(m_server->count(method == "POST" ? "/roles" : "/roles/4", method), 1);
    // Answered once the roles were read again: the list is what the server holds.
    QCOMPARE(m_server->count("/system/roles"), 2);
    // From three roles: deleting leaves 2, creating makes 4, and renaming keeps 3.
    QCOMPARE(roles.roles().size(), method == "DELETE" ? 2 : method == "POST" ? 4 : 3);
}

// A 422 is a clear answer: nothing was changed, so the rows still hold and no read is spent on
// them. The server's message reaches the caller word for word.
void TestSystemControllers::refusedRoleWriteReadsNothing()
{
    RoleController roles(*m_api);
    ERP_AWAIT(roles.load());
    m_server->onJson("DELETE", "/roles/*", QJsonObject{{"message", "还有 2 个用户使用此角色"}}, 422);
    m_server->onJson("PUT", "/roles/*", QJsonObject{{"message", "已有同名角色"}}, 422);
    QCOMPARE(ERP_AWAIT(roles.removeRole(4)).message.value_or(QString()), QStringLiteral("还有 2 个用户使用此角色"));
    QCOMPARE(ERP_AWAIT(roles.saveRole(4, "x", "", {1})).message.value_or(QString()), QStringLiteral("已有同名角色"));
    // Still the one read of the first load, after two refused writes.
    QCOMPARE(m_server->count("/system/roles"), 1);
    // value(0) gives an empty request when none was sent, so the comparison below fails instead of
    // reading past the end of the list.
    const FakeRequest put = m_server->requestsTo("/roles/4", "PUT").value(0);
    QCOMPARE(put.json(), (QJsonObject{{"display_name", "x"}, {"permissions", QJsonArray{1}}}));
}

// Each row is a raw body with its status, the number of items expected and the error text, where
// an empty text stands for no error.
void TestSystemControllers::permissionTreeAnswers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("items"); // -1: no tree
    QTest::addColumn<QString>("error");
    QTest::newRow("under data") << QByteArray(R"({"data":{"items":[{"id":1}],"groups":[]}})") << 200 << 1 << "";
    QTest::newRow("bare object") << QByteArray(R"({"items":[{"id":1},{"id":2}]})") << 200 << 2 << "";
    // The client lets a list under "data" through, so it is the controller that has to refuse it,
    // with its own message.
    QTest::newRow("data a list") << QByteArray(R"({"data":[1,2]})") << 200 << -1 << "权限数据格式异常";
    // Refused by the client already: a "data" that is a text is no tree.
    QTest::newRow("data a text") << QByteArray(R"({"data":"x"})") << 200 << -1 << "数据格式错误：data 不是对象或列表";
    QTest::newRow("refused") << QByteArray(R"({"message":"没有权限"})") << 403 << -1 << "没有权限";
}

// Whatever the answer looks like, loading has to end, and a tree is present only when the answer
// held one.
void TestSystemControllers::permissionTreeAnswers()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(int, items);
    QFETCH(QString, error);
    // Sent as raw bytes so that each shape reaches the client exactly as the row spells it.
    m_server->on("GET", "/system/permissions",
                 [body, status](const FakeRequest &) { return FakeResponse::raw(body, "application/json", status); });
    RoleController roles(*m_api);
    ERP_AWAIT(roles.loadPermissions(5));
    QCOMPARE(m_server->requestsTo("/system/permissions").value(0).queryPairs(), QStringList{"role_id=5"});
    QCOMPARE(roles.permissions().has_value(), items >= 0);
    if (items >= 0)
        QCOMPARE(roles.permissions()->items.size(), items);
    QCOMPARE(roles.permissionsError().value_or(QString()), error);
    QVERIFY(!roles.loadingPermissions());
    // Without a role the request carries no query at all, not an empty "role_id".
    ERP_AWAIT(roles.loadPermissions(std::nullopt));
    QVERIFY(m_server->requestsTo("/system/permissions").value(1).query.isEmpty());
}

// The settings follow the same rule as the roles: a load during a load sends nothing, so two calls
// make one request.
void TestSystemControllers::settingsLoadOnceAtATime()
{
    m_server->on("GET", "/system/settings", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", QJsonArray{QJsonObject{{"group", "pos"}, {"key", "a"}}}}})
            .delayed(150);
    });
    SettingsController settings(*m_api);
    auto first = settings.load();
    ERP_AWAIT(settings.load());
    ERP_AWAIT(std::move(first));
    QCOMPARE(m_server->count("/system/settings"), 1);
    QCOMPARE(settings.groups().size(), 1);
    QCOMPARE(settings.totalCount(), 1);
}

// The settings counterpart of a role write during a read: the save has to end with the groups read
// after it.
void TestSystemControllers::settingsSaveDuringALoadReadsOnceMore()
{
    // Both handlers refer to these locals, so no request may still be under way when the test
    // returns; the last await sees to that.
    QString value = QStringLiteral("1");
    int delay = 0;
    m_server->on("GET", "/system/settings", [&value, &delay](const FakeRequest &) {
        return FakeResponse::json(
                   QJsonObject{{"data", QJsonArray{QJsonObject{{"group", "pos"}, {"key", "a"}, {"value", value}}}}})
            .delayed(delay);
    });
    // Stores the posted value, so a read that arrives later answers "7", while the held one was
    // already made up with "1".
    m_server->on("POST", "/system/settings", [&value](const FakeRequest &r) {
        value = r.json().value("settings").toObject().value("a").toString();
        return FakeResponse::json(QJsonObject{{"message", "ok"}});
    });
    SettingsController settings(*m_api);
    ERP_AWAIT(settings.load());
    delay = 400;
    auto running = settings.load();
    // Wait until the read is at the server, or it would take the delay of 0 set next.
    QTRY_COMPARE(m_server->count("/system/settings"), 2);
    delay = 0;
    QVERIFY(ERP_AWAIT(settings.saveGroup("pos", {{"a", "7"}})).ok());
    QCOMPARE(settings.groups().at(0).settings.at(0).value, QStringLiteral("7"));
    // The path serves GET and POST alike, so the method has to be named to count the reads alone.
    QCOMPARE(m_server->count("/system/settings", "GET"), 3);
    const FakeRequest post = m_server->requestsTo("/system/settings", "POST").value(0);
    QCOMPARE(post.json(), (QJsonObject{{"group", "pos"}, {"settings", QJsonObject{{"a", "7"}}}}));
    ERP_AWAIT(std::move(running));
}

// A refused save returns the server's message, keeps the groups as they were and triggers no read.
void TestSystemControllers::refusedSettingsSaveKeepsGroups()
{
    m_server->onJson("GET", "/system/settings",
                     QJsonObject{{"data", QJsonArray{QJsonObject{{"group", "pos"}, {"key", "a"}}}}});
    m_server->onJson("POST", "/system/settings", QJsonObject{{"message", "「a」必须是数字"}}, 422);
    SettingsController settings(*m_api);
    ERP_AWAIT(settings.load());
    QCOMPARE(ERP_AWAIT(settings.saveGroup("pos", {{"a", "x"}})).message.value_or(QString()),
             QStringLiteral("「a」必须是数字"));
    QCOMPARE(m_server->count("/system/settings", "GET"), 1);
    QCOMPARE(settings.groups().size(), 1);
}

// Filters are applied by the server and start a new read from page 1, whereas the enabled and
// disabled counts come from the rows held here.
void TestSystemControllers::usersQueryAndFilters()
{
    FakePagedResource users;
    // Every fifth user is disabled. The first page of 20 holds 5, 10, 15 and 20, hence 4 disabled
    // and 16 enabled; the second page adds 25 as the fifth.
    for (int i = 1; i <= 25; ++i)
        users.rows.append(QJsonObject{{"id", i}, {"name", QStringLiteral("员工%1").arg(i)}, {"status", i % 5 ? 1 : 0}});
    users.install(*m_server, "/system/users");
    SystemUserListController list(*m_api);
    ERP_AWAIT(list.load());
    QCOMPARE(m_server->requests().value(0).queryPairs(), (QStringList{"page=1", "per_page=20", "status=all"}));
    QCOMPARE(m_server->requests().value(0).wireKeys(), (QStringList{"page", "per_page", "status"}));
    QCOMPARE(list.enabledCount(), 16);
    QCOMPARE(list.disabledCount(), 4);
    ERP_AWAIT(list.loadMore());
    QCOMPARE(list.enabledCount(), 20); // the rows loaded, not the server's totals
    QCOMPARE(list.disabledCount(), 5);

    // Not awaited, so the test waits for loading() to end. The requests by then are load, loadMore
    // and this one: 3.
    list.setStatus(true);
    list.setStatus(true); // the same again sends nothing
    QTRY_VERIFY(!list.loading());
    QCOMPARE(m_server->count("/system/users"), 3);
    QCOMPARE(m_server->requests().last().query.value("status"), QStringLiteral("1"));
    list.search(QStringLiteral("  员工 "));
    // Unlike the role search, the keyword is stored trimmed.
    QCOMPARE(list.keyword(), QStringLiteral("员工"));
    QVERIFY(list.hasFilter());
    QTRY_COMPARE(m_server->count("/system/users"), 4);
    QCOMPARE(m_server->requests().last().wireKeys(), (QStringList{"page", "per_page", "search", "status"}));
    list.setStatus(false);
    QTRY_VERIFY(!list.loading());
    QCOMPARE(m_server->requests().last().query.value("status"), QStringLiteral("0"));
    // Drops the keyword and the status in one call; the request looks like the very first one
    // again.
    ERP_AWAIT(list.clearFilters());
    QVERIFY(!list.hasFilter());
    QCOMPARE(m_server->requests().last().queryPairs(), (QStringList{"page=1", "per_page=20", "status=all"}));
}

// An unset position is sent as null, so the key is still there, while an unset password leaves its
// key out altogether.
void TestSystemControllers::userBodies()
{
    SystemUserListController::UserInput in;
    in.name = "热依拉";
    in.phone = "13899110003";
    in.email = "r@x.cn";
    in.status = false;
    in.roleIds = {3, 1};
    in.departmentId = 2;
    QCOMPARE(SystemUserListController::userBody(in), (QJsonObject{{"name", "热依拉"},
                                                                  {"phone", "13899110003"},
                                                                  {"email", "r@x.cn"},
                                                                  {"status", false},
                                                                  {"roles", QJsonArray{3, 1}},
                                                                  {"department_id", 2},
                                                                  {"position_id", QJsonValue()}}));
    // An empty password counts as no password and must not travel as "".
    in.password = QString();
    QVERIFY(!SystemUserListController::userBody(in).contains("password"));
    // Blanks are legal in a password, so it is neither trimmed nor taken for empty.
    in.password = QStringLiteral("      ");
    QCOMPARE(SystemUserListController::userBody(in).value("password").toString(), QStringLiteral("      "));
}

// A save that succeeds reads the list again, so the new user appears; a refused deletion does not.
void TestSystemControllers::userWritesReadTheListAgain()
{
    FakePagedResource users;
    users.rows = {QJsonObject{{"id", 1}, {"name", "阿依古丽"}}};
    users.install(*m_server, "/system/users");
    // Put in front, so the new user can only be at index 0 if the list was read after the write.
    m_server->on("POST", "/users", [&users](const FakeRequest &r) {
        users.rows.prepend(QJsonObject{{"id", 2}, {"name", r.json().value("name")}});
        return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"id", 2}}}}, 201);
    });
    m_server->onJson("DELETE", "/users/1", QJsonObject{{"message", "不能删除企业所有者的账号"}}, 403);
    SystemUserListController list(*m_api);
    ERP_AWAIT(list.load());
    // No id is set, which makes this save a creation.
    SystemUserListController::UserInput in;
    in.name = "马建国";
    QVERIFY(ERP_AWAIT(list.saveUser(in)).ok());
    QCOMPARE(list.count(), 2);
    QCOMPARE(list.at(0).name, QStringLiteral("马建国"));
    QCOMPARE(ERP_AWAIT(list.removeUser(1)).message.value_or(QString()), QStringLiteral("不能删除企业所有者的账号"));
    // The first load and the read after the save; the 403 added none.
    QCOMPARE(m_server->count("/system/users"), 2);
}

// Here a second load() is not turned away as in the role controller. It overtakes the first, and
// the first one's late answer must change nothing and signal nothing.
void TestSystemControllers::userOptionsDropASupersededAnswerAndKeepThemOnFailure()
{
    // The position's value is always the department's plus 100, so 103 below proves that both
    // lists come from the same answer.
    auto options = [](qint64 id, const char *label) {
        return QJsonObject{{"departments", QJsonArray{QJsonObject{{"value", id}, {"label", label}}}},
                           {"positions", QJsonArray{QJsonObject{{"value", id + 100}, {"label", "店长"}}}}};
    };
    FakeGate gate;
    int arrived = 0;
    int status = 200;
    m_server->on("GET", "/system/user-options", [&](const FakeRequest &) {
        ++arrived;
        if (status != 200)
            return FakeResponse::json(QJsonObject{{"message", "没有查看部门的权限"}}, status);
        // The first read is held until the second has answered: its late answer is the one superseded.
        if (arrived == 1)
            return FakeResponse::json(options(1, "旧部门")).heldBy(&gate);
        return FakeResponse::json(options(3, "财务部"));
    });
    UserOptionsController controller(*m_api, nullptr);
    QSignalSpy changed(&controller, &UserOptionsController::changed);
    // Loading is reported before the first load() is called.
    QVERIFY(controller.loading());
    QCoro::Task<void> first = controller.load();
    // The first request has to be the one that is held, so it must arrive before the second is
    // sent.
    QTRY_COMPARE(arrived, 1);
    ERP_AWAIT(controller.load());
    QVERIFY(!controller.loading());
    QCOMPARE(controller.departments().size(), 1);
    QCOMPARE(controller.departments().at(0).label, QStringLiteral("财务部"));
    QCOMPARE(controller.positions().at(0).value, 103);
    // One signal for the second answer; the held first read has given none so far.
    QCOMPARE(changed.size(), 1);
    // Only now may the superseded answer leave, after the newer one has been taken in.
    gate.open();
    ERP_AWAIT(std::move(first));
    QCOMPARE(controller.departments().at(0).label, QStringLiteral("财务部"));
    QCOMPARE(changed.size(), 1);

    // A failed read is said and keeps what the last answer brought.
    status = 403;
    ERP_AWAIT(controller.load());
    QCOMPARE(controller.error().value_or(QString()), QStringLiteral("没有查看部门的权限"));
    QCOMPARE(controller.departments().at(0).value, 3);
    // The failure is signalled too, as the error shown has changed.
    QCOMPARE(changed.size(), 2);
}

QTEST_MAIN(TestSystemControllers)
#include "tst_system_controllers.moc"
