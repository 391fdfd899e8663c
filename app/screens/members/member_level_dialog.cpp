/*
 * Runs the form that creates or edits a member level. The constructor fills the fields from the
 * existing level or from defaults, and the preview follows the discount as it is typed. On save,
 * submit() runs check() first, reads the numbers out of the fields, and passes send() to runSave
 * as the step that writes through the controller. The discount lives in the form as 折 and is
 * turned into a percentage only by ratePercent(), so the two scales meet in the constructor and
 * there.
 */
#include "member_level_dialog.h"

#include "app/screens/list/master_cells.h"
#include "app/screens/list/master_form_dialog.h"
#include "app/state/members/membership_controllers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_tint_box.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
const QString kDiscountRange = QStringLiteral("折扣应在 0.1 ~ 10 折之间，10 表示不打折");

using master_cells::input;

// The filter accepts ASCII digits only, which leaves out signs and decimal points. The input
// method hint merely suggests a keyboard and enforces nothing.
void digitsOnly(QLineEdit *edit)
{
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    erpFilterInput(edit, [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

} // namespace

std::optional<qint64> memberTypedInt(const QString &text)
{
    bool ok = false;
    // toLongLong clears ok for empty text and for values beyond 64 bits, so 9223372036854775808
    // gives none rather than a wrapped number.
    const qint64 n = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<double> memberTypedDouble(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
    const QString t = text.trimmed();
    if (!number.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double d = t.toDouble(&ok);
    // A very long run of digits matches the pattern but does not fit a double, so the result is
    // checked as well.
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

MemberLevelDialog::MemberLevelDialog(MemberLevelController &levels, std::optional<MemberLevel> existing,
                                     QWidget *parent)
    : ErpDialogFrame(440, 720, 24, parent)
    , m_levels(levels)
    , m_existing(std::move(existing))
{
    setObjectName(QStringLiteral("memberLevelDialog"));
    setClosesOnClickOutside(true);
    const ErpSemanticColors &c = ErpTheme::semantic();
    addHeader(nullptr, isEdit() ? QStringLiteral("编辑会员等级") : QStringLiteral("新增会员等级"));
    QVBoxLayout *col = addBody(QMargins(20, 16, 20, 16), true);
    banner()->setObjectName(QStringLiteral("memberLevelBanner"));

    m_name = input(QStringLiteral("memberLevelName"), false);
    m_name->setPlaceholderText(QStringLiteral("例如：黄金会员"));
    m_level = input(QStringLiteral("memberLevelNumber"), true);
    digitsOnly(m_level);
    m_minPoints = input(QStringLiteral("memberLevelMinPoints"), true);
    digitsOnly(m_minPoints);
    m_discount = input(QStringLiteral("memberLevelDiscount"), true);
    m_discount->setPlaceholderText(QStringLiteral("10 = 原价，9 = 九折，8.5 = 八五折"));
    m_discount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    erpDecimalInput(m_discount);
    if (m_existing) {
        m_name->setText(m_existing->name);
        m_level->setText(QString::number(m_existing->level));
        m_minPoints->setText(QString::number(m_existing->minPoints));
        // The stored rate is a percentage and the field takes tenths of it: 85 is shown as 8.5.
        m_discount->setText(memberTrimZero(m_existing->discountRate / 10));
    } else {
        m_level->setText(QString::number(nextAvailableLevel()));
        m_minPoints->setText(QStringLiteral("0"));
        m_discount->setText(QStringLiteral("10"));
    }
    // Read back from the field once it is filled, because ratePercent() compares text with text to
    // tell whether the discount was touched.
    m_openedDiscount = m_discount->text();

    col->addWidget(new ErpField(QStringLiteral("等级名称"), m_name));
    col->addSpacing(12);
    col->addWidget(masterFieldPair(
        new ErpField(QStringLiteral("等级序号"), m_level, {.note = QStringLiteral("唯一，数字越大等级越高")}),
        new ErpField(QStringLiteral("升级所需积分"), m_minPoints)));
    col->addSpacing(12);
    erpFieldUnit(m_discount, QStringLiteral("折"), ErpUnitSide::trailing);
    col->addWidget(new ErpField(QStringLiteral("会员折扣（按「折」填写）"), m_discount,
                                {.note = QStringLiteral("填 10 表示不打折")}));
    col->addSpacing(8);

    auto *previewBox = new ErpTintBox(erpWithOpacity(c.infoColor, 0.06), 8);
    previewBox->setObjectName(QStringLiteral("memberLevelPreviewBox"));
    auto *previewRow = new QHBoxLayout(previewBox);
    previewRow->setContentsMargins(10, 8, 10, 8);
    previewRow->setSpacing(8);
    auto *icon = new QLabel;
    icon->setPixmap(ErpIcons::icon(QStringLiteral("receipt_long"), c.infoColor, 16).pixmap(16, 16));
    previewRow->addWidget(icon, 0, Qt::AlignTop);
    m_preview = erpLabel(QString(), ErpText::micro().withWeight(400), c.infoColor);
    m_preview->setObjectName(QStringLiteral("memberLevelPreview"));
    m_preview->setWordWrap(true);
    previewRow->addWidget(m_preview, 1);
    col->addWidget(previewBox);
    col->addSpacing(12);

    m_defaultRow = new MasterSwitchRow(QStringLiteral("设为默认等级"), QStringLiteral("新注册会员自动归入此等级"),
                                       m_existing ? m_existing->isDefault : false);
    m_defaultRow->setObjectName(QStringLiteral("memberLevelDefault"));
    col->addWidget(m_defaultRow);
    m_statusRow = new MasterSwitchRow(QStringLiteral("启用此等级"), QString(), m_existing ? m_existing->status : true);
    m_statusRow->setObjectName(QStringLiteral("memberLevelStatus"));
    col->addWidget(m_statusRow);

    ErpDialogButtons foot = addFoot(QStringLiteral("保存"), 20);
    foot.submit->setObjectName(QStringLiteral("memberLevelSave"));
    foot.cancel->setObjectName(QStringLiteral("memberLevelCancel"));
    connect(foot.submit, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_discount, &QLineEdit::textChanged, this, [this] { updatePreview(); });
    // The field was filled before textChanged was connected, so the first preview has to be set
    // here.
    updatePreview();
    // Focus waits for the next turn of the event loop. With m_name as the context, the call is
    // dropped if the field is gone by then.
    if (!isEdit())
        QTimer::singleShot(0, m_name, qOverload<>(&QWidget::setFocus));
}

// With levels 1, 2 and 4 in use the loop stops at 3, so gaps are filled before the numbering
// grows.
int MemberLevelDialog::nextAvailableLevel() const
{
    const QSet<qint64> used = m_levels.usedLevels();
    int n = 1;
    while (used.contains(n))
        ++n;
    return n;
}

std::optional<double> MemberLevelDialog::typedDiscount() const
{
    if (m_discount->text().trimmed().isEmpty())
        return 10.0;
    return memberTypedDouble(m_discount->text());
}

// Text that cannot be read previews as full price, although check() refuses it on save. Below 10
// the price for ¥100 is the discount times 10, without decimals: 8.5 shows ¥85.
void MemberLevelDialog::updatePreview()
{
    const double d = typedDiscount().value_or(10);
    if (d >= 10)
        m_preview->setText(QStringLiteral("此等级按原价结算，不享受折扣"));
    else
        m_preview->setText(QStringLiteral("原价 ¥100 的商品，此等级会员应付 ¥") + QString::number(d * 10, 'f', 0));
}

// The checks run in the order name, level number, duplicate number, discount, and the first
// failure is the one shown. The duplicate check relies on the number having been parsed and found
// to be at least 1.
std::optional<QString> MemberLevelDialog::check() const
{
    if (m_name->text().trimmed().isEmpty())
        return QStringLiteral("请填写等级名称");
    const std::optional<qint64> level = memberTypedInt(m_level->text());
    if (!level || *level < 1)
        return QStringLiteral("等级序号必须是不小于 1 的整数");
    // The level being edited is skipped by its id, so keeping its own number is no clash. Only
    // levels the controller has loaded are compared.
    for (const MemberLevel &l : m_levels.levels())
        if (l.level == *level && (!m_existing || l.id != m_existing->id))
            return QStringLiteral("等级 V%1 已存在，请换一个序号").arg(*level);
    // Unreadable text, or a value outside the range the message states, is refused rather than sent as none.
    const std::optional<double> discount = typedDiscount();
    if (!discount || *discount < 0.1 || *discount > 10)
        return kDiscountRange;
    return std::nullopt;
}

double MemberLevelDialog::ratePercent() const
{
    // Converting the shown text back would lose precision: a stored 88.8 is 8.88 折, shown as 8.9,
    // and would return as 89. An untouched field therefore sends the stored value.
    if (m_existing && m_discount->text() == m_openedDiscount)
        return m_existing->discountRate;
    return typedDiscount().value_or(10) * 10;
}

QCoro::Task<void> MemberLevelDialog::submit()
{
    // A second click while a save is running, or after the dialog has closed, ends here and sends
    // nothing.
    if (isBusy() || isClosed())
        co_return;
    if (const std::optional<QString> refusal = check()) {
        showRefusal(*refusal);
        co_return;
    }
    // check() has already accepted the level, so its fallback is not reached. It does not look at
    // the points, and an empty points field is sent as 0.
    const qint64 level = memberTypedInt(m_level->text()).value_or(0);
    const qint64 minPoints = memberTypedInt(m_minPoints->text()).value_or(0);
    const double rate = ratePercent();
    // The step carries the three numbers by value, so they stay as they were when check() passed.
    // The name and both switches are read from the form when send() runs.
    const SaveStep step = [this, level, minPoints, rate] { return send(level, minPoints, rate); };
    co_await runSave(step);
}

QCoro::Task<FormOutcome> MemberLevelDialog::send(qint64 level, qint64 minPoints, double rate)
{
    MemberLevelController::LevelInput in;
    // Only an edit sets the id; for a new level it keeps the default of LevelInput.
    if (m_existing)
        in.id = m_existing->id;
    in.name = m_name->text().trimmed();
    in.level = level;
    in.minPoints = minPoints;
    in.discountRate = rate;
    in.isDefault = m_defaultRow->isOn();
    in.status = m_statusRow->isOn();
    const WriteAnswer answer = co_await m_levels.save(std::move(in));
    co_return FormOutcome::ofWrite(answer);
}
