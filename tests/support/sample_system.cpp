// The sample business's administration: the staff accounts over two pages, the departments they belong to (one
// switched off, which a user still belongs to and the options no longer offer), the roles (two built in, the rest
// the owner's own) with their permission tree (the permissions the console's menus ask for, by id), the user
// options, and the business's settings by group, with a parameter of every kind (switches, numbers, texts) and a
// group the label table does not know.
#include "fake_paged_resource.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QJsonArray>
#include <QList>
#include <QMap>

#include <algorithm>

namespace SampleBusiness {

namespace {

// Answers requests for users, roles, permissions, departments and settings from one in-memory
// Book. installSystem fills it through seed and registers handlers that share it by pointer, so a
// write is seen by the next read. Users are stored as finished JSON with department and roles
// embedded, while roles, departments and settings stay structs and become JSON when answered. The
// head counts that guard deletions are found by scanning the users, not stored. The write handlers
// check the body first and change the Book once the checks have passed.
struct Role {
    qint64 id;
    QString name;
    QString displayName;
    bool system;
    // Plain text shown with the role, not a link to a Dept: renaming a department leaves it
    // unchanged, and roles added by request get it empty.
    QString department;
    // Separate from system: role 2 is built in and still editable, role 1 is neither editable nor
    // deletable. writeRole looks at this flag, removeRole at system.
    bool canEdit;
    QList<qint64> permissions;
};

struct Setting {
    QString group;
    QString key;
    // Kept as a JSON value because the seed mixes numbers and strings; saveSettings stores a
    // string whatever was there before.
    QJsonValue value;
    // The value to compare with: settingJson reports the setting as overridden when the two
    // differ. No request changes it.
    QJsonValue platformValue;
    QString label;
};

struct Dept {
    qint64 id;
    QString name;
    QString description;
    bool status;
};

struct Book {
    // Rows have the shape userJson builds; usersOf and staffOf read the nested role and department
    // ids out of it.
    QList<QJsonObject> users; // newest first
    QList<Dept> departments;
    // Starts above the seeded ids (1 to 5, and 9) so a new department cannot collide. It only
    // grows, so a deleted id is not handed out again.
    qint64 nextDept = 20;
    // Above the 25 seeded users, whose ids run from 1 to 25.
    qint64 nextUser = 100;
    QList<Role> roles;
    qint64 nextRole = 20;
    QList<Setting> settings;
};

// One permission a role may hold: the id the role editor sends, and the name the menus ask the session for.
struct Permission {
    qint64 id;
    const char *code;
    const char *name;
};

// The permissions by group, as the server grants them: each menu entry of the console asks for one of these.
const QList<std::pair<const char *, QList<Permission>>> &permissionTree()
{
    // Built on the first call and kept until the program ends, which is why a reference can be
    // returned. The order here is the order of groups and items in the permissions answer.
    static const QList<std::pair<const char *, QList<Permission>>> tree{
        {"sales", {{11, "sales.view", "查看销售单与报价"}, {12, "sales.return", "销售退货"}}},
        {"purchases", {{21, "purchases.view", "采购单与云市场"}, {22, "purchases.return", "采购退货"}}},
        {"stock",
         {{31, "stock.view", "查看库存与仓库"},
          {32, "stock_checks.view", "库存盘点"},
          {33, "stock_transfers.view", "调拨单"}}},
        {"finance",
         {{41, "finance.view", "财务报表与流水"},
          {42, "customer_debts.view", "客户欠款"},
          {43, "supplier_debts.view", "供应商欠款"},
          {44, "reimbursements.view", "费用报销"}}},
        {"basic",
         {{51, "products.view", "商品、标签与组合"},
          {52, "categories.view", "商品分类"},
          {53, "suppliers.view", "供应商"}}},
        {"customers",
         {{61, "customers.view", "客户管理与客户关系"},
          {62, "promotions.view", "促销活动"},
          {63, "performance.view", "员工业绩"},
          {64, "admin.member-levels", "会员等级"},
          {65, "admin.point-products", "积分商品、积分与兑换"}}},
        {"admin",
         {{71, "admin.users", "员工管理"},
          {72, "admin.roles", "角色权限"},
          {73, "admin.departments", "部门管理"},
          {74, "admin.settings", "系统设置与打印"},
          {75, "admin.announcements", "公告通知"},
          {76, "admin.backup", "数据备份"},
          {77, "admin.logs", "操作日志"},
          {78, "admin.equipment", "设备管理"}}},
    };
    return tree;
}

// Falls back to the key itself, so a group added to permissionTree still gets some text until a
// label is added here.
QString groupLabel(const QString &key)
{
    static const QMap<QString, QString> labels{{"sales", "销售"},    {"purchases", "采购"}, {"stock", "库存"},
                                               {"finance", "财务"},  {"basic", "基础资料"}, {"customers", "客户与会员"},
                                               {"admin", "系统管理"}};
    return labels.value(key, key);
}

// Flattens the tree in its own order, giving 27 ids. It serves both as the full set held by role 1
// and as the list of known ids in permissionIds.
QList<qint64> allPermissions()
{
    QList<qint64> ids;
    for (const auto &[group, items] : permissionTree())
        for (const Permission &p : items)
            ids << p.id;
    return ids;
}

// Counts role references across the stored users, switched-off accounts included. In the seed,
// role 4 comes to 6: users 5, 7, 13, 14, 18 and 22, where user 13 is disabled and user 7 holds two
// roles.
int usersOf(const Book &book, qint64 roleId)
{
    int n = 0;
    for (const QJsonObject &u : book.users)
        for (const QJsonValue &r : u.value("roles").toArray())
            n += r.toObject().value("id").toInteger() == roleId ? 1 : 0;
    return n;
}

// can_delete follows the same two conditions removeRole enforces, so the two must change together.
// In the seed, role 7 has no users and is not built in, so it is deletable; role 6 with 3 users is
// not.
QJsonObject roleJson(const Book &book, const Role &r)
{
    const int users = usersOf(book, r.id);
    return QJsonObject{{"id", r.id},
                       {"name", r.name},
                       {"display_name", r.displayName},
                       {"is_system", r.system},
                       {"users_count", users},
                       {"department", r.department},
                       {"can_edit", r.canEdit},
                       {"can_delete", !r.system && users == 0}};
}

// Returns a pointer into book.roles, or null for an unknown id. Adding or removing roles can
// invalidate it, so use it at once and do not keep it.
const Role *roleById(const Book &book, qint64 id)
{
    for (const Role &r : book.roles)
        if (r.id == id)
            return &r;
    return nullptr;
}

// Turns the bare ids of a request or the seed into the id and name pairs stored in a user. Ids
// without a role are dropped without an error: [3, 999] leaves one entry, for role 3.
QJsonArray roleRefs(const Book &book, const QJsonArray &ids)
{
    QJsonArray out;
    for (const QJsonValue &id : ids)
        if (const Role *r = roleById(book, id.toInteger()))
            out.append(QJsonObject{{"id", r->id}, {"name", r->displayName}});
    return out;
}

struct Named {
    qint64 id;
    const char *name;
};
// userJson passes the length of this table as a literal 6, so a seventh position must raise that
// number too or it would not be found.
const Named positions[] = {{1, "店长"}, {2, "收银员"}, {3, "理货员"}, {4, "仓管员"}, {5, "会计"}, {6, "采购专员"}};

// Gives JSON null when no entry has the id. That covers id 0, which is what a request without
// position_id yields.
QJsonValue related(const Named *list, int count, qint64 id)
{
    for (int i = 0; i < count; ++i)
        if (list[i].id == id)
            return QJsonObject{{"id", id}, {"name", QString::fromUtf8(list[i].name)}};
    return QJsonValue();
}

// Finds switched-off departments as well, since users may still belong to them. The pointer is
// good until the list changes.
const Dept *departmentById(const Book &book, qint64 id)
{
    for (const Dept &d : book.departments)
        if (d.id == id)
            return &d;
    return nullptr;
}

// Null for an unknown or missing department. The name is read at the time of the call, which the
// user list relies on to refresh its rows.
QJsonValue departmentRef(const Book &book, qint64 id)
{
    if (const Dept *d = departmentById(book, id))
        return QJsonObject{{"id", id}, {"name", d->name}};
    return QJsonValue();
}

// A user without a department stores null there, which reads as id 0; department ids start at 1,
// so such users count for none of them. The seed gives 11 users for department 1, 7 for department
// 2 and 1 for department 9.
int staffOf(const Book &book, qint64 departmentId)
{
    int n = 0;
    for (const QJsonObject &u : book.users)
        n += u.value("department").toObject().value("id").toInteger() == departmentId ? 1 : 0;
    return n;
}

QJsonObject departmentJson(const Book &book, const Dept &d)
{
    return QJsonObject{{"id", d.id},
                       {"name", d.name},
                       {"description", d.description},
                       {"status", d.status ? 1 : 0},
                       {"users_count", staffOf(book, d.id)}};
}

// Builds the one shape in which users are stored, for the seed and for writeUser alike. Ids are
// resolved against the Book here, so unknown departments and positions become null and unknown
// roles disappear.
QJsonObject userJson(const Book &book, qint64 id, const QString &name, const QString &phone, const QString &email,
                     bool enabled, qint64 department, qint64 position, const QJsonArray &roles)
{
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"phone", phone},
                       {"email", email},
                       {"status", enabled ? 1 : 0},
                       {"department", departmentRef(book, department)},
                       {"position", related(positions, 6, position)},
                       {"roles", roleRefs(book, roles)}};
}

