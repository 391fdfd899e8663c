#pragma once

#include "erp_ui/components/erp_dialog_frame.h"

#include <QDate>

#include <optional>

class CrmCustomerDropdown;
class CrmDateBox;
class ErpField;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace crm_center {
class CrmCustomerLoader;
class FollowUpListController;
} // namespace crm_center

// "记录跟进": the customer, the way (a listed one or one typed by hand), what was said and the optional next
// day. Checks first (customer, content, way), then saves through the list, which is read again before the dialog
// closes; a refusal stays inside with everything typed.
class FollowUpDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    // The value of "自定义…" in the way field.
    static inline const QString kCustom = QStringLiteral("__custom__");

    explicit FollowUpDialog(crm_center::FollowUpListController &list, QWidget *parent = nullptr);

    crm_center::CrmCustomerLoader *loader() const { return m_loader; }
    CrmCustomerDropdown *customerField() const { return m_customer; }
    QComboBox *typeBox() const { return m_type; }
    QLineEdit *customTypeEdit() const { return m_customType; }
    QPlainTextEdit *contentEdit() const { return m_content; }
    CrmDateBox *nextDateBox() const { return m_nextDate; }

    // The refusal of the form as it stands, checked in order; none when it may be sent.
    std::optional<QString> check() const;
    // The way sent: the typed one (trimmed) for "自定义…", else the listed code.
    QString way() const;
    QCoro::Task<void> submit();
    QCoro::Task<void> pickDate();

private:
    QCoro::Task<FormOutcome> send(QString content, qint64 customerId, std::optional<QString> next, QString way);

    crm_center::FollowUpListController &m_list;
    crm_center::CrmCustomerLoader *m_loader;
    CrmCustomerDropdown *m_customer;
    QComboBox *m_type;
    ErpField *m_customTypeField;
    QLineEdit *m_customType;
    QPlainTextEdit *m_content;
    CrmDateBox *m_nextDate;
};
