/*
 * Builds the transfer list page and carries out the steps on an order. One controller holds the
 * rows, the filters and the busy orders: the filter boxes write to it, and rebuild() copies its
 * state back into the widgets. The constructor hands rebuild() to bindPagedTable() as its last
 * step, when the widgets it touches exist. Confirming waits for the user's answer and then for the
 * server, cancelling sends at once, and both report by toast.
 */
#include "stock_transfers_page.h"

#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/stock/transfer_create_dialog.h"
#include "app/screens/stock/transfer_table.h"
#include "app/state/stock/transfer_list_controller.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {
// Opaque ARGB, the accent of the pending figure once at least one order waits.
constexpr QRgb kAmber = 0xFFB45309;

} // namespace

StockTransfersPage::StockTransfersPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("库存调拨"), QStringLiteral("库存管理"), parent)
    , m_api(api)
    , m_controller(new TransferListController(api, this))
{
    setObjectName(QStringLiteral("stockTransfersPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("库存管理"), QStringLiteral("调拨")});

    // The figures capture this pointer and not a number, so each call of their lambdas reads the
    // controller's current counts.
    const TransferListController *c = m_controller;
    m_parts = new ListPageScaffold(
        this, m_controller,
        {.area = QStringLiteral("stockTransfer"),
         .filters = [this](ErpFlowLayout *flow, QWidget *toolbar) { addFilters(flow, toolbar); },
         .figures = {{.label = QStringLiteral("待确认"),
                      .icon = QStringLiteral("pending_actions"),
                      .name = QStringLiteral("stockTransferStatPending"),
                      .value = [c] { return QString::number(c->pendingCount()); },
                      .accentOf =
                          [c] {
                              // With 0 pending orders the figure has neither accent nor suffix;
                              // from 1 on it has both.
                              return c->pendingCount() >= 1 ? std::optional<QColor>(QColor::fromRgba(kAmber))
                                                            : std::nullopt;
                          },
                      .suffixOf = [c] { return c->pendingCount() >= 1 ? QStringLiteral("库存尚未移动") : QString(); }},
                     {QStringLiteral("调拨单总数"), QStringLiteral("swap_horiz"), std::nullopt,
                      QStringLiteral("stockTransferStatTotal"), [c] { return QString::number(c->total()); }},
                     {QStringLiteral("本页调拨件数"), QStringLiteral("inventory_2"), std::nullopt,
                      QStringLiteral("stockTransferStatPieces"),
                      [c] { return ErpMoney::formatNumber(c->loadedQuantity(), 0); }}},
         .empty = {QStringLiteral("swap_horiz"), QStringLiteral("还没有调拨记录"),
                   QStringLiteral("仓库之间转移货物时，先建调拨单再确认出库")},
         .emptyFiltered = {QStringLiteral("swap_horiz"), QStringLiteral("没有符合条件的调拨单"),
                           QStringLiteral("换个仓库或状态再看看"), QStringLiteral("清空筛选")},
         .refresh = [this] { m_controller->reload(); }});
    m_create = erpButton(QStringLiteral("新建调拨"), QStringLiteral("swap_horiz"), ErpButtonKind::filled,
                         QStringLiteral("stockTransferNew"), this);
    connect(m_create, &QPushButton::clicked, this, &StockTransfersPage::openCreate);
    setActions({m_parts->refreshButton(), m_create});
    setToolbar(m_parts->toolbar());

    // The task that confirmOrder() returns is dropped here. The coroutine still runs to its end,
    // which is why it guards itself after each wait.
    m_table = new TransferTable([this](const StockTransfer &t) { confirmOrder(t); },
                                [this](const StockTransfer &t) { cancelOrder(t); },
                                [this](qint64 id) { return m_controller->isBusy(id); });
    m_body = list_parts::scrollPagedBody(m_table, QStringLiteral("stockTransfer"), 10, 52);
    setBody(m_parts->column(m_body, buildHint()));
    setBodyScrollsWhenShort(true);

    // Must stay last: rebuild() uses the button, the filter boxes, the hint and the table without
    // null checks.
    bindPagedTable(this, m_controller, m_table, m_body, [this] { rebuild(); });
}

StockTransfersPage::~StockTransfersPage()
{
    // Done here, while the page's own members still exist; QObject deletes its children only
    // later, in the base destructor.
    m_controller->dispose();
}

QString StockTransfersPage::confirmQuestion(const StockTransfer &order)
{
    // The count is rounded for this text only: 12.6 pieces read as 13, and 1200 stays "1200".
    return QStringLiteral("确认后将立即把 ") + QString::number(order.totalQuantity(), 'f', 0) +
           QStringLiteral(" 件商品\n从「") + order.fromWarehouseName + QStringLiteral("」移到「") +
           order.toWarehouseName + QStringLiteral("」。\n\n确认后不可撤销，源仓库存不足会失败。");
}

void StockTransfersPage::addFilters(ErpFlowLayout *flow, QWidget *toolbar)
{
    m_from = list_parts::idFilterBox(QStringLiteral("全部调出仓"), 180, QStringLiteral("stockTransferFrom"), toolbar);
    connect(m_from, &ListIdFilterBox::chosen, this,
            [this](std::optional<qint64> id) { m_controller->setFromWarehouse(id); });
    flow->addWidget(m_from);

    m_status = list_parts::idFilterBox(QStringLiteral("全部状态"), 140, QStringLiteral("stockTransferStatus"), toolbar);
    // The box deals in qint64 ids, so each status travels as its enum number and is cast back when
    // it is chosen.
    QList<std::pair<qint64, QString>> statuses;
    for (TransferStatus s : transferFilterStatuses())
        statuses.append({qint64(s), transferStatusLabel(s)});
    m_status->setOptions(statuses);
    // No code means no status filter, and it is passed on as an empty optional instead of being
    // cast to some status.
    connect(m_status, &ListIdFilterBox::chosen, this, [this](std::optional<qint64> code) {
        m_controller->setStatus(code ? std::optional<TransferStatus>(TransferStatus(*code)) : std::nullopt);
    });
    flow->addWidget(m_status);
}

// Without two warehouses the hint stands in the figures' place and says why nothing can be transferred.
QWidget *StockTransfersPage::buildHint()
{
    auto *hint = new ErpCard(this);
    hint->setObjectName(QStringLiteral("stockTransferHint"));
    auto *hintRow = new QWidget(hint);
    auto *row = new QHBoxLayout(hintRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *icon = new QLabel(hintRow);
    icon->setPixmap(
        ErpIcons::pixmap(QStringLiteral("info_outline"), ErpTheme::semantic().warningColor, 18, devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);
    // Left empty here, because rebuild() chooses between the two texts.
    m_hintText = erpLabel(QString(), ErpText::bodySmall(), ErpTheme::semantic().textMuted, hintRow);
    m_hintText->setObjectName(QStringLiteral("stockTransferHintText"));
    m_hintText->setWordWrap(true);
    row->addWidget(m_hintText, 1);
    hint->setBody(hintRow);
    m_hint = hint;
    return m_hint;
}

// Runs on the controller's state alone, so it can be repeated at any time. The source box gets its
// warehouses before the chosen id, so that the id is set against the current list.
void StockTransfersPage::rebuild()
{
    TransferListController &c = *m_controller;
    m_parts->rebuild();
    m_create->setEnabled(c.canTransfer());
    m_from->setWarehouses(c.warehouses());
    m_from->setChosen(c.fromWarehouseId());
    m_status->setChosen(c.status() ? std::optional<qint64>(qint64(*c.status())) : std::nullopt);

    // The figures and the hint depend on the same condition, so exactly one of them is meant to be
    // seen.
    m_parts->figureRow()->setVisible(c.canTransfer());
    m_hint->setVisible(!c.canTransfer());
    // A failed load also leaves too few warehouses to transfer between, so it is told apart here:
    // the user should refresh, not create a warehouse.
    m_hintText->setText(c.warehousesFailed()
                            ? QStringLiteral("仓库列表没有加载成功，点「刷新」再试一次。")
                            : QStringLiteral("调拨需要至少两个仓库。请先在「仓库管理」里再建一个仓库。"));
    // The row steps follow the busy orders.
    m_table->viewport()->update();
}

void StockTransfersPage::openCreate()
{
    // Asked again at the click, since the button only shows what was true at the last rebuild().
    if (!m_controller->canTransfer())
        return;
    auto *dialog = new TransferCreateDialog(m_api, *m_controller, this);
    // The page is the context object: if it is destroyed while the dialog is open, the lambda is
    // not called, so no QPointer is needed here.
    QCoro::connect(erpAskAccepted(dialog), this, [this](bool created) {
        // Said once the server holds the order; the list is read again by the user's next refresh.
        if (created)
            ErpToast::snack(this, QStringLiteral("调拨单已创建，确认后才会实际移动库存"));
    });
}

// Takes the order by value, because the coroutine outlives the table's callback and a reference
// could dangle after the first wait. An order that is already busy gets no question.
QCoro::Task<void> StockTransfersPage::confirmOrder(StockTransfer order)
{
    QPointer<StockTransfersPage> self(this);
    if (m_controller->isBusy(order.id))
        co_return;
    auto *question =
        new ErpConfirmDialog(QStringLiteral("确认调拨？"), confirmQuestion(order), QStringLiteral("确认调拨"), this);
    question->setObjectName(QStringLiteral("stockTransferConfirmDialog"));
    const bool yes = co_await erpAskAccepted(question);
    // The page may be gone after the wait, so self is tested before any member is used; the same
    // holds after the next wait.
    if (!self || !yes)
        co_return;
    // An empty optional means success; otherwise it carries the text to show.
    const std::optional<QString> failure = co_await m_controller->confirm(order.id);
    if (!self)
        co_return;
    if (!failure)
        ErpToast::snack(this, QStringLiteral("调拨已确认，库存已更新"));
    else
        ErpToast::snack(this, *failure, {.color = ErpTheme::current().error});
}

void StockTransfersPage::cancelOrder(const StockTransfer &order)
{
    if (m_controller->isBusy(order.id))
        return;
    // Sent without a question. The result is either the failure text or nothing, so value_or()
    // picks the right message for both cases.
    QCoro::connect(m_controller->cancel(order.id), this, [this](const std::optional<QString> &failure) {
        ErpToast::snack(this, failure.value_or(QStringLiteral("调拨单已取消")));
    });
}
