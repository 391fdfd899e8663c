// The administration pages' lists against the sample business, as they run when photographed.
#include "app/models/erp_option.h"
#include "app/screens/shared/nav_registry.h"
#include "app/state/system/system_controllers.h"
#include "app/state/system/system_extra_controllers.h"
#include "erp_core/api/erp_api_client.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QtTest>

// The slots share one fake server, one sample business and one client, so what a slot writes is
// still there for the slots after it, and Qt Test runs them in the order declared here. The
// writing slots therefore delete the roles, users, departments, templates and announcements they
// create. Members are destroyed in reverse order: the client goes first, then the business, then
// the server.
class TestSystemSample : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void usersOverTwoPagesWithOptions();
    void rolesOfBothKindsAndTheirTree();
    void theTreeGrantsWhatTheMenusAsk();
    void settingsOfEveryKind();
    void writes();
    void operationsOfTheBusiness();
    void operationWrites();

private:
    FakeServer m_server;
    std::shared_ptr<SampleBusiness::State> m_business;
    std::unique_ptr<ErpApiClient> m_client;
};

// Qt Test calls this once before the test slots and runs none of them if a check here fails, so
// the slots use m_client without testing it.
void TestSystemSample::initTestCase()
{
    m_business = SampleBusiness::install(m_server);
    m_client = SampleBusiness::signedInClient(m_server);
    QVERIFY(m_client);
}

void TestSystemSample::usersOverTwoPagesWithOptions()
{
    SystemUserListController users(*m_client);
    ERP_AWAIT(users.load());
    // The first page holds 20 users, and one loadMore() has to reach the end. The sample therefore
    // needs more than 20 users but no more than two pages of them.
    QCOMPARE(users.count(), 20);
    QVERIFY(users.hasMore());
    ERP_AWAIT(users.loadMore());
    QVERIFY(users.count() > 20 && !users.hasMore());
    QVERIFY(users.disabledCount() >= 2);
    // Each flag stays true once one loaded user fits it. The two gaps may belong to different
    // users, since the check asks for both kinds, not for one user with both.
    bool withoutRoles = false, withoutPhone = false;
    for (const SystemUser &u : users.items()) {
        withoutRoles = withoutRoles || u.roles.isEmpty();
        withoutPhone = withoutPhone || u.phone.isEmpty();
    }
    QVERIFY(withoutRoles && withoutPhone);
    // setStatus() reloads the list by itself and hands back nothing that is awaited here, so the
    // test polls loading(). That needs loading() to be true by the time setStatus() returns;
    // otherwise the wait would end at once on the unfiltered list.
    users.setStatus(false);
    QTRY_VERIFY(!users.loading());
    QCOMPARE(users.count(), users.disabledCount());

    const ApiResult options = ERP_AWAIT(m_client->get("/system/user-options"));
    QVERIFY(options.ok());
    const QList<ErpOption> departments = ErpOption::listFrom(options.value().value("departments"));
    QCOMPARE(departments.size(), 5); // the enabled ones
    // One user still belongs to a department the options no longer offer.
    ERP_AWAIT(users.clearFilters());
    // The user looked for may stand on any page, so the whole list is loaded before the search.
    while (users.hasMore())
        ERP_AWAIT(users.loadMore());
    bool closed = false;
    // Users without a department are skipped by the first half of the condition, which also keeps
    // the dereference in the lambda valid. A user counts when none of the offered options has the
    // value of their department.
    for (const SystemUser &u : users.items())
        closed =
            closed || (u.departmentId && std::none_of(departments.cbegin(), departments.cend(),
                                                      [&u](const ErpOption &o) { return o.value == *u.departmentId; }));
    QVERIFY(closed);
}