// Expects a Book without users, as they are appended. Departments and roles are filled first
// because userJson looks both up; in another order the users would be stored with null departments
// and no roles.
void seed(Book &book)
{
    book.departments = {
        {1, "门店运营部", "前台收银、理货和门店日常", true},
        {2, "仓储物流部", "米东总仓收发货、盘点和配送", true},
        {3, "财务部", "账款、对账和发票", true},
        {4, "采购部", "供应商询价和采购下单", true},
        {5, "市场部", "会员活动和线上推广", true},
        // Switched off: a user still belongs to it, the options no longer offer it.
        {9, "南门临时店", "节日临时门店，已撤店", false},
    };
    // clang-format off
    book.roles = {
        {1, "super_admin", "超级管理员", true, "", false, allPermissions()},
        {2, "store_manager", "店长", true, "门店运营部", true, {11, 12, 21, 31, 32, 33, 41, 42, 51, 52, 53, 61, 62, 63, 64, 65}},
        {3, "cashier", "收银员", false, "门店运营部", true, {11, 61, 65}},
        {4, "stock_keeper", "仓管员", false, "仓储物流部", true, {31, 32, 33, 51}},
        {5, "accountant", "财务", false, "财务部", true, {41, 42, 43, 44}},
        {6, "buyer", "采购", false, "采购部", true, {21, 22, 31, 53}},
        {7, "night_shift", "夜班值守", false, "", true, {}},
    };
    // clang-format on
    struct Seed {
        const char *name;
        const char *phone;
        const char *email;
        bool enabled;
        qint64 department;
        qint64 position;
        QList<qint64> roles;
    };
    // clang-format off
    const Seed seeds[] = {
        {"阿依古丽", "13899110001", "ayigul@tianshan-mart.cn", true, 1, 1, {1}},
        {"马建国", "13899110002", "majianguo@tianshan-mart.cn", true, 1, 1, {2}},
        {"热依拉", "13899110003", "reyila@tianshan-mart.cn", true, 1, 2, {3}},
        {"王晓燕", "13899110004", "wangxy@tianshan-mart.cn", true, 1, 2, {3}},
        {"买买提·艾力", "13899110005", "maimaiti@tianshan-mart.cn", true, 2, 4, {4}},
        {"李春梅", "13899110006", "lichunmei@tianshan-mart.cn", true, 3, 5, {5}},
        {"努尔兰", "13899110007", "nurlan@tianshan-mart.cn", true, 4, 6, {6, 4}},
        {"古丽娜尔", "13899110008", "gulnar@tianshan-mart.cn", false, 1, 2, {3}},
        {"张伟", "13899110009", "zhangwei@tianshan-mart.cn", true, 2, 3, {}},
        {"帕提古丽", "13899110010", "patigul@tianshan-mart.cn", true, 9, 2, {3}},
        {"刘洋", "13899110011", "liuyang@tianshan-mart.cn", true, 1, 3, {3}},
        {"迪丽拜尔", "13899110012", "dilber@tianshan-mart.cn", true, 1, 2, {3}},
        {"赵磊", "13899110013", "zhaolei@tianshan-mart.cn", false, 2, 4, {4}},
        {"阿不都热合曼", "13899110014", "abdurahman@tianshan-mart.cn", true, 2, 3, {4}},
        {"陈静", "13899110015", "chenjing@tianshan-mart.cn", true, 3, 5, {5}},
        {"吐尔逊", "13899110016", "tursun@tianshan-mart.cn", true, 4, 6, {6}},
        {"孙丽", "13899110017", "sunli@tianshan-mart.cn", true, 1, 2, {3}},
        {"艾尔肯", "13899110018", "erkin@tianshan-mart.cn", true, 2, 3, {4}},
        {"周敏", "13899110019", "zhoumin@tianshan-mart.cn", true, 1, 3, {}},
        {"米热古丽", "13899110020", "mihrigul@tianshan-mart.cn", true, 1, 2, {3}},
        {"杨帆", "13899110021", "yangfan@tianshan-mart.cn", false, 4, 6, {6}},
        {"库尔班", "13899110022", "kurban@tianshan-mart.cn", true, 2, 4, {4}},
        {"何婷", "13899110023", "heting@tianshan-mart.cn", true, 3, 5, {5}},
        {"依明江", "13899110024", "yimingjiang@tianshan-mart.cn", true, 1, 3, {3}},
        {"黄志强", "", "huangzq@tianshan-mart.cn", true, 2, 3, {}},
    };
    // clang-format on
    qint64 id = 1;
    // Ids follow the table order, so the first row becomes user 1, the account removeUser refuses
    // to delete. New rows belong at the end, or the later ids shift.
    for (const Seed &s : seeds) {
        // roleRefs expects the array form a request would send, so the ids are put into one here.
        QJsonArray roles;
        for (qint64 r : s.roles)
            roles.append(r);
        book.users.append(userJson(book, id++, QString::fromUtf8(s.name), QString::fromUtf8(s.phone),
                                   QString::fromUtf8(s.email), s.enabled, s.department, s.position, roles));
    }

    // Groups are answered in the order of their first row, items in row order. receipt_copies is
    // seeded as a number, the others as text. The platform's value comes after the business's own:
    // 85 against 90 makes max_discount_rate overridden.
    book.settings = {
        {"general", "store_name", "天山优选便利店", "栖禾台门店", "门店名称"},
        {"general", "contact_phone", "0991-4567890", "", "联系电话"},
        {"general", "is_chain", "1", "0", "连锁经营"},
        {"pos", "receipt_copies", 2, 1, "小票打印份数"},
        {"pos", "allow_negative_stock", "", "", "允许负库存销售"},
        {"pos", "enable_scale", "true", "true", "启用电子秤"},
        {"pos", "receipt_footer", "谢谢惠顾，欢迎再来", "谢谢惠顾", "小票页脚"},
        {"pos", "max_discount_rate", "85", "90", "收银最低折扣（%）"},
        {"inventory", "low_stock_days", "7", "7", "缺货预警天数"},
        {"inventory", "enable_batch", "0", "0", "批次管理"},
        {"inventory", "expiry_warn_days", "30", "30", "临期提醒天数"},
        {"member", "points_rate", "1.5", "1", "每元积分"},
        {"member", "birthday_bonus_enabled", "1", "1", "生日双倍积分"},
        {"finance", "tax_rate", "6", "6", "默认税率（%）"},
        {"notify", "notify_low_stock", "true", "true", "缺货提醒"},
        {"notify", "daily_report_time", "21:30", "22:00", "日报推送时间"},
        {"delivery", "delivery_radius_km", "3", "3", "配送半径（公里）"},
    };
}

