/*
 * Keeps the widgets of the department page and the ids being deleted, while the departments
 * themselves stay in the controller. The controller is held by reference, so it must outlive the
 * tab. The accessors hand out the tab's own widgets, which callers must not delete.
 */
#pragma once

#include "app/models/system_extra.h"
#include "app/screens/list/erp_data_table.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

#include <optional>

class DepartmentController;
class ErpPagedListBody;
class ListPageScaffold;
class QLabel;
class QLineEdit;
class QPushButton;

// The departments: their count, a local search, the table and the department editor. A department that still has
// staff is not deleted.
class DepartmentsTab : public QWidget
{
    Q_OBJECT
public:
    // Index of the "操作" column as columns() appends it: name 0, description 1, staff 2, status 3,
    // actions 4. Change both together.
    static constexpr int kActionColumn = 4;

    explicit DepartmentsTab(DepartmentController &departments, QWidget *parent = nullptr);

    ErpDataTable<Department> *table() const { return m_table; }
    ErpPagedListBody *listBody() const { return m_body; }
    QLabel *countLabel() const { return m_count; }
    QLineEdit *searchField() const { return m_search; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *createButton() const { return m_create; }

    // An empty optional opens the dialog for a new department.
    void edit(std::optional<Department> department);
    QCoro::Task<void> remove(Department department);

private:
    QList<ErpColumn<Department>> columns();
    void rebuild();

    DepartmentController &m_departments;
    QLabel *m_count = nullptr;
    QLineEdit *m_search = nullptr;
    ListPageScaffold *m_parts = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_create = nullptr;
    ErpDataTable<Department> *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
    QSet<qint64> m_removing; // rows whose deletion runs
};
