#pragma once

#include "app/models/system_extra.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QCoroTask>

#include <optional>

class DepartmentController;
class MasterSwitchRow;
class QLineEdit;
class QPlainTextEdit;

// Creates a department or edits one: its name, a description and whether it is offered. It saves through the
// controller while open and closes only once the server has taken it and the list is read again; a refusal stays
// inside with everything typed.
class DepartmentDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    DepartmentDialog(DepartmentController &departments, std::optional<Department> existing, QWidget *parent = nullptr);

    bool isEdit() const { return m_existing.has_value(); }
    QLineEdit *nameInput() const { return m_name; }
    QPlainTextEdit *descriptionInput() const { return m_desc; }
    MasterSwitchRow *statusRow() const { return m_status; }
    // The record the save sends (id and staff count carried over).
    Department edited() const;

    QCoro::Task<void> submit();

private:
    QCoro::Task<FormOutcome> send(Department department, std::optional<qint64> id);

    DepartmentController &m_departments;
    std::optional<Department> m_existing;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_desc = nullptr;
    MasterSwitchRow *m_status = nullptr;
};
