/*
 * Runs the form for creating or changing one stock alert rule, from loading the products to
 * saving. The constructor builds the widgets, then starts loadProducts(), whose answer goes
 * through fillProducts() into the picker; redraw() derives the visibility of the parts from the
 * load state and the switches. Saving passes through check(), which marks the first bad field,
 * then draft(), which reads the form into a value, and send(), which hands it to the list
 * controller. The dialog does not own that controller and may outlive it, so it is tested before
 * use.
 */
#include "alert_rule_dialog.h"

#include "app/screens/list/master_form_dialog.h"
#include "app/state/stock/alert_rule_list_controller.h"
#include "app/state/orders/product_option_lookup.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_core/util/json_readers.h"
#include "erp_core/util/number_text.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
const QString kSaveLabel = QStringLiteral("保存");

QLineEdit *numberEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMinimumHeight(ErpMetrics::fieldHeight);
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    erpDecimalInput(edit);
    return edit;
}

// No value means that the text did not read as a number. Where a blank field is allowed, check()
// therefore looks for blank text first, to tell "left out" from "mistyped".
std::optional<double> typedNumber(const QLineEdit *edit)
{
    return parseDecimalText(edit->text().trimmed());
}
} // namespace

AlertRuleDialog::AlertRuleDialog(ErpApiClient &api, AlertRuleListController &list,
                                 std::optional<StockAlertRule> existing, QWidget *parent)
    : ErpDialogFrame(480, 640, 24, parent)
    , m_list(&list)
    , m_existing(std::move(existing))
    , m_options(new ProductOptionSource(api, kProductLimit, this))
{
    setObjectName(QStringLiteral("alertRuleDialog"));
    buildUi();
    // The label goes back to kSaveLabel when the busy state ends, so after a failed save the
    // button can be used again under its usual name.
    connect(this, &ErpDialogFrame::busyChanged, this,
            [this](bool busy) { submitButton()->setText(busy ? QStringLiteral("保存中…") : kSaveLabel); });
    // A list read again while the dialog is open (after an unclear save) changes which products are free.
    connect(&list, &PaginatedListBase::rowsReset, this, &AlertRuleDialog::fillProducts);
    connect(&list, &PaginatedListBase::rowsAppended, this, &AlertRuleDialog::fillProducts);
    // A QCoro task starts at once and runs up to its first suspension inside this call. The
    // widgets must therefore exist already, which is why buildUi() comes first.
    loadProducts();
    redraw();
}

AlertRuleDialog::~AlertRuleDialog() = default;

QString AlertRuleDialog::limitText(double value)
{
    // The bound keeps the cast to qint64 within range, and whole numbers below 1e15 are held
    // exactly by a double. Infinity and NaN fail the first test and go to numberText(), since
    // casting them would be undefined.
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return numberText(value);
}

QString AlertRuleDialog::upperLimitText(const std::optional<double> &value)
{
    // A stored limit of 0 is shown as blank, and draft() sends a blank field as no limit. Saving
    // such a rule unchanged thus sends none in place of 0.
    return value && *value > 0 ? numberText(*value) : QString();
}

