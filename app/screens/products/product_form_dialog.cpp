#include "product_form_dialog.h"

#include "erp_ui/components/erp_dialog_await.h"

#include "erp_ui/components/erp_text_label.h"

#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_money.h"
#include "app/state/product_list_controller.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"
#include "erp_core/util/json_readers.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoroSignal>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
void setLabelColor(QLabel *label, const QColor &color)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

// A tinted box with an icon and a wrapping message: the error banner and the margin preview.
class Banner : public QFrame
{
public:
    Banner(const QString &name, QWidget *parent)
        : QFrame(parent)
    {
        setObjectName(name);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 8, 10, 8);
        row->setSpacing(8);
        m_icon = new QLabel(this);
        row->addWidget(m_icon, 0, Qt::AlignTop);
        m_text = erpLabel(QString(), ErpText::bodySmall(), Qt::black, this);
        m_text->setObjectName(name + QStringLiteral("Text"));
        m_text->setWordWrap(true);
        row->addWidget(m_text, 1);
    }

    void setContent(const QString &text, const QColor &fg, const QColor &bg, const QString &icon, const QString &tone)
    {
        m_text->setText(text);
        setLabelColor(m_text, fg);
        m_icon->setPixmap(ErpIcons::pixmap(icon, fg, 16, 2.0));
        setProperty("tone", tone);
        setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 6px; }")
                          .arg(objectName(), bg.name(QColor::HexArgb), erpWithOpacity(fg, 0.3).name(QColor::HexArgb)));
    }
    QLabel *text() const { return m_text; }

private:
    QLabel *m_icon;
    QLabel *m_text;
};

// Typed or pasted text beyond the limit is cut; a loaded value that is already longer stays as it was, so
// that the save check can name it instead of the field shortening it silently.
void limitLength(QLineEdit *edit, int limit)
{
    edit->setProperty("lastText", edit->text());
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, limit](const QString &text) {
        const QString last = edit->property("lastText").toString();
        if (text.size() > limit && text.size() > last.size()) {
            const int pos = edit->cursorPosition();
            edit->setText(text.left(std::max<qsizetype>(limit, last.size())));
            edit->setCursorPosition(std::min(pos, int(edit->text().size())));
        }
        edit->setProperty("lastText", edit->text());
    });
    QObject::connect(edit, &QLineEdit::textChanged, edit,
                     [edit](const QString &text) { edit->setProperty("lastText", text); });
}

// Keeps only the characters keep() accepts, in typed and pasted text alike.
template <typename Keep> void filterInput(QLineEdit *edit, Keep keep)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, keep](const QString &text) {
        QString kept;
        int pos = edit->cursorPosition();
        for (int i = 0; i < text.size(); ++i) {
            if (keep(text.at(i)))
                kept.append(text.at(i));
            else if (i < pos)
                --pos;
        }
        if (kept != text) {
            edit->setText(kept);
            edit->setCursorPosition(std::max(0, pos));
        }
    });
}

QString trimmedOf(const QLineEdit *edit)
{
    return edit->text().trimmed();
}

QLabel *errorLabelFor(QWidget *parent)
{
    auto *label = erpLabel(QString(), ErpText::micro().withSize(11.5).withWeight(400), ErpTheme::bad(), parent);
    label->setWordWrap(true);
    label->hide();
    return label;
}

void showError(QLabel *label, const std::optional<QString> &error)
{
    label->setText(error.value_or(QString()));
    label->setVisible(error.has_value());
}
} // namespace

QString ProductFormDialog::numText(std::optional<double> value)
{
    if (!value || *value == 0 || !std::isfinite(*value))
        return QString();
    // Fixed notation (the field takes digits and "." only), as short as reads back to the same number.
    return QString::number(*value, 'f', QLocale::FloatingPointShortest);
}

QString ProductFormDialog::marginText(double cost, double retail)
{
    if (cost <= 0 && retail > 0)
        return QStringLiteral("未填成本价，无法计算毛利。补上成本价后才能统计利润。");
    if (cost <= 0)
        return QStringLiteral("填写成本价与零售价后可实时查看毛利。");
    if (retail <= 0)
        return QStringLiteral("请填写零售价");
    // The sign is decided in whole cents, never on the raw difference of two doubles.
    const qint64 cents = std::llround(retail * 100) - std::llround(cost * 100);
    const double margin = double(cents) / 100;
    const QString rate = QString::number(margin / retail * 100, 'f', 1);
    const QString amount = ErpMoney::formatNumber(margin, 2);
    if (cents < 0)
        return QStringLiteral("毛利 ") + amount + QStringLiteral("（") + rate +
               QStringLiteral("%），零售价低于成本价，确认无误？");
    return QStringLiteral("毛利 ") + amount + QStringLiteral("，毛利率 ") + rate + QStringLiteral("%");
}

