/*
 * Lists the freight templates as painted cards and lets the user create, edit and delete them.
 * config() connects the list frame to the card callbacks, whose clicks lead to edit() or remove().
 * edit() opens a FreightFormDialog and gives it a save callback: onSubmit() validates through
 * check(), then the result travels through saveFrom() and save() to the controller, and the
 * FormOutcome comes back to the dialog. An accepted dialog makes the page read its list again.
 * remove() keeps the id in m_deleting while it works, which disables both actions of that card.
 */
#include "cloud_freight_page.h"

#include "app/screens/cloud/cloud_card_paint.h"
#include "app/screens/cloud/cloud_status_tag.h"
#include "app/screens/list/erp_data_table.h"
#include "app/state/cloud/cloud_page_controllers.h"
#include "app/utils/number_checks.h"
#include "erp_core/util/json_readers.h"
#include "erp_core/util/number_text.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

using namespace cloud_paint;

namespace {
const QColor kBlue = QColor::fromRgba(0xFF0369A1);
const QColor kGrey = QColor::fromRgba(0xFF9AA3AF);
const QString kEdit = QStringLiteral("编辑");
const QString kDelete = QStringLiteral("删除");

// The amounts of a form: an empty field is 0; a shown field was checked before, a hidden one that does not read
// as a number is 0.
double amountOf(const QLineEdit *edit)
{
    return parseDecimalText(edit->text().trimmed()).value_or(0);
}

// "请输入数字" / "不能为负数", or none (an empty field is accepted).
std::optional<QString> amountError(const QLineEdit *edit)
{
    return nonNegativeNumberError(edit->text());
}

// The form asks for the three types it offers; another type gives an empty text.
QString typeChoiceLabel(const QString &type)
{
    if (type == QLatin1String("weight"))
        return QStringLiteral("按重量");
    if (type == QLatin1String("qty"))
        return QStringLiteral("按件数");
    if (type == QLatin1String("fixed"))
        return QStringLiteral("固定金额");
    return QString();
}

// Without a label the raw charge type is shown. layoutOf() measures this text and paintCard()
// paints it, so both go through here.
QString tagLabel(const CloudFreightItem &f)
{
    return f.chargeTypeLabel.isEmpty() ? f.chargeType : f.chargeTypeLabel;
}

// "编辑" and "删除" (in the danger colour), each with its icon; free: no deletion of the template runs.
QList<ErpCellAction> rowActions(bool free)
{
    // The order is fixed: 0 is edit, 1 is delete. layoutOf() and paintCard() pick by these
    // positions, and the card's button list in config() must follow them too. layoutOf() passes
    // true regardless of a running deletion, while paintCard() passes the real state.
    const ErpThemeData &th = ErpTheme::current();
    ErpCellAction edit{QStringLiteral("edit"), kEdit, QStringLiteral("edit"), th.primary, {}, free};
    edit.label = kEdit;
    ErpCellAction remove{QStringLiteral("delete"), kDelete, QStringLiteral("delete"),
                         th.semantic.dangerColor,  {},      free};
    remove.label = kDelete;
    return {edit, remove};
}
} // namespace

// The amounts of both kinds of charging are sent whatever the type is, so a template switched to a
// fixed fee still carries its step amounts.
QJsonObject FreightFormResult::toJson() const
{
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("charge_type"), chargeType},
                       {QStringLiteral("first_weight"), firstWeight},
                       {QStringLiteral("first_fee"), firstFee},
                       {QStringLiteral("extra_weight"), extraWeight},
                       {QStringLiteral("extra_fee"), extraFee},
                       {QStringLiteral("fixed_fee"), fixedFee},
                       {QStringLiteral("free_amount"), freeAmount},
                       {QStringLiteral("is_active"), isActive}};
}

QString FreightFormDialog::numberField(double value)
{
    return numberText(value);
}

