#include "stock_checks_page.h"

#include "app/screens/list/erp_data_table.h"
#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/stock/stock_check_create_dialog.h"
#include "app/screens/stock/stock_check_detail_dialog.h"
#include "app/state/stock_check_controller.h"
#include "app/utils/time_text.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_tint_box.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QColor info()
{
    return QColor::fromRgba(0xFF0369A1);
}

// The colour of a count's state in the list: its own per status, red for a completed count still waiting
// for its differences to be approved.
QColor statusColor(const StockCheckRow &row)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    if (row.completedAwaitingApproval())
        return ErpTheme::bad();
    switch (row.status) {
    case StockCheckStatus::draft: return c.textMuted;
    case StockCheckStatus::pending: return info();
    case StockCheckStatus::submitted: return ErpTheme::pending();
    case StockCheckStatus::completed: return c.successColor;
    case StockCheckStatus::cancelled:
    case StockCheckStatus::unknown: break;
    }
    return c.textFaint;
}

QColor approvalColor(StockCheckApproval approval)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    switch (approval) {
    case StockCheckApproval::pending: return ErpTheme::pending();
    case StockCheckApproval::approved: return c.successColor;
    case StockCheckApproval::none:
    case StockCheckApproval::unknown: break;
    }
    return c.textFaint;
}

QList<ErpColumn<StockCheckRow>> columns()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ErpColumn<StockCheckRow>> cols;
    cols.append({QStringLiteral("盘点单号"), 170, [](const StockCheckRow &r) {
                     const QString number = r.checkNo.isEmpty() ? QStringLiteral("#%1").arg(r.id) : r.checkNo;
                     return ErpCell::mono(number, ErpTheme::semantic().textMuted);
                 }});
    cols.append(
        {QStringLiteral("仓库"), 150,
         [](const StockCheckRow &r) {
             ErpCell cell = ErpCell::plain(erpOrDash(r.warehouseName), {}, 13, 500);
             if (r.frozen)
                 cell.withIcon(QStringLiteral("lock"), ErpTheme::bad(), 14).withToolTip(QStringLiteral("仓库冻结中"));
             return cell;
         },
         left, true});
    cols.append({QStringLiteral("盘点人"), 110, [](const StockCheckRow &r) {
                     return ErpCell::plain(erpOrDash(r.operatorName), ErpTheme::semantic().textMuted);
                 }});
    cols.append({QStringLiteral("商品数"), 80,
                 [](const StockCheckRow &r) {
                     return ErpCell::mono(QString::number(r.itemCount), ErpTheme::semantic().textMuted);
                 },
                 right});
    cols.append({QStringLiteral("状态"), 130,
                 [](const StockCheckRow &r) { return ErpCell::badge(r.statusText(), statusColor(r)); },
                 Qt::AlignCenter});
    cols.append({QStringLiteral("差异审批"), 100,
                 [](const StockCheckRow &r) {
                     return ErpCell::plain(stockCheckApprovalLabel(r.approval), approvalColor(r.approval), 12, 500);
                 },
                 Qt::AlignCenter});
    cols.append({QStringLiteral("创建时间"), erpTimeColumnWidth(), [](const StockCheckRow &r) {
                     return ErpCell::mono(localTimeText(r.createdAt), ErpTheme::semantic().textFaint);
                 }});
    return cols;
}

} // namespace

StockChecksPage::StockChecksPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("库存盘点"), QStringLiteral("库存管理"), parent)
    , m_api(api)
    , m_controller(new StockCheckController(api, this))
{
    setObjectName(QStringLiteral("stockChecksPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("库存管理"), QStringLiteral("库存盘点")});

    m_refresh = list_parts::refreshButton(QStringLiteral("stockCheckRefresh"), this, ListLook::stock);
    auto *create = erpButton(QStringLiteral("新增盘点"), QStringLiteral("add"), ErpButtonKind::filled,
                             QStringLiteral("stockCheckCreate"), this);
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_controller->refresh(); });
    connect(create, &QPushButton::clicked, this, &StockChecksPage::openCreate);
    setActions({m_refresh, create});

    setToolbar(buildToolbar());
    setBody(buildBody());
    setBodyScrollsWhenShort(true);

    bindPagedTable(this, m_controller, m_table, m_body, [this] { rebuild(); });
}

