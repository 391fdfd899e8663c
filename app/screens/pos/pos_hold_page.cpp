/*
 * Lists the orders parked at the till, reads them again on a timer and lets one be given up. A
 * tick, the refresh button or a retry asks the PosHoldController to load; its changed signal runs
 * rebuild(), which carries the controller's list and flags into the table, the banner and the list
 * body. The page keeps no order data of its own. The constructor makes the scaffold, then the
 * body, then connects and rebuilds, since each step uses pointers set before it.
 */
#include "pos_hold_page.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/state/pos/pos_ops_controllers.h"
#include "erp_core/util/number_text.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr QRgb kRed = 0xFFC62828;
constexpr QRgb kAmber = 0xFFB45309;
constexpr QRgb kInfoBlue = 0xFF0369A1;

ErpCell customerCell(const PosHold &h)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    if (h.notes.isEmpty())
        return ErpCell::plain(h.displayCustomer(), {}, 13, 500);
    ErpCell cell = ErpCell::twoLine(h.displayCustomer(), h.notes, {}, c.textFaint);
    cell.weight = 500;
    return cell;
}

ErpCell heldCell(const PosHold &h)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    const int minutes = h.heldMinutes();
    // A negative count is caught here because durationLabel() does not test for it: -1 would come
    // out as "-1 分钟" instead of a dash.
    const QString text = minutes < 0 ? QStringLiteral("—") : PosHoldPage::durationLabel(minutes);
    if (minutes < PosHold::kStaleMinutes)
        return ErpCell::mono(text, c.textFaint, 10.5);
    ErpCell cell = ErpCell::mono(text, QColor::fromRgba(kRed), 10.5);
    cell.weight = 700;
    cell.withIcon(QStringLiteral("notifications_active"), QColor::fromRgba(kRed), 12);
    return cell;
}

// Builds the column list once; the functions in it run later, when cells are needed, so busy state
// and theme colours are asked for at that moment and not fixed here. The page passes its own
// actions in, which keeps the columns free of the controller.
QList<ErpColumn<PosHold>> holdColumns(std::function<void(const PosHold &)> onRelease,
                                      std::function<bool(const PosHold &)> isBusy)
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ErpColumn<PosHold>> cols;
    cols.append({QStringLiteral("客户"), 170, customerCell, left, true});
    cols.append(
        {QStringLiteral("商品"), 180,
         [](const PosHold &h) { return ErpCell::plain(PosHoldPage::itemsText(h), ErpTheme::semantic().textMuted); },
         left, true});
    cols.append({QStringLiteral("金额"), 110,
                 [](const PosHold &h) {
                     ErpCell cell = ErpCell::mono(ErpMoney::formatNumber(h.totalAmount), {}, 13);
                     cell.weight = 600;
                     return cell;
                 },
                 right});
    // Wide enough for "1 小时 12 分" with its bell, and for a whole time, on one line.
    cols.append({QStringLiteral("已挂"), 110, heldCell, right});
    cols.append({QStringLiteral("挂单时间"), erpTimeColumnWidth(10),
                 [](const PosHold &h) { return ErpCell::mono(h.heldAt, ErpTheme::semantic().textFaint, 10); }, left});
    cols.append({QStringLiteral("操作"), 84,
                 [onRelease, isBusy](const PosHold &h) {
                     // The click comes after this call has returned, so the handler keeps its own
                     // copy of the order; a reference to h could point at a row replaced by the
                     // next poll. The button is off while this order's release is running, which
                     // stops a second request for the same key.
                     ErpCellAction giveUp{QStringLiteral("release"), QStringLiteral("放弃挂单"),       {},
                                          QColor::fromRgba(kRed),    [onRelease, h] { onRelease(h); }, !isBusy(h)};
                     giveUp.label = QStringLiteral("放弃");
                     return ErpCell::buttons({giveUp});
                 },
                 right});
    // Marks the column appended last, so this line must stay directly behind the 操作 column; one
    // added in between would be taken for the actions instead.
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}
} // namespace