ProductFormDialog::ProductFormDialog(ProductListController *controller, std::optional<Product> product, qint64 storeId,
                                     QWidget *parent)
    : CardDialog(720, 800, 20, parent)
    , m_controller(controller)
    , m_product(std::move(product))
    , m_storeId(storeId)
{
    setObjectName(QStringLiteral("productFormDialog"));
    if (m_product) {
        m_categoryId = m_product->categoryId;
        m_active = m_product->status == ProductStatus::active;
    }
    buildUi();
    updateMargin();
    redraw();
}

ProductFormDialog::~ProductFormDialog() = default;

QWidget *ProductFormDialog::textField(const QString &label, bool required, QLineEdit *edit, const QString &hint,
                                      int limit, const QString &note, QLabel **errorLabel)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *wrap = new QWidget(this);
    auto *col = new QVBoxLayout(wrap);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setSpacing(0);
    head->addWidget(erpLabel(label, ErpText::micro().withWeight(600), c.textMuted, wrap));
    if (required)
        head->addWidget(erpLabel(QStringLiteral(" *"), ErpText::micro().withWeight(600), c.dangerColor, wrap));
    head->addStretch(1);
    col->addLayout(head);
    col->addSpacing(4);
    if (edit) {
        edit->setParent(wrap);
        edit->setPlaceholderText(hint);
        edit->setMinimumHeight(36);
        if (limit > 0)
            limitLength(edit, limit);
        col->addWidget(edit);
    }
    QLabel *error = errorLabelFor(wrap);
    col->addWidget(error);
    if (errorLabel)
        *errorLabel = error;
    if (!note.isEmpty()) {
        col->addSpacing(2);
        col->addWidget(erpLabel(note, ErpText::micro().withWeight(400), c.textFaint, wrap));
    }
    col->addStretch(1);
    return wrap;
}

QWidget *ProductFormDialog::numberField(const QString &label, NumberField field, const QString &hint, bool required,
                                        const QString &note, std::optional<double> initial)
{
    auto *edit = new QLineEdit;
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    NumberInput input;
    input.field = field;
    input.edit = edit;
    input.hint = hint;
    input.required = required;
    input.initialValue = initial.value_or(0);
    input.initialText = numText(initial);
    edit->setText(input.initialText);
    filterInput(edit, [](QChar ch) { return (ch >= u'0' && ch <= u'9') || ch == u'.'; });
    QWidget *wrap = textField(label, required, edit, hint, 0, note, &input.errorLabel);
    m_numbers.append(input);
    return wrap;
}

