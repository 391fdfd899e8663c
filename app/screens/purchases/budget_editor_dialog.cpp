/*
 * Builds the form for a month's purchase budget and sends the entered amount to the controller.
 * The combo boxes write the chosen period into m_year and m_month, while the amount stays in its
 * line edit until save() reads and checks it. A valid amount goes through runSave to send(), whose
 * outcome is derived from the controller's answer. Callers normally come in through ask(), which
 * picks the starting period and waits for the result.
 */
#include "budget_editor_dialog.h"

#include "app/state/purchases/purchase_budget_list_controller.h"
#include "erp_core/util/json_readers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

QList<int> budgetYearChoices(QDate today)
{
    QList<int> years;
    // Six years counting down: for 2024 the list runs from 2024 to 2019.
    for (int y = today.year(); y > today.year() - 6; --y)
        years << y;
    return years;
}

BudgetEditorDialog::BudgetEditorDialog(PurchaseBudgetListController *controller, std::optional<PurchaseBudget> existing,
                                       int year, int month, QWidget *parent)
    : ErpDialogFrame(440, 520, 24, parent)
    , m_controller(controller)
    , m_existing(std::move(existing))
    , m_year(year)
    , m_month(month)
{
    setObjectName(QStringLiteral("budgetEditor"));
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *icon = new QLabel;
    icon->setPixmap(ErpIcons::pixmap(QStringLiteral("savings"), c.infoColor, 22, 2.0));
    // lockPeriod() looks at m_existing, which the initializer list has already filled, so it can
    // be used throughout the constructor.
    addHeader(icon, lockPeriod() ? QStringLiteral("修改采购预算") : QStringLiteral("设置采购预算"),
              QMargins(20, 16, 12, 14), 10);
    QVBoxLayout *col = addBody(QMargins(20, 16, 20, 16), false);

    m_yearBox = new QComboBox;
    m_yearBox->setObjectName(QStringLiteral("budgetEditorYear"));
    m_yearBox->setMinimumHeight(ErpMetrics::fieldHeight);
    QList<int> years = budgetYearChoices();
    // A budget of an older year shows its own year, which stays fixed anyway.
    if (!years.contains(m_year))
        years.append(m_year);
    for (int y : years)
        m_yearBox->addItem(QString::number(y) + QStringLiteral(" 年"), y);
    // The year is certain to be found, since a missing one was appended above.
    m_yearBox->setCurrentIndex(m_yearBox->findData(m_year));
    // activated fires on a user's choice and not on setCurrentIndex, so setting up the box does
    // not write back into m_year.
    connect(m_yearBox, &QComboBox::activated, this, [this](int i) { m_year = m_yearBox->itemData(i).toInt(); });

    m_monthBox = new QComboBox;
    m_monthBox->setObjectName(QStringLiteral("budgetEditorMonth"));
    m_monthBox->setMinimumHeight(ErpMetrics::fieldHeight);
    for (int m = 1; m <= 12; ++m)
        m_monthBox->addItem(QString::number(m) + QStringLiteral(" 月"), m);
    // findData gives -1 for a month outside 1 to 12; the box then shows its first entry instead of
    // nothing.
    m_monthBox->setCurrentIndex(std::max(0, m_monthBox->findData(m_month)));
    connect(m_monthBox, &QComboBox::activated, this, [this](int i) { m_month = m_monthBox->itemData(i).toInt(); });
    m_yearBox->setEnabled(!lockPeriod());
    m_monthBox->setEnabled(!lockPeriod());

    auto *period = new QHBoxLayout;
    period->setSpacing(12);
    period->addWidget(new ErpField(QStringLiteral("年份"), m_yearBox), 1);
    period->addWidget(new ErpField(QStringLiteral("月份"), m_monthBox), 1);
    col->addLayout(period);
    col->addSpacing(12);

    m_amount = new QLineEdit;
    m_amount->setObjectName(QStringLiteral("budgetEditorAmount"));
    m_amount->setFixedHeight(ErpMetrics::fieldHeight);
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_amount->setPlaceholderText(QStringLiteral("0.00"));
    // The test sees one character at a time: a minus sign is kept out, but text such as 1.2.3
    // passes and is left for readAmount to judge.
    erpFilterInput(m_amount, [](QChar ch) { return (ch >= u'0' && ch <= u'9') || ch == u'.'; });
    erpFieldUnit(m_amount, QStringLiteral("¥"));
    if (m_existing)
        m_amount->setText(QString::number(m_existing->budgetAmount, 'f', 2));
    const QString note =
        m_existing ? QStringLiteral("已使用的 %1 元不受影响").arg(ErpMoney::formatNumber(m_existing->usedAmount))
                   : QStringLiteral("同一个月份重复设置会覆盖原预算");
    m_amountField = new ErpField(QStringLiteral("预算金额"), m_amount, {.note = note});
    m_amountField->errorLabel()->setObjectName(QStringLiteral("budgetEditorAmountError"));
    col->addWidget(m_amountField);
    connect(m_amount, &QLineEdit::returnPressed, this, [this] { save(); });
    banner()->setObjectName(QStringLiteral("budgetEditorBanner"));

    ErpDialogButtons foot = addFoot(QStringLiteral("保存"), 16);
    foot.submit->setObjectName(QStringLiteral("budgetEditorSave"));
    foot.cancel->setObjectName(QStringLiteral("budgetEditorCancel"));
    connect(foot.submit, &QPushButton::clicked, this, [this] { save(); });
    // Waits for the event loop, so the focus is set after the dialog has been built and had a
    // chance to be shown.
    QTimer::singleShot(0, m_amount, qOverload<>(&QWidget::setFocus));
}

