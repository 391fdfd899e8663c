#include "debts_page.h"

#include "app/screens/finance/debt_settle_dialog.h"
#include "app/screens/finance/debt_table.h"
#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/state/debt_list_controller.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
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

    m_refresh = list_parts::refreshButton(QStringLiteral("debtRefresh"), this);
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_controller->refresh(); });
    setActions({m_refresh});

    setToolbar(buildToolbar());
    setBody(buildBody());
    setBodyScrollsWhenShort(true);
    bindPagedTable(this, m_controller, static_cast<ErpDataTable<DebtRow> *>(m_table), m_body, [this] { rebuild(); });
}

DebtsPage::~DebtsPage()
{
    m_controller->dispose();
}

QWidget *DebtsPage::buildToolbar()
{
    const ErpSearchField search =
        erpSearchField(QStringLiteral("搜索%1名称 / 电话 / 单号").arg(partyOf(m_receivable)), QStringLiteral("debt"),
                       this, {.width = 280, .clearIconSize = 16, .textPixelSize = 13});
    erpConnectSearch(
        search, [this](const QString &text) { m_controller->search(text); },
        [this](const QString &text) { m_controller->searchNow(text); });
    m_search = search.edit;

    m_status = new ErpSegmentedButton(this);
    m_status->setObjectName(QStringLiteral("debtStatus"));
    m_status->setShowCheckmark(false);
    m_status->setCompact(true);
    m_status->setSegmentHeight(ErpMetrics::toolbarControlHeight);
    m_status->setLabelSize(12.5);
    m_status->addSegment(QStringLiteral("全部"), QVariant())->setObjectName(QStringLiteral("debtStatusAll"));
    for (DebtStatus s : debt_status::all())
        m_status->addSegment(debt_status::label(s), debt_status::code(s))
            ->setObjectName(QStringLiteral("debtStatus_") + debt_status::code(s));
    m_status->setSelectedValue(QVariant());
    connect(m_status, &ErpSegmentedButton::selectionChanged, this, [this](const QVariant &v) {
        m_controller->setStatus(v.isValid() ? std::optional<DebtStatus>(debt_status::parse(v.toString()))
                                            : std::nullopt);
    });

    m_clearFilters = list_parts::clearFiltersButton(QStringLiteral("debtClearFilters"), this);
    connect(m_clearFilters, &QPushButton::clicked, this, &DebtsPage::clearFilters);
    return list_parts::toolbar({m_search, m_status, m_clearFilters}, QStringLiteral("debtToolbar"), this);
}

QWidget *DebtsPage::buildBody()
{
    auto *body = new QWidget(this);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addSpacing(12);

    m_statTotal = list_parts::statCard(m_receivable ? QStringLiteral("应收账款总额") : QStringLiteral("应付账款总额"),
                                       QStringLiteral("account_balance_wallet"), std::nullopt,
                                       QStringLiteral("debtStatTotal"), body);
    m_statOpen = list_parts::statCard(QStringLiteral("未结清金额"), QStringLiteral("pending_actions"), std::nullopt,
                                      QStringLiteral("debtStatOpen"), body);
    m_statPaid = list_parts::statCard(m_receivable ? QStringLiteral("已收金额") : QStringLiteral("已付金额"),
                                      QStringLiteral("task_alt"), kGreen, QStringLiteral("debtStatPaid"), body);
    m_statOverdue = list_parts::statCard(QStringLiteral("逾期笔数"), QStringLiteral("event_busy"), std::nullopt,
                                         QStringLiteral("debtStatOverdue"), body);
    col->addWidget(
        list_parts::figureRow({m_statTotal, m_statOpen, m_statPaid, m_statOverdue}, QStringLiteral("debtSummary"), body));
    col->addSpacing(12);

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
    options.footerText = [](const ErpPagedState &s) {
        return QStringLiteral("共 %1 笔 · 已加载 %2").arg(s.total).arg(s.held);
    };
    options.footerHint = QStringLiteral("（顶部汇总为全部账款的统计）");
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options, body);
    col->addWidget(m_body, 1);
    return body;
}