void TestSystemSample::rolesOfBothKindsAndTheirTree()
{
    RoleController roles(*m_client);
    ERP_AWAIT(roles.load());
    QVERIFY(roles.roles().size() >= 5);
    QVERIFY(roles.customRoleCount() >= 3);
    // Strictly fewer custom roles than roles means that at least one role is not custom.
    QVERIFY(roles.customRoleCount() < roles.roles().size());
    bool deletable = false, blocked = false;
    for (const SystemRole &r : roles.roles()) {
        deletable = deletable || r.canDelete;
        // Looks for a role that is not a system role and yet cannot be deleted while users hold
        // it, which a page has to tell apart from a built-in one.
        blocked = blocked || (!r.canDelete && !r.isSystem && r.usersCount > 0);
    }
    QVERIFY(deletable && blocked);
    // Index 1 is valid because at least five roles were required above. The sample's second role
    // must hold some permissions but not all, so that its tree shows both checked and unchecked
    // items.
    ERP_AWAIT(roles.loadPermissions(roles.roles().at(1).id));
    const std::optional<PermissionSet> tree = roles.permissions();
    QVERIFY(tree);
    QVERIFY(tree->groups.size() >= 4);
    int checked = 0;
    for (const PermissionItem &p : tree->items)
        checked += p.checked ? 1 : 0;
    QVERIFY(checked > 0 && checked < tree->items.size());
}

// Compares two sources that must change together: the permission names in the client's menu
// registry and those in the server's permission tree. A name added to one side alone fails the set
// comparison, in either direction.
void TestSystemSample::theTreeGrantsWhatTheMenusAsk()
{
    QSet<QString> asked;
    // Groups and their items can both name a permission, and both may leave it out. The set folds
    // a name used by several menus into one entry.
    for (const ErpNavGroup &g : quarnMenuRegistry()) {
        if (g.permission)
            asked.insert(*g.permission);
        for (const ErpNavItem &i : g.items)
            if (i.permission)
                asked.insert(*i.permission);
    }
    // Guards the comparison below: with an empty registry, two empty sets would compare equal and
    // prove nothing.
    QVERIFY(asked.size() > 10);
    const ApiResult tree = ERP_AWAIT(m_client->get("/system/permissions"));
    QVERIFY(tree.ok());
    QSet<QString> granted;
    QSet<qint64> ids;
    for (const QJsonValue &v : tree.value().value("data").toObject().value("items").toArray()) {
        granted.insert(v.toObject().value("name").toString());
        ids.insert(v.toObject().value("id").toInteger());
    }
    QCOMPARE(granted, asked); // every permission a menu asks for, and no other
    // Checks that ids and names pair up one to one. Two names sharing an id would leave fewer ids
    // than names, and one name listed under two ids would leave more.
    QCOMPARE(ids.size(), granted.size());

    // The seeded roles hold only ids of the tree, and a role made without a code shows none.
    RoleController roles(*m_client);
    ERP_AWAIT(roles.load());
    for (const SystemRole &r : roles.roles()) {
        ERP_AWAIT(roles.loadPermissions(r.id));
        // The list is copied out before the loop. If permissions() returns its optional by value,
        // a range-for straight over its items would run on a destroyed temporary.
        const QList<PermissionItem> items = roles.permissions()->items;
        for (const PermissionItem &p : items)
            QVERIFY(ids.contains(p.id));
    }
    // std::nullopt in place of an id means a new role, and the new role is expected at the end of
    // the list. It is removed again below, so the role count is unchanged for the slots that
    // follow.
    QVERIFY(ERP_AWAIT(roles.saveRole(std::nullopt, "理货员", "", {31})).ok());
    QCOMPARE(roles.roles().last().displayName, QStringLiteral("理货员"));
    QCOMPARE(roles.roles().last().name, QString());
    QVERIFY(ERP_AWAIT(roles.removeRole(roles.roles().last().id)).ok());
}

