/*
 * Manages the roles, settings and users of the system pages. For roles and settings, fetch
 * supplies the whole answer and take replaces the stored list with what it parses; users are
 * requested page by page. The writes build their JSON body, await the request and pass the result
 * to afterWrite, or convert it directly with writeAnswerOf if the controller has gone meanwhile.
 * The permission tree of the role editor is loaded separately, with its own loading flag, error
 * and sequence number.
 */
#include "system_controllers.h"

#include "app/models/biz_extra.h"
#include "app/state/list/action_outcome.h"

#include <QJsonArray>
#include <QPointer>

#include <algorithm>


// ---- roles -------------------------------------------------------------------------------------------------------

RoleController::RoleController(ErpApiClient &api, QObject *parent)
    : WholeListController(api, parent)
{
}

// The keyword is matched trimmed and without regard to case against the display name or the code
// name; one match is enough.
QList<SystemRole> RoleController::filtered() const
{
    const QString k = m_keyword.trimmed().toLower();
    if (k.isEmpty())
        return m_roles;
    QList<SystemRole> out;
    for (const SystemRole &r : m_roles)
        if (r.displayName.toLower().contains(k) || r.name.toLower().contains(k))
            out.append(r);
    return out;
}

int RoleController::customRoleCount() const
{
    return int(std::count_if(m_roles.cbegin(), m_roles.cend(), [](const SystemRole &r) { return !r.isSystem; }));
}

QCoro::Task<ApiResult> RoleController::fetch()
{
    return api().get(QStringLiteral("/system/roles"));
}

void RoleController::take(const QJsonObject &body)
{
    // Replaces the whole list, so roles absent from the new answer disappear. The keyword is kept
    // and filtered() applies it to the new roles.
    m_roles = erpRecordsOf<SystemRole>(body);
}

void RoleController::search(const QString &text)
{
    if (text == m_keyword)
        return;
    m_keyword = text;
    notify();
}

// Without a role id the request carries no "role_id", as when the editor has no existing role to
// name.
QCoro::Task<void> RoleController::loadPermissions(std::optional<qint64> roleId)
{
    QPointer<RoleController> self(this);
    if (isDisposed())
        co_return;
    // Each load takes a new number and only the newest may store its answer. If role 5 takes
    // number 1 and role 8 then takes 2, the late answer for role 5 finds 1 against 2 and is
    // dropped, leaving the loading flag to the second load.
    const quint64 seq = ++m_permissionsSeq;
    m_loadingPermissions = true;
    m_permissionsError.reset();
    // The previous tree is dropped before the request, so the editor cannot show one role's
    // permissions while another's are loading.
    m_permissions.reset();
    Q_EMIT permissionsChanged();
    notify();
    ApiQuery query;
    if (roleId)
        query.insert(QStringLiteral("role_id"), QString::number(*roleId));
    const ApiResult result = co_await api().get(QStringLiteral("/system/permissions"), query);
    // A later opening of the editor asked for another role's tree meanwhile.
    if (!self || isDisposed() || seq != m_permissionsSeq)
        co_return;
    m_loadingPermissions = false;
    if (result.ok()) {
        const QJsonObject body = result.value();
        const QJsonValue data = body.value(QStringLiteral("data"));
        // The tree may be wrapped in "data" or be the body itself; a missing or null "data" falls
        // back to the body.
        const QJsonValue tree = data.isUndefined() || data.isNull() ? QJsonValue(body) : data;
        if (tree.isObject())
            m_permissions = PermissionSet::fromJson(tree.toObject());
        else
            m_permissionsError = QStringLiteral("权限数据格式异常");
    } else {
        m_permissionsError = result.userMessage();
    }
    Q_EMIT permissionsChanged();
    notify();
}

QJsonObject RoleController::roleBody(std::optional<qint64> id, const QString &displayName, const QString &code,
                                     const QList<qint64> &permissionIds)
{
    QJsonObject body{{QStringLiteral("display_name"), displayName}};
    const QString trimmedCode = code.trimmed();
    // The code is sent only when creating a role, and only if it is not blank. For an existing id
    // it is ignored, so an edit cannot rename the code.
    if (!id && !trimmedCode.isEmpty())
        body.insert(QStringLiteral("name"), trimmedCode);
    QJsonArray ids;
    for (qint64 p : permissionIds)
        ids.append(p);
    // Sent even when no permission is chosen, as an empty array, so the request states the
    // selection in full.
    body.insert(QStringLiteral("permissions"), ids);
    return body;
}

