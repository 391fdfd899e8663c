#pragma once

#include "app/models/system_role.h"
#include "app/models/system_setting.h"
#include "app/models/system_user.h"
#include "app/state/list/keyword_status_list.h"
#include "app/state/list/paginated_list_controller.h"
#include "app/state/list/whole_list_controller.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>

#include <optional>

// The roles of the business and the permission tree of the role being edited. The roles are read whole;
// search filters them here. A save or a deletion reads them again before it answers; one that ends while a
// read runs waits for one more read after it.
class RoleController : public WholeListController
{
    Q_OBJECT
public:
    explicit RoleController(ErpApiClient &api, QObject *parent = nullptr);

    QList<SystemRole> roles() const { return m_roles; }
    int heldCount() const override { return int(m_roles.size()); }
    QString keyword() const { return m_keyword; }
    // The roles whose display name or code holds the trimmed keyword, in any case.
    QList<SystemRole> filtered() const;
    int customRoleCount() const;

    std::optional<PermissionSet> permissions() const { return m_permissions; }
    bool loadingPermissions() const { return m_loadingPermissions; }
    std::optional<QString> permissionsError() const { return m_permissionsError; }

    // GET "/system/roles" is load(); it does nothing while a read runs.
    void search(const QString &text);
    // GET "/system/permissions" (with "role_id" for an existing role); a newer request supersedes an older one.
    QCoro::Task<void> loadPermissions(std::optional<qint64> roleId);
    // POST "/roles" (no id) or PUT "/roles/{id}". Answers the failure's message, or none once the roles are read
    // again. The code is sent, trimmed, only for a new role and only when not blank.
    QCoro::Task<WriteAnswer> saveRole(std::optional<qint64> id, QString displayName, QString code,
                                      QList<qint64> permissionIds);
    // DELETE "/roles/{id}", then as a save.
    QCoro::Task<WriteAnswer> removeRole(qint64 id);
    // The body of a save (tests read it as sent).
    static QJsonObject roleBody(std::optional<qint64> id, const QString &displayName, const QString &code,
                                const QList<qint64> &permissionIds);

Q_SIGNALS:
    // The permission tree, its loading or its failure changed (also signalled as changed()).
    void permissionsChanged();

protected:
    QCoro::Task<ApiResult> fetch() override;
    void take(const QJsonObject &body) override;

private:
    QList<SystemRole> m_roles;
    QString m_keyword;
    std::optional<PermissionSet> m_permissions;
    bool m_loadingPermissions = false;
    std::optional<QString> m_permissionsError;
    quint64 m_permissionsSeq = 0;
};

// Every parameter of the business by group; a group is written back whole.
class SettingsController : public WholeListController
{
    Q_OBJECT
public:
    explicit SettingsController(ErpApiClient &api, QObject *parent = nullptr);

    QList<SettingGroup> groups() const { return m_groups; }
    int heldCount() const override { return int(m_groups.size()); }
    int totalCount() const;
    int overriddenCount() const;

    // GET "/system/settings" is load(); it does nothing while a read runs.
    // POST "/system/settings" {"group", "settings"}: answers the failure's message, or none once the settings are
    // read again (after the read running, when one runs).
    QCoro::Task<WriteAnswer> saveGroup(QString group, QMap<QString, QString> settings);

    // The groups of an answer of any of the shapes the server sends, "general" first, then by code.
    static QList<SettingGroup> parseIntGroupsForTest(const QJsonObject &body);

protected:
    QCoro::Task<ApiResult> fetch() override;
    void take(const QJsonObject &body) override;

private:
    QList<SettingGroup> m_groups;
};

// The staff accounts, 20 a page, by keyword and status.
class SystemUserListController : public KeywordStatusList<SystemUser>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;

    using KeywordStatusList::KeywordStatusList;

    // Of the rows loaded so far (not the server's totals).
    int enabledCount() const;
    int disabledCount() const;

    ApiQuery queryOf(int page) const;

    struct UserInput {
        std::optional<qint64> id; // none: a new account
        QString name;
        QString phone;
        QString email;
        std::optional<QString> password; // none: unchanged
        bool status = true;
        QList<qint64> roleIds;
        std::optional<qint64> departmentId;
        std::optional<qint64> positionId;
    };
    static QJsonObject userBody(const UserInput &input);
    // POST "/users" or PUT "/users/{id}": the failure's message, or none once the list is read again.
    QCoro::Task<WriteAnswer> saveUser(UserInput input);
    // DELETE "/users/{id}", then as a save.
    QCoro::Task<WriteAnswer> removeUser(qint64 id);

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    RecordReader recordReader() const override { return erpRecordsOf<SystemUser>; }
    qint64 idOf(const SystemUser &item) const override { return item.id; }
};
