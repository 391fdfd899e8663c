/*
 * Asks for one segment name and passes it to the segment controller. Enter in the input and the
 * create button both lead to submit(), which hands send() to runSave() as the step to run. send()
 * turns the controller's answer into the outcome the dialog frame works with, and keeps the name
 * for the caller on success.
 */
#include "segment_create_dialog.h"

#include "app/state/crm/crm_center_controllers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace crm_center;

SegmentCreateDialog::SegmentCreateDialog(SegmentController &segments, QWidget *parent)
    : ErpDialogFrame(420, 360, 24, parent)
    , m_segments(segments)
{
    setObjectName(QStringLiteral("crmSegmentDialog"));
    addHeader(nullptr, QStringLiteral("新建客户分群"));
    QVBoxLayout *col = addBody(QMargins(20, 16, 20, 16), false);
    banner()->setObjectName(QStringLiteral("crmSegmentBanner"));
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("crmSegmentName"));
    m_name->setFixedHeight(ErpMetrics::fieldHeight);
    m_name->setFont(ErpText::bodySmall().font());
    m_name->setPlaceholderText(QStringLiteral("例如：高价值客户、沉睡客户"));
    col->addWidget(new ErpField(QStringLiteral("分群名称"), m_name));
    connect(m_name, &QLineEdit::returnPressed, this, [this] { submit(); });

    ErpDialogButtons foot = addFoot(QStringLiteral("创建"), 20);
    foot.submit->setObjectName(QStringLiteral("crmSegmentCreate"));
    foot.cancel->setObjectName(QStringLiteral("crmSegmentCancel"));
    connect(foot.submit, &QPushButton::clicked, this, [this] { submit(); });
    // Runs once control is back in the event loop, after the constructor. With m_name as the
    // context, the call is dropped if the input is gone by then.
    QTimer::singleShot(0, m_name, [this] { m_name->setFocus(); });
}

QCoro::Task<void> SegmentCreateDialog::submit()
{
    // Enter and the button can both fire during a save; the second call ends here and creates no
    // duplicate.
    if (isBusy() || isClosed())
        co_return;
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        // Nothing to create: the dialog goes without a word.
        reject();
        co_return;
    }
    const SaveStep step = [this, name] { return send(name); };
    co_await runSave(step);
}

QCoro::Task<FormOutcome> SegmentCreateDialog::send(QString name)
{
    // The dialog may be destroyed during the await, so m_created is written only if this guard
    // still holds.
    QPointer<SegmentCreateDialog> self(this);
    const std::optional<QString> message = co_await m_segments.create(name);
    if (message)
        co_return FormOutcome(FormSubmitError{*message});
    if (self)
        m_created = name;
    co_return FormOutcome::saved();
}
