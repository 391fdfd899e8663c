/*
 * Checks how loosely typed JSON becomes role, permission, setting, user and option records, and
 * what each falls back to when a field is missing, null or of the wrong type. Literal JSON goes
 * through erpJsonObject into a fromJson call, or straight into the list reader, and the resulting
 * fields are compared with fixed values. The settings tests climb from one parameter, to the kind
 * its key and value imply, to the ordered groups read from a whole answer. The tests share no
 * state, since each builds its own records.
 */
#include "app/models/erp_option.h"
#include "app/models/system_extra.h"
#include "app/models/system_role.h"
#include "app/models/system_setting.h"
#include "app/models/system_user.h"
#include "app/state/system/system_controllers.h"
#include "json_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

// Qt Test runs the private slots in declaration order. A slot ending in _data is not a test
// itself: it runs before its namesake and fills the table that QFETCH reads, so the two names must
// match exactly.
class TestSystemRecords : public QObject
{
    Q_OBJECT
private slots:
    void roleFields();
    void deleteBlockedReason_data();
    void deleteBlockedReason();
    void permissionsByGroup();
    void settingReading_data();
    void settingReading();
    void settingKinds_data();
    void settingKinds();
    void groupLabels();
    void settingsAnswerShapes_data();
    void settingsAnswerShapes();
    void userFields_data();
    void userFields();
    void optionsList();
    void extraFlag_data();
    void extraFlag();
};

void TestSystemRecords::roleFields()
{
    // The id and the count arrive as text, and the flags as "yes", 1 and "true", so this one
    // object covers several spellings of the same types.
    const SystemRole named = SystemRole::fromJson(erpJsonObject(R"({"id":"4","name":"cashier","display_name":"",
        "is_system":"yes","users_count":"3","department":"门店运营部","can_edit":1,"can_delete":"true"})"));
    QCOMPARE(named.id, 4);
    QCOMPARE(named.displayName, QStringLiteral("cashier")); // an empty display name shows the code
    QVERIFY(named.isSystem);
    QCOMPARE(named.usersCount, 3);
    QVERIFY(named.canEdit && named.canDelete);
    QVERIFY(SystemRole::fromJson(erpJsonObject(R"({"is_system":1})")).isSystem);
    // Text that is not a known yes-word counts as false, so "active" must not turn a role into a
    // system one.
    QVERIFY(!SystemRole::fromJson(erpJsonObject(R"({"is_system":"active"})")).isSystem);
    // With no keys at all the record still comes out usable: id 0, empty name and no rights.
    const SystemRole empty = SystemRole::fromJson(QJsonObject{});
    QCOMPARE(empty.id, 0);
    QVERIFY(empty.displayName.isEmpty() && !empty.canEdit && !empty.canDelete);
}

void TestSystemRecords::deleteBlockedReason_data()
{
    // The rows fix the order of the checks. can_delete wins over everything and gives an empty
    // reason; then a system role is refused even with 5 users; only then does the user count
    // choose between the last two messages.
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("reason");
    QTest::newRow("system with users") << R"({"is_system":true,"users_count":5})"
                                       << "系统内置角色不能删除";
    QTest::newRow("custom, nobody") << R"({"users_count":0})"
                                    << "此角色不可删除";
    QTest::newRow("custom, two users") << R"({"users_count":2})"
                                       << "还有 2 个用户使用此角色";
    QTest::newRow("deletable whatever else") << R"({"can_delete":true,"is_system":true,"users_count":9})"
                                             << "";
}

void TestSystemRecords::deleteBlockedReason()
{
    QFETCH(QString, json);
    QFETCH(QString, reason);
    QCOMPARE(SystemRole::fromJson(erpJsonObject(json.toUtf8())).deleteBlockedReason(), reason);
}

