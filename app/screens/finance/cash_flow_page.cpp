/*
 * Shows the money movements in a table with three totals, type chips, a refresh button and an add
 * button. The controller holds the rows, the type filter and the sums; the page hands the scaffold
 * callbacks that read them when called, so it stores no figure itself. bindWholeList() receives
 * rebuild(), which puts the filtered rows into the table and then refreshes the parts around it.
 * create() and remove() are coroutines that wait for a dialog and check that the page still exists
 * before they touch it again.
 */
#include "cash_flow_page.h"

#include "app/screens/finance/cash_flow_dialog.h"
#include "app/screens/finance/finance_colors.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/state/finance/cash_flow_controller.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

namespace {
// The sign is judged after rounding: -0.006 becomes -0.6, rounds to -1 and takes the expense
// colour.
QColor netAccent(double net)
{
    // In whole cents: a net of -0.001 is 0 and stays green.
    return finance_colors::tone(std::llround(net * 100) >= 0 ? finance_colors::kIncome : finance_colors::kExpense);
}

QString orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("—") : text;
}

// Every type other than income and transfer, an unknown one included, gets the danger colour.
QColor typeColor(const QString &type)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    if (type == QLatin1String("income"))
        return c.successColor;
    if (type == QLatin1String("transfer"))
        return c.infoColor;
    return c.dangerColor;
}
} // namespace

CashFlowPage::CashFlowPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("资金流水"), QStringLiteral("收入 · 支出 · 补记"), parent)
    , m_controller(new CashFlowController(api, this))
{
    using namespace finance_colors;
    setObjectName(QStringLiteral("cashFlowPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("财务"), QStringLiteral("资金流水")});
    // The figure callbacks outlive this constructor, so they copy this pointer instead of
    // referring to the local. The controller is a child of the page.
    const CashFlowController *c = m_controller;
    ListPageConfig config = bookPageConfig(QStringLiteral("cashFlow"));
    // accent is a fixed tone, while accentOf works the colour out from the current sums, so the
    // net figure can turn from the income tone to the expense tone.
    config.figures = {
        {.label = QStringLiteral("收入合计"),
         .icon = QStringLiteral("trending_up"),
         .accent = tone(kIncome),
         .name = QStringLiteral("cashFlowStatIncome"),
         .value = [c] { return ErpMoney::formatNumber(c->incomeTotal()); }},
        {.label = QStringLiteral("支出合计"),
         .icon = QStringLiteral("trending_down"),
         .accent = tone(kExpense),
         .name = QStringLiteral("cashFlowStatExpense"),
         .value = [c] { return ErpMoney::formatNumber(c->expenseTotal()); }},
        {.label = QStringLiteral("净额"),
         .icon = QStringLiteral("account_balance_wallet"),
         .accent = tone(kIncome),
         .name = QStringLiteral("cashFlowStatNet"),
         .value = [c] { return ErpMoney::formatNumber(c->incomeTotal() - c->expenseTotal()); },
         .accentOf = [c] { return std::optional<QColor>(netAccent(c->incomeTotal() - c->expenseTotal())); }}};
    // The first value of each pair is the code that setTypeFilter() receives and that typeFilter()
    // is expected to give back; the empty one belongs to "全部".
    config.chips = {{QString(), QStringLiteral("全部")},
                    {QStringLiteral("income"), QStringLiteral("收入")},
                    {QStringLiteral("expense"), QStringLiteral("支出")},
                    {QStringLiteral("transfer"), QStringLiteral("转账")}};
    config.chipChosen = [this](const QString &code) { m_controller->setTypeFilter(code); };
    config.chipOf = [c] { return c->typeFilter(); };
    config.countUnit = QStringLiteral("笔");
    // m_table is still null at this point. The lambda goes through this and reads it when called,
    // so it must not run before the table is made below.
    config.countOf = [this] { return m_table->rowCount(); };
    const QString icon = QStringLiteral("account_balance_wallet");
    config.empty = {icon, QStringLiteral("还没有资金流水"),
                    QStringLiteral("销售收款、采购付款会自动记账；房租水电这类可以手动补记"), QStringLiteral("记一笔"),
                    [this] { create(); }};
    config.emptyFiltered = {icon, QStringLiteral("没有符合条件的流水"), QStringLiteral("换个类型看看")};
    m_parts = new ListPageScaffold(this, m_controller, std::move(config));
    m_add = erpButton(QStringLiteral("记一笔"), QStringLiteral("add"), ErpButtonKind::filled,
                      QStringLiteral("cashFlowAdd"), this);
    // The returned task is dropped: a QCoro task starts at once and runs on without anyone holding
    // it.
    connect(m_add, &QPushButton::clicked, this, [this] { create(); });
    setActions({m_parts->refreshButton(), m_add});

    m_table = new ErpDataTable<CashFlowRow>(columns());
    m_table->setObjectName(QStringLiteral("cashFlowTable"));
    m_body = new ErpPagedListBody(
        m_table, m_table->verticalScrollBar(),
        {.area = QStringLiteral("cashFlow"), .hasFooter = false, .skeletonRows = 8, .skeletonRowHeight = 40});
    setBody(m_parts->column(m_body));
    // Comes last because both callbacks use m_table and m_parts.
    bindWholeList(
        this, m_body, m_controller, [this] { return m_table->rowCount(); }, [this] { rebuild(); });
}

// The order matters to kActionColumn: counted from 0 the columns are time, type, category, notes,
// source, amount, balance and then actions at 7. A column put in before the last one means
// changing that constant too.
QList<ErpColumn<CashFlowRow>> CashFlowPage::columns()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ErpColumn<CashFlowRow>> cols;
    cols.append({QStringLiteral("时间"), 150,
                 [](const CashFlowRow &r) { return ErpCell::mono(r.createdAt, ErpTheme::semantic().textFaint, 11); },
                 left});
    cols.append({QStringLiteral("类型"), 80,
                 [](const CashFlowRow &r) { return ErpCell::badge(cash_flow::typeWord(r.type), typeColor(r.type)); },
                 Qt::AlignCenter});
    cols.append(
        {QStringLiteral("分类"), 140, [](const CashFlowRow &r) { return ErpCell::plain(orDash(r.category)); }, left});
    // The notes take what the other columns leave: at 1440 px beside the menus every figure shows whole.
    cols.append({QStringLiteral("备注"), 160,
                 [](const CashFlowRow &r) { return ErpCell::plain(orDash(r.notes), ErpTheme::semantic().textMuted); },
                 left, true});
    cols.append({QStringLiteral("来源"), 90,
                 [](const CashFlowRow &r) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     return r.isAuto ? ErpCell::badge(QStringLiteral("自动"), c.textFaint)
                                     : ErpCell::badge(QStringLiteral("手工"), c.infoColor);
                 },
                 Qt::AlignCenter});
    cols.append({QStringLiteral("金额"), 120,
                 [](const CashFlowRow &r) {
                     // The theme is read when the cell is made, not when the column is. The sign
                     // comes from isIncome(), not from the amount, so every row that is not income
                     // shows "-" in the danger colour.
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     ErpCell cell = ErpCell::mono((r.isIncome() ? QStringLiteral("+") : QStringLiteral("-")) +
                                                      ErpMoney::formatNumber(r.amount),
                                                  r.isIncome() ? c.successColor : c.dangerColor, 13);
                     cell.weight = 600;
                     return cell;
                 },
                 right});
    cols.append({QStringLiteral("余额"), 120,
                 [](const CashFlowRow &r) {
                     return ErpCell::mono(ErpMoney::formatNumber(r.balanceAfter), ErpTheme::semantic().textMuted, 11);
                 },
                 right});
    cols.append({QStringLiteral("操作"), 60,
                 [this](const CashFlowRow &r) {
                     // An automatic row gets an empty cell rather than a disabled button.
                     if (r.isAuto)
                         return ErpCell{};
                     ErpCellAction del;
                     del.name = QStringLiteral("delete");
                     del.toolTip = QStringLiteral("删除");
                     del.icon = QStringLiteral("delete_outline");
                     del.color = ErpTheme::semantic().dangerColor;
                     // This is the state when the cell is made; remove() asks offers() again
                     // before it puts the question.
                     del.enabled = m_controller->offers(r.id);
                     // The row is copied, since the reference is only good for this call and the
                     // click comes later.
                     del.onClick = [this, r] { remove(r); };
                     return ErpCell::buttons({del});
                 },
                 Qt::AlignCenter});
    // Applies to the column appended just before, so the actions column has to stay last.
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}

