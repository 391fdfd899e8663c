#include "cash_flow_page.h"

#include "app/screens/finance/cash_flow_dialog.h"
#include "app/screens/finance/finance_colors.h"
#include "app/state/cash_flow_controller.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPointer>
#include <QPushButton>

namespace {
FinanceBookConfig config()
{
    using namespace finance_colors;
    FinanceBookConfig c;
    c.area = QStringLiteral("cashFlow");
    c.title = QStringLiteral("资金流水");
    c.subtitle = QStringLiteral("收入 · 支出 · 补记");
    c.breadcrumbs = {QStringLiteral("首页"), QStringLiteral("财务"), QStringLiteral("资金流水")};
    c.addLabel = QStringLiteral("记一笔");
    c.cards = {
        {QStringLiteral("收入合计"), QStringLiteral("trending_up"), kIncome, QStringLiteral("cashFlowStatIncome")},
        {QStringLiteral("支出合计"), QStringLiteral("trending_down"), kExpense, QStringLiteral("cashFlowStatExpense")},
        {QStringLiteral("净额"), QStringLiteral("account_balance_wallet"), kIncome, QStringLiteral("cashFlowStatNet")}};
    c.chips = {{QString(), QStringLiteral("全部")},
               {QStringLiteral("income"), QStringLiteral("收入")},
               {QStringLiteral("expense"), QStringLiteral("支出")},
               {QStringLiteral("transfer"), QStringLiteral("转账")}};
    c.countUnit = QStringLiteral("笔");
    c.emptyIcon = QStringLiteral("account_balance_wallet");
    c.skeletonRowHeight = 40;
    return c;
}

QString orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("—") : text;
}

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
    : FinanceBookPage(
          config(), new CashFlowController(api), [this](const QString &code) { m_controller->setTypeFilter(code); },
          [this] { create(); }, parent)
    , m_controller(static_cast<CashFlowController *>(findChild<CashFlowController *>()))
{
    setObjectName(QStringLiteral("cashFlowPage"));
    m_table = new ErpDataTable<CashFlowRow>(columns());
    m_table->setObjectName(QStringLiteral("cashFlowTable"));
    setTable(m_table, [this] { return m_table->rowCount(); });
}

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
                     if (r.isAuto)
                         return ErpCell{};
                     ErpCellAction del;
                     del.name = QStringLiteral("delete");
                     del.toolTip = QStringLiteral("删除");
                     del.icon = QStringLiteral("delete_outline");
                     del.color = ErpTheme::semantic().dangerColor;
                     del.enabled = m_controller->offers(r.id);
                     del.onClick = [this, r] { remove(r); };
                     return ErpCell::buttons({del});
                 },
                 Qt::AlignCenter});
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}

void CashFlowPage::rebuild()
{
    const CashFlowController &c = *m_controller;
    const QList<CashFlowRow> rows = c.filtered();
    m_table->setRows(rows);
    syncFrame(c.typeFilter(), int(rows.size()));
    const double income = c.incomeTotal();
    const double expense = c.expenseTotal();
    const double net = income - expense;
    setFigure(0, ErpMoney::formatNumber(income));
    setFigure(1, ErpMoney::formatNumber(expense));
    setFigure(2, ErpMoney::formatNumber(net));
    // In whole cents: a net of -0.001 is 0 and stays green.
    card(2)->setAccent(
        finance_colors::tone(std::llround(net * 100) >= 0 ? finance_colors::kIncome : finance_colors::kExpense));
    setEmptyTexts(!c.items().isEmpty(), QStringLiteral("没有符合条件的流水"), QStringLiteral("换个类型看看"),
                  QStringLiteral("还没有资金流水"),
                  QStringLiteral("销售收款、采购付款会自动记账；房租水电这类可以手动补记"));
}

QCoro::Task<void> CashFlowPage::create()
{
    // One entry dialog at a time.
    if (m_creating)
        co_return;
    QPointer<CashFlowPage> self(this);
    m_creating = true;
    const bool saved = co_await erpAskAccepted(new CashFlowDialog(m_controller, this));
    if (!self)
        co_return;
    m_creating = false;
    if (saved)
        ErpToast::success(this, QStringLiteral("已记入流水"));
}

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
    if (!self || !yes)
        co_return;
    const FinanceWriteAnswer answer = co_await m_controller->remove(row);
    if (!self)
        co_return;
    if (answer.ok())
        ErpToast::success(this, QStringLiteral("已删除"));
    else
        ErpToast::error(this, *answer.message);
}