void AlertRuleDialog::buildUi()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    addHeader(nullptr, isEditing() ? QStringLiteral("编辑预警规则") : QStringLiteral("新建预警规则"));
    QVBoxLayout *body = addBody(QMargins(20, 16, 20, 16), true);

    auto *productBox = new QWidget(this);
    auto *productCol = new QVBoxLayout(productBox);
    productCol->setContentsMargins(0, 0, 0, 0);
    productCol->setSpacing(6);
    m_productsLoading = new QProgressBar(productBox);
    m_productsLoading->setObjectName(QStringLiteral("alertRuleProductsLoading"));
    // A range from 0 to 0 makes the bar run without a percentage, as the length of the load is not
    // known.
    m_productsLoading->setRange(0, 0);
    m_productsLoading->setTextVisible(false);
    m_productsLoading->setFixedHeight(ErpMetrics::fieldHeight);
    productCol->addWidget(m_productsLoading);
    m_product = new QComboBox(productBox);
    m_product->setObjectName(QStringLiteral("alertRuleProduct"));
    m_product->setPlaceholderText(QStringLiteral("请选择"));
    m_product->setMinimumHeight(ErpMetrics::fieldHeight);
    // The width comes from a minimum of 16 characters and not from the longest product name, so
    // one long name cannot widen the dialog.
    m_product->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_product->setMinimumContentsLength(16);
    m_product->view()->setTextElideMode(Qt::ElideRight);
    m_productField = new ErpField(QStringLiteral("商品"), m_product, {}, productBox);
    productCol->addWidget(m_productField);
    m_allTaken = erpLabel(QStringLiteral("所有商品都已设置规则。如需修改，请回到列表编辑已有规则。"), ErpText::micro(),
                          c.warningColor, productBox);
    m_allTaken->setObjectName(QStringLiteral("alertRuleAllTaken"));
    m_allTaken->setWordWrap(true);
    productCol->addWidget(m_allTaken);
    m_cap = erpLabel(QString(), ErpText::micro().withWeight(400), c.warningColor, productBox);
    m_cap->setObjectName(QStringLiteral("alertRuleProductCap"));
    productCol->addWidget(m_cap);

    // The products did not load: said, with the way to ask again (nothing could be chosen otherwise).
    m_productsFailed = new QWidget(productBox);
    m_productsFailed->setObjectName(QStringLiteral("alertRuleProductsFailed"));
    auto *failedRow = new QHBoxLayout(m_productsFailed);
    failedRow->setContentsMargins(0, 0, 0, 0);
    failedRow->setSpacing(8);
    m_productsFailedText = erpLabel(QString(), ErpText::micro(), c.dangerColor, m_productsFailed);
    m_productsFailedText->setObjectName(QStringLiteral("alertRuleProductsFailedText"));
    m_productsFailedText->setWordWrap(true);
    failedRow->addWidget(m_productsFailedText, 1);
    auto *retry = erpButton(QStringLiteral("重试"), QStringLiteral("refresh"), ErpButtonKind::text, m_productsFailed);
    retry->setObjectName(QStringLiteral("alertRuleProductsRetry"));
    connect(retry, &QPushButton::clicked, this, [this] { loadProducts(); });
    failedRow->addWidget(retry);
    productCol->addWidget(m_productsFailed);
    body->addWidget(productBox);
    body->addSpacing(12);

    m_min = numberEdit(QStringLiteral("alertRuleMin"), this);
    m_max = numberEdit(QStringLiteral("alertRuleMax"), this);
    m_minField = new ErpField(QStringLiteral("缺货下限"), m_min, {.note = QStringLiteral("低于此数量触发提醒")});
    m_maxField =
        new ErpField(QStringLiteral("积压上限（选填）"), m_max, {.note = QStringLiteral("高于此数量提示积压")});
    body->addWidget(masterFieldPair(m_minField, m_maxField));
    body->addSpacing(12);

    m_autoReorder = new MasterSwitchRow(QStringLiteral("自动生成补货建议"),
                                        QStringLiteral("触发预警时，在采购建议里带出这个商品的补货量"), false, this);
    m_autoReorder->setObjectName(QStringLiteral("alertRuleAutoReorder"));
    connect(m_autoReorder->toggle(), &QCheckBox::toggled, this, &AlertRuleDialog::redraw);
    body->addWidget(m_autoReorder);

    m_reorder = numberEdit(QStringLiteral("alertRuleReorder"), this);
    m_days = new QLineEdit(QStringLiteral("0"), this);
    m_days->setObjectName(QStringLiteral("alertRuleDays"));
    m_days->setMinimumHeight(ErpMetrics::fieldHeight);
    m_days->setInputMethodHints(Qt::ImhDigitsOnly);
    // With digits alone there is no sign to type, and the length limit of 4 makes 9999 the largest
    // entry.
    erpFilterInput(m_days, [](QChar ch) { return ch >= QLatin1Char('0') && ch <= QLatin1Char('9'); });
    erpLimitLength(m_days, kDaysMaxLength);
    m_reorderField = new ErpField(QStringLiteral("补货数量"), m_reorder);
    m_daysField = new ErpField(QStringLiteral("提前天数"), m_days, {.note = QStringLiteral("0 表示触线才提醒")});
    m_reorderRow = masterFieldPair(m_reorderField, m_daysField);
    m_reorderRow->setObjectName(QStringLiteral("alertRuleReorderRow"));
    body->addSpacing(8);
    body->addWidget(m_reorderRow);
    body->addSpacing(8);

    m_enabled = new MasterSwitchRow(QStringLiteral("启用此规则"), QString(), true, this);
    m_enabled->setObjectName(QStringLiteral("alertRuleEnabled"));
    body->addWidget(m_enabled);
    body->addStretch(1);

    // The stored values go in only after all the rows exist: checking the reorder switch emits
    // toggled, which runs redraw() at once, and that uses m_reorderRow.
    if (m_existing) {
        const StockAlertRule &r = *m_existing;
        m_min->setText(limitText(r.minQuantity));
        m_max->setText(upperLimitText(r.maxQuantity));
        m_reorder->setText(r.reorderQuantity ? limitText(*r.reorderQuantity) : QString());
        m_days->setText(QString::number(r.triggerDays));
        m_autoReorder->toggle()->setChecked(r.autoReorder);
        m_enabled->toggle()->setChecked(r.enabled);
    }

    const ErpDialogButtons buttons = addFoot(kSaveLabel, 20);
    buttons.cancel->setObjectName(QStringLiteral("alertRuleCancel"));
    buttons.submit->setObjectName(QStringLiteral("alertRuleSave"));
    connect(buttons.submit, &QPushButton::clicked, this, [this] { save(); });
}

