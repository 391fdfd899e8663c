/*
 * Builds the product form, fills it from an optional product, and turns it back into a JSON body
 * for the controller. The presence of a product decides between create and update. Number inputs
 * live in a list of records that filling, checking, margin preview and body building share, found
 * by their field tag and not by position. A submit click runs the field checks, then builds the
 * body, awaits the controller and turns the reply into a form outcome. Category and sale state are
 * kept in members that the widgets' handlers update, so the body does not read those two widgets.
 */
#include "product_form_dialog.h"

#include "app/screens/list/master_form_dialog.h"
#include "app/state/products/product_list_controller.h"
#include "erp_core/util/json_readers.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QCheckBox>
#include <QComboBox>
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
// The name check and the body both read through this, so a name of blanks only fails as empty, and
// the text sent carries no outer whitespace.
QString trimmedOf(const QLineEdit *edit)
{
    return edit->text().trimmed();
}
} // namespace

// Zero, infinity and NaN give an empty text just like a missing value, so the field shows its hint
// instead. 12.5 gives "12.5" and 3.0 gives "3".
QString ProductFormDialog::numText(std::optional<double> value)
{
    if (!value || *value == 0 || !std::isfinite(*value))
        return QString();
    // Fixed notation (the field takes digits and "." only), as short as reads back to the same number.
    return QString::number(*value, 'f', QLocale::FloatingPointShortest);
}

// The tests must stay in step with marginText, which words the same cases: a missing cost is
// decided first, then a missing retail price, then the sign. Selling at exactly cost counts as
// success: 10 against 10 leaves a margin of 0, which is not below 0.
ErpBannerTone ProductFormDialog::marginTone(double cost, double retail)
{
    // Holds with or without a retail price; marginText tells those two apart, the tone does not.
    if (cost <= 0)
        return ErpBannerTone::warning;
    if (retail <= 0)
        return ErpBannerTone::info;
    return retail - cost < 0 ? ErpBannerTone::danger : ErpBannerTone::success;
}

// The static text half of the preview, free of any widget state. The early returns leave only cost
// and retail both above zero, which the division by retail further down depends on.
QString ProductFormDialog::marginText(double cost, double retail)
{
    if (cost <= 0 && retail > 0)
        return QStringLiteral("未填成本价，无法计算毛利。补上成本价后才能统计利润。");
    if (cost <= 0)
        return QStringLiteral("填写成本价与零售价后可实时查看毛利。");
    if (retail <= 0)
        return QStringLiteral("请填写零售价");
    // From the numbers as read, like the detail card: rounding each price to cents first would shift the
    // rate (0.125 / 0.3) and hide a loss of less than a cent.
    const double margin = retail - cost;
    // Signs as shown: a loss under a cent reads 0.00 (0.0%), and the warning still says the price is below cost.
    const QString rate = ErpMoney::formatNumber(margin / retail * 100, 1);
    // Cost 6 and retail 8 give a margin of 2 and 2 / 8 * 100 = 25, shown as 2.00 and 25.0%. The
    // rate is a share of the retail price, not a markup on cost, which would be 33.3%.
    const QString amount = ErpMoney::formatNumber(margin, 2);
    // Tests the unrounded margin, the same sign marginTone uses, so the question and the danger
    // tone appear together.
    if (margin < 0)
        return QStringLiteral("毛利 ") + amount + QStringLiteral("（") + rate +
               QStringLiteral("%），零售价低于成本价，确认无误？");
    return QStringLiteral("毛利 ") + amount + QStringLiteral("，毛利率 ") + rate + QStringLiteral("%");
}

// The product is moved into the member, so everything after the initializer list has to read
// m_product and not the parameter.
ProductFormDialog::ProductFormDialog(ProductListController *controller, std::optional<Product> product, qint64 storeId,
                                     QWidget *parent)
    : ErpDialogFrame(720, 800, 20, parent)
    , m_controller(controller)
    , m_product(std::move(product))
    , m_storeId(storeId)
{
    setObjectName(QStringLiteral("productFormDialog"));
    // Must run before buildUi, which selects the category and sets the check box from these two
    // members. A new product keeps the defaults: no category, on sale.
    if (m_product) {
        m_categoryId = m_product->categoryId;
        m_active = m_product->status == ProductStatus::active;
    }
    buildUi();
    // The price texts are set before their change signals are connected, so the first preview has
    // to be asked for here.
    updateMargin();
}

ProductFormDialog::~ProductFormDialog() = default;

