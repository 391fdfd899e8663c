#include "deposit_page.h"

#include "app/screens/finance/deposit_use_dialog.h"
#include "app/screens/finance/finance_colors.h"
#include "app/state/deposit_controller.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QDialog>
#include <QPointer>

namespace {
FinanceBookConfig config()
{
    using namespace finance_colors;
    FinanceBookConfig c;
    c.area = QStringLiteral("deposit");
    c.title = QStringLiteral("押金管理");
    c.subtitle = QStringLiteral("客户押金 · 供应商押金");
    c.breadcrumbs = {QStringLiteral("首页"), QStringLiteral("财务"), QStringLiteral("押金管理")};
    c.cards = {{QStringLiteral("可用押金余额"), QStringLiteral("savings"), kTeal, QStringLiteral("depositStatBalance")},
               {QStringLiteral("全部记录"), QStringLiteral("folder_open"), kGrey, QStringLiteral("depositStatAll")}};
    c.chips = {{QString(), QStringLiteral("全部")},
               {QStringLiteral("customer"), QStringLiteral("客户押金")},
               {QStringLiteral("supplier"), QStringLiteral("供应商押金")}};
    c.countUnit = QStringLiteral("笔");
    c.emptyIcon = QStringLiteral("savings");
    c.skeletonRows = 6;
    c.skeletonRowHeight = 44;
    return c;
}

ErpCell amountCell(double amount, QColor color, int weight = 400)
{
    ErpCell cell = ErpCell::mono(ErpMoney::formatNumber(amount), color, 13);
    cell.weight = weight;
    return cell;
}
} // namespace

DepositPage::DepositPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : FinanceBookPage(
          config(), new DepositController(api), [this](const QString &code) { m_controller->setTypeFilter(code); },
          [] {}, parent)
    , m_controller(findChild<DepositController *>())
{
    setObjectName(QStringLiteral("depositPage"));
    m_table = new ErpDataTable<Deposit>(columns());
    m_table->setObjectName(QStringLiteral("depositTable"));
    setTable(m_table, [this] { return m_table->rowCount(); });
}

QList<ErpColumn<Deposit>> DepositPage::columns()
{
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ErpColumn<Deposit>> cols;
    cols.append({QStringLiteral("类型"), 90,
                 [](const Deposit &d) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     return ErpCell::badge(d.partyLabel(), d.isCustomer() ? c.infoColor : c.warningColor);
                 },
                 Qt::AlignCenter});
    cols.append({QStringLiteral("往来单位"), 200,
                 [](const Deposit &d) { return ErpCell::plain(erpOrDash(d.partyName)); },
                 Qt::AlignLeft | Qt::AlignVCenter, true});
    cols.append({QStringLiteral("押金总额"), 110, [](const Deposit &d) { return amountCell(d.amount, {}); }, right});
    cols.append({QStringLiteral("已使用"), 110,
                 [](const Deposit &d) { return amountCell(d.usedAmount, ErpTheme::semantic().textFaint); }, right});
    cols.append({QStringLiteral("可用余额"), 110,
                 [](const Deposit &d) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     return amountCell(d.balance, d.balance > 0 ? c.successColor : c.textFaint, 600);
                 },
                 right});
    cols.append(
        {QStringLiteral("状态"), 80,
         [](const Deposit &d) { return ErpCell::badge(deposit::statusLabel(d.status), deposit::statusColor(d)); },
         Qt::AlignCenter});
    cols.append({QStringLiteral("操作"), 100,
                 [this](const Deposit &d) {
                     if (!d.isActive())
                         return ErpCell::plain(QStringLiteral("—"), ErpTheme::semantic().textFaint);
                     ErpCellAction use;
                     use.name = QStringLiteral("use");
                     use.label = QStringLiteral("抵扣");
                     use.color = ErpTheme::current().primary;
                     use.enabled = !m_controller->isBusy(d.id);
                     use.onClick = [this, d] { this->use(d); };
                     return ErpCell::buttons({use});
                 },
                 Qt::AlignCenter});
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}

void DepositPage::rebuild()
{
    const DepositController &c = *m_controller;
    const QList<Deposit> rows = c.filtered();
    m_table->setRows(rows);
    syncFrame(c.typeFilter(), int(rows.size()));
    // Over every deposit held, whatever the chips show.
    setFigure(0, ErpMoney::formatNumber(c.activeBalance()), QStringLiteral("%1 笔有效").arg(c.activeCount()));
    setFigure(1, QString::number(c.items().size()));
    setEmptyTexts(!c.items().isEmpty(), QStringLiteral("没有符合条件的押金"), QStringLiteral("换个类型看看"),
                  QStringLiteral("还没有押金记录"),
                  QStringLiteral("桶装水押金、设备押金这类可以先收进来，后续抵扣货款"));
}

QCoro::Task<void> DepositPage::use(Deposit deposit)
{
    // One dialog at a time, and none over a row whose offset is on its way.
    if (m_dialogOpen || !deposit.isActive() || m_controller->isBusy(deposit.id))
        co_return;
    QPointer<DepositPage> self(this);
    m_dialogOpen = true;
    QPointer<DepositUseDialog> dialog = new DepositUseDialog(deposit, m_controller, this);
    const int result = co_await erpAwaitDialog(dialog);
    if (!self)
        co_return;
    m_dialogOpen = false;
    if (!dialog)
        co_return;
    const double used = dialog->usedAmount();
    dialog->deleteLater();
    if (result == QDialog::Accepted)
        ErpToast::success(this, QStringLiteral("已抵扣 ") + ErpMoney::formatNumber(used));
}
