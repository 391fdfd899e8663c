/*
 * Builds the form for a new or an existing customer, checks the input and sends it. The
 * constructor copies type, member level and credit level into members, and the pickers write the
 * user's choices back there, while texts are read from their inputs when needed. validate() puts
 * the messages under the fields, and onSubmit() sends what body() collects: as an update when a
 * record was given, as a create otherwise.
 */
#include "customer_form_dialog.h"

#include "app/screens/list/master_cells.h"
#include "app/state/customers/customer_list_controller.h"
#include "app/utils/number_checks.h"
#include "erp_core/util/json_readers.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

namespace {
// Given to the name input and tested again in nameError(), so both work with the same bound.
constexpr int kNameMax = 120;

// QChar::isDigit() would also accept digits of other scripts. The phone filter and the count in
// phoneError() share this narrower test, so they agree on what a digit is.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Enter moves on to the next input, as a form is filled in.
void enterMovesOn(QLineEdit *edit, QWidget *next)
{
    // The next widget is the context of the connection, so the captured pointer is not used after
    // that widget is destroyed.
    QObject::connect(edit, &QLineEdit::returnPressed, next, [next] { next->setFocus(Qt::TabFocusReason); });
}

QComboBox *picker(const QString &name)
{
    auto *box = new QComboBox;
    box->setObjectName(name);
    MasterFormDialog::deco(box);
    return box;
}
} // namespace