StockChecksPage::~StockChecksPage()
{
    m_controller->dispose();
}

QWidget *StockChecksPage::buildToolbar()
{
    ErpFlowLayout *flow = nullptr;
    QWidget *bar = list_parts::toolbar({}, QStringLiteral("stockCheckToolbar"), this, ListLook::stock, &flow);

    m_warehouse = new ListIdFilterBox(QStringLiteral("全部仓库"), bar);
    m_warehouse->setObjectName(QStringLiteral("stockCheckWarehouse"));
    m_warehouse->setFixedWidth(170);
    m_warehouse->view()->setTextElideMode(Qt::ElideRight);
    connect(m_warehouse, &ListIdFilterBox::chosen, this,
            [this](std::optional<qint64> id) { m_controller->setWarehouse(id); });
    flow->addWidget(m_warehouse);

    m_status = new QComboBox(bar);
    m_status->setObjectName(QStringLiteral("stockCheckStatus"));
    m_status->setFixedSize(150, ErpMetrics::toolbarControlHeight);
    m_status->addItem(QStringLiteral("全部状态"));
    for (StockCheckStatus s : stockCheckStatusChoices())
        m_status->addItem(stockCheckStatusLabel(s), int(s));
    connect(m_status, &QComboBox::activated, this, [this](int index) {
        const QVariant v = m_status->itemData(index);
        m_controller->setStatus(v.isValid() ? std::optional<StockCheckStatus>(StockCheckStatus(v.toInt()))
                                            : std::nullopt);
    });
    flow->addWidget(m_status);

    m_clearFilters = list_parts::clearFiltersButton(QStringLiteral("stockCheckClearFilters"), bar, ListLook::stock);
    connect(m_clearFilters, &QPushButton::clicked, this, [this] { m_controller->clearFilters(); });
    flow->addWidget(m_clearFilters);
    return bar;
}

QWidget *StockChecksPage::buildBody()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    // The figures, and under them the notice while counts hold warehouses frozen.
    auto *top = new QWidget(this);
    auto *topCol = new QVBoxLayout(top);
    topCol->setContentsMargins(0, 0, 0, 0);
    topCol->setSpacing(12);
    m_summary = new ListFigureRow(QStringLiteral("stockCheckSummary"), top);
    m_statTotal = m_summary->addCard(QStringLiteral("盘点单总数"), QStringLiteral("fact_check"), std::nullopt,
                                     QStringLiteral("stockCheckStatTotal"));
    m_statSubmitted = m_summary->addCard(QStringLiteral("待审核"), QStringLiteral("hourglass_empty"), std::nullopt,
                                         QStringLiteral("stockCheckStatSubmitted"));
    m_statApproval = m_summary->addCard(QStringLiteral("差异待审批"), QStringLiteral("rule"), std::nullopt,
                                        QStringLiteral("stockCheckStatApproval"));
    m_statFrozen = m_summary->addCard(QStringLiteral("冻结中的仓库"), QStringLiteral("lock_outline"), std::nullopt,
                                      QStringLiteral("stockCheckStatFrozen"));
    for (const auto &[card, icon] :
         {std::pair{m_statTotal, "fact_check"}, std::pair{m_statSubmitted, "hourglass_empty"},
          std::pair{m_statApproval, "rule"}, std::pair{m_statFrozen, "lock_outline"}})
        card->setProperty("iconName", QString::fromLatin1(icon));
    topCol->addWidget(m_summary);

    // A fixed red, the same in both themes, as the figures' accents.
    const QColor red = ErpTheme::bad();
    m_frozenNotice = new ErpTintBox(erpWithOpacity(red, 0.06), ErpMetrics::smallRadius + 2, top);
    m_frozenNotice->setObjectName(QStringLiteral("stockCheckFrozenNotice"));
    m_frozenNotice->setBorder(erpWithOpacity(red, 0.22));
    auto *notice = new QHBoxLayout(m_frozenNotice);
    notice->setContentsMargins(12, 10, 12, 10);
    notice->setSpacing(8);
    auto *lock = new QLabel(m_frozenNotice);
    lock->setPixmap(ErpIcons::pixmap(QStringLiteral("lock"), red, 16, devicePixelRatioF()));
    notice->addWidget(lock, 0, Qt::AlignTop);
    m_frozenText = erpLabel(QString(), ErpText::bodySmall(), red, m_frozenNotice);
    m_frozenText->setObjectName(QStringLiteral("stockCheckFrozenText"));
    m_frozenText->setWordWrap(true);
    notice->addWidget(m_frozenText, 1);
    topCol->addWidget(m_frozenNotice);

    m_table = new ErpDataTable<StockCheckRow>(columns());
    m_table->setObjectName(QStringLiteral("stockCheckTable"));
    m_table->setRowColor([red](const StockCheckRow &r) -> std::optional<QColor> {
        if (r.frozen)
            return erpWithOpacity(red, 0.03);
        return std::nullopt;
    });
    m_table->setOnRowTap([this](const StockCheckRow &r) { openDetail(r); });
    ErpPagedListOptions options;
    options.area = QStringLiteral("stockCheck");
    options.skeletonRows = 10;
    options.skeletonRowHeight = 46;
    options.footerHint = QStringLiteral("点击任意行查看盘点明细");
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options, this);
    m_body->emptyState()->setIcon(ErpIcons::icon(QStringLiteral("fact_check"), c.textFaint, 40));
    return list_parts::listColumn(top, m_body, this);
}