void TestSystemSample::settingsOfEveryKind()
{
    SettingsController settings(*m_client);
    ERP_AWAIT(settings.load());
    QVERIFY(settings.groups().size() >= 5);
    QCOMPARE(settings.groups().at(0).key, QStringLiteral("general"));
    QVERIFY(settings.overriddenCount() > 0);
    QSet<SettingKind> kinds;
    bool unknownGroup = false;
    for (const SettingGroup &g : settings.groups()) {
        // A group whose label() equals its raw key has no label of its own; the sample must
        // contain at least one, so that the fallback is seen too.
        unknownGroup = unknownGroup || g.label() == g.key;
        for (const SystemSetting &s : g.settings)
            kinds.insert(settingKindOf(s));
    }
    // The set holds distinct kinds, so 3 means that three different ones occur among the settings,
    // however many settings share a kind.
    QCOMPARE(kinds.size(), 3);
    QVERIFY(unknownGroup);
}

void TestSystemSample::writes()
{
    RoleController roles(*m_client);
    ERP_AWAIT(roles.load());
    const int before = int(roles.roles().size());
    QVERIFY(ERP_AWAIT(roles.saveRole(std::nullopt, "促销员", "", {1, 11})).ok());
    QCOMPARE(roles.roles().size(), before + 1);
    // Taken by value, because the id is needed after further calls that may replace the
    // controller's list.
    const SystemRole created = roles.roles().last();
    QVERIFY(created.canDelete);
    QVERIFY(!ERP_AWAIT(roles.saveRole(std::nullopt, "促销员", "", {})).ok()); // a name taken
    QVERIFY(ERP_AWAIT(roles.removeRole(created.id)).ok());
    // Back at the starting count, which also shows that the refused save with the same name added
    // nothing.
    QCOMPARE(roles.roles().size(), before);
    QVERIFY(!ERP_AWAIT(roles.removeRole(1)).ok()); // built in

    SettingsController settings(*m_client);
    ERP_AWAIT(settings.load());
    // The same key is sent twice as text: "两份" is refused and "3" is accepted, so the content of
    // the value decides. The accepted value is not put back afterwards.
    QVERIFY(!ERP_AWAIT(settings.saveGroup("pos", {{"receipt_copies", "两份"}})).ok());
    QVERIFY(ERP_AWAIT(settings.saveGroup("pos", {{"receipt_copies", "3"}})).ok());

    SystemUserListController users(*m_client);
    ERP_AWAIT(users.load());
    SystemUserListController::UserInput in;
    in.name = "阿力木";
    in.phone = "13899110001"; // taken
    in.email = "alim@x.cn";
    in.password = "secret1";
    QVERIFY(!ERP_AWAIT(users.saveUser(in)).ok());
    // Nothing but the phone changes between the two saves, so the first refusal can be put down to
    // the phone already in use.
    in.phone = "13899119999";
    QVERIFY(ERP_AWAIT(users.saveUser(in)).ok());
    // A new user comes first in the list, whereas a new role came last. The removal below relies
    // on this, and on the refused removal in between leaving the order alone.
    QCOMPARE(users.at(0).name, QStringLiteral("阿力木"));
    QVERIFY(!ERP_AWAIT(users.removeUser(1)).ok()); // the owner
    QVERIFY(ERP_AWAIT(users.removeUser(users.at(0).id)).ok());
}

