/*
 * Shows the expense claims as a table with three figures and status chips, and lets the user
 * submit, approve and reject them. The controller holds the claims and the chosen status; the
 * scaffold and the table only read from it, through callbacks set up in the constructor and
 * through rebuild(), which bindWholeList() is given to refresh the page. create() and reject()
 * open a dialog and share m_dialogOpen, so at most one of the two is open at a time, while
 * approve() writes directly. Each of the three checks after its await that the page still exists
 * before touching it.
 */
#include "reimbursement_page.h"

#include "app/screens/finance/finance_colors.h"
#include "app/screens/finance/reimburse_dialog.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/state/finance/reimbursement_controller.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

ReimbursementPage::ReimbursementPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("费用报销"), QStringLiteral("提交 · 审批 · 付款"), parent)
    , m_controller(new ReimbursementController(api, this))
{
    using namespace finance_colors;
    setObjectName(QStringLiteral("reimbursePage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("财务"), QStringLiteral("费用报销")});
    const ReimbursementController *c = m_controller;
    ListPageConfig config = bookPageConfig(QStringLiteral("reimburse"));
    // The figures are callbacks, not values: they ask the controller whenever they are evaluated,
    // so nothing has to be copied into them after a load.
    config.figures = {
        {.label = QStringLiteral("待审批"),
         .icon = QStringLiteral("pending_actions"),
         .accent = tone(kAmber),
         .name = QStringLiteral("reimburseStatPending"),
         .value = [c] { return QString::number(c->pendingCount()); },
         .suffixOf = [c] { return c->readOnce() ? ErpMoney::formatNumber(c->pendingAmount()) : QString(); }},
        {.label = QStringLiteral("已批准 / 已付"),
         .icon = QStringLiteral("verified"),
         .accent = tone(kIncome),
         .name = QStringLiteral("reimburseStatApproved"),
         .value = [c] { return ErpMoney::formatNumber(c->approvedAmount()); }},
        {.label = QStringLiteral("全部单据"),
         .icon = QStringLiteral("folder_open"),
         .accent = tone(kGrey),
         .name = QStringLiteral("reimburseStatAll"),
         .value = [c] { return QString::number(c->items().size()); }}};
    // The first chip carries an empty code and the rest come from the status list; the code of the
    // chosen chip goes to setStatus() unchanged.
    config.chips = {{QString(), QStringLiteral("全部")}};
    for (const auto &status : reimbursement::statuses())
        config.chips.append(status);
    config.chipChosen = [this](const QString &code) { m_controller->setStatus(code); };
    config.chipOf = [c] { return c->status(); };
    config.countUnit = QStringLiteral("张");
    // Captures the page and not the table, because m_table is still null here. It must not be
    // called before the table is created further down.
    config.countOf = [this] { return m_table->rowCount(); };
    const QString icon = QStringLiteral("format_quote");
    config.empty = {icon, QStringLiteral("还没有报销单"),
                    QStringLiteral("员工加油、出差、买办公用品的开销都可以在这里报销"), QStringLiteral("提交报销"),
                    [this] { create(); }};
    config.emptyFiltered = {icon, QStringLiteral("没有符合条件的报销"), QStringLiteral("换个状态看看")};
    // The config is moved into the scaffold and must not be used after this. The scaffold also has
    // to exist before setActions(), which takes its refresh button.
    m_parts = new ListPageScaffold(this, m_controller, std::move(config));
    m_add = erpButton(QStringLiteral("提交报销"), QStringLiteral("add"), ErpButtonKind::filled,
                      QStringLiteral("reimburseAdd"), this);
    connect(m_add, &QPushButton::clicked, this, [this] { create(); });
    setActions({m_parts->refreshButton(), m_add});

    m_table = new ErpDataTable<Reimbursement>(columns());
    m_table->setObjectName(QStringLiteral("reimburseTable"));
    m_body = new ErpPagedListBody(
        m_table, m_table->verticalScrollBar(),
        {.area = QStringLiteral("reimburse"), .hasFooter = false, .skeletonRows = 8, .skeletonRowHeight = 44});
    setBody(m_parts->column(m_body));
    // Bound last, since both callbacks use m_table and rebuild() also needs m_parts.
    bindWholeList(
        this, m_body, m_controller, [this] { return m_table->rowCount(); }, [this] { rebuild(); });
}

// The order matters outside this method: the actions column must stay seventh, at index 6, to
// match kActionColumn in the header. A column inserted before it means changing that constant too.
QList<ErpColumn<Reimbursement>> ReimbursementPage::columns()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    QList<ErpColumn<Reimbursement>> cols;
    cols.append({QStringLiteral("报销人"), 110,
                 [](const Reimbursement &r) { return ErpCell::plain(erpOrDash(r.employeeName), {}, 13, 500); }, left});
    cols.append(
        {QStringLiteral("部门"), 100,
         [](const Reimbursement &r) { return ErpCell::plain(erpOrDash(r.department), ErpTheme::semantic().textMuted); },
         left});
    cols.append(
        {QStringLiteral("费用类型"), 110, [](const Reimbursement &r) { return ErpCell::plain(r.typeLabel()); }, left});
    cols.append(
        {QStringLiteral("说明"), 260,
         [](const Reimbursement &r) { return ErpCell::plain(erpOrDash(r.notes), ErpTheme::semantic().textMuted); },
         left, true});
    cols.append({QStringLiteral("金额"), 110,
                 [](const Reimbursement &r) {
                     ErpCell cell = ErpCell::mono(ErpMoney::formatNumber(r.amount), {}, 13);
                     cell.weight = 600;
                     return cell;
                 },
                 Qt::AlignRight | Qt::AlignVCenter});
    cols.append({QStringLiteral("状态"), 90,
                 [](const Reimbursement &r) {
                     return ErpCell::badge(reimbursement::statusLabel(r.status), reimbursement::statusColor(r.status));
                 },
                 Qt::AlignCenter});
    cols.append({QStringLiteral("操作"), 130,
                 [this](const Reimbursement &r) {
                     // A claim that is no longer pending gets a faint dash in place of buttons.
                     if (!r.isPending())
                         return ErpCell::plain(QStringLiteral("—"), ErpTheme::semantic().textFaint);
                     // Both buttons share one answer from the controller, so they are enabled or
                     // disabled together. It is taken when the cell is made and can be out of date
                     // by the time of a click.
                     const bool offered = m_controller->offers(r.id);
                     ErpCellAction approve;
                     approve.name = QStringLiteral("approve");
                     approve.label = QStringLiteral("批准");
                     approve.color = ErpTheme::current().primary;
                     approve.enabled = offered;
                     // The claim is captured by value, so the click still has it after the rows
                     // are replaced. The explicit this-> is needed because the local action named
                     // approve hides the method; the same holds for reject below.
                     approve.onClick = [this, r] { this->approve(r); };
                     ErpCellAction reject;
                     reject.name = QStringLiteral("reject");
                     reject.label = QStringLiteral("驳回");
                     reject.color = ErpTheme::semantic().dangerColor;
                     reject.enabled = offered;
                     reject.onClick = [this, r] { this->reject(r); };
                     return ErpCell::buttons({approve, reject});
                 },
                 Qt::AlignCenter});
    // Marks whichever column was appended last, so it has to stay directly behind the actions
    // column.
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}

void ReimbursementPage::rebuild()
{
    // The rows go in first: the scaffold's countOf callback reads the table's row count, which
    // would otherwise still be that of the previous filter.
    m_table->setRows(m_controller->filtered());
    m_parts->rebuild();
}

QCoro::Task<void> ReimbursementPage::create()
{
    // Both the header button and the empty state's button lead here; the flag keeps a second click
    // from opening another dialog over the first.
    if (m_dialogOpen)
        co_return;
    QPointer<ReimbursementPage> self(this);
    m_dialogOpen = true;
    const bool saved = co_await erpAskAccepted(new ReimburseDialog(m_controller, this));
    // If the page was destroyed while the dialog was open, m_dialogOpen no longer exists, so this
    // check must come before the flag is reset.
    if (!self)
        co_return;
    m_dialogOpen = false;
    if (saved)
        ErpToast::success(this, QStringLiteral("报销单已提交，等待审批"));
}

// The claim is taken by value because a coroutine keeps its parameters across the await, while a
// reference could be left pointing at a replaced row.
QCoro::Task<void> ReimbursementPage::approve(Reimbursement claim)
{
    QPointer<ReimbursementPage> self(this);
    const FinanceWriteAnswer answer = co_await m_controller->approve(claim);
    if (!self)
        co_return;
    if (answer.ok())
        ErpToast::success(this, QStringLiteral("已批准"));
    else
        ErpToast::error(this, *answer.message);
}

QCoro::Task<void> ReimbursementPage::reject(Reimbursement claim)
{
    // Asks the controller again, because the button's enabled state dates from when its cell was
    // made.
    if (m_dialogOpen || !m_controller->offers(claim.id))
        co_return;
    QPointer<ReimbursementPage> self(this);
    m_dialogOpen = true;
    const bool rejected = co_await erpAskAccepted(new RejectReasonDialog(claim, m_controller, this));
    if (!self)
        co_return;
    m_dialogOpen = false;
    // Nothing is shown when the dialog ends without acceptance, and there is no error toast here,
    // since a refused rejection is reported inside the dialog.
    if (rejected)
        ErpToast::success(this, QStringLiteral("已驳回"));
}