void ProductFormDialog::buildUi()
{
    const ErpThemeData &theme = ErpTheme::current();
    const ErpSemanticColors &c = theme.semantic;
    const Product *p = m_product ? &*m_product : nullptr;
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Title line.
    auto *title = new QHBoxLayout;
    title->setContentsMargins(20, 16, 12, 14);
    title->setSpacing(10);
    auto *icon = new QLabel(this);
    icon->setPixmap(
        ErpIcons::pixmap(isEdit() ? QStringLiteral("edit_note") : QStringLiteral("inventory_2"), c.infoColor, 22, 2.0));
    title->addWidget(icon);
    auto *titleText = erpLabel(isEdit() ? QStringLiteral("编辑商品") : QStringLiteral("新增商品"),
                               ErpText::titleLarge(), theme.text, this);
    titleText->setObjectName(QStringLiteral("productFormTitle"));
    title->addWidget(titleText, 1);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("productFormClose"));
    m_close->setIcon(ErpIcons::icon(QStringLiteral("close"), c.textMuted, 20));
    m_close->setAutoRaise(true);
    m_close->setToolTip(QStringLiteral("关闭"));
    connect(m_close, &QToolButton::clicked, this, &ProductFormDialog::reject);
    title->addWidget(m_close);
    root->addLayout(title);
    root->addWidget(erpDivider(Qt::Horizontal, this));

    // The scrolling form.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("productFormScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *form = new QWidget(scroll);
    form->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(20, 16, 20, 16);
    col->setSpacing(0);

    auto *banner = new Banner(QStringLiteral("productFormError"), form);
    banner->setContent(QString(), c.dangerColor, c.dangerBg, QStringLiteral("error"), QStringLiteral("danger"));
    m_banner = banner;
    m_bannerText = banner->text();
    col->addWidget(m_banner);
    m_bannerSpace = new QWidget(form);
    m_bannerSpace->setFixedHeight(12);
    col->addWidget(m_bannerSpace);

    auto section = [&](const QString &text, bool first) {
        if (!first)
            col->addSpacing(12);
        auto *label = erpLabel(text, ErpText::micro().withWeight(700), c.textMuted, form);
        QFont f = label->font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        label->setFont(f);
        col->addWidget(label);
        col->addSpacing(8);
    };
    auto pair = [&](QWidget *left, QWidget *right) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(left, 1, Qt::AlignTop);
        row->addWidget(right, 1, Qt::AlignTop);
        col->addLayout(row);
        col->addSpacing(8);
    };
    auto text = [&](const QString &name, const std::optional<QString> &value) {
        auto *edit = new QLineEdit;
        edit->setObjectName(name);
        edit->setText(value.value_or(QString()));
        return edit;
    };

    section(QStringLiteral("基本信息"), true);
    m_name = text(QStringLiteral("productFormName"), p ? std::optional(p->name) : std::nullopt);
    m_nameUg = text(QStringLiteral("productFormNameUg"), p ? p->nameUg : std::nullopt);
    pair(textField(QStringLiteral("商品名称"), true, m_name, QStringLiteral("必填"), 255, QString(), &m_nameError),
         textField(QStringLiteral("维吾尔语名称"), false, m_nameUg, QStringLiteral("选填"), 255, QString(), nullptr));

    m_category = new QComboBox;
    m_category->setObjectName(QStringLiteral("productFormCategory"));
    m_category->setMinimumHeight(36);
    m_category->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_category->setMinimumContentsLength(8);
    m_category->addItem(QStringLiteral("不分类"));
    if (m_controller) {
        for (const ProductCategory &cat : m_controller->categories())
            m_category->addItem(cat.name, cat.id);
    }
    // A category that is not among the options shows no choice and is kept unless the user picks one.
    m_category->setCurrentIndex(m_categoryId ? m_category->findData(*m_categoryId) : 0);
    connect(m_category, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_category->itemData(index);
        m_categoryId = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
    });
    QWidget *categoryField = textField(QStringLiteral("商品分类"), false, nullptr, QString(), 0, QString(), nullptr);
    static_cast<QVBoxLayout *>(categoryField->layout())->insertWidget(2, m_category);
    m_category->setParent(categoryField);
    m_unit = text(QStringLiteral("productFormUnit"), p ? p->unit : std::nullopt);
    pair(categoryField,
         textField(QStringLiteral("单位"), false, m_unit, QStringLiteral("个 / 瓶 / 箱"), 50, QString(), nullptr));

    m_barcode = text(QStringLiteral("productFormBarcode"), p ? p->barcode : std::nullopt);
    filterInput(m_barcode, [](QChar ch) { return !ch.isSpace(); });
    m_productCode = text(QStringLiteral("productFormCode"), p ? p->productCode : std::nullopt);
    pair(textField(QStringLiteral("条码"), false, m_barcode, QStringLiteral("扫码枪可直接扫入"), 100,
                   QStringLiteral("同门店内不可重复"), nullptr),
         textField(QStringLiteral("商品编码"), false, m_productCode, QStringLiteral("选填，内部编码"), 100, QString(),
                   nullptr));

    m_spec = text(QStringLiteral("productFormSpec"), p ? p->spec : std::nullopt);
    pair(textField(QStringLiteral("规格"), false, m_spec, QStringLiteral("如 500ml / 2.5kg"), 255, QString(), nullptr),
         numberField(QStringLiteral("库存预警数量"), NumberField::alert, QStringLiteral("0"), false,
                     QStringLiteral("低于该数量时提醒补货"), p ? std::optional(p->alertQuantity) : std::nullopt));

    section(QStringLiteral("价格"), false);
    pair(numberField(QStringLiteral("成本价"), NumberField::cost, QStringLiteral("0.00"), false, QString(),
                     p ? std::optional(p->costPrice) : std::nullopt),
         numberField(QStringLiteral("零售价"), NumberField::retail, QStringLiteral("零售价"), true, QString(),
                     p ? std::optional(p->retailPrice) : std::nullopt));
    pair(numberField(QStringLiteral("批发价"), NumberField::wholesale, QStringLiteral("0.00"), false, QString(),
                     p ? std::optional(p->wholesalePrice) : std::nullopt),
         numberField(QStringLiteral("工时/服务费"), NumberField::labor, QStringLiteral("0.00"), false, QString(),
                     p ? std::optional(p->laborPrice) : std::nullopt));
    for (NumberInput &input : m_numbers) {
        static const char *names[] = {"productFormCost", "productFormRetail", "productFormWholesale",
                                      "productFormLabor", "productFormAlert"};
        input.edit->setObjectName(QLatin1String(names[int(input.field)]));
        input.errorLabel->setObjectName(QLatin1String(names[int(input.field)]) + QStringLiteral("Error"));
        if (input.field == NumberField::cost || input.field == NumberField::retail)
            connect(input.edit, &QLineEdit::textChanged, this, &ProductFormDialog::updateMargin);
    }
    m_nameError->setObjectName(QStringLiteral("productFormNameError"));
    auto *margin = new Banner(QStringLiteral("productFormMargin"), form);
    m_margin = margin->text();
    m_marginBanner = margin;
    col->addWidget(margin);
    col->addSpacing(12);

    section(QStringLiteral("其他"), false);
    m_desc = new QPlainTextEdit;
    m_desc->setObjectName(QStringLiteral("productFormDesc"));
    m_desc->setPlainText(p ? p->descCn.value_or(QString()) : QString());
    m_desc->setTabChangesFocus(true);
    m_desc->setFixedHeight(QFontMetrics(m_desc->font()).lineSpacing() * 3 + 20);
    QWidget *descField = textField(QStringLiteral("商品描述"), false, nullptr, QString(), 0, QString(), nullptr);
    m_desc->setPlaceholderText(QStringLiteral("选填"));
    static_cast<QVBoxLayout *>(descField->layout())->insertWidget(2, m_desc);
    m_desc->setParent(descField);
    col->addWidget(descField);
    col->addSpacing(8);

    auto *switchRow = new QHBoxLayout;
    auto *switchText = new QVBoxLayout;
    switchText->setSpacing(2);
    switchText->addWidget(erpLabel(QStringLiteral("上架销售"), ErpText::bodySmall().withWeight(500), theme.text, form));
    switchText->addWidget(erpLabel(QStringLiteral("下架后收银台不再显示该商品，历史单据不受影响"),
                                   ErpText::micro().withWeight(400), c.textFaint, form));
    switchRow->addLayout(switchText, 1);
    m_status = new QCheckBox(form);
    m_status->setObjectName(QStringLiteral("productFormStatus"));
    m_status->setChecked(m_active);
    m_status->setToolTip(QStringLiteral("上架销售"));
    connect(m_status, &QCheckBox::toggled, this, [this](bool on) { m_active = on; });
    switchRow->addWidget(m_status);
    col->addLayout(switchRow);
    col->addStretch(1);
    scroll->setWidget(form);
    root->addWidget(scroll, 1);

    // Buttons.
    const ErpDialogButtons buttons =
        erpAddDialogFoot(root, this, isEdit() ? QStringLiteral("保存修改") : QStringLiteral("创建商品"), 16);
    m_cancel = buttons.cancel;
    m_save = buttons.submit;
    m_saveRing = buttons.ring;
    m_cancel->setObjectName(QStringLiteral("productFormCancel"));
    m_save->setObjectName(QStringLiteral("productFormSave"));
    m_saveRing->setObjectName(QStringLiteral("productFormBusy"));
    connect(m_cancel, &QPushButton::clicked, this, &ProductFormDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    m_name->setFocus();
}

