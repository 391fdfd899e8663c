/*
 * Collects a new sales opportunity and creates it through the list controller, showing a weighted
 * forecast while the amount and probability are being set. The amount field and the slider both
 * feed updateProbability, which reads them through the same amountValue and probability that
 * submit uses, so the preview and the saved figures agree. Submit checks the form, gathers the
 * values into one input and passes a save step to the dialog frame, which calls send. The
 * controller's message, if there is one, turns into a failed outcome.
 */
#include "opportunity_dialog.h"

#include "app/screens/crm/crm_customer_dropdown.h"
#include "app/screens/crm/crm_date_box.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace crm_center;

namespace {
constexpr int kStep = 5; // the slider moves the probability in steps of 5

} // namespace

OpportunityDialog::OpportunityDialog(OpportunityListController &list, QWidget *parent)
    : ErpDialogFrame(500, 800, 24, parent)
    , m_list(list)
    , m_loader(new CrmCustomerLoader(list.client(), this))
{
    setObjectName(QStringLiteral("crmOpportunityDialog"));
    const ErpSemanticColors &c = ErpTheme::semantic();
    addHeader(nullptr, QStringLiteral("新建商机"));
    QVBoxLayout *col = addBody(QMargins(20, 16, 20, 16), true);
    banner()->setObjectName(QStringLiteral("crmOpportunityBanner"));

    m_customer = new CrmCustomerDropdown(*m_loader, QStringLiteral("crmOpportunityCustomer"));
    col->addWidget(m_customer);
    col->addSpacing(12);

    m_title = new QLineEdit;
    m_title->setObjectName(QStringLiteral("crmOpportunityTitle"));
    m_title->setFixedHeight(ErpMetrics::fieldHeight);
    m_title->setFont(ErpText::bodySmall().font());
    m_title->setPlaceholderText(QStringLiteral("例如：Q4 门店补货订单"));
    col->addWidget(new ErpField(QStringLiteral("商机名称"), m_title));
    col->addSpacing(12);

    m_amount = new QLineEdit;
    m_amount->setObjectName(QStringLiteral("crmOpportunityAmount"));
    m_amount->setFixedHeight(ErpMetrics::fieldHeight);
    m_amount->setFont(ErpText::mono(13).font());
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    erpFieldUnit(m_amount, QStringLiteral("¥"));
    // Digits and dots only, typed or pasted; what does not read as a number is refused at the save.
    erpFilterInput(m_amount, [](QChar ch) { return (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == '.'; });
    // The box selects its first item as soon as one is added, so the stage starts at the first
    // listed status.
    m_stage = new QComboBox;
    m_stage->setObjectName(QStringLiteral("crmOpportunityStage"));
    m_stage->setMinimumHeight(ErpMetrics::fieldHeight);
    m_stage->setFont(ErpText::bodySmall().font());
    for (const OpportunityStatus &s : OpportunityStatus::all())
        m_stage->addItem(s.label, s.code);
    auto *pair = new QWidget;
    auto *pairRow = new QHBoxLayout(pair);
    // Without its own margins the pair lines up with the full-width fields above and below it.
    pairRow->setContentsMargins(0, 0, 0, 0);
    pairRow->setSpacing(12);
    pairRow->addWidget(new ErpField(QStringLiteral("预计成交金额"), m_amount), 1);
    pairRow->addWidget(new ErpField(QStringLiteral("阶段"), m_stage), 1);
    col->addWidget(pair);
    col->addSpacing(12);

    auto *probabilityRow = new QHBoxLayout;
    probabilityRow->addWidget(erpLabel(QStringLiteral("成交概率"), ErpText::micro().withWeight(600), c.textMuted));
    probabilityRow->addStretch(1);
    m_probabilityText = erpLabel(QString(), ErpText::mono(13).withWeight(600), c.infoColor);
    m_probabilityText->setObjectName(QStringLiteral("crmOpportunityProbability"));
    probabilityRow->addWidget(m_probabilityText);
    col->addLayout(probabilityRow);
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName(QStringLiteral("crmOpportunitySlider"));
    // The slider counts steps, not percent: positions 0 to 20 stand for 0 to 100, so values
    // between the steps cannot be chosen. Code that sets the slider must divide by kStep first.
    m_slider->setRange(0, 100 / kStep);
    // A page movement is one step, 5 points; Qt's default of 10 positions would jump by 50.
    m_slider->setPageStep(1);
    // Position 10, which is 50%. The signal is not connected yet, so the label is not filled from
    // here.
    m_slider->setValue(50 / kStep);
    col->addWidget(m_slider);
    m_weighted = erpLabel(QString(), ErpText::micro().withWeight(400), c.textFaint);
    m_weighted->setObjectName(QStringLiteral("crmOpportunityWeighted"));
    col->addWidget(m_weighted);
    connect(m_slider, &QSlider::valueChanged, this, &OpportunityDialog::updateProbability);
    connect(m_amount, &QLineEdit::textChanged, this, &OpportunityDialog::updateProbability);
    col->addSpacing(12);

    m_closeDate = new CrmDateBox(QStringLiteral("crmOpportunityCloseDate"), false);
    connect(m_closeDate, &CrmDateBox::pickRequested, this, [this] { pickDate(); });
    col->addWidget(new ErpField(QStringLiteral("预计成交日期（选填）"), m_closeDate));
    col->addSpacing(12);

    m_remark = new QPlainTextEdit;
    m_remark->setObjectName(QStringLiteral("crmOpportunityRemark"));
    m_remark->setFont(ErpText::bodySmall().font());
    // Tab leaves the remark instead of being typed into it.
    m_remark->setTabChangesFocus(true);
    m_remark->setFixedHeight(QFontMetrics(m_remark->font()).lineSpacing() * 3 + 18);
    col->addWidget(new ErpField(QStringLiteral("备注（选填）"), m_remark));

    ErpDialogButtons foot = addFoot(QStringLiteral("创建商机"), 20);
    foot.submit->setObjectName(QStringLiteral("crmOpportunitySave"));
    foot.cancel->setObjectName(QStringLiteral("crmOpportunityCancel"));
    connect(foot.submit, &QPushButton::clicked, this, [this] { submit(); });

    // Fills the percentage for the starting position and hides the weighted line, as the amount is
    // still empty. Neither signal has fired by now to do it.
    updateProbability();
    // The customer field is taller once its options are in: the frame grows with it.
    connect(m_loader, &CrmCustomerLoader::changed, this,
            [this] { QTimer::singleShot(0, this, [this] { fitToContent(); }); });
    // Loading begins only once the handler above is connected, so an immediate change still
    // resizes the frame.
    m_loader->load();
    QTimer::singleShot(0, m_title, [this] { m_title->setFocus(); });
}

// The input filter looks at single characters, so a text such as "1.2.3" can still be typed; it
// fails to convert and counts as 0. An empty field and a number too large for a double end as 0
// too, which check then refuses.
double OpportunityDialog::amountValue() const
{
    bool ok = false;
    const double v = m_amount->text().trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// Turns the slider's position back into percent: position 7 is 35.
int OpportunityDialog::probability() const
{
    return m_slider->value() * kStep;
}

// Runs on every change of the slider or the amount. The percentage is always renewed, the weighted
// line only while there is an amount to weigh.
void OpportunityDialog::updateProbability()
{
    const int p = probability();
    m_probabilityText->setText(QString::number(p) + QLatin1Char('%'));
    const double amount = amountValue();
    // Asks whether the line would show within the dialog, not whether it is on screen: before the
    // dialog is shown isVisible would be false throughout. Comparing first means that the frame is
    // measured again only when the line appears or goes, not at each key.
    if (m_weighted->isVisibleTo(this) != (amount > 0)) {
        m_weighted->setVisible(amount > 0);
        QTimer::singleShot(0, this, [this] { fitToContent(); });
    }
    // An amount of 20000 at 35% gives 20000 * 35 / 100 = 7000. The two amounts fill the first two
    // places together and the percentage takes the third.
    if (amount > 0)
        m_weighted->setText(QStringLiteral("加权预测金额 %1（%2 × %3%）")
                                .arg(ErpMoney::formatNumber(amount * p / 100.0), ErpMoney::formatNumber(amount))
                                .arg(p));
}

// Gives the first failure only. The stage, probability, date and remark are not checked, since
// each has a usable default or may be left out.
std::optional<QString> OpportunityDialog::check() const
{
    if (!m_customer->value())
        return QStringLiteral("请选择客户");
    if (m_title->text().trimmed().isEmpty())
        return QStringLiteral("请填写商机名称");
    if (!(amountValue() > 0))
        return QStringLiteral("请填写预计成交金额");
    return std::nullopt;
}

QCoro::Task<void> OpportunityDialog::submit()
{
    // Ignores clicks while a save is running or once the dialog has closed.
    if (isBusy() || isClosed())
        co_return;
    if (const std::optional<QString> refusal = check()) {
        showRefusal(*refusal);
        co_return;
    }
    OpportunityListController::NewOpportunity in;
    // Dereferencing is valid here because check has refused a missing customer.
    in.customerId = *m_customer->value();
    in.title = m_title->text().trimmed();
    in.expectedAmount = amountValue();
    in.probability = probability();
    if (m_closeDate->date())
        in.expectedClosedAt = m_closeDate->date()->toString(QStringLiteral("yyyy-MM-dd"));
    const QString stage = m_stage->currentData().toString();
    // A box with no current code is sent as "new", so the status is not left empty.
    in.status = stage.isEmpty() ? QStringLiteral("new") : stage;
    in.description = m_remark->toPlainText().trimmed();
    // The step holds its own copy of the input and passes a further copy to send each time it is
    // run, so running it does not use the values up.
    const SaveStep step = [this, in] { return send(in); };
    co_await runSave(step);
}

// Owns its input, which lets it be moved on to the controller without touching the copy held by
// the save step.
QCoro::Task<FormOutcome> OpportunityDialog::send(OpportunityListController::NewOpportunity input)
{
    const std::optional<QString> message = co_await m_list.create(std::move(input));
    if (message)
        co_return FormOutcome(FormSubmitError{*message});
    co_return FormOutcome::saved();
}

QCoro::Task<void> OpportunityDialog::pickDate()
{
    if (isBusy())
        co_return;
    // Watches for the dialog being destroyed while the picker is awaited.
    QPointer<OpportunityDialog> self(this);
    const QDate today = QDate::currentDate();
    // Starts at the chosen day or 30 days ahead. Unlike a next follow-up, the closing day may lie
    // in the past, up to 365 days back, and reaches 1095 days forward.
    const QDate initial = m_closeDate->date().value_or(today.addDays(30));
    const std::optional<QDate> day = co_await erpPickDate(this, initial, today.addDays(-365), today.addDays(1095),
                                                          QString(), QStringLiteral("crmOpportunityDatePicker"));
    // Leaving the picker without a day changes nothing.
    if (self && day)
        m_closeDate->setDate(*day);
}