QCoro::Task<WriteAnswer> RoleController::saveRole(std::optional<qint64> id, QString displayName, QString code,
                                                  QList<qint64> permissionIds)
{
    QPointer<RoleController> self(this);
    // Built before the request is awaited, from the coroutine's own by-value parameters, which
    // stay valid across the suspension.
    const QJsonObject body = roleBody(id, displayName, code, permissionIds);
    ApiResult result;
    if (id)
        result = co_await api().put(idPath(QStringLiteral("/roles/"), *id), body);
    else
        result = co_await api().post(QStringLiteral("/roles"), body);
    // Without the controller afterWrite cannot be called, but the caller still receives the
    // outcome of the write that was sent.
    if (!self)
        co_return writeAnswerOf(result, QStringLiteral("已刷新角色列表"));
    WriteAnswer answer = co_await afterWrite(std::move(result), QStringLiteral("已刷新角色列表"));
    co_return answer;
}

QCoro::Task<WriteAnswer> RoleController::removeRole(qint64 id)
{
    QPointer<RoleController> self(this);
    ApiResult result = co_await api().del(idPath(QStringLiteral("/roles/"), id));
    if (!self)
        co_return writeAnswerOf(result, QStringLiteral("已刷新角色列表"));
    WriteAnswer answer = co_await afterWrite(std::move(result), QStringLiteral("已刷新角色列表"));
    co_return answer;
}

// ---- settings ----------------------------------------------------------------------------------------------------

SettingsController::SettingsController(ErpApiClient &api, QObject *parent)
    : WholeListController(api, parent)
{
}

int SettingsController::totalCount() const
{
    int n = 0;
    for (const SettingGroup &g : m_groups)
        n += int(g.settings.size());
    return n;
}

int SettingsController::overriddenCount() const
{
    int n = 0;
    // The group's own count is summed here, unlike totalCount, which counts the settings
    // themselves.
    for (const SettingGroup &g : m_groups)
        n += g.overriddenCount();
    return n;
}

QCoro::Task<ApiResult> SettingsController::fetch()
{
    return api().get(QStringLiteral("/system/settings"));
}

void SettingsController::take(const QJsonObject &body)
{
    m_groups = parseIntGroupsForTest(body);
}

QCoro::Task<WriteAnswer> SettingsController::saveGroup(QString group, QMap<QString, QString> settings)
{
    QPointer<SettingsController> self(this);
    QJsonObject values;
    // The values are strings in the map and go out as JSON strings, numbers and switches included.
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        values.insert(it.key(), it.value());
    const QJsonObject body{{QStringLiteral("group"), group}, {QStringLiteral("settings"), values}};
    ApiResult result = co_await api().post(QStringLiteral("/system/settings"), body);
    if (!self)
        co_return writeAnswerOf(result, QStringLiteral("已刷新系统设置"));
    WriteAnswer answer = co_await afterWrite(std::move(result), QStringLiteral("已刷新系统设置"));
    co_return answer;
}

namespace {
bool present(const QJsonValue &v)
{
    return !v.isUndefined() && !v.isNull();
}

// Returns the first key whose value is neither missing nor null. Keys are tried in the order
// given, so a null "groups" gives way to "data", but an empty array counts as present and ends the
// search.
QJsonValue firstPresent(const QJsonObject &o, std::initializer_list<const char *> keys)
{
    for (const char *k : keys) {
        const QJsonValue v = o.value(QLatin1String(k));
        if (present(v))
            return v;
    }
    return QJsonValue(QJsonValue::Undefined);
}
} // namespace