// overridden is computed for the answer rather than stored, so a save has no flag to update. For
// tax_rate "6" against "6" gives false, for points_rate "1.5" against "1" gives true.
QJsonObject settingJson(const Setting &s)
{
    return QJsonObject{
        {"key", s.key}, {"value", s.value}, {"label", s.label}, {"overridden", s.value != s.platformValue}};
}

// The settings as the server groups them: one object per group with its items.
QJsonObject settingsAnswer(const Book &book)
{
    // Remembers the order in which groups first appear; a map keyed by group would answer them
    // sorted by key.
    QList<QString> order;
    for (const Setting &s : book.settings)
        if (!order.contains(s.group))
            order << s.group;
    QJsonArray groups;
    for (const QString &g : order) {
        QJsonArray items;
        for (const Setting &s : book.settings)
            if (s.group == g)
                items.append(settingJson(s));
        groups.append(QJsonObject{{"group", g}, {"items", items}});
    }
    return QJsonObject{{"data", QJsonObject{{"groups", groups}}}};
}

// Saves part of one group in two passes: the first checks, the second writes, so a refused value
// leaves the whole group as it was. Keys the group does not have are ignored, and the answer is
// still a success.
FakeResponse saveSettings(Book &book, const QJsonObject &body)
{
    const QString group = body.value("group").toString();
    const QJsonObject values = body.value("settings").toObject();
    // Also catches a body of another shape, as toString and toObject give empty results for a
    // missing field or a different type.
    if (group.isEmpty() || values.isEmpty())
        return FakeResponse::json(QJsonObject{{"message", "没有要保存的参数"}}, 422);
    for (Setting &s : book.settings) {
        if (s.group != group || !values.contains(s.key))
            continue;
        // Values are expected as JSON strings. A bare number would read as an empty text here and
        // fail the numeric check below.
        const QString text = values.value(s.key).toString();
        // A setting counts as numeric if it holds a number now or its key has one of these
        // endings. The endings matter for receipt_copies: after its first save it holds a string,
        // which isDouble no longer recognises.
        if (s.value.isDouble() || s.key.endsWith("_days") || s.key.endsWith("_rate") || s.key.endsWith("_copies")) {
            bool ok = false;
            // ok is true only when the whole text is a number: "1.5" passes, "7 days" does not.
            text.toDouble(&ok);
            if (!ok)
                return FakeResponse::json(QJsonObject{{"message", QStringLiteral("「%1」必须是数字").arg(s.label)}},
                                          422);
        }
    }
    for (Setting &s : book.settings)
        if (s.group == group && values.contains(s.key))
            s.value = values.value(s.key).toString();
    return FakeResponse::json(QJsonObject{{"message", "设置已保存"}});
}

