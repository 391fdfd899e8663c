/*
 * Builds the form for a print template, checks it and saves it through a PrintTemplateController.
 * The constructor fills the fields from the existing template or with starting values, and the
 * three choice boxes write the user's picks into code members, which are what gets checked and
 * sent. submit() runs check(), takes a snapshot with body() and gives runSave a step that calls
 * send(). Copies and font scale are never refused: body() brings them into range on the way out.
 */
#include "print_template_dialog.h"

#include "app/screens/list/master_cells.h"
#include "app/screens/list/master_form_dialog.h"
#include "app/state/system/system_extra_controllers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
using master_cells::input;

// The chip order of "打印内容".
enum Flag { logo, address, member, qrcode, bilingual, watermark };
} // namespace

// The order matters in places: the three codes are set before the boxes that select them, and the
// chips exist before the watermark field reads its own chip. The argument existing is moved from,
// so the body uses m_existing.
PrintTemplateDialog::PrintTemplateDialog(PrintTemplateController &templates, std::optional<PrintTemplate> existing,
                                         PrintTemplateOptions options, QWidget *parent)
    : ErpDialogFrame(680, 620, 24, parent)
    , m_templates(templates)
    , m_existing(std::move(existing))
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("printTemplateDialog"));
    const ErpSemanticColors &c = ErpTheme::semantic();
    // With an empty list the code stays empty, and check() then refuses to save until something is
    // chosen.
    const auto first = [](const QList<PrintOption> &list) { return list.isEmpty() ? QString() : list.first().value; };
    // A stored code stays as it is, offered or not; only a new template takes the first choice.
    m_docCode = m_existing ? m_existing->documentType : first(m_options.documentTypes);
    m_printerCode = m_existing ? m_existing->printerType : first(m_options.printerTypes);
    m_paperCode = m_existing ? m_existing->paperSize : first(m_options.paperSizes);

    addHeader(nullptr, isEdit() ? QStringLiteral("编辑打印模板") : QStringLiteral("新建打印模板"));
    QVBoxLayout *col = addBody(QMargins(20, 16, 20, 16), true);
    banner()->setObjectName(QStringLiteral("printTemplateDialogBanner"));

    m_name = input(QStringLiteral("printTemplateName"), false);
    col->addWidget(new ErpField(QStringLiteral("模板名称"), m_name, {.note = QStringLiteral("例如：A4 销售单")}));
    col->addSpacing(12);

    m_docType = choiceBox(QStringLiteral("printTemplateDocType"), m_options.documentTypes, m_docCode);
    // activated comes only from the user's choice, so filling or preselecting the box does not
    // overwrite the code. A stored code missing from the choices therefore survives until the user
    // picks another.
    connect(m_docType, &QComboBox::activated, this, [this](int i) { m_docCode = m_docType->itemData(i).toString(); });
    m_printerType = choiceBox(QStringLiteral("printTemplatePrinterType"), m_options.printerTypes, m_printerCode);
    connect(m_printerType, &QComboBox::activated, this,
            [this](int i) { m_printerCode = m_printerType->itemData(i).toString(); });
    col->addWidget(masterFieldPair(new ErpField(QStringLiteral("单据类型"), m_docType),
                                   new ErpField(QStringLiteral("打印方式"), m_printerType)));
    col->addSpacing(12);

    m_paperSize = choiceBox(QStringLiteral("printTemplatePaperSize"), m_options.paperSizes, m_paperCode);
    connect(m_paperSize, &QComboBox::activated, this,
            [this](int i) { m_paperCode = m_paperSize->itemData(i).toString(); });
    m_copies = input(QStringLiteral("printTemplateCopies"), true);
    // Only a hint to the input method, not a validator; copiesOf() and fontScaleOf() deal with
    // whatever text arrives.
    m_copies->setInputMethodHints(Qt::ImhDigitsOnly);
    m_fontScale = input(QStringLiteral("printTemplateFontScale"), true);
    m_fontScale->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new ErpField(QStringLiteral("纸张大小"), m_paperSize), 2, Qt::AlignTop);
    row->addWidget(new ErpField(QStringLiteral("打印份数"), m_copies, {.note = QStringLiteral("1 ~ 9")}), 1,
                   Qt::AlignTop);
    row->addWidget(new ErpField(QStringLiteral("字号倍数"), m_fontScale, {.note = QStringLiteral("0.6 ~ 2.0")}), 1,
                   Qt::AlignTop);
    col->addLayout(row);
    col->addSpacing(12);

    col->addWidget(erpLabel(QStringLiteral("打印内容"), ErpText::micro(), c.textFaint));
    col->addSpacing(6);
    auto *chipsHost = new QWidget;
    auto *flow = new ErpFlowLayout(chipsHost, 8, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    // The labels, the values in the list below and the Flag enum must keep the same order, because
    // body() finds each chip by its Flag: logo is 0 and watermark is 5.
    const QStringList labels{QStringLiteral("店招 Logo"), QStringLiteral("门店地址电话"),  QStringLiteral("会员信息"),
                             QStringLiteral("二维码"),    QStringLiteral("双语（汉/维）"), QStringLiteral("水印")};
    const PrintTemplate t = m_existing.value_or(PrintTemplate{});
    const QList<bool> on{t.printLogo,   t.printAddress,   t.printMemberInfo,
                         t.printQrcode, t.printBilingual, t.printWatermark};
    for (int i = 0; i < labels.size(); ++i) {
        auto *chip = new ErpChip(labels[i], ErpChip::Mode::filter, chipsHost);
        chip->setObjectName(QStringLiteral("printTemplateFlag%1").arg(i));
        chip->setDense(true);
        // For a new template all chips start off, whatever the defaults of PrintTemplate are.
        chip->setChecked(m_existing && on[i]);
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    col->addWidget(chipsHost);
    col->addSpacing(12);

    m_watermark = input(QStringLiteral("printTemplateWatermark"), false);
    m_watermarkField = new ErpField(QStringLiteral("水印文字"), m_watermark, {.note = QStringLiteral("最多 60 字")});
    // Set by hand because the chip was checked before the toggled handler below was connected.
    m_watermarkField->setVisible(m_chips[watermark]->isChecked());
    connect(m_chips[watermark], &ErpChip::toggled, this, [this](bool checked) {
        // Turned off, the field hides and keeps its text.
        m_watermarkField->setVisible(checked);
        // A dialog not yet on screen is not refitted; once shown, it follows the field as that
        // appears or disappears.
        if (isVisible())
            fitToContent();
    });
    col->addWidget(m_watermarkField);
    col->addSpacing(12);

    m_footer = input(QStringLiteral("printTemplateFooter"), false);
    col->addWidget(
        new ErpField(QStringLiteral("页脚备注"), m_footer, {.note = QStringLiteral("例如：货物售出概不退换")}));
    col->addSpacing(12);

    m_default = new MasterSwitchRow(QStringLiteral("设为该单据的默认模板"), QString(), m_existing && t.isDefault);
    m_default->setObjectName(QStringLiteral("printTemplateDefault"));
    col->addWidget(m_default);
    // A new template starts enabled, though not as the default; an existing one shows its stored
    // values.
    m_status = new MasterSwitchRow(QStringLiteral("启用"), QString(), m_existing ? t.status : true);
    m_status->setObjectName(QStringLiteral("printTemplateStatus"));
    col->addWidget(m_status);

    if (m_existing) {
        m_name->setText(t.name);
        m_copies->setText(QString::number(t.copies));
        // Two decimals, the same precision fontScaleOf() sends: 1.1 is shown as "1.10".
        m_fontScale->setText(QString::number(t.fontScale, 'f', 2));
        m_watermark->setText(t.watermarkText);
        m_footer->setText(t.footerRemark);
    } else {
        m_copies->setText(QStringLiteral("1"));
        m_fontScale->setText(QStringLiteral("1.00"));
    }

    ErpDialogButtons foot = addFoot(QStringLiteral("保存"), 16);
    foot.submit->setObjectName(QStringLiteral("printTemplateSave"));
    connect(foot.submit, &QPushButton::clicked, this, [this] { submit(); });
}

// Makes a box with the label as text and the code as item data, so that the handlers can read the
// code back with itemData(). The name becomes the object name.
QComboBox *PrintTemplateDialog::choiceBox(const QString &name, const QList<PrintOption> &options, const QString &code)
{
    auto *b = new QComboBox;
    b->setObjectName(name);
    b->setMinimumHeight(ErpMetrics::fieldHeight);
    b->setFont(ErpText::bodySmall().font());
    // The width hint follows a minimum of 6 characters and not the longest label, so a long choice
    // from the server does not widen the form.
    b->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    b->setMinimumContentsLength(6);
    // Adding the first item to an empty box makes it current, so the selection has to be set after
    // the loop, with -1 to clear it.
    for (const PrintOption &o : options)
        b->addItem(o.label, o.value);
    // A code not among the choices shows no choice and is sent back as it is.
    b->setCurrentIndex(code.isEmpty() ? -1 : b->findData(code));
    return b;
}

// Reads a whole decimal number and holds it to 1..9: "12" gives 9, "0" gives 1, and "2.5", "abc"
// or an empty text cannot be read and give 1.
int PrintTemplateDialog::copiesOf(const QString &text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok, 10);
    // Clamped while still 64 bits wide and narrowed afterwards: 5000000000 becomes 9, where an int
    // conversion first could have turned it into some other number.
    return int(std::clamp<qlonglong>(ok ? n : 1, 1, 9));
}