// Wraps an edit in its labelled field. Only a field with a limit above 0 joins m_limited, the list
// validate checks for length; number fields pass 0 and are bounded by value in checkNumber
// instead.
ErpField *ProductFormDialog::textField(const QString &label, QLineEdit *edit, const QString &hint, int limit,
                                       bool required, const QString &note)
{
    edit->setPlaceholderText(hint);
    edit->setMinimumHeight(ErpMetrics::fieldHeight);
    auto *field = new ErpField(label, edit, {.required = required, .note = note, .maxLength = limit});
    if (limit > 0)
        m_limited.append(field);
    return field;
}

// Creates one number input and records what is needed to read it back later. Both the initial
// value and its text are kept, because readNumber recognises an untouched field by comparing
// texts.
ErpField *ProductFormDialog::numberField(const QString &label, NumberField field, const QString &hint, bool required,
                                         const QString &note, std::optional<double> initial)
{
    auto *edit = new QLineEdit;
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    NumberInput input;
    input.field = field;
    input.edit = edit;
    input.hint = hint;
    input.required = required;
    // Without a product the value is 0 and the text empty, and an empty number field is also sent
    // as 0.
    input.initialValue = initial.value_or(0);
    input.initialText = numText(initial);
    edit->setText(input.initialText);
    // The filter only looks at single characters, so a text such as "1.2.3" can still be typed;
    // checkNumber decides whether the whole is a number.
    erpFilterInput(edit, [](QChar ch) { return (ch >= u'0' && ch <= u'9') || ch == u'.'; });
    input.box = textField(label, edit, hint, 0, required, note);
    // The list stores a copy, so the record must be complete, box included, before it is appended.
    m_numbers.append(input);
    return input.box;
}