double ProductFormDialog::readNumber(const NumberInput &input) const
{
    // A field left as loaded sends the stored number itself.
    if (isEdit() && input.edit->text() == input.initialText)
        return input.initialValue;
    return parseDecimalText(input.edit->text().trimmed()).value_or(0);
}

std::optional<QString> ProductFormDialog::checkNumber(const NumberInput &input) const
{
    const QString t = input.edit->text().trimmed();
    if (t.isEmpty())
        return input.required ? std::optional(QStringLiteral("请填写") + input.hint) : std::nullopt;
    const std::optional<double> v = parseDecimalText(t);
    if (!v)
        return QStringLiteral("请输入数字");
    if (*v < 0)
        return QStringLiteral("不能为负数");
    return std::nullopt;
}

bool ProductFormDialog::validate()
{
    bool ok = true;
    std::optional<QString> nameError;
    const QString name = trimmedOf(m_name);
    if (name.isEmpty())
        nameError = QStringLiteral("请输入商品名称");
    else if (name.size() > 255)
        nameError = QStringLiteral("不能超过 255 个字符");
    showError(m_nameError, nameError);
    ok = ok && !nameError;
    for (const NumberInput &input : m_numbers) {
        const std::optional<QString> error = checkNumber(input);
        showError(input.errorLabel, error);
        ok = ok && !error;
    }
    return ok;
}