void TestSystemRecords::permissionsByGroup()
{
    // The bare 3 and "x" are not objects and are skipped: 5 group entries leave 4, and 7 item
    // entries leave 6. The repeated "sales" stays in the groups list; only byGroup merges it.
    const PermissionSet set = PermissionSet::fromJson(erpJsonObject(R"({
        "groups":[{"key":"sales","label":"销售"},{"key":"general"},{"key":"stock","label":""},{"key":"sales"}, 3],
        "items":[{"id":1,"name":"sell","group":"sales"},{"id":2,"display_name":"查看"},
                 {"id":3,"name":"odd","group":"misc"},{"id":4,"name":"sell2","group":"sales"},"x",
                 {"id":5,"name":"more","group":"misc"},{"id":6,"name":"third","group":"other"}]})"));
    QCOMPARE(set.groups.size(), 4);
    QCOMPARE(set.groups.at(1).label, QStringLiteral("general")); // no label: the key
    QCOMPARE(set.items.size(), 6);
    // An item that names no group is filed under "general".
    QCOMPARE(set.items.at(1).group, QStringLiteral("general"));
    QCOMPARE(set.items.at(0).displayName, QStringLiteral("sell"));
    // The result is an ordered list of pairs, not a map, so the checks below can go by position.
    const auto by = set.byGroup();
    QStringList keys;
    for (const auto &e : by)
        keys << e.first;
    // The groups keep the server's order (a repeated key its first place), unknown keys follow in order.
    QCOMPARE(keys, (QStringList{"sales", "general", "stock", "misc", "other"}));
    // Items 1 and 4 appear once each although the "sales" key was listed twice.
    QCOMPARE(by.at(0).second.size(), 2);
    QCOMPARE(by.at(0).second.at(1).id, 4);
    // A group the answer lists stays in the result even when no item belongs to it.
    QCOMPARE(by.at(2).second.size(), 0);
    // Items 3 and 5 are apart in the input but share one "misc" entry, placed where the key was
    // first met.
    QCOMPARE(by.at(3).second.size(), 2);
    QCOMPARE(set.itemsOf("general").size(), 1);
    QVERIFY(set.itemsOf("nope").isEmpty());
    // An object or a text where a list is expected reads as an empty list.
    QVERIFY(PermissionSet::fromJson(erpJsonObject(R"({"items":{},"groups":"x"})")).items.isEmpty());
}

void TestSystemRecords::settingReading_data()
{
    // The value is kept as text exactly as it came, the label falls back to the key when missing
    // or empty, and numeric is worked out from the text.
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("numeric");
    QTest::newRow("number") << R"({"key":"days","value":30,"label":"天数"})"
                            << "30"
                            << "天数" << true;
    // The blanks stay in the stored value; only the numeric test ignores them.
    QTest::newRow("text number with blanks") << R"({"key":"rate","value":" 2.5 "})"
                                             << " 2.5 "
                                             << "rate" << true;
    QTest::newRow("exponent") << R"({"key":"k","value":"1e3","label":""})"
                              << "1e3"
                              << "k" << true;
    QTest::newRow("negative") << R"({"key":"k","value":"-3"})"
                              << "-3"
                              << "k" << true;
    QTest::newRow("empty") << R"({"key":"k","value":""})"
                           << ""
                           << "k" << false;
    QTest::newRow("null") << R"({"key":"k","value":null})"
                          << ""
                          << "k" << false;
    QTest::newRow("letters") << R"({"key":"k","value":"abc"})"
                             << "abc"
                             << "k" << false;
    QTest::newRow("nan") << R"({"key":"k","value":"nan"})"
                         << "nan"
                         << "k" << false;
    // A JSON boolean is stored as the word "true", which is text and not a number.
    QTest::newRow("true") << R"({"key":"k","value":true})"
                          << "true"
                          << "k" << false;
}

void TestSystemRecords::settingReading()
{
    QFETCH(QString, json);
    QFETCH(QString, value);
    QFETCH(QString, label);
    QFETCH(bool, numeric);
    const SystemSetting s = SystemSetting::fromJson(erpJsonObject(json.toUtf8()));
    QCOMPARE(s.value, value);
    QCOMPARE(s.label, label);
    QCOMPARE(s.isNumeric(), numeric);
}

void TestSystemRecords::settingKinds_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("on");
    // The kinds travel through the table as int, so a failed compare prints plain numbers.
    const int toggle = int(SettingKind::toggle), number = int(SettingKind::number), text = int(SettingKind::text);
    QTest::newRow("TRUE in capitals") << "anything"
                                      << "TRUE" << toggle << true;
    // "0" would also pass as a number, so the toggle test has to come before the numeric one; "10"
    // further down is a number.
    QTest::newRow("0") << "anything"
                       << "0" << toggle << false;
    QTest::newRow("1 with blanks") << "k"
                                   << " 1 " << toggle << true;
    // The key prefix does not help here: "yes" is not a switch word for settings, so the value
    // stays text and reads as off.
    QTest::newRow("yes under is_") << "is_open"
                                   << "yes" << text << false;
    // With an empty value the key alone decides, and the switch is off.
    QTest::newRow("empty is_") << "is_open"
                               << "" << toggle << false;
    QTest::newRow("empty enable") << "enable_scale"
                                  << "" << toggle << false;
    // The prefix is matched without an underscore, so a word that merely begins with "allow"
    // becomes a toggle too.
    QTest::newRow("empty allowance") << "allowance"
                                     << "" << toggle << false;
    QTest::newRow("empty _enabled inside") << "birthday_enabled_flag"
                                           << "" << toggle << false;
    // Keys are matched by case, unlike values, where "TRUE" is accepted.
    QTest::newRow("empty Is_") << "Is_open"
                               << "" << text << false;
    QTest::newRow("number") << "days"
                            << "10" << number << false;
    QTest::newRow("text") << "name"
                          << "天山" << text << false;
}