// Status and search must both hold. A missing status, or one other than "1" or "0", lets enabled
// and disabled users through; the search needs just one of the three fields to contain the text.
bool matches(const QJsonObject &user, const FakeRequest &r)
{
    const QString status = r.query.value("status", "all");
    const bool enabled = user.value("status").toInt() != 0;
    if (status == "1" && !enabled)
        return false;
    if (status == "0" && enabled)
        return false;
    const QString search = r.query.value("search").trimmed();
    if (search.isEmpty())
        return true;
    for (const char *key : {"name", "phone", "email"})
        if (user.value(key).toString().contains(search, Qt::CaseInsensitive))
            return true;
    return false;
}

// Reads the last path segment: /users/7 gives 7. A segment that is not a number gives 0, an id no
// record has, so the lookups find nothing.
qint64 idOf(const FakeRequest &r)
{
    return r.path.section('/', -1).toLongLong();
}

// Creates a user when id is empty, otherwise replaces the one with that id. An update rebuilds the
// whole record from the body, so a field left out is reset rather than kept: without department_id
// the department becomes null.
FakeResponse writeUser(Book &book, const FakeRequest &r, std::optional<qint64> id)
{
    const QJsonObject b = r.json();
    const QString phone = b.value("phone").toString().trimmed();
    if (b.value("name").toString().trimmed().isEmpty() || phone.isEmpty())
        return FakeResponse::json(QJsonObject{{"message", "姓名和手机号必填"}}, 422);
    // An update skips the user's own row; otherwise saving a user with an unchanged phone would be
    // refused.
    for (const QJsonObject &u : std::as_const(book.users))
        if (u.value("phone").toString() == phone && (!id || u.value("id").toInteger() != *id))
            return FakeResponse::json(QJsonObject{{"message", "手机号已被其他员工使用"}}, 422);
    // The password is needed at creation only, where its length is checked without storing it. An
    // update ignores it.
    if (!id && b.value("password").toString().size() < 6)
        return FakeResponse::json(QJsonObject{{"message", "初始密码至少 6 位"}}, 422);
    // The counter moves after the checks, so a refused creation uses up no id.
    const qint64 userId = id ? *id : book.nextUser++;
    const QJsonObject user = userJson(book, userId, b.value("name").toString(), phone, b.value("email").toString(),
                                      b.value("status").toBool(true), b.value("department_id").toInteger(),
                                      b.value("position_id").toInteger(), b.value("roles").toArray());
    if (!id) {
        book.users.prepend(user);
        return FakeResponse::json(QJsonObject{{"data", user}}, 201);
    }
    for (QJsonObject &u : book.users)
        if (u.value("id").toInteger() == *id) {
            u = user;
            return FakeResponse::json(QJsonObject{{"data", user}});
        }
    // An unknown id gets here only with a valid body; the checks above answer 422 first.
    return FakeResponse::json(QJsonObject{{"message", "用户不存在"}}, 404);
}

