#pragma once

#include "erp_ui/components/erp_dialog_frame.h"

#include <QCoroTask>
#include <QJsonObject>

#include <functional>

class QLineEdit;

// The market's shipping dialog: the courier company (prefilled "顺丰速运") and the tracking number, both needed
// ("快递公司和单号都不能为空" inside, before any request). "确认发货" hands "express_company" and "express_no" to the
// page's send while the dialog stays open (busy, closing refused); it closes once the server accepts.
//
// Names: "cloudShipDialog", "cloudShipCompany", "cloudShipExpressNo".
class CloudShipDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    using Send = std::function<QCoro::Task<FormOutcome>(QJsonObject)>;

    // A note under the fields when given.
    CloudShipDialog(const QString &title, const QString &note, QWidget *parent = nullptr);
    void setSend(Send send) { m_send = std::move(send); }
    QLineEdit *numberEdit() const { return m_number; }

private:
    QCoro::Task<void> submit();

    Send m_send;
    QLineEdit *m_company = nullptr;
    QLineEdit *m_number = nullptr;
};