void TestSystemSample::operationsOfTheBusiness()
{
    OperationLogController logs(*m_client);
    ERP_AWAIT(logs.load());
    QCOMPARE(logs.count(), 20);
    QVERIFY(logs.hasMore() && logs.modules().size() >= 5);
    QVERIFY(std::any_of(logs.items().cbegin(), logs.items().cend(),
                        [](const OperationLog &l) { return l.userName == QStringLiteral("阿依古丽"); }));

    // Each department counts the staff the users list puts in it.
    DepartmentController departments(*m_client);
    ERP_AWAIT(departments.load());
    SystemUserListController users(*m_client);
    ERP_AWAIT(users.load());
    // The comparison below needs the complete list: with one page loaded, a department whose staff
    // are on a later page would seem to have too few.
    while (users.hasMore())
        ERP_AWAIT(users.loadMore());
    int staffed = 0;
    for (const Department &d : departments.departments()) {
        // A user without a department equals no id and is counted nowhere.
        const auto n = std::count_if(users.items().cbegin(), users.items().cend(),
                                     [&d](const SystemUser &u) { return u.departmentId == d.id; });
        QCOMPARE(d.usersCount, int(n));
        staffed += d.usersCount > 0 ? 1 : 0;
    }
    QVERIFY(staffed >= 4 && departments.activeCount() < departments.heldCount());

    PrintTemplateController templates(*m_client);
    ERP_AWAIT(templates.load());
    QVERIFY(templates.builtinCount() >= 2 && templates.builtinCount() < templates.heldCount());
    QVERIFY(!templates.options().documentTypes.isEmpty() && !templates.options().paperSizes.isEmpty() &&
            !templates.options().printerTypes.isEmpty());

    BackupController backups(*m_client);
    ERP_AWAIT(backups.load());
    QVERIFY(backups.heldCount() >= 3 && backups.totalSize() > 1048576);

    AnnouncementController announcements(*m_client);
    ERP_AWAIT(announcements.load());
    QVERIFY(announcements.urgentCount() >= 1 && announcements.activeCount() < announcements.heldCount());
}

void TestSystemSample::operationWrites()
{
    DepartmentController departments(*m_client);
    ERP_AWAIT(departments.load());
    // The first department must have staff, since it is the staff that should make the removal
    // fail.
    const Department staffed = departments.departments().at(0);
    QVERIFY(staffed.usersCount > 0);
    QVERIFY(!ERP_AWAIT(departments.remove(staffed)).ok());
    Department fresh;
    fresh.name = QStringLiteral("配送组");
    fresh.status = true;
    QVERIFY(ERP_AWAIT(departments.save(fresh, std::nullopt)).ok());
    // The refused duplicate must leave the list as it was, because the next line takes its last
    // entry to be the department just made.
    QVERIFY(!ERP_AWAIT(departments.save(fresh, std::nullopt)).ok()); // the name taken
    QVERIFY(ERP_AWAIT(departments.remove(departments.departments().last())).ok());

    PrintTemplateController templates(*m_client);
    ERP_AWAIT(templates.load());
    const PrintTemplate builtin = templates.templates().at(0);
    QVERIFY(builtin.isBuiltin);
    QVERIFY(!ERP_AWAIT(templates.remove(builtin.id)).ok());
    const int before = templates.heldCount();
    QVERIFY(ERP_AWAIT(templates.save(QJsonObject{{"name", "测试模板"}, {"document_type", "sale_order"}}, std::nullopt))
                .ok());
    QCOMPARE(templates.heldCount(), before + 1);
    QVERIFY(ERP_AWAIT(templates.remove(templates.templates().last().id)).ok());

    BackupController backups(*m_client);
    ERP_AWAIT(backups.load());
    const int held = backups.heldCount();
    // Here a false answer is the good outcome, unlike the other writes, which are judged by ok():
    // the count below still rises by one.
    QVERIFY(!ERP_AWAIT(backups.create()));
    QCOMPARE(backups.heldCount(), held + 1);
    QVERIFY(ERP_AWAIT(backups.remove(backups.backups().last())).ok()); // the one named with a blank
    QCOMPARE(backups.heldCount(), held);

    AnnouncementController announcements(*m_client);
    ERP_AWAIT(announcements.load());
    Announcement a;
    a.title = QStringLiteral("测试");
    a.content = QStringLiteral("内容");
    QVERIFY(ERP_AWAIT(announcements.save(a, std::nullopt)).ok());
    // A new announcement is expected at the front, so index 0 is both checked and removed.
    QCOMPARE(announcements.items().at(0).title, QStringLiteral("测试"));
    QVERIFY(ERP_AWAIT(announcements.remove(announcements.items().at(0).id)).ok());
}

QTEST_MAIN(TestSystemSample)
#include "tst_system_sample.moc"