FakeResponse removeUser(Book &book, const FakeRequest &r)
{
    const qint64 id = idOf(r);
    // User 1 is the first seeded row. The test comes before the lookup and looks at nothing but
    // the id.
    if (id == 1)
        return FakeResponse::json(QJsonObject{{"message", "不能删除企业所有者的账号"}}, 403);
    // The comparison of sizes before and after tells whether anything matched, and so decides
    // between 404 and success.
    const auto before = book.users.size();
    book.users.erase(std::remove_if(book.users.begin(), book.users.end(),
                                    [id](const QJsonObject &u) { return u.value("id").toInteger() == id; }),
                     book.users.end());
    if (book.users.size() == before)
        return FakeResponse::json(QJsonObject{{"message", "用户不存在"}}, 404);
    return FakeResponse::json(QJsonObject{{"message", "已删除"}});
}

// The ids of the tree among those sent (an id the tree does not hold grants nothing and is not kept).
QList<qint64> permissionIds(const QJsonValue &v)
{
    // Keeps the order sent and drops repeats: [61, 11, 999, 61] becomes [61, 11]. A missing or
    // non-array value gives an empty list.
    const QList<qint64> known = allPermissions();
    QList<qint64> ids;
    for (const QJsonValue &e : v.toArray())
        if (known.contains(e.toInteger()) && !ids.contains(e.toInteger()))
            ids << e.toInteger();
    return ids;
}

