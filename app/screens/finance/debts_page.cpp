/*
 * Shows receivables or payables with search, a status filter, summary figures and the settlement
 * of single debts. The side is fixed at construction and picks both the wording and what the
 * controller is created for. Input goes to the controller, and rebuild() writes the controller's
 * state back into the filter and the scaffold. A settlement runs in a DebtSettleDialog on the same
 * controller, and its answer decides whether the list is read again.
 */
#include "debts_page.h"

#include "app/screens/finance/debt_settle_dialog.h"
#include "app/screens/finance/debt_table.h"
#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/state/finance/debt_list_controller.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
const QColor kGreen = QColor::fromRgba(0xFF15803D);
const QColor kRed = QColor::fromRgba(0xFFC62828);

QString titleOf(bool receivable)
{
    return receivable ? QStringLiteral("应收账款") : QStringLiteral("应付账款");
}

QString partyOf(bool receivable)
{
    return receivable ? QStringLiteral("客户") : QStringLiteral("供应商");
}
} // namespace

DebtsPage::DebtsPage(ErpApiClient &api, ErpSession &, bool isReceivable, QWidget *parent)
    : ErpPage(titleOf(isReceivable), QStringLiteral("财务管理"), parent)
    , m_receivable(isReceivable)
    , m_controller(new DebtListController(api, isReceivable, this))
{
    setObjectName(isReceivable ? QStringLiteral("debtReceivablesPage") : QStringLiteral("debtPayablesPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("财务管理"), titleOf(isReceivable)});

    // config() reads m_controller and m_receivable, so both must be set before this call, as the
    // initialiser list does.
    m_parts = new ListPageScaffold(this, m_controller, config());
    setActions({m_parts->refreshButton()});
    setToolbar(m_parts->toolbar());

    // The row's button and a tap on the row both end in openSettle(), which keeps the settlement
    // rules in one place. The task it returns is dropped, which does not stop the coroutine.
    m_table = new DebtTable(m_receivable, [this](const DebtRow &row) { openSettle(row); });
    m_table->setOnRowTap([this](const DebtRow &row) {
        if (row.settleable())
            openSettle(row);
    });
    ErpPagedListOptions options;
    options.area = QStringLiteral("debt");
    options.skeletonRows = 10;
    options.skeletonRowHeight = 48;
    options.errorMaxWidth = 400;
    // With 45 debts in total and 20 held so far this reads "共 45 笔 · 已加载 20".
    options.footerText = [](const ErpPagedState &s) {
        return QStringLiteral("共 %1 笔 · 已加载 %2").arg(s.total).arg(s.held);
    };
    options.footerHint = QStringLiteral("（顶部汇总为全部账款的统计）");
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options);
    setBody(m_parts->column(m_body));
    setBodyScrollsWhenShort(true);
    // Bound last, because rebuild() needs the scaffold and the status filter in place.
    bindPagedTable(this, m_controller, static_cast<ErpDataTable<DebtRow> *>(m_table), m_body, [this] { rebuild(); });
}

DebtsPage::~DebtsPage()
{
    // Called while the page's own members still exist; the controller is a child object and is
    // deleted later, in QObject's destructor.
    m_controller->dispose();
}

ListPageConfig DebtsPage::config()
{
    // The figures below read through this pointer whenever they are asked, so they follow the
    // current summary and not the one at construction. The controller is a child of the page, and
    // the lambdas must not be called after it is gone.
    const DebtListController *c = m_controller;
    const bool receivable = m_receivable;
    ListPageConfig config;
    config.area = QStringLiteral("debt");
    config.look = ListLook::plain;
    config.searchHint = QStringLiteral("搜索%1名称 / 电话 / 单号").arg(partyOf(receivable));
    config.searchWidth = 280;
    config.searchOptions = {.clearIconSize = 16, .textPixelSize = 13};
    config.typed = [this](const QString &text) { m_controller->search(text); };
    config.entered = [this](const QString &text) { m_controller->searchNow(text); };
    // The filter is created only when this callback runs. rebuild() uses m_status without a null
    // test, so the callback has to have run before the first rebuild.
    config.filters = [this](ErpFlowLayout *flow, QWidget *toolbar) {
        m_status = new ErpSegmentedButton(toolbar);
        m_status->setObjectName(QStringLiteral("debtStatus"));
        m_status->setShowCheckmark(false);
        m_status->setCompact(true);
        m_status->setSegmentHeight(ErpMetrics::toolbarControlHeight);
        m_status->setLabelSize(12.5);
        // An invalid QVariant stands for "no status filter". The handler below turns it into
        // nullopt, and rebuild() turns nullopt back into it.
        m_status->addSegment(QStringLiteral("全部"), QVariant())->setObjectName(QStringLiteral("debtStatusAll"));
        for (DebtStatus s : debt_status::all())
            m_status->addSegment(debt_status::label(s), debt_status::code(s))
                ->setObjectName(QStringLiteral("debtStatus_") + debt_status::code(s));
        // Selected before the signal is connected, so the initial choice does not reach
        // setStatus().
        m_status->setSelectedValue(QVariant());
        connect(m_status, &ErpSegmentedButton::selectionChanged, this, [this](const QVariant &v) {
            // Segments carry the status as its code, so the text is parsed back into the enum
            // here.
            m_controller->setStatus(v.isValid() ? std::optional<DebtStatus>(debt_status::parse(v.toString()))
                                                : std::nullopt);
        });
        flow->addWidget(m_status);
    };
    // Figures over all debts of the side; before the first answer they stand as placeholders.
    config.figures = {
        {.label = receivable ? QStringLiteral("应收账款总额") : QStringLiteral("应付账款总额"),
         .icon = QStringLiteral("account_balance_wallet"),
         .name = QStringLiteral("debtStatTotal"),
         .value = [c] { return ErpMoney::formatNumber(c->summary().totalAmount); }},
        {.label = QStringLiteral("未结清金额"),
         .icon = QStringLiteral("pending_actions"),
         .name = QStringLiteral("debtStatOpen"),
         .value = [c] { return ErpMoney::formatNumber(c->summary().openAmount); },
         .accentOf =
             [c, receivable] {
                 // The accent appears only while something is open, amber for receivables and blue
                 // for payables; at zero the figure gets no accent.
                 return c->summary().openAmount > 0
                            ? std::optional<QColor>(QColor::fromRgba(receivable ? 0xFFB45309 : 0xFF0369A1))
                            : std::nullopt;
             },
         .suffixOf = [c] { return c->loaded() ? QStringLiteral("%1 笔").arg(c->summary().openCount) : QString(); }},
        {.label = receivable ? QStringLiteral("已收金额") : QStringLiteral("已付金额"),
         .icon = QStringLiteral("task_alt"),
         .accent = kGreen,
         .name = QStringLiteral("debtStatPaid"),
         .value = [c] { return ErpMoney::formatNumber(c->summary().paidAmount); },
         .suffixOf =
             [c] {
                 // The rate is a fraction and may be absent: 0.5 gives "回款 50.0%", and without a
                 // rate, or before the list has loaded, there is no suffix. The last % in the
                 // pattern is literal, since arg() replaces only a % followed by a digit.
                 const std::optional<double> rate = c->summary().collectRate();
                 return rate && c->loaded() ? QStringLiteral("回款 %1%").arg(*rate * 100, 0, 'f', 1) : QString();
             }},
        {.label = QStringLiteral("逾期笔数"),
         .icon = QStringLiteral("event_busy"),
         .name = QStringLiteral("debtStatOverdue"),
         .value = [c] { return QString::number(c->summary().overdueCount); },
         .accentOf = [c] { return c->summary().overdueCount >= 1 ? std::optional<QColor>(kRed) : std::nullopt; }}};
    const QString icon = receivable ? QStringLiteral("account_balance_wallet") : QStringLiteral("request_quote");
    config.empty = {icon, QStringLiteral("暂无") + titleOf(receivable) + QStringLiteral("记录"),
                    receivable ? QStringLiteral("销售单存在未收款项时会自动生成应收记录")
                               : QStringLiteral("采购单存在未付款项时会自动生成应付记录")};
    config.emptyFiltered = {icon, QStringLiteral("没有符合条件的账款"), QStringLiteral("换个关键词或清空状态筛选再试"),
                            QStringLiteral("清空筛选")};
    return config;
}

// Makes the widgets follow the controller, which holds the status in force, whether it was changed
// through the filter or elsewhere.
void DebtsPage::rebuild()
{
    const DebtListController &c = *m_controller;
    {
        // Keeps the selection set here from going back to the controller as a user's choice
        // through selectionChanged. The inner scope ends the blocking before the scaffold is
        // rebuilt.
        const QSignalBlocker block(m_status);
        m_status->setSelectedValue(c.status() ? QVariant(debt_status::code(*c.status())) : QVariant());
    }
    m_parts->rebuild();
}

// The row is taken by value: a coroutine keeps its parameters in its frame, whereas a reference
// could dangle once the list is reloaded during an await.
QCoro::Task<void> DebtsPage::openSettle(DebtRow row)
{
    // One settlement at a time: a second click while the dialog is up opens nothing.
    if (m_settling || !row.settleable())
        co_return;
    // The page can be destroyed while the dialog is open or the list is being read, so this
    // pointer is tested before members are used again.
    QPointer<DebtsPage> self(this);
    m_settling = true;
    const int answer = co_await erpAsk(new DebtSettleDialog(row, m_controller, this));
    if (!self)
        co_return;
    // Cleared for every answer and before the refresh, so a cancelled dialog does not block the
    // next settlement, nor does a slow reload.
    m_settling = false;
    // Accepted is 1 and outcomeUnknownCode is 2, so the two answers stay apart; a plain cancel
    // matches neither and leaves the list as it is.
    if (answer == QDialog::Accepted) {
        // The list is read before the message is shown, so the success toast comes after the
        // reload has finished. The page is tested again because this await may outlive it.
        co_await m_controller->refresh();
        if (self)
            ErpToast::success(this, m_receivable ? QStringLiteral("收款已登记") : QStringLiteral("付款已登记"));
    } else if (answer == DebtSettleDialog::outcomeUnknownCode) {
        // The payment may have been registered: the row shows what the server now holds.
        co_await m_controller->refresh();
    }
}
