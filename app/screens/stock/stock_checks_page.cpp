/*
 * Shows stock counts in a paged table and keeps the filters, figures and frozen-warehouse notice
 * around it in step with one controller. A filter control only passes its choice to that
 * controller; the rebuild callback, bound as the constructor's last step, copies the controller's
 * state back into the widgets. The column and colour helpers turn one row into cells and keep
 * nothing between calls. Both dialogs are awaited through callbacks tied to the page, and the list
 * is refreshed only when a dialog answers true.
 */
#include "stock_checks_page.h"

#include "app/screens/list/erp_data_table.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/stock/stock_check_create_dialog.h"
#include "app/screens/stock/stock_check_detail_dialog.h"
#include "app/state/stock/stock_check_controller.h"
#include "app/utils/time_text.h"
#include "erp_ui/components/erp_paged_list.h"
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

namespace {
QColor info()
{
    // fromRgba takes the top byte as alpha, so the leading FF is what makes this blue opaque; with
    // 00 there it would be invisible.
    return QColor::fromRgba(0xFF0369A1);
}

// The colour of a count's state in the list: its own per status, red for a completed count still waiting
// for its differences to be approved.
QColor statusColor(const StockCheckRow &row)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    // Asked before the switch, which looks at the status alone: a completed count still waiting
    // for approval would otherwise get the same green as one that is finished.
    if (row.completedAwaitingApproval())
        return ErpTheme::bad();
    switch (row.status) {
    case StockCheckStatus::draft: return c.textMuted;
    case StockCheckStatus::pending: return info();
    case StockCheckStatus::submitted: return ErpTheme::pending();
    case StockCheckStatus::completed: return c.successColor;
    case StockCheckStatus::cancelled:
    // Cancelled and unknown counts leave the switch and take the faint colour below it. Without a
    // default label, a compiler that checks enum switches can point out a status added later.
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
    // A count with no approval and one whose approval state is not recognised look alike in
    // colour; only the label text tells them apart.
    case StockCheckApproval::none:
    case StockCheckApproval::unknown: break;
    }
    return c.textFaint;
}

