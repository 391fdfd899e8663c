#pragma once

#include "app/models/inquiry.h"
#include "erp_ui/components/erp_dialog_frame.h"

class QComboBox;

// The question before a quotation is accepted: what will be bought from whom, and the warehouse the purchase
// it creates delivers into (the first one unless another is picked). Accepted means "接受并生成采购单".
class InquiryAcceptDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    // warehouses must not be empty.
    InquiryAcceptDialog(const InquiryQuotation &quotation, QList<InquiryOptionItem> warehouses,
                        QWidget *parent = nullptr);

    qint64 warehouseId() const { return m_warehouseId; }

private:
    QList<InquiryOptionItem> m_warehouses;
    qint64 m_warehouseId = 0;
    QComboBox *m_warehouse = nullptr;
};