// Display names are unique across roles, built-in ones included. An update takes the display name
// and the permissions from the body; the code, the department and the flags stay as they were.
FakeResponse writeRole(Book &book, const FakeRequest &r, std::optional<qint64> id)
{
    const QJsonObject b = r.json();
    const QString displayName = b.value("display_name").toString().trimmed();
    if (displayName.isEmpty())
        return FakeResponse::json(QJsonObject{{"message", "请填写角色名称"}}, 422);
    for (const Role &role : std::as_const(book.roles))
        if (role.displayName == displayName && (!id || role.id != *id))
            return FakeResponse::json(QJsonObject{{"message", "已有同名角色"}}, 422);
    // A created role is neither built in nor locked, whatever the body says, so it can be edited
    // and, while unused, deleted.
    if (!id) {
        const qint64 roleId = book.nextRole++;
        // A role made without a code has none: its display name is all there is to show.
        book.roles.append({roleId, b.value("name").toString().trimmed(), displayName, false, QString(), true,
                           permissionIds(b.value("permissions"))});
        return FakeResponse::json(QJsonObject{{"data", roleJson(book, book.roles.last())}}, 201);
    }
    for (Role &role : book.roles)
        if (role.id == *id) {
            // Tests canEdit and not system, so of the two built-in roles only role 1 is refused.
            if (!role.canEdit)
                return FakeResponse::json(QJsonObject{{"message", "系统内置角色不能修改"}}, 403);
            role.displayName = displayName;
            // The list is replaced, not merged: a body without permissions leaves the role with
            // none.
            role.permissions = permissionIds(b.value("permissions"));
            return FakeResponse::json(QJsonObject{{"data", roleJson(book, role)}});
        }
    return FakeResponse::json(QJsonObject{{"message", "角色不存在"}}, 404);
}