// Builds the form from top to bottom and connects its handlers. Each section is added to the same
// column, so the order of the statements is the order on screen.
void ProductFormDialog::buildUi()
{
    const ErpThemeData &theme = ErpTheme::current();
    const ErpSemanticColors &c = theme.semantic;
    // Null for a new product; every initial value below is chosen by testing this pointer.
    const Product *p = m_product ? &*m_product : nullptr;

    auto *icon = new QLabel;
    icon->setPixmap(
        ErpIcons::pixmap(isEdit() ? QStringLiteral("edit_note") : QStringLiteral("inventory_2"), c.infoColor, 22, 2.0));
    addHeader(icon, isEdit() ? QStringLiteral("编辑商品") : QStringLiteral("新增商品"), QMargins(20, 16, 12, 14), 10)
        ->setObjectName(QStringLiteral("productFormTitle"));
    closeButton()->setObjectName(QStringLiteral("productFormClose"));

    QVBoxLayout *col = addBody(QMargins(20, 16, 20, 16), true);
    banner()->setObjectName(QStringLiteral("productFormError"));
    bodyScroll()->setObjectName(QStringLiteral("productFormScroll"));
    QWidget *form = bodyScroll()->widget();

    // Adds a section title. The first one gets no gap above it, since the body's margin already
    // provides one.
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
    // Puts two fields side by side at equal width. Aligning both to the top keeps the labels level
    // when one field is taller, for example because it carries a note.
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
    // Built in a statement of its own, ahead of the pair call. C++ leaves the order in which call
    // arguments are evaluated open, so building it inside the call could put the other name field
    // first in m_limited.
    m_nameField = textField(QStringLiteral("商品名称"), m_name, QStringLiteral("必填"), 255, true);
    m_nameField->errorLabel()->setObjectName(QStringLiteral("productFormNameError"));
    pair(m_nameField, textField(QStringLiteral("维吾尔语名称"), m_nameUg, QStringLiteral("选填"), 255));

    m_category = new QComboBox;
    m_category->setObjectName(QStringLiteral("productFormCategory"));
    m_category->setMinimumHeight(ErpMetrics::fieldHeight);
    m_category->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_category->setMinimumContentsLength(8);
    // This entry carries no data, so picking it yields an invalid QVariant, which the handler
    // below turns into "no category".
    m_category->addItem(QStringLiteral("不分类"));
    if (m_controller) {
        for (const ProductCategory &cat : m_controller->categories())
            m_category->addItem(cat.name, cat.id);
    }
    // A category that is not among the options shows no choice and is kept unless the user picks one.
    m_category->setCurrentIndex(m_categoryId ? m_category->findData(*m_categoryId) : 0);
    // QComboBox emits activated only when the user picks an entry, not on setCurrentIndex.
    // Listening to currentIndexChanged instead would let code that sets the index overwrite the
    // loaded category.
    connect(m_category, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_category->itemData(index);
        m_categoryId = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
    });
    m_unit = text(QStringLiteral("productFormUnit"), p ? p->unit : std::nullopt);
    pair(new ErpField(QStringLiteral("商品分类"), m_category),
         textField(QStringLiteral("单位"), m_unit, QStringLiteral("个 / 瓶 / 箱"), 50));

    m_barcode = text(QStringLiteral("productFormBarcode"), p ? p->barcode : std::nullopt);
    // Refuses whitespace anywhere in the barcode; the trimming in body would only remove it at the
    // ends.
    erpFilterInput(m_barcode, [](QChar ch) { return !ch.isSpace(); });
    m_productCode = text(QStringLiteral("productFormCode"), p ? p->productCode : std::nullopt);
    pair(textField(QStringLiteral("条码"), m_barcode, QStringLiteral("扫码枪可直接扫入"), 100, false,
                   QStringLiteral("同门店内不可重复")),
         textField(QStringLiteral("商品编码"), m_productCode, QStringLiteral("选填，内部编码"), 100));

    m_spec = text(QStringLiteral("productFormSpec"), p ? p->spec : std::nullopt);
    pair(textField(QStringLiteral("规格"), m_spec, QStringLiteral("如 500ml / 2.5kg"), 255),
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
    // Runs once all five inputs exist. Their order in m_numbers is not fixed, because pairs create
    // them inside call arguments, so the name is picked by the field tag.
    for (NumberInput &input : m_numbers) {
        // Indexed by the enum's integer value, so this array must keep the order of NumberField:
        // alert is 4 and takes the last name.
        static const char *names[] = {"productFormCost", "productFormRetail", "productFormWholesale",
                                      "productFormLabor", "productFormAlert"};
        input.edit->setObjectName(QLatin1String(names[int(input.field)]));
        input.box->errorLabel()->setObjectName(QLatin1String(names[int(input.field)]) + QStringLiteral("Error"));
        // Only these two prices enter the margin; the other number fields do not refresh it.
        if (input.field == NumberField::cost || input.field == NumberField::retail)
            connect(input.edit, &QLineEdit::textChanged, this, &ProductFormDialog::updateMargin);
    }
    m_margin = new ErpBanner(form);
    m_margin->setObjectName(QStringLiteral("productFormMargin"));
    col->addWidget(m_margin);
    col->addSpacing(12);

    section(QStringLiteral("其他"), false);
    m_desc = new QPlainTextEdit;
    m_desc->setObjectName(QStringLiteral("productFormDesc"));
    m_desc->setPlainText(p ? p->descCn.value_or(QString()) : QString());
    // Tab moves on to the next control instead of inserting a tab character into the description.
    m_desc->setTabChangesFocus(true);
    m_desc->setPlaceholderText(QStringLiteral("选填"));
    // Room for three lines of text plus 20 pixels; longer text scrolls inside the field.
    m_desc->setFixedHeight(QFontMetrics(m_desc->font()).lineSpacing() * 3 + 20);
    col->addWidget(new ErpField(QStringLiteral("商品描述"), m_desc));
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
    // Connected after setChecked, so m_active changes only on later toggles. The body sends this
    // member.
    connect(m_status, &QCheckBox::toggled, this, [this](bool on) { m_active = on; });
    switchRow->addWidget(m_status);
    col->addLayout(switchRow);
    col->addStretch(1);

    const ErpDialogButtons buttons = addFoot(isEdit() ? QStringLiteral("保存修改") : QStringLiteral("创建商品"), 16);
    buttons.cancel->setObjectName(QStringLiteral("productFormCancel"));
    buttons.submit->setObjectName(QStringLiteral("productFormSave"));
    buttons.ring->setObjectName(QStringLiteral("productFormBusy"));
    // QCoro starts the coroutine at once and lets it run on after the returned task is dropped, so
    // the click handler need not hold it.
    connect(buttons.submit, &QPushButton::clicked, this, [this] { save(); });
    m_name->setFocus();
}

// Turns a field into the number to send. Text that does not parse, including an empty field,
// becomes 0, so save relies on validate having refused bad text first; the preview calls this
// unchecked while the user types.
double ProductFormDialog::readNumber(const NumberInput &input) const
{
    // A field left as loaded sends the stored number itself.
    if (isEdit() && input.edit->text() == input.initialText)
        return input.initialValue;
    return parseDecimalText(input.edit->text().trimmed()).value_or(0);
}