void DebtsPage::rebuild()
{
    const DebtListController &c = *m_controller;
    m_refresh->setEnabled(!c.loading());
    {
        const QSignalBlocker block(m_status);
        m_status->setSelectedValue(c.status() ? QVariant(debt_status::code(*c.status())) : QVariant());
    }
    m_clearFilters->setVisible(c.hasFilter());

    // Figures over all debts of the side; before the first answer they stand as placeholders.
    const DebtSummary s = c.summary();
    const bool first = c.loading() && !c.loaded();
    const bool never = !c.loaded();
    m_statTotal->setValue(never ? QStringLiteral("—") : ErpMoney::formatNumber(s.totalAmount));
    m_statOpen->setValue(never ? QStringLiteral("—") : ErpMoney::formatNumber(s.openAmount));
    m_statOpen->setSuffix(never ? QString() : QStringLiteral("%1 笔").arg(s.openCount));
    m_statOpen->setAccent(s.openAmount > 0
                              ? std::optional<QColor>(QColor::fromRgba(m_receivable ? 0xFFB45309 : 0xFF0369A1))
                              : std::nullopt);
    m_statPaid->setValue(never ? QStringLiteral("—") : ErpMoney::formatNumber(s.paidAmount));
    const std::optional<double> rate = s.collectRate();
    m_statPaid->setSuffix(rate && !never ? QStringLiteral("回款 %1%").arg(*rate * 100, 0, 'f', 1) : QString());
    m_statOverdue->setValue(never ? QStringLiteral("—") : QString::number(s.overdueCount));
    m_statOverdue->setAccent(s.overdueCount >= 1 ? std::optional<QColor>(kRed) : std::nullopt);
    for (ErpStatCard *card : {m_statTotal, m_statOpen, m_statPaid, m_statOverdue})
        card->setLoading(first);

    ErpEmptyState *empty = m_body->emptyState();
    empty->setIcon(
        ErpIcons::icon(m_receivable ? QStringLiteral("account_balance_wallet") : QStringLiteral("request_quote"),
                       ErpTheme::semantic().textFaint, 40));
    if (c.hasFilter()) {
        empty->setTitle(QStringLiteral("没有符合条件的账款"));
        empty->setMessage(QStringLiteral("换个关键词或清空状态筛选再试"));
        empty->setAction(QStringLiteral("清空筛选"), [this] { clearFilters(); });
    } else {
        empty->setTitle(QStringLiteral("暂无") + titleOf(m_receivable) + QStringLiteral("记录"));
        empty->setMessage(m_receivable ? QStringLiteral("销售单存在未收款项时会自动生成应收记录")
                                       : QStringLiteral("采购单存在未付款项时会自动生成应付记录"));
        empty->setAction(QString(), {});
    }
}

void DebtsPage::clearFilters()
{
    m_search->clear();
    m_controller->clearFilters();
}

QCoro::Task<void> DebtsPage::openSettle(DebtRow row)
{
    // One settlement at a time: a second click while the dialog is up opens nothing.
    if (m_settling || !row.settleable())
        co_return;
    QPointer<DebtsPage> self(this);
    m_settling = true;
    const int answer = co_await erpAsk(new DebtSettleDialog(row, m_controller, this));
    if (!self)
        co_return;
    m_settling = false;
    if (answer == QDialog::Accepted) {
        co_await m_controller->refresh();
        if (self)
            ErpToast::success(this, m_receivable ? QStringLiteral("收款已登记") : QStringLiteral("付款已登记"));
    } else if (answer == DebtSettleDialog::outcomeUnknownCode) {
        // The payment may have been registered: the row shows what the server now holds.
        co_await m_controller->refresh();
    }
}
