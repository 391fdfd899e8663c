#pragma once

#include "app/models/biz_extra.h"
#include "app/models/pos_ops.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QPointer>

class ErpField;
class ErpMoneyEdit;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class ShiftController;

// Opening a shift: the till's warehouse and the float in the drawer and the two wallets. It closes accepted once
// the server opened the shift and the state was read again; a refusal stays inside it with everything typed,
// and while the request runs nothing closes it. An amount that does not read is refused, never sent as 0.
class OpenShiftDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    OpenShiftDialog(ShiftController &controller, const QList<StockWarehouseOption> &warehouses,
                    QWidget *parent = nullptr);

    // The warehouse chosen (the first one until another is chosen).
    qint64 warehouseId() const;

private:
    // The three amounts, or none when one does not read (its field then says so).
    std::optional<QList<double>> readAmounts() const;
    QCoro::Task<void> submit();
    // Sends the amounts read by the last submit, as read (the fields stay editable only while idle).
    QCoro::Task<FormOutcome> send();

    QPointer<ShiftController> m_controller;
    QList<double> m_sent;
    QComboBox *m_warehouse = nullptr;
    QList<std::pair<ErpField *, ErpMoneyEdit *>> m_amounts; // cash, WeChat, Alipay
};

// Closing the open shift: its figures, the counted cash and the online takings (both prefilled from the
// shift) and a note. It closes accepted once the server closed the shift and the state was read again; a
// refusal stays inside it with everything typed.
class CloseShiftDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    CloseShiftDialog(ShiftController &controller, const StaffShift &shift, QWidget *parent = nullptr);

private:
    QCoro::Task<void> submit();
    QCoro::Task<FormOutcome> send();

    QPointer<ShiftController> m_controller;
    double m_sentCash = 0;
    double m_sentOnline = 0;
    // A close without a clear outcome whose state did not read: not offered again from this dialog.
    bool m_closeUnsettled = false;
    QPushButton *m_submit = nullptr;
    ErpField *m_cashField = nullptr;
    ErpMoneyEdit *m_cash = nullptr;
    ErpField *m_onlineField = nullptr;
    ErpMoneyEdit *m_online = nullptr;
    QPlainTextEdit *m_notes = nullptr;
};
