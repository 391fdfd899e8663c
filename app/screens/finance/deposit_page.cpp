/*
 * Builds the deposit list page: figures, type chips and a table over one controller that holds the
 * whole list. The scaffold's config is made of callbacks, so its parts take their values from the
 * controller when asked and nothing is cached here. A chip sets the controller's type filter, and
 * rebuild() puts the filtered rows into the table. The action button of an active row starts
 * use(), a coroutine that awaits the offset dialog and then toasts the amount taken.
 */
#include "deposit_page.h"

#include "app/screens/finance/deposit_use_dialog.h"
#include "app/screens/finance/finance_colors.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/state/finance/deposit_controller.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

namespace {
// An empty colour, as the total column passes, gives the cell an invalid QColor, so that column
// sets no colour of its own.
ErpCell amountCell(double amount, QColor color, int weight = 400)
{
    ErpCell cell = ErpCell::mono(ErpMoney::formatNumber(amount), color, 13);
    cell.weight = weight;
    return cell;
}
} // namespace

DepositPage::DepositPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("押金管理"), QStringLiteral("客户押金 · 供应商押金"), parent)
    , m_controller(new DepositController(api, this))
{
    using namespace finance_colors;
    setObjectName(QStringLiteral("depositPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("财务"), QStringLiteral("押金管理")});
    // The callbacks that only read capture this const pointer; chipChosen goes through this
    // because it changes the filter.
    const DepositController *c = m_controller;
    ListPageConfig config = bookPageConfig(QStringLiteral("deposit"));
    // Over every deposit held, whatever the chips show.
    config.figures = {
        {.label = QStringLiteral("可用押金余额"),
         .icon = QStringLiteral("savings"),
         .accent = tone(kTeal),
         .name = QStringLiteral("depositStatBalance"),
         .value = [c] { return ErpMoney::formatNumber(c->activeBalance()); },
         .suffixOf = [c] { return c->readOnce() ? QStringLiteral("%1 笔有效").arg(c->activeCount()) : QString(); }},
        {.label = QStringLiteral("全部记录"),
         .icon = QStringLiteral("folder_open"),
         .accent = tone(kGrey),
         .name = QStringLiteral("depositStatAll"),
         .value = [c] { return QString::number(c->items().size()); }}};
    // The empty code stands for no type filter.
    config.chips = {{QString(), QStringLiteral("全部")},
                    {QStringLiteral("customer"), QStringLiteral("客户押金")},
                    {QStringLiteral("supplier"), QStringLiteral("供应商押金")}};
    config.chipChosen = [this](const QString &code) { m_controller->setTypeFilter(code); };
    config.chipOf = [c] { return c->typeFilter(); };
    config.countUnit = QStringLiteral("笔");
    // Reads m_table through this at call time: the table is created only after the scaffold has
    // taken this config, so a pointer copied here would still be null.
    config.countOf = [this] { return m_table->rowCount(); };
    const QString icon = QStringLiteral("savings");
    config.empty = {icon, QStringLiteral("还没有押金记录"),
                    QStringLiteral("桶装水押金、设备押金这类可以先收进来，后续抵扣货款")};
    config.emptyFiltered = {icon, QStringLiteral("没有符合条件的押金"), QStringLiteral("换个类型看看")};
    m_parts = new ListPageScaffold(this, m_controller, std::move(config));
    setActions({m_parts->refreshButton()});

    m_table = new ErpDataTable<Deposit>(columns());
    m_table->setObjectName(QStringLiteral("depositTable"));
    m_body = new ErpPagedListBody(
        m_table, m_table->verticalScrollBar(),
        {.area = QStringLiteral("deposit"), .hasFooter = false, .skeletonRows = 6, .skeletonRowHeight = 44});
    setBody(m_parts->column(m_body));
    // Bound last, because rebuild() uses both m_table and m_parts.
    bindWholeList(
        this, m_body, m_controller, [this] { return m_table->rowCount(); }, [this] { rebuild(); });
}

QList<ErpColumn<Deposit>> DepositPage::columns()
{
    // Shared by the three money columns, so that their digits line up.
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
                     // A used-up balance of 0 is drawn faint, anything above it in the success
                     // colour.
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
                     // A deposit that is no longer active gets a dash in place of the button;
                     // use() checks the same condition again.
                     if (!d.isActive())
                         return ErpCell::plain(QStringLiteral("—"), ErpTheme::semantic().textFaint);
                     ErpCellAction use;
                     use.name = QStringLiteral("use");
                     use.label = QStringLiteral("抵扣");
                     use.color = ErpTheme::current().primary;
                     // Greyed out while an offset for this deposit is running, so the row has to
                     // be rebuilt when the busy state changes.
                     use.enabled = !m_controller->isBusy(d.id);
                     // Captures a copy of the deposit, since rebuild() may replace the rows. The
                     // this-> is required: the local variable named use hides the method.
                     use.onClick = [this, d] { this->use(d); };
                     return ErpCell::buttons({use});
                 },
                 Qt::AlignCenter});
    // Marks the column appended last, index 6, which kActionColumn also names; a column added
    // before or after it must keep all three in step.
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}

void DepositPage::rebuild()
{
    // Rows go in first, because the scaffold's countOf callback takes the count from the table.
    m_table->setRows(m_controller->filtered());
    m_parts->rebuild();
}

// Takes the deposit by value, because the coroutine outlives the click that started it and the
// list may be read again while the dialog is open.
QCoro::Task<void> DepositPage::use(Deposit deposit)
{
    // One dialog at a time, and none over a row whose offset is on its way.
    if (m_dialogOpen || !deposit.isActive() || m_controller->isBusy(deposit.id))
        co_return;
    // Page and dialog can both be destroyed during the await, so each is held by a QPointer and
    // checked before it is touched again.
    QPointer<DepositPage> self(this);
    m_dialogOpen = true;
    QPointer<DepositUseDialog> dialog = new DepositUseDialog(deposit, m_controller, this);
    const int result = co_await erpAwaitDialog(dialog);
    // This check comes before any member access, m_dialogOpen included.
    if (!self)
        co_return;
    // Reset before the dialog check, so a dialog destroyed early does not block every later one.
    m_dialogOpen = false;
    if (!dialog)
        co_return;
    // Read while the dialog still exists; it is the amount the server took, and is only shown when
    // the result is Accepted.
    const double used = dialog->usedAmount();
    dialog->deleteLater();
    if (result == QDialog::Accepted)
        ErpToast::success(this, QStringLiteral("已抵扣 ") + ErpMoney::formatNumber(used));
}
