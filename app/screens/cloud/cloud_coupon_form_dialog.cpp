/*
 * Collects a new coupon's entries, validates them together and passes the result to the save
 * function set by the owner. Submitting runs check(), which marks the faulty fields and yields a
 * result only when none is left; without a result or a save function the form simply stays open.
 * The chosen type and end day live in members beside the widgets, so they should be changed
 * through their setters, which keep both in step.
 */
#include "cloud_coupon_form_dialog.h"

#include "app/utils/number_checks.h"
#include "erp_core/util/json_readers.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTime>

namespace {
// The same input holds money or a rate depending on the type, and the label tells which. As a
// rate, 8.5 means the buyer pays 85% of the price. A type other than "amount" gets the rate
// wording.
QString valueLabel(const QString &type)
{
    return type == QLatin1String("amount") ? QStringLiteral("减免金额（元）")
                                           : QStringLiteral("折扣（如 8.5 表示 8.5 折）");
}


// Returns the error to show, or nothing when the text is acceptable. Blank text is acceptable
// because check() puts a default in its place.
std::optional<QString> nonNegativeInt(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const std::optional<qint64> v = parseIntegerText(t, false);
    if (!v)
        return QStringLiteral("请输入整数");
    if (*v < 0)
        return QStringLiteral("不能为负数");
    return std::nullopt;
}
} // namespace

QJsonObject CouponFormResult::toJson() const
{
    QJsonObject o{{QStringLiteral("name"), name},
                  {QStringLiteral("type"), type},
                  {QStringLiteral("value"), value},
                  {QStringLiteral("min_amount"), minAmount},
                  {QStringLiteral("total_qty"), totalQty},
                  {QStringLiteral("per_user_limit"), perUserLimit}};
    if (endAt)
        o.insert(QStringLiteral("end_at"), *endAt);
    return o;
}

// m_type already holds "amount" when this body runs, matching the first entry of the type box, so
// the value label starts out right without a call to setCouponType.
CouponFormDialog::CouponFormDialog(QWidget *parent)
    : MasterFormDialog(QStringLiteral("新建优惠券"), QStringLiteral("discount"), {}, QStringLiteral("创建"), 380, parent)
{
    setObjectName(QStringLiteral("cloudCouponForm"));
    m_name = edit(QStringLiteral("cloudCouponName"), QString(), QStringLiteral("例如：双十一满减券"));
    m_nameField = new MasterField(QStringLiteral("优惠券名称"), m_name);
    addField(m_nameField);

    m_typeBox = new QComboBox;
    m_typeBox->setObjectName(QStringLiteral("cloudCouponType"));
    deco(m_typeBox);
    m_typeBox->addItem(QStringLiteral("满减券（减固定金额）"), QStringLiteral("amount"));
    m_typeBox->addItem(QStringLiteral("折扣券（按比例打折）"), QStringLiteral("discount"));
    // activated is emitted for a user's choice only, not for setCurrentIndex, so setCouponType can
    // move the selection without calling itself again.
    connect(m_typeBox, &QComboBox::activated, this, [this](int index) {
        const QString v = m_typeBox->itemData(index).toString();
        setCouponType(v.isEmpty() ? QStringLiteral("amount") : v);
    });
    addField(new MasterField(QStringLiteral("类型"), m_typeBox));

    m_value = edit(QStringLiteral("cloudCouponValue"), QStringLiteral("10"));
    m_value->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_valueField = new MasterField(valueLabel(m_type), m_value);
    addField(m_valueField);

    m_min = edit(QStringLiteral("cloudCouponMin"), QStringLiteral("0"));
    m_min->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_minField = new MasterField(QStringLiteral("最低消费（0 表示无门槛）"), m_min);
    addField(m_minField);

    m_total = edit(QStringLiteral("cloudCouponTotal"), QStringLiteral("100"));
    m_limit = edit(QStringLiteral("cloudCouponLimit"), QStringLiteral("1"));
    m_total->setInputMethodHints(Qt::ImhDigitsOnly);
    m_limit->setInputMethodHints(Qt::ImhDigitsOnly);
    m_totalField = new MasterField(QStringLiteral("发放总量（0 不限）"), m_total);
    m_limitField = new MasterField(QStringLiteral("每人限领"), m_limit);
    addField(masterFieldPair(m_totalField, m_limitField));

    // Not typed in: a tap opens the day picker.
    m_endButton = new QPushButton(QStringLiteral("长期有效"));
    m_endButton->setObjectName(QStringLiteral("cloudCouponEnd"));
    m_endButton->setIcon(ErpIcons::icon(QStringLiteral("calendar_today"), ErpTheme::semantic().textMuted, 16));
    m_endButton->setLayoutDirection(Qt::RightToLeft); // the calendar after the text
    m_endButton->setMinimumHeight(ErpMetrics::fieldHeight);
    m_endButton->setStyleSheet(QStringLiteral("text-align: left; padding: 0 10px;"));
    connect(m_endButton, &QPushButton::clicked, this, [this] { pickDate(); });
    addField(new MasterField(QStringLiteral("有效期至"), m_endButton));
}