// The base class is initialised before the members, so the titles can still ask whether a customer
// was given; the move into m_customer comes after that.
CustomerFormDialog::CustomerFormDialog(std::optional<Customer> customer, CustomerListController &controller,
                                       QWidget *parent)
    : MasterFormDialog(customer ? QStringLiteral("编辑客户") : QStringLiteral("新增客户"),
                       customer ? QStringLiteral("edit") : QStringLiteral("person_add"), {},
                       customer ? QStringLiteral("保存修改") : QStringLiteral("创建客户"), 620, parent)
    , m_customer(std::move(customer))
    , m_controller(controller)
{
    setObjectName(QStringLiteral("customerFormDialog"));
    // An empty Customer lets the inputs below be filled in one way for both cases. Where a new
    // customer needs a start value of its own, such as retail or enabled, m_customer is asked
    // instead.
    const Customer c = m_customer.value_or(Customer{});
    m_locked = m_customer && c.locked;
    m_type = m_customer ? c.type : CustomerType::retail;
    m_memberLevelId = m_customer ? c.memberLevelId : 0;
    m_creditLevel = m_customer ? c.creditLevel : QString();
    const ErpSemanticColors &sem = ErpTheme::semantic();

    if (m_locked) {
        auto *lock = new QLabel;
        lock->setObjectName(QStringLiteral("customerLock"));
        lock->setPixmap(ErpIcons::pixmap(QStringLiteral("lock"), sem.textFaint, 16, devicePixelRatioF()));
        lock->setToolTip(QStringLiteral("散客是系统保留记录，姓名与类型不可修改"));
        setHeaderTrailing(lock);
    }

    using master_cells::input;
    m_name = input(c.name, QStringLiteral("例如：张三 / 某某商贸"), kNameMax, QStringLiteral("customerName"));
    m_name->setEnabled(!m_locked);
    m_nameUg = input(c.nameUg, QStringLiteral("选填"), 100, QStringLiteral("customerNameUg"));
    m_phone = input(c.phone, QStringLiteral("手机号 / 座机"), 30, QStringLiteral("customerPhone"));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Separators may be typed here, but phoneError() does not count them.
    erpFilterInput(m_phone, [](QChar ch) {
        return isAsciiDigit(ch) || ch == QLatin1Char('+') || ch == QLatin1Char('-') || ch.isSpace();
    });

    m_typeBox = picker(QStringLiteral("customerType"));
    for (CustomerType t : customerTypes())
        m_typeBox->addItem(customerTypeLabel(t), int(t));
    // The entries were added in the order of customerTypes(), so the position in that list is also
    // the index in the box.
    m_typeBox->setCurrentIndex(int(customerTypes().indexOf(m_type)));
    m_typeBox->setEnabled(!m_locked);
    // activated reports a choice by the user and stays silent on setCurrentIndex(). Filling the
    // boxes and moving the level box in followType() therefore do not overwrite the stored
    // choices.
    connect(m_typeBox, &QComboBox::activated, this, &CustomerFormDialog::chooseType);
    enterMovesOn(m_name, m_nameUg);
    enterMovesOn(m_nameUg, m_phone);
    enterMovesOn(m_phone, m_typeBox);

    m_levelBox = picker(QStringLiteral("customerMemberLevel"));
    // 0 is also what m_memberLevelId holds while no level is set, so followType() finds this entry
    // for it. Options of 0 or below are left out next, which keeps the value unique.
    m_levelBox->addItem(QStringLiteral("不设置"), qint64(0));
    for (const CustomerOption &o : m_controller.levels())
        if (o.intValue() > 0)
            m_levelBox->addItem(o.label, o.intValue());
    // If level 7 is missing from the options and the record has no name for it, the added entry
    // reads "等级 #7".
    if (m_memberLevelId > 0 && m_levelBox->findData(m_memberLevelId) < 0) {
        // A level the options no longer offer stays stored until another is chosen.
        const QString name =
            c.memberLevel.isEmpty() ? QStringLiteral("等级 #") + QString::number(m_memberLevelId) : c.memberLevel;
        m_levelBox->addItem(name, m_memberLevelId);
    }
    connect(m_levelBox, &QComboBox::activated, this,
            [this](int index) { m_memberLevelId = m_levelBox->itemData(index).toLongLong(); });

    // A limit of 0 is shown as an empty input, and body() turns an empty input back into 0, so
    // saving without a change keeps the value.
    m_creditLimit = input(c.creditLimit > 0 ? numText(c.creditLimit) : QString(), QStringLiteral("0.00"), 0,
                          QStringLiteral("customerCreditLimit"));
    m_creditLimit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    erpDecimalInput(m_creditLimit);

    m_creditLevelBox = picker(QStringLiteral("customerCreditLevel"));
    for (const CustomerOption &o : m_controller.creditLevels())
        m_creditLevelBox->addItem(o.label, o.value);
    // Without this entry findData() would return -1, and the box would look unset while
    // m_creditLevel still held a code that body() sends.
    if (!m_creditLevel.isEmpty() && m_creditLevelBox->findData(m_creditLevel) < 0)
        m_creditLevelBox->addItem(m_creditLevel, m_creditLevel);
    // "不设置" while none is set, as the member level beside it says; no entry clears one.
    m_creditLevelBox->setPlaceholderText(QStringLiteral("不设置"));
    // A combo box selects the first entry added to it by itself, so -1 has to be set for the
    // placeholder to show.
    m_creditLevelBox->setCurrentIndex(m_creditLevel.isEmpty() ? -1 : m_creditLevelBox->findData(m_creditLevel));
    connect(m_creditLevelBox, &QComboBox::activated, this,
            [this](int index) { m_creditLevel = m_creditLevelBox->itemData(index).toString(); });

    m_address = input(c.address, QStringLiteral("选填，用于配送"), 200, QStringLiteral("customerAddress"));
    m_remark = master_cells::textArea(c.remark, QStringLiteral("选填"), 500, QStringLiteral("customerRemark"));
    m_enabled = new MasterSwitchRow(QStringLiteral("启用该客户"),
                                    QStringLiteral("停用后不会出现在下单选择列表，历史单据不受影响"),
                                    m_customer ? c.isActive : true);
    m_enabled->setObjectName(QStringLiteral("customerEnabled"));

    auto field = [](const QString &label, QWidget *input, const QString &name, const QString &note = {},
                    bool required = false) {
        auto *f = new MasterField(label, input, note, required);
        f->setObjectName(name);
        return f;
    };
    m_nameField = field(QStringLiteral("客户姓名"), m_name, QStringLiteral("customerNameField"), {}, true);
    m_phoneField = field(QStringLiteral("联系电话"), m_phone, QStringLiteral("customerPhoneField"));
    m_levelField = field(QStringLiteral("会员等级"), m_levelBox, QStringLiteral("customerMemberLevelField"),
                         QStringLiteral("仅零售客户可设置会员等级"));
    m_creditLimitField = field(QStringLiteral("信用额度"), m_creditLimit, QStringLiteral("customerCreditLimitField"),
                               QStringLiteral("赊账上限，留空表示不限制"));

    if (m_customer) {
        // The record's number, which the points adjustment asks for and no list column but "编号" shows.
        auto *number = new QLabel(QString::number(c.id));
        number->setObjectName(QStringLiteral("customerNumber"));
        number->setFont(ErpText::mono(13).font());
        number->setTextInteractionFlags(Qt::TextSelectableByMouse);
        addField(field(QStringLiteral("客户编号"), number, QStringLiteral("customerNumberField"),
                       QStringLiteral("调整会员积分时填这个编号")));
    }
    addField(masterFieldPair(m_nameField,
                             field(QStringLiteral("维吾尔语名"), m_nameUg, QStringLiteral("customerNameUgField"))));
    addField(masterFieldPair(m_phoneField,
                             field(QStringLiteral("客户类型"), m_typeBox, QStringLiteral("customerTypeField"))));
    addField(m_levelField);
    addField(masterFieldPair(m_creditLimitField, field(QStringLiteral("信用等级"), m_creditLevelBox,
                                                       QStringLiteral("customerCreditLevelField"))));
    addField(field(QStringLiteral("地址"), m_address, QStringLiteral("customerAddressField")));
    addField(field(QStringLiteral("备注"), m_remark, QStringLiteral("customerRemarkField")));
    addField(m_enabled);
    // Comes last, because it needs the level box filled and m_levelField built around it.
    followType();
}

void CustomerFormDialog::chooseType(int index)
{
    // The item data carries the enum value as an int, put there when the box was filled.
    m_type = CustomerType(m_typeBox->itemData(index).toInt());
    // A member level belongs to retail customers; choosing retail again does not bring it back.
    if (m_type != CustomerType::retail)
        m_memberLevelId = 0;
    followType();
}