void TestSystemRecords::settingKinds()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, kind);
    QFETCH(bool, on);
    SystemSetting s;
    s.key = key;
    s.value = value;
    QCOMPARE(int(settingKindOf(s)), kind);
    // The switch reading takes the value alone, so it can be asked for any kind and gives false
    // for numbers and text.
    QCOMPARE(settingSwitchOn(value), on);
}

void TestSystemRecords::groupLabels()
{
    QCOMPARE(settingGroupLabel("general"), QStringLiteral("基础信息"));
    QCOMPARE(settingGroupLabel("restaurant"), QStringLiteral("餐饮设置"));
    // A group without a known label shows its own code.
    QCOMPARE(settingGroupLabel("delivery"), QStringLiteral("delivery"));
    QCOMPARE(settingGroupLabel(""), QString());
    SettingGroup g{"pos", {}};
    SystemSetting a;
    a.overridden = true;
    // The same overridden setting is put in twice to show that entries are counted, not distinct
    // settings: 2 of 3.
    g.settings = {a, SystemSetting{}, a};
    QCOMPARE(g.overriddenCount(), 2);
}

void TestSystemRecords::settingsAnswerShapes_data()
{
    QTest::addColumn<QString>("json");
    // Each expected string holds a group code, a colon and its setting keys, so the order of
    // groups and of keys is checked as well.
    QTest::addColumn<QStringList>("groups"); // "code:key,key"
    // "pos" comes first in the input but last in the result, because known groups follow a fixed
    // order. Inside a group the arrival order stays: a, then d.
    QTest::newRow("flat under data, sorted") << R"({"data":[{"group":"pos","key":"a"},{"group":"general","key":"b"},
        {"group":"finance","key":"c"},{"group":"pos","key":"d"}]})"
                                             << QStringList{"general:b", "finance:c", "pos:a,d"};
    // Setting b moves out of the enclosing "pos" into its own "member" group, while a inherits
    // "pos". The bare 7 is skipped.
    QTest::newRow("group objects, own group wins") << R"({"data":[{"group":"pos","items":[{"key":"a"},
        {"key":"b","group":"member"},7]}]})" << QStringList{"member:b", "pos:a"};
    QTest::newRow("settings in place of items")
        << R"({"data":{"groups":[{"group":"pos","settings":[{"key":"a"}]}]}})" << QStringList{"pos:a"};
    // An entry counts as a group only if its items are a list. Here they are text, so the entry
    // itself is read as setting k.
    QTest::newRow("items not a list: a parameter")
        << R"({"data":{"data":[{"group":"pos","items":"x","key":"k"}]}})" << QStringList{"pos:k"};
    QTest::newRow("items inside data") << R"({"data":{"items":[{"group":"general","key":"k"}]}})"
                                       << QStringList{"general:k"};
    QTest::newRow("groups beside no data")
        << R"({"groups":[{"group":"general","items":[{"key":"k"}]}]})" << QStringList{"general:k"};
    QTest::newRow("items beside no data") << R"({"items":[{"group":"pos","key":"k"}]})" << QStringList{"pos:k"};
    // A setting without a group lands under an empty code, which sorts after "general" and before
    // the unknown "Z".
    QTest::newRow("mixed, no group after general")
        << R"({"data":[{"key":"loose"},{"group":"general","items":[{"key":"g"}]},{"group":"Z","key":"z"}]})"
        << QStringList{"general:g", ":loose", "Z:z"};
    QTest::newRow("not a list") << R"({"data":{"groups":{"a":1}}})" << QStringList{};
    QTest::newRow("nothing") << R"({})" << QStringList{};
}

void TestSystemRecords::settingsAnswerShapes()
{
    QFETCH(QString, json);
    QFETCH(QStringList, groups);
    QStringList got;
    // The parser is called on the class, so no controller object is needed.
    for (const SettingGroup &g : SettingsController::parseIntGroupsForTest(erpJsonObject(json.toUtf8()))) {
        QStringList keys;
        for (const SystemSetting &s : g.settings)
            keys << s.key;
        got << g.key + ':' + keys.join(',');
    }
    QCOMPARE(got, groups);
}