// Returns the error text for one field, or nothing when it passes. It looks at the text, not at
// the value readNumber would return.
std::optional<QString> ProductFormDialog::checkNumber(const NumberInput &input) const
{
    const QString t = input.edit->text().trimmed();
    // Only emptiness depends on the required flag. A typed 0 passes, even in a required field.
    if (t.isEmpty())
        return input.required ? std::optional(QStringLiteral("请填写") + input.hint) : std::nullopt;
    const std::optional<double> v = parseDecimalText(t);
    if (!v)
        return QStringLiteral("请输入数字");
    if (*v < 0)
        return QStringLiteral("不能为负数");
    // The limit itself is allowed; only a greater number is refused.
    if (*v > kNumberLimit)
        return QStringLiteral("不能超过 999,999,999.99");
    return std::nullopt;
}

// Goes through every field without stopping at the first failure, so all error texts show at once.
bool ProductFormDialog::validate()
{
    bool ok = true;
    // Every limited text field, the name first: its emptiness is said before its length.
    for (ErpField *field : std::as_const(m_limited))
        ok = !field->checkLength() && ok;
    // Comes after the length loop so that its text is the last one set on the name field.
    if (trimmedOf(m_name).isEmpty()) {
        m_nameField->setError(QStringLiteral("请输入商品名称"));
        ok = false;
    }
    for (const NumberInput &input : std::as_const(m_numbers)) {
        const std::optional<QString> error = checkNumber(input);
        // Passed on even when there is no error, so the field gets the result of this check and
        // not that of an earlier save.
        input.box->setError(error);
        ok = ok && !error;
    }
    return ok;
}

// Text left empty is sent as an empty string and not left out, so clearing a field reaches the
// server; only a missing category is sent as null. Edit and create use the same keys, and the
// record's id travels separately as an argument of update.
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

// Recomputes the preview from the two prices as they would be sent, so an untouched price enters
// with its stored precision.
void ProductFormDialog::updateMargin()
{
    double cost = 0, retail = 0;
    for (const NumberInput &input : std::as_const(m_numbers)) {
        if (input.field == NumberField::cost)
            cost = readNumber(input);
        else if (input.field == NumberField::retail)
            retail = readNumber(input);
    }
    // Tone and text come from the same two numbers. The info icon stands for both incomplete
    // cases, a missing cost and a missing retail price.
    const ErpBannerTone tone = marginTone(cost, retail);
    QString icon = QStringLiteral("info");
    if (tone == ErpBannerTone::danger)
        icon = QStringLiteral("trending_down");
    else if (tone == ErpBannerTone::success)
        icon = QStringLiteral("trending_up");
    m_margin->showMessage(marginText(cost, retail), tone, icon);
}

// Reads the banner rather than a copy of the message, so the result is what the user sees; an
// empty banner means no refusal.
std::optional<QString> ProductFormDialog::error() const
{
    const QString text = banner()->text();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The busy test comes first, so a second click during a running request neither checks the fields
// again nor sends twice. validate runs before the controller test, so field errors show even when
// the controller is gone.
QCoro::Task<void> ProductFormDialog::save()
{
    // The banner stays until a save passes the field checks.
    if (isBusy() || !validate() || !m_controller)
        co_return;
    co_await runSave([this] { return send(); });
}

// Sends the form once and returns the outcome to runSave. All that is needed after the await is
// copied into locals first, so the code that resumes does not read the dialog's members.
QCoro::Task<FormOutcome> ProductFormDialog::send()
{
    const QJsonObject payload = body();
    ProductListController *controller = m_controller.data();
    // A QPointer becomes null when the controller is destroyed, so data() read after the await
    // gives either the live list or null, where the raw pointer could dangle.
    const QPointer<ProductListController> list = m_controller;
    const bool editing = isEdit();
    // m_product is read only when editing, since a new product leaves the optional empty.
    const qint64 id = editing ? m_product->id : 0;
    // One co_await per branch: GCC 12 destroys a conditional's task too early inside a co_await.
    ApiResult result;
    if (editing)
        result = co_await controller->update(id, payload);
    else
        result = co_await controller->create(payload);
    FormOutcome outcome = co_await MasterFormDialog::outcomeOver(std::move(result), list.data());
    co_return outcome;
}

// Not a coroutine itself: it passes on the task of erpAskAccepted, so the arguments need not
// outlive this call.
QCoro::Task<bool> ProductFormDialog::ask(QWidget *parent, ProductListController *controller,
                                         std::optional<Product> product, qint64 storeId)
{
    return erpAskAccepted(new ProductFormDialog(controller, std::move(product), storeId, parent));
}
