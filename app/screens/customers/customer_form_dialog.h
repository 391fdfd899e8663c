#pragma once

#include "app/models/customer.h"
#include "app/screens/list/master_form_dialog.h"

#include <optional>

class CustomerListController;
class MasterSwitchRow;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// Creates a customer (none given) or edits one, with the member level and credit level options of the list's
// last answer. The walk-in customer (locked) keeps its name and type: both inputs are disabled and the header
// shows a lock. The fields are checked on save, each message under its field; the server's refusal stays in the
// banner with everything typed. Closes with Accepted once the server took it.
//
// Names: "customerName", "customerNameUg", "customerPhone", "customerType", "customerMemberLevel",
// "customerCreditLimit", "customerCreditLevel", "customerAddress", "customerRemark", "customerEnabled",
// "customerLock" (the header's lock); the fields "customerNameField", … "customerCreditLimitField".
class CustomerFormDialog : public MasterFormDialog
{
    Q_OBJECT
public:
    static constexpr double kMaxCreditLimit = 99999999;

    CustomerFormDialog(std::optional<Customer> customer, CustomerListController &controller, QWidget *parent = nullptr);

    // The ten keys the server takes, for a new and an edited customer alike.
    QJsonObject body() const;

    CustomerType type() const { return m_type; }
    qint64 memberLevelId() const { return m_memberLevelId; }
    QString creditLevel() const { return m_creditLevel; }

    // The checks, in the order the form runs them; none when the input passes.
    static std::optional<QString> nameError(const QString &name, const QString &phone);
    static std::optional<QString> phoneError(const QString &phone);
    static std::optional<QString> creditLimitError(const QString &text);
    // An amount with two decimals, a trailing ".00" dropped: 800, 12.50.
    static QString numText(double value);

protected:
    bool validate() override;
    QCoro::Task<FormOutcome> onSubmit() override;

private:
    void chooseType(int index);
    void followType();

    std::optional<Customer> m_customer;
    CustomerListController &m_controller;
    bool m_locked = false;
    CustomerType m_type = CustomerType::retail;
    qint64 m_memberLevelId = 0;
    QString m_creditLevel;

    QLineEdit *m_name;
    QLineEdit *m_nameUg;
    QLineEdit *m_phone;
    QComboBox *m_typeBox;
    QComboBox *m_levelBox;
    QLineEdit *m_creditLimit;
    QComboBox *m_creditLevelBox;
    QLineEdit *m_address;
    QPlainTextEdit *m_remark;
    MasterSwitchRow *m_enabled;
    MasterField *m_nameField;
    MasterField *m_phoneField;
    MasterField *m_levelField;
    MasterField *m_creditLimitField;
};