void StockChecksPage::rebuild()
{
    StockCheckController &c = *m_controller;
    m_refresh->setEnabled(!c.loading());

    m_warehouse->setWarehouses(c.warehouses());
    m_warehouse->setChosen(c.warehouseId());
    {
        const QSignalBlocker block(m_status);
        const std::optional<StockCheckStatus> s = c.status();
        m_status->setCurrentIndex(std::max(0, s ? m_status->findData(int(*s)) : 0));
    }
    m_clearFilters->setVisible(c.hasFilter());

    // The figures show their placeholder only while the list loads for the first time.
    const bool first = c.loading() && !c.loaded();
    const int submitted = c.submittedCount();
    const int approval = c.pendingApprovalCount();
    const int frozen = c.frozenWarehouseCount();
    auto show = [first](ErpStatCard *card, int value, std::optional<QColor> accent) {
        card->setLoading(first);
        card->setValue(QString::number(value));
        card->setAccent(accent);
        card->setIcon(ErpIcons::icon(card->property("iconName").toString(), accent.value_or(ErpTheme::brand()), 18));
    };
    show(m_statTotal, c.total(), std::nullopt);
    show(m_statSubmitted, submitted, submitted >= 1 ? std::optional<QColor>(ErpTheme::pending()) : std::nullopt);
    show(m_statApproval, approval, approval >= 1 ? std::optional<QColor>(ErpTheme::bad()) : std::nullopt);
    show(m_statFrozen, frozen, frozen >= 1 ? std::optional<QColor>(ErpTheme::bad()) : std::nullopt);

    m_frozenNotice->setVisible(frozen > 0);
    m_frozenText->setText(
        QStringLiteral("有 %1 个仓库正在进行盘点并被冻结，期间该仓库无法出入库。盘点提交或取消后自动解冻。")
            .arg(frozen));

    ErpEmptyState *empty = m_body->emptyState();
    if (c.hasFilter()) {
        empty->setTitle(QStringLiteral("没有符合条件的盘点单"));
        empty->setMessage(QStringLiteral("换个仓库或状态再试"));
        empty->setAction(QStringLiteral("清空筛选"), [this] { m_controller->clearFilters(); });
    } else {
        empty->setTitle(QStringLiteral("还没有盘点记录"));
        empty->setMessage(QStringLiteral("在 Web 端或盘点机发起盘点后，记录会同步到这里"));
        empty->setAction(QString(), {});
    }
}

void StockChecksPage::openCreate()
{
    QCoro::connect(StockCheckCreateDialog::ask(this, m_api, m_controller), this, [this](bool created) {
        if (!created)
            return;
        // Said once the list holds the new count.
        QCoro::connect(m_controller->refresh(), this,
                       [this] { ErpToast::snack(this, QStringLiteral("盘点单已生成，可在列表中继续录入实盘数")); });
    });
}

void StockChecksPage::openDetail(const StockCheckRow &row)
{
    QCoro::connect(StockCheckDetailDialog::ask(this, row, m_controller), this, [this](bool changed) {
        if (changed)
            m_controller->refresh();
    });
}
