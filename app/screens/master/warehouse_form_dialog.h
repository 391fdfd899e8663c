#pragma once

#include "app/models/warehouse.h"
#include "app/screens/list/master_form_dialog.h"

#include <optional>

class MasterSwitchRow;
class QLineEdit;
class QPlainTextEdit;
class WarehouseListController;

// Creates a warehouse (none given) or edits one, with its zone switch and its enabled switch. Every text is
// sent trimmed, empty ones too. Closes with Accepted once the server took it.
//
// Names: "warehouseName", "warehouseNameUg", "warehouseManager", "warehousePhone", "warehouseContact",
// "warehouseAddress", "warehouseZones" (a MasterSwitchRow), "warehouseEnabled".
class WarehouseFormDialog : public MasterFormDialog
{
    Q_OBJECT
public:
    WarehouseFormDialog(std::optional<Warehouse> warehouse, WarehouseListController &controller,
                        QWidget *parent = nullptr);

    QJsonObject body() const;

protected:
    QCoro::Task<FormOutcome> onSubmit() override;

private:
    std::optional<Warehouse> m_warehouse;
    WarehouseListController &m_controller;
    QLineEdit *m_name;
    QLineEdit *m_nameUg;
    QLineEdit *m_manager;
    QLineEdit *m_phone;
    QLineEdit *m_contact;
    QPlainTextEdit *m_address;
    MasterSwitchRow *m_zones;
    MasterSwitchRow *m_enabled;
};