// Builds the fields of both kinds of charging once; syncType() then shows those that fit. Without
// an initial template the form starts as a new one: charged by weight, a first weight of 1,
// switched on. m_type, not the combo box, holds the charge type that is saved.
FreightFormDialog::FreightFormDialog(std::optional<CloudFreightItem> initial, QWidget *parent)
    : MasterFormDialog(initial ? QStringLiteral("编辑运费模板") : QStringLiteral("新建运费模板"),
                       QStringLiteral("local_shipping"), {}, QStringLiteral("保存"), 400, parent)
    , m_type(initial ? initial->chargeType : QStringLiteral("weight"))
{
    setObjectName(QStringLiteral("cloudFreightForm"));
    // A new template reads its amounts from a default item, so only the fields whose starting
    // value is set apart for a new one ask whether there is an initial template.
    const CloudFreightItem f = initial.value_or(CloudFreightItem{});
    m_name = new QLineEdit(initial ? f.name : QString());
    m_name->setObjectName(QStringLiteral("cloudFreightName"));
    deco(m_name, QStringLiteral("例：华东地区标准运费"));
    m_nameField = new MasterField(QStringLiteral("模板名称"), m_name);
    addField(m_nameField);

    m_typeBox = new QComboBox;
    m_typeBox->setObjectName(QStringLiteral("cloudFreightType"));
    deco(m_typeBox);
    // The raw type goes in as item data, since findData() looks there and the label is only for
    // reading.
    for (const char *t : {"weight", "qty", "fixed"})
        m_typeBox->addItem(typeChoiceLabel(QLatin1String(t)), QString::fromLatin1(t));
    // A stored charge type the form does not offer stays as it is until another is chosen.
    const int at = m_typeBox->findData(m_type);
    // findData() gives -1 for such a type, which leaves the box without a selection. m_type still
    // holds the stored value, and check() takes the type from there.
    m_typeBox->setCurrentIndex(at);
    // activated comes from the user's choice and not from setCurrentIndex(), so the call in
    // setChargeType() does not come back here.
    connect(m_typeBox, &QComboBox::activated, this, [this](int index) {
        const QString v = m_typeBox->itemData(index).toString();
        setChargeType(v.isEmpty() ? QStringLiteral("weight") : v);
    });
    addField(new MasterField(QStringLiteral("计费方式"), m_typeBox));

    m_fixedFee = amountEdit(QStringLiteral("cloudFreightFixedFee"), f.fixedFee);
    m_fixedFeeField = new MasterField(QStringLiteral("固定运费（元）"), m_fixedFee);
    addField(m_fixedFeeField);

    m_firstWeight = amountEdit(QStringLiteral("cloudFreightFirstWeight"), initial ? f.firstWeight : 1);
    m_firstFee = amountEdit(QStringLiteral("cloudFreightFirstFee"), f.firstFee);
    m_extraWeight = amountEdit(QStringLiteral("cloudFreightExtraWeight"), f.extraWeight);
    m_extraFee = amountEdit(QStringLiteral("cloudFreightExtraFee"), f.extraFee);
    // This label and that of the extra weight depend on the charge type, so they start blank and
    // syncType() fills them in.
    m_firstWeightField = new MasterField(QString(), m_firstWeight);
    m_firstFeeField = new MasterField(QStringLiteral("首费（元）"), m_firstFee);
    m_extraWeightField = new MasterField(QString(), m_extraWeight);
    m_extraFeeField = new MasterField(QStringLiteral("续费（元）"), m_extraFee);
    // The four step fields share one container, so that one call shows or hides them together.
    m_stepRows = new QWidget;
    auto *steps = new QVBoxLayout(m_stepRows);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(8);
    steps->addWidget(masterFieldPair(m_firstWeightField, m_firstFeeField));
    steps->addWidget(masterFieldPair(m_extraWeightField, m_extraFeeField));
    addField(m_stepRows);

    m_freeAmount = amountEdit(QStringLiteral("cloudFreightFreeAmount"), f.freeAmount);
    m_freeAmountField = new MasterField(QStringLiteral("满额包邮（0 表示不包邮）"), m_freeAmount);
    addField(m_freeAmountField);

    m_active = new MasterSwitchRow(QStringLiteral("启用该模板"), QString(), initial ? f.isActive : true);
    m_active->setObjectName(QStringLiteral("cloudFreightActive"));
    addField(m_active);
    // Has to come after the fields are built, because it uses their pointers. Until it runs, the
    // fixed fee and the steps are both part of the form and two labels are blank.
    syncType();
}

// The input hint only suggests a keyboard to input methods; it does not stop other text from being
// typed, so check() still has to validate the field.
QLineEdit *FreightFormDialog::amountEdit(const QString &name, double value)
{
    auto *e = new QLineEdit(numberField(value));
    e->setObjectName(name);
    e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    deco(e, QString());
    return e;
}

// The type is taken over even if the box does not offer it; the box then keeps its selection.
// syncType() comes last because it reads m_type.
void FreightFormDialog::setChargeType(const QString &type)
{
    m_type = type;
    const int at = m_typeBox->findData(type);
    if (at >= 0)
        m_typeBox->setCurrentIndex(at);
    syncType();
}