PosHoldPage::PosHoldPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("挂单管理"), QStringLiteral("收银台"), parent)
    , m_controller(new PosHoldController(api, this))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("posHoldPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("收银台"), QStringLiteral("挂单管理")});

    const PosHoldController *c = m_controller;
    m_parts =
        new ListPageScaffold(this, {.area = QStringLiteral("posHold"),
                                    .look = ListLook::plain,
                                    .figures = {{.label = QStringLiteral("挂单数"),
                                                 .icon = QStringLiteral("pause_circle"),
                                                 .name = QStringLiteral("posHoldStatCount"),
                                                 .value = [c] { return QString::number(c->items().size()); },
                                                 .suffix = QStringLiteral("每 15 秒自动刷新")},
                                                {.label = QStringLiteral("挂单金额"),
                                                 .icon = QStringLiteral("payments"),
                                                 .accent = QColor::fromRgba(kInfoBlue),
                                                 .name = QStringLiteral("posHoldStatAmount"),
                                                 .value = [c] { return ErpMoney::formatNumber(c->totalAmount()); }},
                                                {.label = QStringLiteral("超 1 小时未结"),
                                                 .icon = QStringLiteral("notifications_active"),
                                                 .accent = QColor::fromRgba(kAmber),
                                                 .name = QStringLiteral("posHoldStatStale"),
                                                 .value = [c] { return QString::number(c->staleCount()); },
                                                 .suffix = QStringLiteral("建议去问一下客户")}},
                                    .empty = {.icon = QStringLiteral("pause_circle"),
                                              .title = QStringLiteral("当前没有挂单"),
                                              .message = QStringLiteral("收银台挂起的订单会实时显示在这里")},
                                    .refresh = [this] { m_controller->load(); },
                                    .loading = [c] { return c->loading(); },
                                    .loaded = [c] { return c->loaded(); },
                                    .figureRowName = QStringLiteral("posHoldStats")});
    setActions({m_parts->refreshButton()});
    setBody(buildBody());
    setBodyScrollsWhenShort(true);

    connect(m_controller, &PosHoldController::changed, this, &PosHoldPage::rebuild);
    // Draws the state before the first load has been asked for. It needs the table, banner and
    // list body, so it cannot move above setBody().
    rebuild();

    // Shown or not, the page follows the till: every tick starts a load, whether or not one still runs.
    m_timer->setObjectName(QStringLiteral("posHoldPoll"));
    m_timer->setInterval(PosHoldController::pollInterval());
    connect(m_timer, &QTimer::timeout, this, [this] { m_controller->load(); });
    m_timer->start();
    // The timer first fires after a whole interval, so without this the page would wait that long
    // for its first rows. The zero delay holds the load back until control returns to the event
    // loop, after the constructor has ended.
    QTimer::singleShot(0, this, [this] { m_controller->load(); });
}

PosHoldPage::~PosHoldPage()
{
    m_timer->stop();
}

QString PosHoldPage::durationLabel(int minutes)
{
    // Below an hour only minutes appear. From there the division splits them: 72 gives 72 / 60 = 1
    // and 72 % 60 = 12, so "1 小时 12 分", while 120 leaves no rest and ends at "2 小时". Days are not
    // split off: 1500 minutes read as "25 小时".
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" 分钟");
    const int hours = minutes / 60;
    const int rest = minutes % 60;
    if (rest == 0)
        return QString::number(hours) + QStringLiteral(" 小时");
    return QString::number(hours) + QStringLiteral(" 小时 ") + QString::number(rest) + QStringLiteral(" 分");
}

QString PosHoldPage::quantityText(double quantity)
{
    // Only a finite whole number below 1e15 in size is cast to qint64; the bound keeps the cast
    // inside the 64-bit range, and NaN or infinity would make it undefined. So 3.0 becomes "3",
    // while 2.5 differs from its truncated 2 and goes to numberText().
    if (std::isfinite(quantity) && quantity == std::trunc(quantity) && std::abs(quantity) < 1e15)
        return QString::number(qint64(quantity));
    return numberText(quantity);
}

QString PosHoldPage::itemsText(const PosHold &hold)
{
    if (hold.items.isEmpty())
        return QStringLiteral("—");
    QStringList parts;
    for (const PosHoldItem &item : hold.items)
        parts << item.productName + QStringLiteral("×") + quantityText(item.quantity);
    return parts.join(QStringLiteral("、"));
}