std::optional<double> BudgetEditorDialog::readAmount(const QString &text)
{
    const std::optional<double> amount = parseDecimalText(text.trimmed());
    // Zero is a valid budget; negative numbers and text that does not parse are both reported as
    // no amount.
    if (!amount || *amount < 0)
        return std::nullopt;
    return amount;
}

std::optional<QString> BudgetEditorDialog::amountError() const
{
    return m_amountField->error();
}

QCoro::Task<void> BudgetEditorDialog::save()
{
    // Enter and the save button both lead here, so a second press during a running save, or one
    // after closing, must do nothing.
    if (isBusy() || isClosed() || !m_controller)
        co_return;
    const std::optional<double> amount = readAmount(m_amount->text());
    if (!amount) {
        m_amountField->setError(QStringLiteral("请输入有效的预算金额"));
        co_return;
    }
    // Removes the message a previous failed attempt may have left.
    m_amountField->setError(std::nullopt);
    // Copied before the coroutine suspends, so the request carries the values as they were when
    // saving began.
    const int year = m_year;
    const int month = m_month;
    const double value = *amount;
    co_await runSave([this, year, month, value] { return send(year, month, value); });
}

QCoro::Task<FormOutcome> BudgetEditorDialog::send(int year, int month, double amount)
{
    // m_controller is a QPointer and turns null when the controller is destroyed. In that case
    // nothing is sent and the dialog stays open.
    QPointer<PurchaseBudgetListController> controller = m_controller;
    if (!controller)
        co_return FormOutcome::stay();
    const WriteAnswer answer = co_await controller->saveBudget(year, month, amount);
    co_return FormOutcome::ofWrite(answer);
}

QCoro::Task<bool> BudgetEditorDialog::ask(QWidget *parent, PurchaseBudgetListController *controller,
                                          std::optional<PurchaseBudget> existing)
{
    // The date is read once, so year and month belong to the same day even around midnight. Both
    // are also taken from existing before it is moved into the dialog.
    const QDate today = QDate::currentDate();
    const int year = existing ? existing->year : today.year();
    const int month = existing ? existing->month : today.month();
    return erpAskAccepted(new BudgetEditorDialog(controller, std::move(existing), year, month, parent));
}
