/*
 * Collects one customer follow-up and saves it through the list controller. The constructor builds
 * the fields and starts the customer loader; submit then checks the form, copies its values and
 * hands a save step to the dialog frame, which reaches the controller through send. An error
 * message from the controller becomes a failed form outcome, and no message means saved. Saving
 * and picking a date are coroutines, so both first ask whether the dialog is busy, and the picker
 * also guards against the dialog going away while it waits.
 */
#include "follow_up_dialog.h"

#include "app/screens/crm/crm_customer_dropdown.h"
#include "app/screens/crm/crm_date_box.h"
#include "app/state/crm/crm_center_controllers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace crm_center;

FollowUpDialog::FollowUpDialog(FollowUpListController &list, QWidget *parent)
    : ErpDialogFrame(460, 760, 24, parent)
    , m_list(list)
    , m_loader(new CrmCustomerLoader(list.client(), this))
{
    setObjectName(QStringLiteral("crmFollowUpDialog"));
    addHeader(nullptr, QStringLiteral("记录跟进"));
    QVBoxLayout *col = addBody(QMargins(20, 16, 20, 16), true);
    banner()->setObjectName(QStringLiteral("crmFollowUpBanner"));

    m_customer = new CrmCustomerDropdown(*m_loader, QStringLiteral("crmFollowUpCustomer"));
    col->addWidget(m_customer);
    col->addSpacing(12);

    m_type = new QComboBox;
    m_type->setObjectName(QStringLiteral("crmFollowUpType"));
    m_type->setMinimumHeight(ErpMetrics::fieldHeight);
    m_type->setFont(ErpText::bodySmall().font());
    for (const FollowUpType &t : FollowUpType::all())
        m_type->addItem(t.label, t.code);
    m_type->addItem(QStringLiteral("自定义…"), kCustom);
    col->addWidget(new ErpField(QStringLiteral("跟进方式"), m_type));

    m_customType = new QLineEdit;
    m_customType->setObjectName(QStringLiteral("crmFollowUpCustomType"));
    m_customType->setFixedHeight(ErpMetrics::fieldHeight);
    m_customType->setFont(ErpText::bodySmall().font());
    m_customType->setPlaceholderText(QStringLiteral("例如：抖音私信"));
    m_customTypeField = new ErpField(QStringLiteral("自定义方式"), m_customType);
    // The gap above it goes with it while it is hidden.
    m_customTypeField->setContentsMargins(0, 8, 0, 0);
    col->addWidget(m_customTypeField);
    // Hidden by hand, because the handler below is connected only after the items are in and has
    // not run for the first selection.
    m_customTypeField->hide();
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] {
        m_customTypeField->setVisible(m_type->currentData().toString() == kCustom);
        // Put off to the next turn of the event loop, so that the layout has taken in the shown or
        // hidden field before the frame is measured.
        QTimer::singleShot(0, this, [this] { fitToContent(); });
    });
    col->addSpacing(12);

    m_content = new QPlainTextEdit;
    m_content->setObjectName(QStringLiteral("crmFollowUpContent"));
    m_content->setFont(ErpText::bodySmall().font());
    m_content->setPlaceholderText(QStringLiteral("沟通了什么、客户什么态度、下一步怎么推进"));
    // Tab moves on to the date field instead of putting a tab character into the text.
    m_content->setTabChangesFocus(true);
    m_content->setFixedHeight(QFontMetrics(m_content->font()).lineSpacing() * 4 + 18);
    col->addWidget(new ErpField(QStringLiteral("跟进内容"), m_content));
    col->addSpacing(12);

    m_nextDate = new CrmDateBox(QStringLiteral("crmFollowUpNextDate"), true);
    connect(m_nextDate, &CrmDateBox::pickRequested, this, [this] { pickDate(); });
    col->addWidget(new ErpField(QStringLiteral("下次跟进日期（选填）"), m_nextDate));

    ErpDialogButtons foot = addFoot(QStringLiteral("保存"), 20);
    foot.submit->setObjectName(QStringLiteral("crmFollowUpSave"));
    foot.cancel->setObjectName(QStringLiteral("crmFollowUpCancel"));
    connect(foot.submit, &QPushButton::clicked, this, [this] { submit(); });

    // The customer field is taller once its options are in: the frame grows with it.
    connect(m_loader, &CrmCustomerLoader::changed, this,
            [this] { QTimer::singleShot(0, this, [this] { fitToContent(); }); });
    // Started after the connection above, so that a change the loader reports at once is not
    // missed.
    m_loader->load();
    QTimer::singleShot(0, m_content, [this] { m_content->setFocus(); });
}

// The custom way may come back empty, which check refuses. A listed way falls back to "phone" when
// the box has no current code, so only the custom choice can fail.
QString FollowUpDialog::way() const
{
    const QString code = m_type->currentData().toString();
    if (code == kCustom)
        return m_customType->text().trimmed();
    return code.isEmpty() ? QStringLiteral("phone") : code;
}

// Stops at the first failure, so one refusal shows at a time. Passing it also guarantees that the
// customer has a value, which submit relies on.
std::optional<QString> FollowUpDialog::check() const
{
    if (!m_customer->value())
        return QStringLiteral("请选择客户");
    if (m_content->toPlainText().trimmed().isEmpty())
        return QStringLiteral("请填写跟进内容");
    if (way().isEmpty())
        return QStringLiteral("请填写跟进方式");
    return std::nullopt;
}

QCoro::Task<void> FollowUpDialog::submit()
{
    // A second click during a save, or one after the dialog has closed, does nothing.
    if (isBusy() || isClosed())
        co_return;
    if (const std::optional<QString> refusal = check()) {
        showRefusal(*refusal);
        co_return;
    }
    // The values are copied before the first suspension, so what is sent is what was checked.
    // Without a chosen day, next stays unset rather than becoming an empty text.
    const QString content = m_content->toPlainText().trimmed();
    const qint64 customerId = *m_customer->value();
    std::optional<QString> next;
    if (m_nextDate->date())
        next = m_nextDate->date()->toString(QStringLiteral("yyyy-MM-dd"));
    const QString chosenWay = way();
    const SaveStep step = [this, content, customerId, next, chosenWay] {
        return send(content, customerId, next, chosenWay);
    };
    co_await runSave(step);
}

// The parameters are taken by value because a coroutine keeps its own copies of them; references
// could dangle while the call is awaited.
QCoro::Task<FormOutcome> FollowUpDialog::send(QString content, qint64 customerId, std::optional<QString> next,
                                              QString way)
{
    const std::optional<QString> message = co_await m_list.create(content, customerId, next, way);
    if (message)
        co_return FormOutcome(FormSubmitError{*message});
    co_return FormOutcome::saved();
}

QCoro::Task<void> FollowUpDialog::pickDate()
{
    if (isBusy())
        co_return;
    // The dialog can be destroyed while the picker is open, so its members are touched afterwards
    // only if this pointer still holds.
    QPointer<FollowUpDialog> self(this);
    const QDate today = m_list.today();
    // Opens on the day already chosen, else three days ahead. Days before today are out of range,
    // as a next follow-up lies ahead; the far end is 730 days away.
    const QDate initial = m_nextDate->date().value_or(today.addDays(3));
    const std::optional<QDate> day = co_await erpPickDate(this, initial, today, today.addDays(730), QString(),
                                                          QStringLiteral("crmFollowUpDatePicker"));
    // A picker left without a choice keeps the earlier date.
    if (self && day)
        m_nextDate->setDate(*day);
}