void CashFlowPage::rebuild()
{
    // The table goes first: the count shown by the parts is read from m_table->rowCount() and
    // would otherwise be that of the previous rows.
    m_table->setRows(m_controller->filtered());
    m_parts->rebuild();
}

QCoro::Task<void> CashFlowPage::create()
{
    // One entry dialog at a time.
    if (m_creating)
        co_return;
    QPointer<CashFlowPage> self(this);
    // Set before the wait, so a second click while the dialog is open returns at the guard above.
    m_creating = true;
    const bool saved = co_await erpAskAccepted(new CashFlowDialog(m_controller, this));
    // Checked before m_creating is touched, because that member goes with the page.
    if (!self)
        co_return;
    // Cleared whether or not an entry was saved; otherwise a cancelled dialog would block the
    // button for good.
    m_creating = false;
    if (saved)
        ErpToast::success(this, QStringLiteral("已记入流水"));
}

// The row is taken by value because the coroutine outlasts the cell that started it, and the list
// may be rebuilt while the question is open.
QCoro::Task<void> CashFlowPage::remove(CashFlowRow row)
{
    if (!m_controller->offers(row.id))
        co_return;
    QPointer<CashFlowPage> self(this);
    auto *ask = new ErpConfirmDialog(
        QStringLiteral("删除流水"),
        QStringLiteral("确定删除这笔 %1 %2？").arg(cash_flow::typeWord(row.type), ErpMoney::formatNumber(row.amount)),
        QStringLiteral("删除"), this);
    ask->setObjectName(QStringLiteral("cashFlowDeleteAsk"));
    erpSetButtonFill(ask->confirmButton(), ErpTheme::semantic().dangerColor);
    const bool yes = co_await erpAskAccepted(ask);
    // A page that is gone and a declined question end alike, with nothing sent.
    if (!self || !yes)
        co_return;
    const FinanceWriteAnswer answer = co_await m_controller->remove(row);
    if (!self)
        co_return;
    // The message is read only on the refusal branch.
    if (answer.ok())
        ErpToast::success(this, QStringLiteral("已删除"));
    else
        ErpToast::error(this, *answer.message);
}
