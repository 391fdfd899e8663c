#pragma once

#include "app/models/equipment.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QJsonObject>

#include <optional>

class EquipmentListController;
class ErpField;
class QAction;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// Adds a device (no record) or edits one. It checks the name and the price, then sends the body through the
// page's list and closes with Accepted only once the server took it: a refusal stays in its banner with everything
// typed. An emptied field of an edit is sent as empty (a date as null), so what was cleared is cleared.
//
// Names: "equipmentName", "equipmentCategory", "equipmentStatus", "equipmentBrand", "equipmentModel",
// "equipmentSerial", "equipmentLocation", "equipmentPrice", "equipmentPurchaseDate", "equipmentWarrantyEnd"
// (read-only date boxes that open the picker when clicked, each with a "…Clear" action), "equipmentNotes",
// "equipmentSave".
class EquipmentFormDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    EquipmentFormDialog(EquipmentListController &list, std::optional<QJsonObject> record, QWidget *parent = nullptr);

    // What the form holds now.
    equipment::Form form() const;
    // Picks a date for a field as the picker would (tests and the picker's answer).
    void setPurchaseDate(std::optional<QDate> date);
    void setWarrantyEnd(std::optional<QDate> date);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<void> save();
    QCoro::Task<FormOutcome> send(QJsonObject body);
    QCoro::Task<void> pickDate(bool purchase);
    QLineEdit *dateField(const QString &name, QAction **clear, bool purchase);
    void showDates();

    EquipmentListController &m_list;
    std::optional<QJsonObject> m_record;
    std::optional<QDate> m_purchaseDate;
    std::optional<QDate> m_warrantyEnd;
    QLineEdit *m_name;
    QLineEdit *m_category;
    QComboBox *m_status;
    QLineEdit *m_brand;
    QLineEdit *m_model;
    QLineEdit *m_serial;
    QLineEdit *m_location;
    QLineEdit *m_price;
    QPlainTextEdit *m_notes;
    QLineEdit *m_purchaseBox = nullptr;
    QAction *m_purchaseClear = nullptr;
    QLineEdit *m_warrantyBox = nullptr;
    QAction *m_warrantyClear = nullptr;
    ErpField *m_nameField = nullptr;
    ErpField *m_priceField = nullptr;
};