// Built-in roles are refused before the users are counted, then roles still in use. Of the seeded
// roles just role 7 can go; role 3 is refused with a count of 9.
FakeResponse removeRole(Book &book, const FakeRequest &r)
{
    const qint64 id = idOf(r);
    for (qsizetype i = 0; i < book.roles.size(); ++i) {
        // Refers into the list, so it must not be used after removeAt below.
        const Role &role = book.roles[i];
        if (role.id != id)
            continue;
        if (role.system)
            return FakeResponse::json(QJsonObject{{"message", "系统内置角色不能删除"}}, 403);
        if (const int users = usersOf(book, id); users > 0)
            return FakeResponse::json(QJsonObject{{"message", QStringLiteral("还有 %1 个用户使用此角色").arg(users)}},
                                      422);
        book.roles.removeAt(i);
        return FakeResponse::json(QJsonObject{{"message", "已删除"}});
    }
    return FakeResponse::json(QJsonObject{{"message", "角色不存在"}}, 404);
}

// Answers the whole tree as two flat lists linked by the group key, and ticks what one role holds:
// role_id=5 checks 41 to 44. Without role_id, or with an unknown one, everything is unchecked.
QJsonObject permissionsAnswer(const Book &book, const FakeRequest &r)
{
    QList<qint64> held;
    if (r.query.contains("role_id"))
        if (const Role *role = roleById(book, r.query.value("role_id").toLongLong()))
            held = role->permissions;
    QJsonArray groups;
    QJsonArray items;
    for (const auto &[group, list] : permissionTree()) {
        const QString key = QString::fromUtf8(group);
        groups.append(QJsonObject{{"key", key}, {"label", groupLabel(key)}});
        for (const Permission &p : list)
            items.append(QJsonObject{{"id", p.id},
                                     {"name", QString::fromUtf8(p.code)},
                                     {"display_name", QString::fromUtf8(p.name)},
                                     {"group", key},
                                     {"checked", held.contains(p.id)}});
    }
    return QJsonObject{{"data", QJsonObject{{"groups", groups}, {"items", items}}}};
}

// Creates or updates by the same rule as writeUser. The name check covers switched-off departments
// too, so their names stay taken.
FakeResponse writeDepartment(Book &book, const FakeRequest &r, std::optional<qint64> id)
{
    const QJsonObject b = r.json();
    const QString name = b.value("name").toString().trimmed();
    if (name.isEmpty())
        return FakeResponse::json(QJsonObject{{"message", "请填写部门名称"}}, 422);
    for (const Dept &d : std::as_const(book.departments))
        if (d.name == name && (!id || d.id != *id))
            return FakeResponse::json(QJsonObject{{"message", "已有同名部门"}}, 422);
    // A body without status means switched on, for updates as well as for new departments.
    const bool status = b.value("status").toBool(true);
    const QString description = b.value("description").toString().trimmed();
    if (!id) {
        book.departments.append({book.nextDept++, name, description, status});
        return FakeResponse::json(QJsonObject{{"data", departmentJson(book, book.departments.last())}}, 201);
    }
    for (Dept &d : book.departments)
        if (d.id == *id) {
            // Users hold a copy of the old name; the user list looks it up again by id, so those
            // rows need no rewriting here.
            d.name = name;
            d.description = description;
            d.status = status;
            return FakeResponse::json(QJsonObject{{"data", departmentJson(book, d)}});
        }
    return FakeResponse::json(QJsonObject{{"message", "部门不存在"}}, 404);
}

// Refuses while users belong to the department, which keeps their references resolvable. In the
// seed, department 5 has no staff and can be deleted, while department 9 is refused with a count
// of 1.
FakeResponse removeDepartment(Book &book, const FakeRequest &r)
{
    const qint64 id = idOf(r);
    for (qsizetype i = 0; i < book.departments.size(); ++i) {
        if (book.departments[i].id != id)
            continue;
        if (const int staff = staffOf(book, id); staff > 0)
            return FakeResponse::json(QJsonObject{{"message", QStringLiteral("部门下还有 %1 名员工").arg(staff)}}, 422);
        book.departments.removeAt(i);
        return FakeResponse::json(QJsonObject{{"message", "已删除"}});
    }
    return FakeResponse::json(QJsonObject{{"message", "部门不存在"}}, 404);
}