QJsonObject ProductFormDialog::body() const
{
    auto number = [this](NumberField field) {
        for (const NumberInput &input : m_numbers)
            if (input.field == field)
                return readNumber(input);
        return 0.0;
    };
    return QJsonObject{
        {QStringLiteral("store_id"), QJsonValue(qint64(m_storeId))},
        {QStringLiteral("name"), trimmedOf(m_name)},
        {QStringLiteral("name_ug"), trimmedOf(m_nameUg)},
        {QStringLiteral("category_id"),
         m_categoryId ? QJsonValue(qint64(*m_categoryId)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("barcode"), trimmedOf(m_barcode)},
        {QStringLiteral("product_code"), trimmedOf(m_productCode)},
        {QStringLiteral("spec"), trimmedOf(m_spec)},
        {QStringLiteral("unit"), trimmedOf(m_unit)},
        {QStringLiteral("cost_price"), number(NumberField::cost)},
        {QStringLiteral("retail_price"), number(NumberField::retail)},
        {QStringLiteral("wholesale_price"), number(NumberField::wholesale)},
        {QStringLiteral("labor_price"), number(NumberField::labor)},
        {QStringLiteral("alert_quantity"), number(NumberField::alert)},
        {QStringLiteral("desc_cn"), m_desc->toPlainText().trimmed()},
        {QStringLiteral("status"), m_active},
    };
}

void ProductFormDialog::updateMargin()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    double cost = 0, retail = 0;
    for (const NumberInput &input : m_numbers) {
        if (input.field == NumberField::cost)
            cost = readNumber(input);
        else if (input.field == NumberField::retail)
            retail = readNumber(input);
    }
    auto *banner = static_cast<Banner *>(m_marginBanner);
    const QString text = marginText(cost, retail);
    if (cost <= 0 && retail > 0)
        banner->setContent(text, c.warningColor, c.warningBg, QStringLiteral("info"), QStringLiteral("warning"));
    else if (cost <= 0)
        banner->setContent(text, c.warningColor, c.warningBg, QStringLiteral("info"), QStringLiteral("warning"));
    else if (retail <= 0)
        banner->setContent(text, c.textMuted, c.infoBg, QStringLiteral("info"), QStringLiteral("info"));
    else if (std::llround(retail * 100) - std::llround(cost * 100) < 0)
        banner->setContent(text, c.dangerColor, c.dangerBg, QStringLiteral("trending_down"), QStringLiteral("danger"));
    else
        banner->setContent(text, c.successColor, c.successBg, QStringLiteral("trending_up"), QStringLiteral("success"));
}

void ProductFormDialog::redraw()
{
    m_banner->setVisible(m_error.has_value());
    m_bannerSpace->setVisible(m_error.has_value());
    m_bannerText->setText(m_error.value_or(QString()));
    setDismissBlocked(m_saving);
    m_close->setEnabled(!m_saving);
    m_cancel->setEnabled(!m_saving);
    m_save->setEnabled(!m_saving);
    m_save->setText(m_saving ? QString() : (isEdit() ? QStringLiteral("保存修改") : QStringLiteral("创建商品")));
    m_saveRing->setVisible(m_saving);
}

QCoro::Task<void> ProductFormDialog::save()
{
    if (m_saving)
        co_return;
    if (!validate())
        co_return;
    if (!m_controller)
        co_return;
    m_saving = true;
    m_error.reset();
    redraw();

    const QJsonObject payload = body();
    QPointer<ProductFormDialog> self(this);
    ProductListController *controller = m_controller.data();
    ApiResult result;
    if (isEdit())
        result = co_await controller->update(m_product->id, payload);
    else
        result = co_await controller->create(payload);
    if (!self)
        co_return;
    m_saving = false;
    if (result.ok()) {
        redraw();
        accept();
        co_return;
    }
    m_error = result.userMessage();
    redraw();
}

QCoro::Task<bool> ProductFormDialog::ask(QWidget *parent, ProductListController *controller,
                                         std::optional<Product> product, qint64 storeId)
{
    QPointer<ProductFormDialog> dialog = new ProductFormDialog(controller, std::move(product), storeId, parent);
    const int result = co_await erpAwaitDialog(dialog.data());
    const bool saved = result == QDialog::Accepted;
    if (dialog)
        dialog->deleteLater();
    co_return saved;
}
