#pragma once

#include "erp_ui/components/erp_dialog_frame.h"

class QLineEdit;

namespace crm_center {
class SegmentController;
}

// "新建客户分群": one name. A blank name closes the dialog without sending anything; otherwise the segment is
// created and the segments read again before the dialog closes, and a refusal stays inside with the name.
class SegmentCreateDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    explicit SegmentCreateDialog(crm_center::SegmentController &segments, QWidget *parent = nullptr);

    QLineEdit *nameEdit() const { return m_name; }
    // The name created, once the dialog closed accepted.
    QString createdName() const { return m_created; }
    QCoro::Task<void> submit();

private:
    QCoro::Task<FormOutcome> send(QString name);

    crm_center::SegmentController &m_segments;
    QLineEdit *m_name;
    QString m_created;
};