// Holds the scale to 0.6..2.0 with two decimals: "3" gives 2.0, "0.1" gives 0.6 and "1.256" gives
// 1.26.
double PrintTemplateDialog::fontScaleOf(const QString &text)
{
    bool ok = false;
    double v = text.trimmed().toDouble(&ok);
    // "inf" and "nan" can be read as numbers, so ok alone is not enough; clamp would hand a NaN on
    // unchanged.
    if (!ok || !std::isfinite(v))
        v = 1.0;
    v = std::clamp(v, 0.6, 2.0);
    // Rounds by way of text, which yields the double nearest to the two-decimal number. It cannot
    // leave the range, as both limits fit in two decimals.
    return QString::number(v, 'f', 2).toDouble();
}

// Returns the first refusal found, the name before the choices. A name of spaces alone counts as
// missing, just as body() trims it.
std::optional<QString> PrintTemplateDialog::check() const
{
    if (m_name->text().trimmed().isEmpty())
        return QStringLiteral("请填写模板名称");
    // Looks at the codes and not at the boxes, so a stored code that has no entry and shows as
    // unselected still passes.
    if (m_docCode.isEmpty() || m_printerCode.isEmpty() || m_paperCode.isEmpty())
        return QStringLiteral("单据类型 / 纸张 / 打印方式都必须选择");
    return std::nullopt;
}

