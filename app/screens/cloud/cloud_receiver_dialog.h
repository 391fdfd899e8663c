#pragma once

#include "erp_ui/components/erp_dialog_frame.h"

#include <QCoroTask>
#include <QJsonObject>

#include <optional>

class ErpField;
class ErpSegmentedButton;
class QLineEdit;

// "确认采购信息": delivery or pickup, the receiver, the phone and the address (or the pickup point), each trimmed and
// sent as typed (nothing is checked). "提交订单" closes with the checkout's body; "取消", Esc and a click outside
// close without one.
//
// Names: "cloudReceiverDialog", "cloudReceiverMethod", "cloudReceiverName", "cloudReceiverPhone",
// "cloudReceiverAddress", "cloudReceiverSubmit".
class CloudReceiverDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    explicit CloudReceiverDialog(QWidget *parent = nullptr);

    // "delivery_method", "receiver_name", "receiver_phone", "receiver_address".
    QJsonObject body() const;
    ErpField *addressField() const { return m_addressField; }
    void setMethod(const QString &method);

    // opener: the button that asked (it is busy meanwhile): a double-click on it keeps the dialog open.
    static QCoro::Task<std::optional<QJsonObject>> ask(QWidget *parent, QWidget *opener = nullptr);

private:
    ErpSegmentedButton *m_method = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_address = nullptr;
    ErpField *m_addressField = nullptr;
};
