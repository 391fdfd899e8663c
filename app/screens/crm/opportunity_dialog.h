#pragma once

#include "app/state/crm/crm_center_controllers.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QDate>

#include <optional>

class CrmCustomerDropdown;
class CrmDateBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSlider;

// "新建商机": the customer, the title, the expected amount with the weighted forecast under it, the stage, the
// probability in steps of 5, the optional closing day and a remark. Checks first (customer, title, amount), then
// creates through the list, which is read again before the dialog closes; a refusal stays inside with everything
// typed.
class OpportunityDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    explicit OpportunityDialog(crm_center::OpportunityListController &list, QWidget *parent = nullptr);

    crm_center::CrmCustomerLoader *loader() const { return m_loader; }
    CrmCustomerDropdown *customerField() const { return m_customer; }
    QLineEdit *titleEdit() const { return m_title; }
    QLineEdit *amountEdit() const { return m_amount; }
    QComboBox *stageBox() const { return m_stage; }
    QSlider *probabilitySlider() const { return m_slider; }
    QLabel *probabilityLabel() const { return m_probabilityText; }
    // The weighted line; hidden while the amount is not above 0.
    QLabel *weightedLabel() const { return m_weighted; }
    CrmDateBox *closeDateBox() const { return m_closeDate; }
    QPlainTextEdit *remarkEdit() const { return m_remark; }

    // The amount typed, 0 when it does not read as a number.
    double amountValue() const;
    int probability() const;
    std::optional<QString> check() const;
    QCoro::Task<void> submit();
    QCoro::Task<void> pickDate();

private:
    void updateProbability();
    QCoro::Task<FormOutcome> send(crm_center::OpportunityListController::NewOpportunity input);

    crm_center::OpportunityListController &m_list;
    crm_center::CrmCustomerLoader *m_loader;
    CrmCustomerDropdown *m_customer;
    QLineEdit *m_title;
    QLineEdit *m_amount;
    QComboBox *m_stage;
    QLabel *m_probabilityText;
    QSlider *m_slider;
    QLabel *m_weighted;
    CrmDateBox *m_closeDate;
    QPlainTextEdit *m_remark;
};
