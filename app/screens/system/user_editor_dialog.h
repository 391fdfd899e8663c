#pragma once

#include "app/models/erp_option.h"
#include "app/models/system_role.h"
#include "app/models/system_user.h"
#include "app/state/system/system_controllers.h"
#include "app/state/system/user_options_controller.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QCoroTask>

#include <optional>

class ErpApiClient;
class ErpChip;
class MasterSwitchRow;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class SystemUserListController;

// Creates a staff account or edits one: name, phone (the account), email, password, department, position, roles
// and whether it may sign in. Departments and positions come from the server's user options, read once per
// opening; the roles are those the page's roles controller holds, followed while the dialog is open. Roles that
// never read are said as such, with "重试", never as "no roles exist"; a save then keeps the user's own roles. A
// department or position the options no longer offer (a disabled one) stays the user's and is shown by the user's own
// name for it.
class UserEditorDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    UserEditorDialog(ErpApiClient &api, SystemUserListController &users, RoleController &roles,
                     std::optional<SystemUser> existing, QWidget *parent = nullptr);

    bool isEdit() const { return m_existing.has_value(); }
    bool optionsLoading() const { return m_options->loading(); }
    QList<ErpOption> departmentOptions() const { return m_options->departments(); }
    QList<ErpOption> positionOptions() const { return m_options->positions(); }
    std::optional<qint64> chosenDepartment() const { return m_department; }
    std::optional<qint64> chosenPosition() const { return m_position; }
    QList<qint64> chosenRoles() const { return m_roleIds; }

    QLineEdit *nameInput() const { return m_name; }
    QLineEdit *phoneInput() const { return m_phone; }
    QLineEdit *emailInput() const { return m_email; }
    QLineEdit *passwordInput() const { return m_password; }
    QComboBox *departmentBox() const { return m_departmentBox; }
    QComboBox *positionBox() const { return m_positionBox; }
    QList<ErpChip *> roleChips() const { return m_chips; }
    QLabel *noRolesNote() const { return m_noRoles; }
    // The note of roles not read yet or not readable, and its retry (none while they read).
    QLabel *rolesUnreadNote() const { return m_rolesUnread; }
    QPushButton *rolesRetryButton() const { return m_rolesRetry; }
    QLabel *noDepartmentsNote() const { return m_noDepartments; }
    MasterSwitchRow *statusRow() const { return m_statusRow; }

    // The check before a save; the message of the first failure.
    std::optional<QString> check() const;
    QCoro::Task<void> submit();

private:
    void showRoles();
    void takeOptions();
    void fillBox(QComboBox *box, const QList<ErpOption> &options, std::optional<qint64> chosen, const QString &ownName);
    QCoro::Task<FormOutcome> send(SystemUserListController::UserInput input);

    SystemUserListController &m_users;
    RoleController &m_roles;
    QStringList m_rolesKey;
    std::optional<SystemUser> m_existing;
    UserOptionsController *m_options;
    std::optional<qint64> m_department;
    std::optional<qint64> m_position;
    QList<qint64> m_roleIds;

    QLineEdit *m_name = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_password = nullptr;
    QProgressBar *m_optionsBar = nullptr;
    QWidget *m_optionsRow = nullptr;
    QComboBox *m_departmentBox = nullptr;
    QComboBox *m_positionBox = nullptr;
    QLabel *m_noDepartments = nullptr;
    QList<ErpChip *> m_chips;
    QLabel *m_noRoles = nullptr;
    QWidget *m_rolesHost = nullptr;
    QLabel *m_rolesUnread = nullptr;
    QPushButton *m_rolesRetry = nullptr;
    MasterSwitchRow *m_statusRow = nullptr;
};