// Both lists stand at the top level of the answer, with no data wrapper as the department and role
// lists have. Positions come from the fixed table, so only the departments can change between
// calls.
QJsonObject userOptions(const Book &book)
{
    QJsonArray deps;
    for (const Dept &d : book.departments)
        if (d.status)
            deps.append(QJsonObject{{"value", d.id}, {"label", d.name}});
    QJsonArray pos;
    for (const Named &p : positions)
        pos.append(QJsonObject{{"value", p.id}, {"label", QString::fromUtf8(p.name)}});
    return QJsonObject{{"departments", deps}, {"positions", pos}};
}

} // namespace

// Creates a new Book on each call, so every installation starts from fresh sample data.
void installSystem(FakeServer &server, std::weak_ptr<State> weak)
{
    // The handlers copy this pointer, which keeps the Book alive after this function has returned.
    auto book = std::make_shared<Book>();
    seed(*book);

    server.on("GET", "/system/users", signedIn(weak, [book](const FakeRequest &r) {
                  // Filtering happens before paging, so the page is made from the matching rows
                  // alone.
                  QList<QJsonObject> rows;
                  // Taken by copy, because the department is replaced below for the answer while
                  // the stored row stays as it is.
                  for (QJsonObject u : std::as_const(book->users))
                      if (matches(u, r)) {
                          // A renamed department shows its new name.
                          u.insert("department",
                                   departmentRef(*book, u.value("department").toObject().value("id").toInteger()));
                          rows.append(u);
                      }
                  return FakeResponse::json(FakePagedResource::page(r, rows));
              }));
    server.on("POST", "/users",
              signedIn(weak, [book](const FakeRequest &r) { return writeUser(*book, r, std::nullopt); }));
    // The id comes from the path; an id in the body is ignored.
    server.on("PUT", "/users/*", signedIn(weak, [book](const FakeRequest &r) { return writeUser(*book, r, idOf(r)); }));
    server.on("DELETE", "/users/*", signedIn(weak, [book](const FakeRequest &r) { return removeUser(*book, r); }));
    server.on("GET", "/system/user-options",
              signedIn(weak, [book](const FakeRequest &) { return FakeResponse::json(userOptions(*book)); }));

    // Lists switched-off departments too, unlike the user options.
    server.on("GET", "/departments", signedIn(weak, [book](const FakeRequest &) {
                  QJsonArray rows;
                  for (const Dept &d : std::as_const(book->departments))
                      rows.append(departmentJson(*book, d));
                  return FakeResponse::json(QJsonObject{{"data", rows}});
              }));
    server.on("POST", "/departments",
              signedIn(weak, [book](const FakeRequest &r) { return writeDepartment(*book, r, std::nullopt); }));
    server.on("PUT", "/departments/*",
              signedIn(weak, [book](const FakeRequest &r) { return writeDepartment(*book, r, idOf(r)); }));
    server.on("DELETE", "/departments/*",
              signedIn(weak, [book](const FakeRequest &r) { return removeDepartment(*book, r); }));

    server.on("GET", "/system/roles", signedIn(weak, [book](const FakeRequest &) {
                  QJsonArray rows;
                  for (const Role &r : std::as_const(book->roles))
                      rows.append(roleJson(*book, r));
                  return FakeResponse::json(QJsonObject{{"data", rows}});
              }));
    server.on("GET", "/system/permissions",
              signedIn(weak, [book](const FakeRequest &r) { return FakeResponse::json(permissionsAnswer(*book, r)); }));
    server.on("POST", "/roles",
              signedIn(weak, [book](const FakeRequest &r) { return writeRole(*book, r, std::nullopt); }));
    server.on("PUT", "/roles/*", signedIn(weak, [book](const FakeRequest &r) { return writeRole(*book, r, idOf(r)); }));
    server.on("DELETE", "/roles/*", signedIn(weak, [book](const FakeRequest &r) { return removeRole(*book, r); }));

    server.on("GET", "/system/settings",
              signedIn(weak, [book](const FakeRequest &) { return FakeResponse::json(settingsAnswer(*book)); }));
    // The answer is a message without the settings, so a client has to read them again to see the
    // stored values.
    server.on("POST", "/system/settings",
              signedIn(weak, [book](const FakeRequest &r) { return saveSettings(*book, r.json()); }));
}

} // namespace SampleBusiness