QList<ProductOption> AlertRuleDialog::selectable() const
{
    // Without the controller it cannot be told which products are taken, so all of them are
    // offered.
    if (isEditing() || !m_list)
        return m_options->items();
    QList<ProductOption> free;
    for (const ProductOption &p : m_options->items())
        if (!m_list->hasRuleFor(p.id))
            free.append(p);
    return free;
}

void AlertRuleDialog::fillProducts()
{
    // Emptying and refilling the picker would otherwise announce selections that last only for a
    // moment.
    const QSignalBlocker block(m_product);
    if (m_existing) {
        // The rule's own product, under the name the rule carries; it cannot change.
        m_product->clear();
        m_product->addItem(m_existing->productLabel(), m_existing->productId);
        m_product->setCurrentIndex(0);
        m_product->setEnabled(false);
        return;
    }
    // The choice is kept by product id, because positions shift when products drop out. If product
    // 7 was chosen and has gained a rule meanwhile, findData(7) gives -1, the placeholder returns,
    // and check() asks for a new choice.
    const QVariant chosen = m_product->currentData();
    m_product->clear();
    for (const ProductOption &p : selectable())
        m_product->addItem(p.label(), p.id);
    m_product->setCurrentIndex(chosen.isValid() ? m_product->findData(chosen) : -1);
    redraw();
}

void AlertRuleDialog::redraw()
{
    // A call before buildUi() has made the picker finds nothing to update.
    if (!m_product)
        return;
    const bool loading = m_options->loading();
    m_productsLoading->setVisible(loading);
    m_productField->setVisible(!loading);
    // An error counts only when no load is running, so a retry replaces the old message with the
    // progress bar.
    const bool failed = !loading && m_options->error().has_value();
    m_productsFailed->setVisible(failed);
    m_productsFailedText->setText(m_options->failureText());
    // Judged by the picker's contents, so it is right only after fillProducts() has run. Loading
    // and failure are excluded because the picker can be empty then for other reasons.
    m_allTaken->setVisible(!isEditing() && !loading && !failed && m_product->count() == 0);
    m_cap->setVisible(!isEditing() && m_options->capped());
    m_cap->setText(m_options->capText());
    // Hiding the row keeps its texts, so a quantity comes back when the switch is turned on again.
    m_reorderRow->setVisible(m_autoReorder->isOn());
    // Parts came or went: the frame follows once the layout has settled.
    if (isVisible())
        QTimer::singleShot(0, this, [this] { fitToContent(); });
}

