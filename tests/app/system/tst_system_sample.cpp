// The administration pages' lists against the sample business, as they run when photographed.
#include "app/models/erp_option.h"
#include "app/state/system_controllers.h"
#include "erp_core/api/erp_api_client.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QtTest>

class TestSystemSample : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void usersOverTwoPagesWithOptions();
    void rolesOfBothKindsAndTheirTree();
    void settingsOfEveryKind();
    void writes();

private:
    FakeServer m_server;
    std::shared_ptr<SampleBusiness::State> m_business;
    std::unique_ptr<ErpApiClient> m_client;
};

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
    QCOMPARE(users.count(), 20);
    QVERIFY(users.hasMore());
    ERP_AWAIT(users.loadMore());
    QVERIFY(users.count() > 20 && !users.hasMore());
    QVERIFY(users.disabledCount() >= 2);
    bool withoutRoles = false, withoutPhone = false;
    for (const SystemUser &u : users.items()) {
        withoutRoles = withoutRoles || u.roles.isEmpty();
        withoutPhone = withoutPhone || u.phone.isEmpty();
    }
    QVERIFY(withoutRoles && withoutPhone);
    users.setStatus(false);
    QTRY_VERIFY(!users.loading());
    QCOMPARE(users.count(), users.disabledCount());

    const ApiResult options = ERP_AWAIT(m_client->get("/system/user-options"));
    QVERIFY(options.ok());
    const QList<ErpOption> departments = ErpOption::listFrom(options.value().value("departments"));
    QCOMPARE(departments.size(), 4);
    // One user still belongs to a department the options no longer offer.
    ERP_AWAIT(users.clearFilters());
    while (users.hasMore())
        ERP_AWAIT(users.loadMore());
    bool closed = false;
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
    QVERIFY(roles.customRoleCount() < roles.roles().size());
    bool deletable = false, blocked = false;
    for (const SystemRole &r : roles.roles()) {
        deletable = deletable || r.canDelete;
        blocked = blocked || (!r.canDelete && !r.isSystem && r.usersCount > 0);
    }
    QVERIFY(deletable && blocked);
    ERP_AWAIT(roles.loadPermissions(roles.roles().at(1).id));
    const std::optional<PermissionSet> tree = roles.permissions();
    QVERIFY(tree);
    QVERIFY(tree->groups.size() >= 4);
    int checked = 0;
    for (const PermissionItem &p : tree->items)
        checked += p.checked ? 1 : 0;
    QVERIFY(checked > 0 && checked < tree->items.size());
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
        unknownGroup = unknownGroup || g.label() == g.key;
        for (const SystemSetting &s : g.settings)
            kinds.insert(settingKindOf(s));
    }
    QCOMPARE(kinds.size(), 3);
    QVERIFY(unknownGroup);
}

void TestSystemSample::writes()
{
    RoleController roles(*m_client);
    ERP_AWAIT(roles.load());
    const int before = int(roles.roles().size());
    QVERIFY(!ERP_AWAIT(roles.saveRole(std::nullopt, "促销员", "", {1, 11})));
    QCOMPARE(roles.roles().size(), before + 1);
    const SystemRole created = roles.roles().last();
    QVERIFY(created.canDelete);
    QVERIFY(ERP_AWAIT(roles.saveRole(std::nullopt, "促销员", "", {})).has_value()); // a name taken
    QVERIFY(!ERP_AWAIT(roles.removeRole(created.id)));
    QCOMPARE(roles.roles().size(), before);
    QVERIFY(ERP_AWAIT(roles.removeRole(1)).has_value()); // built in

    SettingsController settings(*m_client);
    ERP_AWAIT(settings.load());
    QVERIFY(ERP_AWAIT(settings.saveGroup("pos", {{"receipt_copies", "两份"}})).has_value());
    QVERIFY(!ERP_AWAIT(settings.saveGroup("pos", {{"receipt_copies", "3"}})));

    SystemUserListController users(*m_client);
    ERP_AWAIT(users.load());
    SystemUserListController::UserInput in;
    in.name = "阿力木";
    in.phone = "13899110001"; // taken
    in.email = "alim@x.cn";
    in.password = "secret1";
    QVERIFY(ERP_AWAIT(users.saveUser(in)).has_value());
    in.phone = "13899119999";
    QVERIFY(!ERP_AWAIT(users.saveUser(in)));
    QCOMPARE(users.at(0).name, QStringLiteral("阿力木"));
    QVERIFY(ERP_AWAIT(users.removeUser(1)).has_value()); // the owner
    QVERIFY(!ERP_AWAIT(users.removeUser(users.at(0).id)));
}

QTEST_MAIN(TestSystemSample)
#include "tst_system_sample.moc"