QString PosHoldPage::releaseQuestion(const PosHold &hold)
{
    // The count is of lines, not of units: a single line with quantity 5 says 1 项.
    return QStringLiteral("确定放弃 ") + hold.displayCustomer() + QStringLiteral(" 的挂单吗？\n金额 ") +
           ErpMoney::formatNumber(hold.totalAmount) + QStringLiteral("，共 ") + QString::number(hold.items.size()) +
           QStringLiteral(" 项。\n放弃后商品需要收回货架。");
}

QWidget *PosHoldPage::buildBody()
{
    auto *card = new ErpCard(this);
    card->setObjectName(QStringLiteral("posHoldCard"));
    card->setPadding(0);
    // A reload that failed over a loaded list keeps the rows and says so; the next tick tries again.
    m_reloadFailed = new ErpBanner(card);
    m_reloadFailed->setObjectName(QStringLiteral("posHoldReloadFailed"));
    m_reloadFailed->setInsets(QMargins(12, 8, 12, 8));
    card->bodyLayout()->addWidget(m_reloadFailed);

    m_table = new ErpDataTable<PosHold>(
        holdColumns([this](const PosHold &h) { confirmRelease(h); },
                    [this](const PosHold &h) { return m_controller->isReleasing(h.holdKey); }));
    m_table->setObjectName(QStringLiteral("posHoldTable"));
    m_table->setRowColor([](const PosHold &h) -> std::optional<QColor> {
        if (!h.isStale())
            return std::nullopt;
        return erpWithOpacity(QColor::fromRgba(kRed), 0.07);
    });
    ErpPagedListOptions options;
    options.area = QStringLiteral("posHold");
    options.carded = false;
    options.hasFooter = false;
    options.skeletonRows = 8;
    options.skeletonRowHeight = 46;
    options.errorRule = ErpPagedErrorRule::nothingLoaded;
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options, card);
    connect(m_body, &ErpPagedListBody::retryRequested, this, [this] { m_controller->load(); });
    card->bodyLayout()->addWidget(m_body, 1);
    return m_parts->columnAround(card, m_body);
}

void PosHoldPage::rebuild()
{
    PosHoldController &c = *m_controller;
    m_parts->rebuild();
    const QList<PosHold> items = c.items();
    // When a poll brings an equal list the rows are not set again and only a repaint is asked for;
    // the cell functions then work out minutes and busy state anew.
    if (m_table->rows() != items)
        m_table->setRows(items);
    else
        m_table->viewport()->update(); // held minutes and busy rows move on
    // Tests loaded() too: a first load that fails has no rows to keep, so its error reaches the
    // body through state.error below and not the banner.
    m_reloadFailed->showMessage(c.loaded() && c.error() ? QStringLiteral("刷新失败：") + *c.error() : QString());

    ErpPagedState state;
    state.loading = c.loading();
    state.loaded = c.loaded();
    state.error = c.error();
    // After a failed reload of an empty list the bare table shows, not a claim that nothing is held.
    state.shown = int(items.size()) + (c.loaded() && c.error() && items.isEmpty() ? 1 : 0);
    state.held = int(items.size());
    state.total = int(items.size());
    state.complete = true;
    m_body->setState(state);
}

// Takes the order by value because the coroutine outlives the call: polling goes on while the
// question is open and may replace the rows. It waits twice, for the answer and for the release,
// and the page may be gone after either, so self is tested before the page is used again.
QCoro::Task<void> PosHoldPage::confirmRelease(PosHold hold)
{
    QPointer<PosHoldPage> self(this);
    if (m_controller->isReleasing(hold.holdKey))
        co_return;
    auto *question =
        new ErpConfirmDialog(QStringLiteral("放弃挂单"), releaseQuestion(hold), QStringLiteral("确认放弃"), this);
    question->setObjectName(QStringLiteral("posHoldReleaseQuestion"));
    erpSetButtonFill(question->confirmButton(), QColor::fromRgba(kRed));
    const bool yes = co_await erpAskAccepted(question);
    if (!self || !yes)
        co_return;
    // The key comes from the copy made at the click, so the order named in the question is the one
    // released, even if the list has changed since. The controller answers with a text on failure
    // and with nothing on success, which is why value_or() below supplies the success message.
    const std::optional<QString> failure = co_await m_controller->release(hold.holdKey);
    if (!self)
        co_return;
    ErpToast::snack(this, failure.value_or(QStringLiteral("挂单已删除")));
}