// Old errors are cleared first, then the fields are tested in a fixed order and the first failure
// ends the run, so at most one field is marked. save() goes on only when nothing is returned.
std::optional<QString> AlertRuleDialog::check()
{
    for (ErpField *f : {m_productField, m_minField, m_maxField, m_reorderField, m_daysField})
        f->setError(std::nullopt);
    const auto refuse = [](ErpField *field, const QString &message) {
        field->setError(message);
        return std::optional<QString>(message);
    };
    if (!m_product->currentData().isValid())
        return refuse(m_productField, QStringLiteral("请选择商品"));
    const std::optional<double> min = typedNumber(m_min);
    // The lower limit is required and may be 0. From here on min holds a value, which the
    // comparison with the upper limit relies on.
    if (!min || *min < 0)
        return refuse(m_minField, QStringLiteral("请填写有效的缺货下限"));
    if (!m_max->text().trimmed().isEmpty()) {
        const std::optional<double> max = typedNumber(m_max);
        // The upper limit must be strictly greater: with a minimum of 5, an entry of 5 is refused
        // and 5.5 passes. The negated form also refuses a NaN, for which every comparison is
        // false.
        if (!max || !(*max > *min))
            return refuse(m_maxField, QStringLiteral("积压上限必须大于缺货下限，或留空表示不限"));
    }
    // Unreadable numbers are refused, never sent as none or 0.
    if (m_autoReorder->isOn() && !m_reorder->text().trimmed().isEmpty() && !typedNumber(m_reorder))
        return refuse(m_reorderField, QStringLiteral("请填写有效的补货数量"));
    if (!m_days->text().trimmed().isEmpty() && !parseIntegerText(m_days->text().trimmed(), false))
        return refuse(m_daysField, QStringLiteral("请填写有效的提前天数"));
    return std::nullopt;
}

// Expects that check() has just passed. The fallbacks to 0 would otherwise turn an unreadable
// lower limit or day count into a real value.
StockAlertRuleDraft AlertRuleDialog::draft() const
{
    StockAlertRuleDraft d;
    // The id is set only for an existing rule, so a draft without one stands for a new rule.
    if (m_existing)
        d.ruleId = m_existing->id;
    d.productId = m_existing ? m_existing->productId : m_product->currentData().toLongLong();
    d.minQuantity = typedNumber(m_min).value_or(0);
    if (!m_max->text().trimmed().isEmpty())
        d.maxQuantity = typedNumber(m_max);
    d.autoReorder = m_autoReorder->isOn();
    // With the switch off, a quantity still standing in the hidden field is left out.
    if (d.autoReorder)
        d.reorderQuantity = typedNumber(m_reorder);
    d.triggerDays = parseIntegerText(m_days->text().trimmed(), false).value_or(0);
    d.enabled = m_enabled->isOn();
    return d;
}

QCoro::Task<void> AlertRuleDialog::loadProducts()
{
    // The dialog may be deleted while the request runs. This pointer lives in the coroutine's own
    // frame, so it can still be asked afterwards, when no member may be touched.
    QPointer<AlertRuleDialog> self(this);
    // The load is started first and awaited later, so that redraw() in between can show it as
    // running.
    QCoro::Task<void> loading = m_options->load();
    redraw();
    co_await std::move(loading);
    if (!self || isClosed())
        co_return; // the answer of a closed dialog changes nothing
    // Runs after a failed load as well: a rule being edited takes its product from m_existing, not
    // from the answer, and could not pass check() without it.
    fillProducts();
    // Needed for an edited rule, where fillProducts() returns before its own redraw().
    redraw();
}

QCoro::Task<void> AlertRuleDialog::save()
{
    // A second click during a running save ends here, so the rule is not sent twice.
    if (isBusy() || isClosed() || !m_list)
        co_return;
    // The message already stands on its field, so nothing more has to be shown.
    if (check())
        co_return;
    // The form is read once, before anything is awaited; later changes to the fields do not reach
    // this save.
    const StockAlertRuleDraft d = draft();
    // Named before the await: GCC 12 frees the captures of a lambda made inside a co_await expression twice.
    const SaveStep step = [this, d] { return send(d); };
    co_await runSave(step);
}

// The draft is taken by value because a coroutine's reference parameter could dangle once it is
// suspended.
QCoro::Task<FormOutcome> AlertRuleDialog::send(StockAlertRuleDraft draft)
{
    QPointer<AlertRuleListController> list = m_list;
    if (!list)
        co_return FormOutcome::stay();
    // A returned text is the reason for a failure and becomes the form's submit error; no text
    // means the rule was saved. Nothing of the dialog or the controller is used after this await,
    // so either may be gone by then.
    const std::optional<QString> message = co_await list->save(draft);
    if (message)
        co_return FormOutcome(FormSubmitError{*message});
    co_return FormOutcome::saved();
}