void FreightFormDialog::syncType()
{
    // Only "fixed" hides the steps. Any other value, an unknown one included, shows them, with the
    // piece labels unless it is "weight". check() makes the same split, and the two must stay in
    // step so that the fields validated are the fields shown.
    const bool fixed = m_type == QLatin1String("fixed");
    const bool weight = m_type == QLatin1String("weight");
    m_fixedFeeField->setVisible(fixed);
    m_stepRows->setVisible(!fixed);
    if (auto *l = m_firstWeightField->findChild<QLabel *>(QStringLiteral("fieldLabel")))
        l->setText(weight ? QStringLiteral("首重 (kg)") : QStringLiteral("首件数"));
    if (auto *l = m_extraWeightField->findChild<QLabel *>(QStringLiteral("fieldLabel")))
        l->setText(weight ? QStringLiteral("续重 (kg)") : QStringLiteral("续件数"));
    // A hidden field's message would stand for a check that is not made.
    for (MasterField *f : {m_fixedFeeField, m_firstWeightField, m_firstFeeField, m_extraWeightField, m_extraFeeField})
        f->setError(std::nullopt);
}

// Gives a result only if the name and the shown amounts pass. It does not stop at the first
// mistake: each of these fields gets its message, or has its old one cleared, in one go.
std::optional<FreightFormResult> FreightFormDialog::check()
{
    bool ok = true;
    const bool blank = m_name->text().trimmed().isEmpty();
    m_nameField->setError(blank ? std::optional<QString>(QStringLiteral("请填写模板名称")) : std::nullopt);
    ok = ok && !blank;
    // Hidden fields are left out, since a message on them could not be seen and would block
    // saving. With the type "fixed" and "abc" left in the first fee, the form still passes, and
    // amountOf() turns that fee into 0.
    QList<MasterField *> shown;
    if (m_type == QLatin1String("fixed"))
        shown = {m_fixedFeeField};
    else
        shown = {m_firstWeightField, m_firstFeeField, m_extraWeightField, m_extraFeeField};
    shown.append(m_freeAmountField);
    for (MasterField *f : shown) {
        // The cast is unchecked and relies on the fields in this list being built around line
        // edits. The field of the type box must not be added to it.
        const std::optional<QString> error = amountError(static_cast<QLineEdit *>(f->input()));
        f->setError(error);
        ok = ok && !error;
    }
    if (!ok)
        return std::nullopt;
    FreightFormResult r;
    r.name = m_name->text().trimmed();
    r.chargeType = m_type;
    r.firstWeight = amountOf(m_firstWeight);
    r.firstFee = amountOf(m_firstFee);
    r.extraWeight = amountOf(m_extraWeight);
    r.extraFee = amountOf(m_extraFee);
    r.fixedFee = amountOf(m_fixedFee);
    r.freeAmount = amountOf(m_freeAmount);
    r.isActive = m_active->isOn();
    return r;
}

// Runs the validation first; with a wrong field, or with no save callback set, nothing is sent.
QCoro::Task<FormOutcome> FreightFormDialog::onSubmit()
{
    const std::optional<FreightFormResult> result = check();
    if (!result)
        co_return FormOutcome::stay();
    if (!m_save)
        co_return FormOutcome::stay();
    // The copy lives in the coroutine's frame, so the callback being awaited does not depend on
    // the member during the wait.
    const Save save = m_save;
    co_return co_await save(*result);
}