// Accepts several answer shapes and reduces them to one list of groups. The array may be the
// body's "data", or lie under "groups", "data" or "items" of that object or of the body. Its
// elements may be groups with a nested list or single settings. An answer without such an array
// gives no groups.
QList<SettingGroup> SettingsController::parseIntGroupsForTest(const QJsonObject &body)
{
    QJsonValue p = present(body.value(QStringLiteral("data"))) ? body.value(QStringLiteral("data")) : QJsonValue(body);
    if (p.isObject())
        p = firstPresent(p.toObject(), {"groups", "data", "items"});
    if (!p.isArray())
        return {};

    QList<QJsonObject> flat;
    for (const QJsonValue &e : p.toArray()) {
        if (!e.isObject())
            continue;
        const QJsonObject element = e.toObject();
        const QJsonValue list = firstPresent(element, {"items", "settings"});
        // An element without a nested list is itself a setting, so grouped and flat elements may
        // be mixed in one array.
        if (!list.isArray()) {
            flat.append(element);
            continue;
        }
        const QString group = lenient::_str(element.value(QStringLiteral("group")));
        for (const QJsonValue &s : list.toArray()) {
            if (!s.isObject())
                continue;
            // The parameter's own "group" wins over its group object's.
            QJsonObject setting{{QStringLiteral("group"), group}};
            const QJsonObject own = s.toObject();
            for (auto it = own.begin(); it != own.end(); ++it)
                setting.insert(it.key(), it.value());
            flat.append(setting);
        }
    }

    QList<SettingGroup> groups;
    for (const QJsonObject &o : flat) {
        SystemSetting s = SystemSetting::fromJson(o);
        // Settings are gathered by their group key, so two elements naming the same group are
        // merged and settings keep the order in which they arrived.
        auto at = std::find_if(groups.begin(), groups.end(), [&s](const SettingGroup &g) { return g.key == s.group; });
        if (at == groups.end()) {
            groups.append(SettingGroup{s.group, {}});
            // Appending may move the list's storage and invalidate iterators, so the position is
            // taken again from the new end.
            at = groups.end() - 1;
        }
        at->settings.append(std::move(s));
    }
    // Puts "general" first and the rest in ascending key order: "stock", "general", "mail" become
    // "general", "mail", "stock". Equal keys must answer false before the test for "general",
    // because a sort comparison may not place an element before itself.
    std::stable_sort(groups.begin(), groups.end(), [](const SettingGroup &a, const SettingGroup &b) {
        const QString general = QStringLiteral("general");
        if (a.key == b.key)
            return false;
        if (a.key == general)
            return true;
        if (b.key == general)
            return false;
        return a.key < b.key;
    });
    return groups;
}

// ---- users -------------------------------------------------------------------------------------------------------

int SystemUserListController::enabledCount() const
{
    int n = 0;
    // Looks at loaded users only; disabledCount subtracts this from the same count, so the two add
    // up to the rows loaded so far.
    for (int i = 0; i < count(); ++i)
        n += at(i).enabled ? 1 : 0;
    return n;
}

int SystemUserListController::disabledCount() const
{
    return count() - enabledCount();
}

ApiQuery SystemUserListController::queryOf(int page) const
{
    return filterQuery(page, kPerPage, EveryStatus::all);
}

QCoro::Task<ApiResult> SystemUserListController::fetchPage(int page)
{
    return api().get(QStringLiteral("/system/users"), queryOf(page));
}

QJsonObject SystemUserListController::userBody(const UserInput &in)
{
    QJsonArray roles;
    for (qint64 r : in.roleIds)
        roles.append(r);
    QJsonObject body{{QStringLiteral("name"), in.name},
                     {QStringLiteral("phone"), in.phone},
                     {QStringLiteral("email"), in.email},
                     {QStringLiteral("status"), in.status},
                     {QStringLiteral("roles"), roles},
                     {QStringLiteral("department_id"), in.departmentId ? QJsonValue(*in.departmentId) : QJsonValue()},
                     {QStringLiteral("position_id"), in.positionId ? QJsonValue(*in.positionId) : QJsonValue()}};
    // An absent or empty password is left out of the body, so an edit that leaves the field blank
    // does not send an empty password.
    if (in.password && !in.password->isEmpty())
        body.insert(QStringLiteral("password"), *in.password);
    return body;
}

QCoro::Task<WriteAnswer> SystemUserListController::saveUser(UserInput input)
{
    QPointer<SystemUserListController> self(this);
    const QJsonObject body = userBody(input);
    ApiResult result;
    // The optional id decides the request: with one the user is updated by PUT, without one a new
    // user is created by POST. The body has the same form in both cases.
    if (input.id)
        result = co_await api().put(idPath(QStringLiteral("/users/"), *input.id), body);
    else
        result = co_await api().post(QStringLiteral("/users"), body);
    if (!self)
        co_return writeAnswerOf(result, QStringLiteral("已刷新员工列表"));
    WriteAnswer answer = co_await afterWrite(std::move(result), QStringLiteral("已刷新员工列表"));
    co_return answer;
}

QCoro::Task<WriteAnswer> SystemUserListController::removeUser(qint64 id)
{
    QPointer<SystemUserListController> self(this);
    ApiResult result = co_await api().del(idPath(QStringLiteral("/users/"), id));
    // The controller may have been destroyed during the deletion; the result is then converted
    // without touching any member.
    if (!self)
        co_return writeAnswerOf(result, QStringLiteral("已刷新员工列表"));
    WriteAnswer answer = co_await afterWrite(std::move(result), QStringLiteral("已刷新员工列表"));
    co_return answer;
}

