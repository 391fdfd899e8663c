/*
 * Shows the stock alert rules as a paged table under three figures, and runs the steps to create,
 * edit and remove a rule. Data comes from the controller: its changed signal leads to rebuild(),
 * which refreshes the page parts and repaints the table, whose cell functions turn a rule into
 * text, badges and buttons. User steps go the other way: a button calls back into the tab, which
 * opens the editor or asks before it awaits the controller's removal. The tab keeps plain
 * references to the API client and the controller, so both must outlive it.
 */
#include "alert_rules_tab.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/stock/alert_rule_dialog.h"
#include "app/state/stock/alert_rule_list_controller.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The accents of the figures.
constexpr QRgb kAlertGreen = 0xFF15803D;
constexpr QRgb kAlertBlue = 0xFF0369A1;

ErpCell minCell(const StockAlertRule &r)
{
    return ErpCell::mono(QStringLiteral("< ") + ErpMoney::formatNumber(r.minQuantity, 0), QColor(), 11.5);
}

// The upper bound is optional, and a bound of 0 or less counts as no bound: a missing value, 0 and
// -5 all show the faint 不限, while 500 shows "> 500".
ErpCell maxCell(const StockAlertRule &r)
{
    if (r.maxQuantity && *r.maxQuantity > 0)
        return ErpCell::mono(QStringLiteral("> ") + ErpMoney::formatNumber(*r.maxQuantity, 0), QColor(), 11.5);
    return ErpCell::mono(QStringLiteral("不限"), ErpTheme::semantic().textFaint, 11.5);
}

// The lead time is added only from one day up. With quantity 50 and triggerDays 3 the cell reads
// "补 50 · 提前 3 天"; with triggerDays 0 it is just "补 50". A missing quantity is written as 0.
ErpCell reorderCell(const StockAlertRule &r)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    // The switch decides alone: a rule with auto reorder off shows the dash even if it still
    // carries a quantity or a lead time.
    if (!r.autoReorder)
        return ErpCell::plain(QStringLiteral("—"), c.textFaint, 11);
    QString text = QStringLiteral("补 ") + ErpMoney::formatNumber(r.reorderQuantity.value_or(0), 0);
    if (r.triggerDays >= 1)
        text += QStringLiteral(" · 提前 ") + QString::number(r.triggerDays) + QStringLiteral(" 天");
    return ErpCell::mono(text, c.infoColor, 10.5);
}

ErpCell statusCell(const StockAlertRule &r)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    return r.enabled ? ErpCell::badge(QStringLiteral("已启用"), c.successColor)
                     : ErpCell::badge(QStringLiteral("已停用"), c.textFaint);
}
} // namespace

// Static, because the constructor calls it while the base class is still to be built. The order of
// the appends follows the Column enum in the header, so a column added or moved here needs the
// same change there.
QList<ErpColumn<StockAlertRule>> AlertRuleTable::columns(Step onEdit, Step onRemove, BusyTest isBusy)
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ErpColumn<StockAlertRule>> cols;
    cols.append({QStringLiteral("商品"), 240,
                 [](const StockAlertRule &r) {
                     return ErpCell::twoLine(r.productLabel(), r.categoryName, QColor(),
                                             ErpTheme::semantic().textFaint);
                 },
                 left, true});
    cols.append({QStringLiteral("缺货下限"), 120, minCell, right});
    cols.append({QStringLiteral("积压上限"), 120, maxCell, right});
    cols.append({QStringLiteral("自动补货"), 130, reorderCell, Qt::AlignCenter});
    cols.append({QStringLiteral("状态"), 90, statusCell, Qt::AlignCenter});
    cols.append({QStringLiteral("操作"), 110,
                 [onEdit, onRemove, isBusy](const StockAlertRule &r) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     // An empty isBusy leaves the buttons on; without the first test, calling an
                     // empty std::function would throw. The state is worked out whenever the cell
                     // is built, so it is only as fresh as the last build of the cell.
                     const bool enabled = !(isBusy && isBusy(r.id));
                     // Each click handler holds its own copy of the rule, so it stays valid when
                     // the controller's rows are replaced.
                     return ErpCell::buttons(
                         {{QStringLiteral("edit"), QStringLiteral("编辑"), QStringLiteral("edit"), c.textMuted,
                           [onEdit, r] { onEdit(r); }, enabled},
                          {QStringLiteral("delete"), QStringLiteral("删除"), QStringLiteral("delete_outline"),
                           c.dangerColor, [onRemove, r] { onRemove(r); }, enabled}});
                 },
                 Qt::AlignCenter});
    // Has to follow the append of the buttons directly, as last() is whichever column was added
    // most recently.
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}

AlertRuleTable::AlertRuleTable(Step onEdit, Step onRemove, BusyTest isBusy, QWidget *parent)
    : ErpDataTable<StockAlertRule>(columns(std::move(onEdit), std::move(onRemove), std::move(isBusy)), parent)
{
    setObjectName(QStringLiteral("stockAlertRuleTable"));
}

