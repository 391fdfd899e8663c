#pragma once

#include "app/models/system_role.h"
#include "app/screens/list/erp_data_table.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

#include <optional>

class ErpEmptyState;
class ErpErrorCard;
class ListPageScaffold;
class QLineEdit;
class QStackedWidget;
class RoleController;

// The roles of the administration page: their figures, a local search, the table with each role's permissions
// and its deletion, and the role editor.
class SystemRolesTab : public QWidget
{
    Q_OBJECT
public:
    enum class Face { skeleton, error, content };
    static constexpr int kActionColumn = 3;

    explicit SystemRolesTab(RoleController &roles, QWidget *parent = nullptr);

    Face face() const;
    ErpDataTable<SystemRole> *table() const { return m_table; }
    ErpErrorCard *errorCard() const;
    ErpEmptyState *emptyState() const { return m_empty; }

    void openEditor(std::optional<SystemRole> existing);

private:
    QWidget *buildContent();
    QList<ErpColumn<SystemRole>> columns();
    void rebuild();
    QCoro::Task<void> remove(SystemRole role);

    RoleController &m_roles;
    ListPageScaffold *m_parts = nullptr;
    QLineEdit *m_search = nullptr;
    QStackedWidget *m_listFaces = nullptr;
    ErpDataTable<SystemRole> *m_table = nullptr;
    ErpEmptyState *m_empty = nullptr;
    QSet<qint64> m_removing; // rows whose deletion runs
};