// As config() runs before m_flows and m_deleting are constructed, it may only keep the page
// pointer for later.
CloudFreightPage::CloudFreightPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : CloudListScaffold(api, config(this, api), parent)
    , m_flows(new CloudFreightController(api, this))
{
    setObjectName(QStringLiteral("cloudFreightPage"));
    auto *add = erpButton(QStringLiteral("新建模板"), QStringLiteral("add"), ErpButtonKind::filled,
                          QStringLiteral("cloudFreightAdd"), nullptr);
    // No item means a new template; the cards call the same edit() with theirs.
    connect(add, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
    setPageActions({add});
}

CloudFreightPage::Config CloudFreightPage::config(CloudFreightPage *self, ErpApiClient &api)
{
    Config c;
    c.area = QStringLiteral("cloudFreight");
    c.title = QStringLiteral("运费模板");
    c.breadcrumbs = {QStringLiteral("首页"), QStringLiteral("采购管理"), QStringLiteral("运费模板管理")};
    // One request for the whole list: the page and the status are not the templates' business.
    c.fetch = CloudFreightController::fetch(api);
    c.parse = &CloudFreightItem::fromJson;
    // Only the width is known at this point, so the rect has a height of 0 and layoutOf() works
    // out the real one.
    c.card.height = [](const CloudFreightItem &f, int width) { return layoutOf(f, QRect(0, 0, width, 0)).height; };
    c.card.paint = [self](QPainter &p, const QRect &rect, const CloudFreightItem &f, const CloudPage &, int hovered) {
        self->paintCard(p, rect, f, hovered);
    };
    c.card.buttons = [self](const CloudFreightItem &f, const QRect &rect) {
        const CardLayout l = layoutOf(f, rect);
        // Read when the buttons are asked for, so it follows m_deleting. A running deletion blocks
        // editing too, not just a second deletion.
        const bool free = !self->m_deleting.contains(f.id);
        return QList<CardButton>{CardButton{l.edit, [self, f] { self->edit(f); }, free},
                                 CardButton{l.remove, [self, f] { self->remove(f); }, free}};
    };
    c.emptyTitle = QStringLiteral("还没有运费模板");
    c.emptyHint = QStringLiteral("上架商品前先建一个模板，否则无法计算买家运费");
    c.emptyIcon = QStringLiteral("local_shipping");
    return c;
}

// Names at most six provinces. With 8 the text lists the first six and ends in " 等 8 个": the
// number is the total, not the two left out. With exactly six nothing is added.
QString CloudFreightPage::provincesText(const QStringList &provinces)
{
    QString text = QStringLiteral("配送区域：") + provinces.mid(0, 6).join(QStringLiteral("、"));
    if (provinces.size() > 6)
        text += QStringLiteral(" 等 ") + QString::number(provinces.size()) + QStringLiteral(" 个");
    return text;
}

// Computes the places for measuring, painting and clicking alike, so a line added here needs its
// counterpart in paintCard(). Optional lines keep a null rect and take no height. The charge type
// is the first tag, and a second one exists only for a template that is switched off.
CloudFreightPage::CardLayout CloudFreightPage::layoutOf(const CloudFreightItem &f, const QRect &rect)
{
    CardLayout l;
    const int x = rect.left() + kInset;
    const int w = rect.width() - 2 * kInset;
    const QFontMetrics name(nameFont());
    const QFontMetrics small(smallFont());
    int y = rect.top() + kInset;
    // The tags stand at the right of the name, which gives way to them.
    QList<QString> tags{tagLabel(f)};
    if (!f.isActive)
        tags << QStringLiteral("已停用");
    int tagsWidth = 0;
    for (const QString &t : tags)
        tagsWidth += CloudStatusTag::sizeOf(t).width() + 6;
    // Room for the tags is set aside first, a gap of 6 before each. With w at 300 and tags of 50
    // and 40 they need 102, so a long name gets 198; the tags then start at 204 and 260 and the
    // last ends exactly at 300. If the tags alone are wider than the card, the name's width is 0,
    // not negative.
    const int nameWidth = qMax(0, qMin(name.horizontalAdvance(f.name) + 1, w - tagsWidth));
    l.name = QRect(x, y, nameWidth, name.height());
    int tx = x + nameWidth + 6;
    for (const QString &t : tags) {
        const QSize s = CloudStatusTag::sizeOf(t);
        l.tags << QRect(QPoint(tx, y + (name.height() - s.height()) / 2), s);
        tx += s.width() + 6;
    }
    y += name.height() + 6;
    l.rule = QRect(x, y, w, small.height());
    y += small.height() + 4;
    // An amount of 0 means there is no free shipping, so the line is left out.
    if (f.freeAmount > 0) {
        l.free = QRect(x, y, w, small.height());
        y += small.height() + 4;
    }
    if (!f.shipProvinces.isEmpty()) {
        l.provinces = QRect(x, y, w, small.height());
        y += small.height() + 4;
    }
    // The template's two steps are the list's labelled row actions, at the card's right.
    const QList<QRect> actions = ErpDataTableView::actionRects(QRect(x, y + 2, w, ErpDataTableView::kActionSize),
                                                               rowActions(true), Qt::AlignRight);
    l.edit = actions.at(0);
    l.remove = actions.at(1);
    y += 2 + ErpDataTableView::kActionSize;
    // y is a position in the rect's coordinates, so the top is taken off to get a height.
    l.height = y + kInset - rect.top();
    return l;
}

void CloudFreightPage::paintCard(QPainter &p, const QRect &rect, const CloudFreightItem &f, int hovered)
{
    const ErpThemeData &th = ErpTheme::current();
    const ErpSemanticColors &sem = th.semantic;
    const CardLayout l = layoutOf(f, rect);
    card(p, rect, sem.borderColor);
    drawLine(p, l.name, f.name, nameFont(), th.text);
    CloudStatusTag::paint(p, l.tags.at(0).topLeft(), tagLabel(f), kBlue);
    // The second tag's presence stands for the inactive state; layoutOf() decides it, and the text
    // here must be the one measured there.
    if (l.tags.size() > 1)
        CloudStatusTag::paint(p, l.tags.at(1).topLeft(), QStringLiteral("已停用"), kGrey);
    drawLine(p, l.rule, f.ruleText(), smallFont(), sem.textMuted);
    if (l.free.isValid())
        drawLine(p, l.free, QStringLiteral("满 ¥") + fixedText(f.freeAmount, 2) + QStringLiteral(" 包邮"), smallFont(),
                 sem.successColor);
    if (l.provinces.isValid())
        drawLine(p, l.provinces, provincesText(f.shipProvinces), smallFont(), sem.textMuted);
    // The actions are built again with the real state, so a card being deleted shows both as
    // disabled. The hovered index matches the button list: 0 for edit, 1 for delete.
    const QList<ErpCellAction> actions = rowActions(!m_deleting.contains(f.id));
    ErpDataTableView::paintAction(p, l.edit, actions.at(0), hovered == 0);
    ErpDataTableView::paintAction(p, l.remove, actions.at(1), hovered == 1);
}

// Creates without an item and edits with one. The item comes by value because the coroutine
// outlives the click that started it.
QCoro::Task<void> CloudFreightPage::edit(std::optional<CloudFreightItem> item)
{
    QPointer<CloudFreightPage> self(this);
    auto *dialog = new FreightFormDialog(item, this);
    const std::optional<qint64> id = item ? std::optional<qint64>(item->id) : std::nullopt;
    // The form sends while it stays open: a refusal shows inside it with everything typed.
    dialog->setSave([self, id](FreightFormResult result) { return saveFrom(self, id, std::move(result)); });
    const bool saved = co_await erpAskAccepted(dialog);
    // A cancelled form has changed nothing in the list, so there is no message and no reload.
    if (!self || !saved)
        co_return;
    ErpToast::snack(this, id ? QStringLiteral("模板已更新") : QStringLiteral("模板已创建"));
    co_await reload();
}

// Static, so that it can be entered when the page no longer exists and test for that before
// calling save(). Its parameters are values kept in its own frame and do not depend on the
// callback object. After the wait it touches only the local outcome.
QCoro::Task<FormOutcome> CloudFreightPage::saveFrom(QPointer<CloudFreightPage> self, std::optional<qint64> id,
                                                    FreightFormResult result)
{
    if (!self)
        co_return FormOutcome::stay();
    const FormOutcome outcome = co_await self->save(id, std::move(result));
    co_return outcome;
}

// The id decides between updating and creating. After the wait only the answer is read and no
// member, which is why this step has no QPointer.
QCoro::Task<FormOutcome> CloudFreightPage::save(std::optional<qint64> id, FreightFormResult result)
{
    const ApiResult answer = co_await m_flows->save(id, result.toJson());
    co_return FormOutcome::of(answer);
}

QCoro::Task<void> CloudFreightPage::remove(CloudFreightItem item)
{
    QPointer<CloudFreightPage> self(this);
    if (m_deleting.contains(item.id))
        co_return;
    auto *ask =
        new ErpConfirmDialog(QStringLiteral("删除运费模板"),
                             QStringLiteral("确定删除「") + item.name + QStringLiteral("」吗？"), kDelete, this);
    ask->setObjectName(QStringLiteral("cloudFreightDeleteAsk"));
    const bool yes = co_await erpAskAccepted(ask);
    // The id is marked only after the answer, so a second question may have been open for the same
    // template. Looking again keeps two confirmed questions from sending two deletions at once.
    if (!self || !yes || m_deleting.contains(item.id))
        co_return;
    // Marked and repainted before the request, so both actions are disabled during the wait.
    m_deleting.insert(item.id);
    cards()->viewport()->update();
    const ApiResult result = co_await m_flows->remove(item.id);
    if (!self)
        co_return;
    if (!result.ok()) {
        // On failure the template stays listed, so the mark goes at once and the user can try
        // again.
        m_deleting.remove(item.id);
        cards()->viewport()->update();
        ErpToast::snack(this, result.userMessage());
        co_return;
    }
    ErpToast::snack(this, QStringLiteral("模板已删除"));
    // On success the mark stays during the reload, because the old card is still in the list until
    // the new data arrives and must not offer its actions.
    co_await reload();
    // The reload is another wait, so the page is tested once more. The mark is removed whatever
    // the reload achieved, so that an id does not stay blocked.
    if (self) {
        m_deleting.remove(item.id);
        cards()->viewport()->update();
    }
}