// Builds the column list once for the table. The lambdas look up the theme colours when a cell is
// made rather than capturing them here, so nothing in the list holds on to a colour of the theme
// that was active at construction.
QList<ErpColumn<StockCheckRow>> columns()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ErpColumn<StockCheckRow>> cols;
    cols.append({QStringLiteral("盘点单号"), 170, [](const StockCheckRow &r) {
                     // A count without a number is still identifiable by its id: an empty checkNo
                     // with id 42 shows as #42.
                     const QString number = r.checkNo.isEmpty() ? QStringLiteral("#%1").arg(r.id) : r.checkNo;
                     return ErpCell::mono(number, ErpTheme::semantic().textMuted);
                 }});
    cols.append(
        {QStringLiteral("仓库"), 150,
         [](const StockCheckRow &r) {
             ErpCell cell = ErpCell::plain(erpOrDash(r.warehouseName), {}, 13, 500);
             // The lock and its tool tip are added only to a frozen row, next to the warehouse
             // name; the same flag tints the whole row through the table's row colour.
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

// The order of the steps matters. The controller exists before the scaffold whose lambdas read it,
// and the table before the body that wraps it. The filters and the notice must exist before the
// first rebuild, because rebuild uses their pointers without testing them for null.
StockChecksPage::StockChecksPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("库存盘点"), QStringLiteral("库存管理"), parent)
    , m_api(api)
    , m_controller(new StockCheckController(api, this))
{
    setObjectName(QStringLiteral("stockChecksPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("库存管理"), QStringLiteral("库存盘点")});

    // The figure lambdas capture this pointer and not the numbers, so each call reads the
    // controller's current count. The helper below turns a count into an accent: 0 gives no
    // colour, 1 or more gives the colour passed in.
    const StockCheckController *c = m_controller;
    // Counts of what is held, shown from the start; placeholders only while the list loads for the first time.
    auto above0 = [](int n, QColor colour) { return n >= 1 ? std::optional<QColor>(colour) : std::nullopt; };
    m_parts = new ListPageScaffold(
        this, m_controller,
        {.area = QStringLiteral("stockCheck"),
         .filters = [this](ErpFlowLayout *flow, QWidget *toolbar) { addFilters(flow, toolbar); },
         .figures = {{.label = QStringLiteral("盘点单总数"),
                      .icon = QStringLiteral("fact_check"),
                      .name = QStringLiteral("stockCheckStatTotal"),
                      .value = [c] { return QString::number(c->total()); }},
                     {.label = QStringLiteral("待审核"),
                      .icon = QStringLiteral("hourglass_empty"),
                      .name = QStringLiteral("stockCheckStatSubmitted"),
                      .value = [c] { return QString::number(c->submittedCount()); },
                      .accentOf = [c, above0] { return above0(c->submittedCount(), ErpTheme::pending()); }},
                     {.label = QStringLiteral("差异待审批"),
                      .icon = QStringLiteral("rule"),
                      .name = QStringLiteral("stockCheckStatApproval"),
                      .value = [c] { return QString::number(c->pendingApprovalCount()); },
                      .accentOf = [c, above0] { return above0(c->pendingApprovalCount(), ErpTheme::bad()); }},
                     {.label = QStringLiteral("冻结中的仓库"),
                      .icon = QStringLiteral("lock_outline"),
                      .name = QStringLiteral("stockCheckStatFrozen"),
                      .value = [c] { return QString::number(c->frozenWarehouseCount()); },
                      .accentOf = [c, above0] { return above0(c->frozenWarehouseCount(), ErpTheme::bad()); }}},
         .figuresLoaded = [] { return true; },
         .empty = {QStringLiteral("fact_check"), QStringLiteral("还没有盘点记录"),
                   QStringLiteral("在 Web 端或盘点机发起盘点后，记录会同步到这里")},
         .emptyFiltered = {QStringLiteral("fact_check"), QStringLiteral("没有符合条件的盘点单"),
                           QStringLiteral("换个仓库或状态再试"), QStringLiteral("清空筛选")}});
    auto *create = erpButton(QStringLiteral("新增盘点"), QStringLiteral("add"), ErpButtonKind::filled,
                             QStringLiteral("stockCheckCreate"), this);
    connect(create, &QPushButton::clicked, this, &StockChecksPage::openCreate);
    setActions({m_parts->refreshButton(), create});
    setToolbar(m_parts->toolbar());

    m_table = new ErpDataTable<StockCheckRow>(columns());
    m_table->setObjectName(QStringLiteral("stockCheckTable"));
    // A fixed red, the same in both themes, as the figures' accents.
    const QColor red = ErpTheme::bad();
    // The lambda outlives the constructor, so it keeps its own copy of the red. A row that is not
    // frozen answers nullopt, meaning no colour of its own, which is different from answering a
    // transparent one.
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
    // The notice is built here even when no warehouse is frozen; rebuild later decides whether it
    // shows, so it is never created or deleted while the page runs.
    setBody(m_parts->column(m_body, buildFrozenNotice()));
    setBodyScrollsWhenShort(true);

    // Last, because the callback runs rebuild, which needs the scaffold, both filters and the
    // notice to be in place.
    bindPagedTable(this, m_controller, m_table, m_body, [this] { rebuild(); });
}

StockChecksPage::~StockChecksPage()
{
    // The controller is a child of the page, and QObject deletes children only after this body has
    // run, so it is still alive for this call.
    m_controller->dispose();
}

void StockChecksPage::addFilters(ErpFlowLayout *flow, QWidget *bar)
{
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
    // This entry carries no item data. The missing value, not the index or the text, is what the
    // handler below reads as no status filter.
    m_status->addItem(QStringLiteral("全部状态"));
    for (StockCheckStatus s : stockCheckStatusChoices())
        m_status->addItem(stockCheckStatusLabel(s), int(s));
    // activated is sent only when the user picks an entry, not when code changes the index, so
    // rebuild can move the selection without setting the filter again.
    connect(m_status, &QComboBox::activated, this, [this](int index) {
        const QVariant v = m_status->itemData(index);
        // isValid asks whether there is data, not whether it is nonzero, so a status whose enum
        // value is 0 still filters; only the first entry gives nullopt.
        m_controller->setStatus(v.isValid() ? std::optional<StockCheckStatus>(StockCheckStatus(v.toInt()))
                                            : std::nullopt);
    });
    flow->addWidget(m_status);
}

// The notice under the figures while counts hold warehouses frozen.
QWidget *StockChecksPage::buildFrozenNotice()
{
    const QColor red = ErpTheme::bad();
    m_frozenNotice = new ErpTintBox(erpWithOpacity(red, 0.06), ErpMetrics::smallRadius + 2, this);
    m_frozenNotice->setObjectName(QStringLiteral("stockCheckFrozenNotice"));
    m_frozenNotice->setBorder(erpWithOpacity(red, 0.22));
    auto *notice = new QHBoxLayout(m_frozenNotice);
    notice->setContentsMargins(12, 10, 12, 10);
    notice->setSpacing(8);
    auto *lock = new QLabel(m_frozenNotice);
    lock->setPixmap(ErpIcons::pixmap(QStringLiteral("lock"), red, 16, devicePixelRatioF()));
    notice->addWidget(lock, 0, Qt::AlignTop);
    // Starts empty because the sentence contains the number of frozen warehouses, which rebuild
    // fills in.
    m_frozenText = erpLabel(QString(), ErpText::bodySmall(), red, m_frozenNotice);
    m_frozenText->setObjectName(QStringLiteral("stockCheckFrozenText"));
    m_frozenText->setWordWrap(true);
    notice->addWidget(m_frozenText, 1);
    return m_frozenNotice;
}

// Copies the controller's state into the widgets and is safe to repeat: it creates nothing and
// overwrites what was shown before.
void StockChecksPage::rebuild()
{
    StockCheckController &c = *m_controller;
    m_parts->rebuild();
    // The entries are supplied before the selection, so the chosen id can be looked up among the
    // current warehouses.
    m_warehouse->setWarehouses(c.warehouses());
    m_warehouse->setChosen(c.warehouseId());
    {
        // Setting the index makes the box emit currentIndexChanged; the blocker keeps it silent
        // until the end of this scope.
        const QSignalBlocker block(m_status);
        const std::optional<StockCheckStatus> s = c.status();
        // No filter gives index 0. A status that is not among the entries makes findData answer
        // -1, which max also lifts to 0, so the box is never left blank.
        m_status->setCurrentIndex(std::max(0, s ? m_status->findData(int(*s)) : 0));
    }
    const int frozen = c.frozenWarehouseCount();
    // With 0 the notice is hidden, though its text is still set below; with 2 it shows and its
    // sentence names 2 warehouses.
    m_frozenNotice->setVisible(frozen > 0);
    m_frozenText->setText(
        QStringLiteral("有 %1 个仓库正在进行盘点并被冻结，期间该仓库无法出入库。盘点提交或取消后自动解冻。")
            .arg(frozen));
}

void StockChecksPage::openCreate()
{
    // The page is the context of both callbacks, so neither runs once the page is gone. The second
    // is attached only after the dialog answers true, which puts the refresh between closing the
    // dialog and the toast.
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
    // The dialog takes the row by value, so it keeps its own copy and does not depend on the
    // table's row staying in place while it is open. The refresh is not waited for, since nothing
    // here follows it.
    QCoro::connect(StockCheckDetailDialog::ask(this, row, m_controller), this, [this](bool changed) {
        if (changed)
            m_controller->refresh();
    });
}
