#pragma once

#include "app/models/supplier.h"
#include "app/screens/list/master_form_dialog.h"

#include <optional>

class MasterSwitchRow;
class QLineEdit;
class QPlainTextEdit;
class SupplierListController;

// Creates a supplier (none given) or edits one. Every text is sent trimmed, empty ones too, so that an
// emptied field clears what the server holds. Closes with Accepted once the server took it.
//
// Names: "supplierName", "supplierNameUg", "supplierContact", "supplierPhone", "supplierLegal",
// "supplierMainProducts", "supplierAddress".
class SupplierFormDialog : public MasterFormDialog
{
    Q_OBJECT
public:
    SupplierFormDialog(std::optional<Supplier> supplier, SupplierListController &controller, QWidget *parent = nullptr);

    QJsonObject body() const;

protected:
    QCoro::Task<FormOutcome> onSubmit() override;

private:
    std::optional<Supplier> m_supplier;
    SupplierListController &m_controller;
    QLineEdit *m_name;
    QLineEdit *m_nameUg;
    QLineEdit *m_contact;
    QLineEdit *m_phone;
    QLineEdit *m_legal;
    QLineEdit *m_mainProducts;
    QPlainTextEdit *m_address;
    MasterSwitchRow *m_enabled;
};