void TestSystemRecords::userFields_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("department");
    // 0 stands for no id because the test reads the optional with value_or(0).
    QTest::addColumn<qint64>("departmentId"); // 0: none
    // A missing or null status means enabled; only a status that is present can disable a user.
    QTest::newRow("no status") << R"({"department":"门店运营部"})" << true << "门店运营部" << qint64(0);
    QTest::newRow("null status, flat id")
        << R"({"status":null,"department":"门店","department_id":4})" << true << "门店" << qint64(4);
    QTest::newRow("status 0") << R"({"status":0,"department":{"id":3,"name":"财务部"}})" << false << "财务部"
                              << qint64(3);
    QTest::newRow("status false") << R"({"status":false,"department_id":0})" << false << "" << qint64(0);
    // "on" does not enable a user, although system_extra::_bool accepts " ON " as true. The two
    // readings must not be merged.
    QTest::newRow("status on") << R"({"status":"on"})" << false << "" << qint64(0);
    QTest::newRow("status YES") << R"({"status":" YES "})" << true << "" << qint64(0);
    // Once department is an object, the flat id is ignored even if the object has none: 5 is
    // dropped and no id remains.
    QTest::newRow("object wins over flat id")
        << R"({"status":"1","department":{"name":"仓储"},"department_id":5})" << true << "仓储" << qint64(0);
}

void TestSystemRecords::userFields()
{
    QFETCH(QString, json);
    QFETCH(bool, enabled);
    QFETCH(QString, department);
    QFETCH(qint64, departmentId);
    const SystemUser u = SystemUser::fromJson(erpJsonObject(json.toUtf8()));
    QCOMPARE(u.enabled, enabled);
    QCOMPARE(u.departmentName, department);
    QCOMPARE(u.departmentId.value_or(0), departmentId);

    // This fixed record does not depend on the row. The bare 1 among the roles is skipped, and the
    // text id "4" is read as a number.
    const SystemUser full = SystemUser::fromJson(erpJsonObject(R"({"id":9,"name":"热依拉","phone":"138","position":
        {"id":2,"name":"收银员"},"roles":[{"id":3,"name":"收银员"},1,{"id":"4","name":"仓管"}]})"));
    QCOMPARE(full.positionName, QStringLiteral("收银员"));
    QCOMPARE(full.positionId.value_or(0), 2);
    QCOMPARE(full.roles.size(), 2);
    QCOMPARE(full.roles.at(1).id, 4);
}

void TestSystemRecords::optionsList()
{
    // Of six entries three survive: value 0, the bare "x" and the entry with no value are dropped,
    // while a null label only becomes empty.
    const QList<ErpOption> deps = ErpOption::listFrom(
        QJsonDocument::fromJson(
            R"([{"value":0,"label":"无"},{"value":3,"label":"财务部"},"x",{"value":4.9,"label":null},
            {"label":"缺值"},{"value":"5","label":"文本 id"}])")
            .array());
    QCOMPARE(deps.size(), 3);
    QCOMPARE(deps.at(0).value, 3);
    QCOMPARE(deps.at(0).label, QStringLiteral("财务部"));
    QCOMPARE(deps.at(1).value, 4); // truncated
    QVERIFY(deps.at(1).label.isEmpty());
    QCOMPARE(deps.at(2).value, 5);
    QVERIFY(ErpOption::listFrom(QJsonValue("岗位")).isEmpty());
}

void TestSystemRecords::extraFlag_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("flag");
    QTest::newRow("true") << QJsonValue(true) << true;
    // A number other than 1 can be true as well.
    QTest::newRow("2") << QJsonValue(2) << true;
    QTest::newRow("0") << QJsonValue(0) << false;
    // Blanks and letter case are ignored in flag words.
    QTest::newRow(" ON ") << QJsonValue(" ON ") << true;
    QTest::newRow("Yes") << QJsonValue("Yes") << true;
    QTest::newRow("active") << QJsonValue("active") << false;
    QTest::newRow("null") << QJsonValue() << false;
    // Undefined is what QJsonObject::value returns for a missing key, so an absent flag reads as
    // false.
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
}

void TestSystemRecords::extraFlag()
{
    QFETCH(QJsonValue, value);
    QFETCH(bool, flag);
    QCOMPARE(system_extra::_bool(value), flag);
}

// Expands to the main function that runs the slots. The class with Q_OBJECT lives in a .cpp, so
// its moc output has to be included after it.
QTEST_MAIN(TestSystemRecords)
#include "tst_system_records.moc"