QLineEdit *CouponFormDialog::edit(const QString &name, const QString &text, const QString &hint)
{
    auto *e = new QLineEdit(text);
    e->setObjectName(name);
    deco(e, hint);
    return e;
}

// Also serves callers other than the box, hence it moves the selection itself. findData gives -1
// for a type the box does not hold, and the selection is then left alone.
void CouponFormDialog::setCouponType(const QString &type)
{
    m_type = type;
    const int at = m_typeBox->findData(type);
    if (at >= 0)
        m_typeBox->setCurrentIndex(at);
    // The label belongs to the MasterField and is reached by its object name. Should that name
    // change, the wording would silently stay at the old type.
    if (auto *l = m_valueField->findChild<QLabel *>(QStringLiteral("fieldLabel")))
        l->setText(valueLabel(type));
}

void CouponFormDialog::setEndDay(QDate day)
{
    m_end = day;
    m_endButton->setText(day.toString(QStringLiteral("yyyy-MM-dd")));
}

// Only one picker may be open, and none while the form is busy, so the end day cannot change under
// a running save.
QCoro::Task<void> CouponFormDialog::pickDate()
{
    if (m_picking || isBusy())
        co_return;
    QPointer<CouponFormDialog> self(this);
    m_picking = true;
    const QDate today = QDate::currentDate();
    // Without an earlier choice the picker opens 30 days ahead. The selectable range runs from
    // today to 730 days later.
    const QDate shown = m_end.value_or(today.addDays(30));
    const std::optional<QDate> day =
        co_await erpPickDate(this, shown, today, today.addDays(730), {}, QStringLiteral("cloudCouponEndPicker"));
    // The form may have been destroyed while the picker was open, so even m_picking must not be
    // reset before this check.
    if (!self)
        co_return;
    m_picking = false;
    // A dismissed picker returns nothing, and the day chosen earlier is kept.
    if (day)
        setEndDay(*day);
}

// Checks every field instead of stopping at the first error, so the user sees all problems at
// once.
std::optional<CouponFormResult> CouponFormDialog::check()
{
    bool ok = true;
    const auto mark = [&ok](MasterField *field, std::optional<QString> error) {
        // Set even without an error, which clears the mark left by an earlier attempt.
        field->setError(error);
        ok = ok && !error;
    };
    mark(m_nameField, m_name->text().trimmed().isEmpty() ? std::optional<QString>(QStringLiteral("请填写名称"))
                                                         : std::nullopt);
    const std::optional<double> value = parseDecimalText(m_value->text().trimmed());
    std::optional<QString> valueError;
    // The general test comes first, so the range test can read the number. As a discount, 0.05 and
    // 10 are refused and 8.5 passes; as an amount, 10 is fine.
    if (!value || *value <= 0)
        valueError = QStringLiteral("请填写大于 0 的数值");
    else if (m_type == QLatin1String("discount") && (*value >= 10 || *value < 0.1))
        valueError = QStringLiteral("折扣需在 0.1 ~ 9.9 之间");
    mark(m_valueField, valueError);
    mark(m_minField, nonNegativeNumberError(m_min->text()));
    mark(m_totalField, nonNegativeInt(m_total->text()));
    mark(m_limitField, nonNegativeInt(m_limit->text()));
    if (!ok)
        return std::nullopt;
    CouponFormResult r;
    r.name = m_name->text().trimmed();
    r.type = m_type;
    // Dereferencing is allowed here because a missing number has already made ok false above.
    r.value = *value;
    r.minAmount = parseDecimalText(m_min->text().trimmed()).value_or(0);
    // A blank total becomes 0, meaning no limit, while a blank limit per person becomes 1. A typed
    // 0 stays 0 in both.
    r.totalQty = parseIntegerText(m_total->text().trimmed(), false).value_or(0);
    r.perUserLimit = parseIntegerText(m_limit->text().trimmed(), false).value_or(1);
    // The last second of the day is used so that the coupon covers the chosen day in full.
    if (m_end)
        r.endAt = QDateTime(*m_end, QTime(23, 59, 59)).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    return r;
}

QCoro::Task<FormOutcome> CouponFormDialog::onSubmit()
{
    const std::optional<CouponFormResult> result = check();
    if (!result || !m_save)
        co_return FormOutcome::stay();
    // This copy lives in the coroutine's frame, so the function being awaited survives even if the
    // dialog and its m_save are destroyed meanwhile.
    const Save save = m_save;
    co_return co_await save(*result);
}