QJsonObject PrintTemplateDialog::body() const
{
    // Decides two entries: the flag itself and the text, which is sent as JSON null when the chip
    // is off, even though the hidden field still holds its words.
    const bool watermarkOn = m_chips[watermark]->isChecked();
    return QJsonObject{
        {QStringLiteral("name"), m_name->text().trimmed()},
        {QStringLiteral("document_type"), m_docCode},
        {QStringLiteral("printer_type"), m_printerCode},
        {QStringLiteral("paper_size"), m_paperCode},
        {QStringLiteral("copies"), copiesOf(m_copies->text())},
        {QStringLiteral("font_scale"), fontScaleOf(m_fontScale->text())},
        {QStringLiteral("is_default"), m_default->isOn()},
        {QStringLiteral("status"), m_status->isOn()},
        {QStringLiteral("print_bilingual"), m_chips[bilingual]->isChecked()},
        {QStringLiteral("print_logo"), m_chips[logo]->isChecked()},
        {QStringLiteral("print_address"), m_chips[address]->isChecked()},
        {QStringLiteral("print_member_info"), m_chips[member]->isChecked()},
        {QStringLiteral("print_qrcode"), m_chips[qrcode]->isChecked()},
        {QStringLiteral("print_watermark"), watermarkOn},
        {QStringLiteral("watermark_text"), watermarkOn ? QJsonValue(m_watermark->text().trimmed()) : QJsonValue()},
        {QStringLiteral("footer_remark"), m_footer->text().trimmed()},
    };
}

QCoro::Task<void> PrintTemplateDialog::submit()
{
    // A second click during a save, or one after the dialog has closed, does nothing.
    if (isBusy() || isClosed())
        co_return;
    if (const std::optional<QString> refusal = check()) {
        showRefusal(*refusal);
        co_return;
    }
    // The entries are read once, before the wait, so what is typed during the save does not change
    // the request.
    const QJsonObject sent = body();
    // No id means a new template; an existing one passes its id beside the body, which does not
    // contain it.
    const std::optional<qint64> id = m_existing ? std::optional<qint64>(m_existing->id) : std::nullopt;
    // The step keeps its own copies of body and id, so each call of it sends the same data. As a
    // local of this coroutine it lives until runSave has finished.
    const SaveStep step = [this, sent, id] { return send(sent, id); };
    co_await runSave(step);
}

// Takes its arguments by value so that they stay alive in the coroutine during the request. After
// the wait it uses only the answer and no member of the dialog.
QCoro::Task<FormOutcome> PrintTemplateDialog::send(QJsonObject body, std::optional<qint64> id)
{
    const WriteAnswer answer = co_await m_templates.save(std::move(body), id);
    co_return FormOutcome::ofWrite(answer);
}