// The order matters: the create button goes into the scaffold's options, the scaffold and the
// table into the layout, and the first rebuild() needs both of them.
AlertRulesTab::AlertRulesTab(ErpApiClient &api, AlertRuleListController &list, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_list(list)
{
    setObjectName(QStringLiteral("stockAlertRulesTab"));
    m_create = erpButton(QStringLiteral("新建规则"), QStringLiteral("add"), ErpButtonKind::filled, this);
    m_create->setObjectName(QStringLiteral("stockAlertRuleNew"));
    // No rule means a new one; the empty state's action takes the same path.
    connect(m_create, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    // The figure closures capture this pointer by value and read the controller at each call, so
    // they give current numbers instead of those from construction time. The enabled and
    // auto-reorder counts are marked 本页, as they cover the page and not the whole list as the
    // total does.
    const AlertRuleListController *l = &m_list;
    m_parts = new ListPageScaffold(
        this, &m_list,
        {.area = QStringLiteral("stockAlertRule"),
         .figures = {{.label = QStringLiteral("规则总数"),
                      .icon = QStringLiteral("rule"),
                      .name = QStringLiteral("stockAlertRuleStatTotal"),
                      .value = [l] { return QString::number(l->total()); }},
                     {.label = QStringLiteral("已启用"),
                      .icon = QStringLiteral("toggle_on"),
                      .accent = QColor::fromRgba(kAlertGreen),
                      .name = QStringLiteral("stockAlertRuleStatEnabled"),
                      .value = [l] { return QString::number(l->enabledCount()); },
                      .suffix = QStringLiteral("本页")},
                     {.label = QStringLiteral("自动补货"),
                      .icon = QStringLiteral("autorenew"),
                      .accent = QColor::fromRgba(kAlertBlue),
                      .name = QStringLiteral("stockAlertRuleStatAuto"),
                      .value = [l] { return QString::number(l->autoReorderCount()); },
                      .suffix = QStringLiteral("本页")}},
         .empty = {.icon = QStringLiteral("rule"),
                   .title = QStringLiteral("还没有预警规则"),
                   .message = QStringLiteral("给关键商品设个下限，库存掉到这个数以下就会提醒你补货"),
                   .action = QStringLiteral("新建规则"),
                   .onAction = [this] { openEditor(std::nullopt); }},
         .refreshByPage = true,
         .figuresTrailing = m_create,
         .noticeSpacing = 10});
    QLabel *note = erpLabel(QStringLiteral("规则按「商品」维度生效，不区分仓库 —— 一个商品只能有一条规则。"),
                            ErpText::micro().withWeight(400), ErpTheme::semantic().textFaint, this);
    note->setObjectName(QStringLiteral("stockAlertRuleNote"));
    note->setWordWrap(true);

    // The callbacks are the table's only way back to the tab. remove() is a coroutine whose task
    // is dropped here: a QCoro task starts at once and goes on without its Task object.
    m_table = new AlertRuleTable([this](const StockAlertRule &r) { openEditor(r); },
                                 [this](const StockAlertRule &r) { remove(r); },
                                 [this](qint64 id) { return m_list.isBusy(id); });
    m_body = list_parts::scrollPagedBody(m_table, QStringLiteral("stockAlertRule"), 8, 44);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The note takes the slot that the sibling tabs fill with the scaffold's toolbar, since this
    // tab sets up no filters.
    layout->addWidget(m_parts->column(m_body, note));

    bindTableRows(m_table, &m_list);
    bindPagedList(m_body, &m_list);
    connect(&m_list, &PaginatedListBase::changed, this, &AlertRulesTab::rebuild);
    // The connection above catches only later changes, so the state the controller already has is
    // drawn by hand once.
    rebuild();
}

QString AlertRulesTab::removeQuestion(const StockAlertRule &rule)
{
    return QStringLiteral("删除后「") + rule.scopeLabel() + QStringLiteral("」不再触发库存预警。");
}

void AlertRulesTab::rebuild()
{
    m_parts->rebuild();
    // The row buttons follow the busy rules.
    m_table->viewport()->update();
}

// With a rule the dialog edits it, with std::nullopt it creates one. The dialog gets the
// controller as well, which is how the list can be read again from inside it.
void AlertRulesTab::openEditor(std::optional<StockAlertRule> existing)
{
    auto *dialog = new AlertRuleDialog(m_api, m_list, std::move(existing), this);
    // The tab is the context of the callback: if it is destroyed before the dialog is answered,
    // the callback is not run and no toast is shown on a dead widget.
    QCoro::connect(erpAskAccepted(dialog), this, [this](bool saved) {
        // The list was read again before the dialog closed.
        if (saved)
            ErpToast::snack(this, QStringLiteral("预警规则已保存"));
    });
}

// Takes the rule by value on purpose. The copy lives in the coroutine's frame across both awaits,
// whereas a reference to the table's row could dangle once the list is reloaded.
QCoro::Task<void> AlertRulesTab::remove(StockAlertRule rule)
{
    QPointer<AlertRulesTab> self(this);
    // Stops a second removal of the same rule before any question opens, even if the row's buttons
    // have not been repainted as off yet.
    if (m_list.isBusy(rule.id))
        co_return;
    auto *question =
        new ErpConfirmDialog(QStringLiteral("删除这条预警规则？"), removeQuestion(rule), QStringLiteral("删除"), this);
    question->setObjectName(QStringLiteral("stockAlertRuleRemoveDialog"));
    erpSetButtonFill(question->confirmButton(), ErpTheme::current().error);
    const bool yes = co_await erpAskAccepted(question);
    // The event loop runs while the question is open, so the tab may be gone by now. The pointer
    // is tested before m_list is used below, because m_list is reached through the tab.
    if (!self || !yes)
        co_return;
    // The result is an optional text: with one a toast appears, without one the removal ends
    // silently. This is a second suspension, so the tab has to be tested once more before the
    // toast.
    const std::optional<QString> message = co_await m_list.remove(rule.id);
    if (self && message)
        ErpToast::snack(this, *message);
}