// Brings the level box in line with m_type and m_memberLevelId. It runs at the end of the
// constructor and after a type is chosen; chooseType() must have cleared the level by then, or the
// box would still show the old one.
void CustomerFormDialog::followType()
{
    const bool retail = m_type == CustomerType::retail;
    // findData() returns -1 for a value it does not know; qMax() turns that into 0, the "不设置"
    // entry.
    m_levelBox->setCurrentIndex(qMax(0, m_levelBox->findData(m_memberLevelId)));
    m_levelBox->setEnabled(retail && !m_locked);
    // The hint is looked up by its object name, and is shown just while the level cannot be set
    // because of the type.
    if (auto *note = m_levelField->findChild<QLabel *>(QStringLiteral("fieldHint")))
        note->setVisible(!retail);
}

QString CustomerFormDialog::numText(double value)
{
    // Fixed notation keeps large amounts out of exponent form: 99999999 comes out as "99999999",
    // not "1e+08".
    QString t = QString::number(value, 'f', 2);
    if (t.endsWith(QLatin1String(".00")))
        t.chop(3);
    return t;
}

// A blank name passes as long as the phone has more than white space in it; whether that phone is
// usable is left to phoneError(). The length is taken after trimming, so outer spaces do not
// count.
std::optional<QString> CustomerFormDialog::nameError(const QString &name, const QString &phone)
{
    const QString n = name.trimmed();
    if (n.isEmpty() && phone.trimmed().isEmpty())
        return QStringLiteral("姓名与电话至少填写一项");
    if (n.size() > kNameMax)
        return erpTooLongMessage(kNameMax);
    return std::nullopt;
}

// An empty phone passes, since a name alone is enough for nameError(). Otherwise the digits
// decide, whatever stands between them: "12-34" has four and is refused, "+86 123" has five and
// passes.
std::optional<QString> CustomerFormDialog::phoneError(const QString &phone)
{
    const QString p = phone.trimmed();
    if (p.isEmpty())
        return std::nullopt;
    qsizetype digits = 0;
    for (QChar ch : p)
        if (isAsciiDigit(ch))
            ++digits;
    if (digits < 5)
        return QStringLiteral("请输入有效的电话");
    return std::nullopt;
}

std::optional<QString> CustomerFormDialog::creditLimitError(const QString &text)
{
    if (std::optional<QString> error = nonNegativeNumberError(text))
        return error;
    // Compares a value that parsed and says nothing about text that did not. The bound itself is
    // allowed: 99999999 passes, 100000000 is refused.
    const std::optional<double> v = parseDecimalText(text.trimmed());
    if (v && *v > kMaxCreditLimit)
        return QStringLiteral("超出允许范围");
    return std::nullopt;
}

// The three checks run before the result is formed, so a save attempt shows their messages
// together and not one at a time. An empty result is handed to its field as well, which tells a
// corrected field that it now passes.
bool CustomerFormDialog::validate()
{
    const std::optional<QString> name = nameError(m_name->text(), m_phone->text());
    const std::optional<QString> phone = phoneError(m_phone->text());
    const std::optional<QString> limit = creditLimitError(m_creditLimit->text());
    m_nameField->setError(name);
    m_phoneField->setError(phone);
    m_creditLimitField->setError(limit);
    return !name && !phone && !limit;
}

QJsonObject CustomerFormDialog::body() const
{
    const QString limit = m_creditLimit->text().trimmed();
    QJsonObject b;
    b.insert(QStringLiteral("name"), m_name->text().trimmed());
    b.insert(QStringLiteral("name_ug"), m_nameUg->text().trimmed());
    b.insert(QStringLiteral("phone"), m_phone->text().trimmed());
    b.insert(QStringLiteral("address"), m_address->text().trimmed());
    b.insert(QStringLiteral("type"), customerTypeCode(m_type));
    // Taken from the member, not from the box. It is 0 after a change to a type other than retail,
    // and otherwise the stored or chosen level, even one the options no longer offer.
    b.insert(QStringLiteral("member_level_id"), m_memberLevelId);
    b.insert(QStringLiteral("credit_level"), m_creditLevel);
    b.insert(QStringLiteral("credit_limit"), limit.isEmpty() ? 0.0 : parseDecimalText(limit).value_or(0.0));
    b.insert(QStringLiteral("remark"), m_remark->toPlainText().trimmed());
    b.insert(QStringLiteral("status"), m_enabled->isOn());
    return b;
}

QCoro::Task<FormOutcome> CustomerFormDialog::onSubmit()
{
    // Collected before the first co_await, so the request carries the values as they stood when
    // the save began, whatever happens to the inputs while it runs.
    const QJsonObject b = body();
    // m_controller is a reference and cannot tell whether its object still exists. This pointer
    // turns null if the controller is destroyed during the request, and outcomeOver() is given
    // that state.
    QPointer<CustomerListController> list(&m_controller);
    ApiResult result;
    if (m_customer)
        result = co_await m_controller.update(m_customer->id, b);
    else
        result = co_await m_controller.create(b);
    FormOutcome outcome = co_await outcomeOver(std::move(result), list.data());
    co_return outcome;
}
