#pragma once

#include "app/models/system_user.h"
#include "app/screens/list/erp_data_table.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

#include <optional>

class ErpApiClient;
class ErpPagedListBody;
class ErpSegmentedButton;
class ListPageScaffold;
class QBoxLayout;
class QLineEdit;
class QPushButton;
class RoleController;
class SystemUserListController;

// The staff accounts of the administration page: the figures of the rows loaded, search and status, the table
// paged by scrolling, and the editor, which offers the roles the page's roles controller holds.
class SystemUsersTab : public QWidget
{
    Q_OBJECT
public:
    SystemUsersTab(ErpApiClient &api, SystemUserListController &users, RoleController &roles,
                   QWidget *parent = nullptr);

    ErpDataTable<SystemUser> *table() const { return m_table; }
    ErpPagedListBody *listBody() const { return m_body; }
    static constexpr int kActionColumn = 5;

    void openEditor(std::optional<SystemUser> existing);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QList<ErpColumn<SystemUser>> columns();
    void rebuild();
    QCoro::Task<void> remove(SystemUser user);

    ErpApiClient &m_api;
    SystemUserListController &m_users;
    RoleController &m_roles;
    QBoxLayout *m_head = nullptr;
    QPushButton *m_add = nullptr;
    ListPageScaffold *m_parts = nullptr;
    QLineEdit *m_search = nullptr;
    ErpSegmentedButton *m_status = nullptr;
    ErpDataTable<SystemUser> *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
    QSet<qint64> m_removing; // rows whose deletion runs
};
