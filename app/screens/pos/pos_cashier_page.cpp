/*
 * Draws a till dashboard from two controllers, one for the shift and one for the held orders. The
 * constructor builds the widgets once; after that, a changed signal from either controller runs
 * rebuild(), which reads both afresh and writes the cards, the shift panel and, through
 * rebuildHolds(), the held-order rows. Loads start from the refresh button, from the first turn of
 * the event loop, after a saved sale and, for the held orders alone, from a timer. The body has to
 * exist before rebuild() runs, because it uses the widget pointers without checking them.
 */
#include "pos_cashier_page.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/orders/order_create_page.h"
#include "app/state/pos/pos_ops_controllers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_elided_label.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/layout/erp_page_route.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Green marks an open shift and its sales figure; amber marks a shift that is not open and orders
// held too long. The leading FF is the alpha byte, which QColor::fromRgba keeps, so both are
// opaque.
constexpr QRgb kGreen = 0xFF15803D;
constexpr QRgb kAmber = 0xFFB45309;

QLabel *heading(const QString &text, QWidget *parent)
{
    return erpLabel(text, ErpText::titleSmall(), ErpTheme::current().text, parent);
}

// An icon beside a line or two, for a panel with nothing to list.
QWidget *notice(const QString &icon, const QColor &iconColor, const QString &text, const QString &note, QWidget *parent)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(12);
    row->addWidget(erpIconLabel(icon, iconColor, 28, box), 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(4);
    col->addWidget(erpLabel(text, ErpText::label(), ErpTheme::current().text, box));
    // With an empty note, as the held-orders panel passes, no second label is made, so no blank
    // line or 4 px gap is left under the text.
    if (!note.isEmpty()) {
        QLabel *n = erpLabel(note, ErpText::micro().withWeight(400), c.textFaint, box);
        n->setWordWrap(true);
        col->addWidget(n);
    }
    row->addLayout(col, 1);
    return box;
}

// Gives a card its accent or none in a single call, so rebuild() also clears the amber of an
// earlier refresh. The explicit optional is needed because a plain QColor and nullopt have no
// common type.
std::optional<QColor> accentIf(bool on, QRgb color)
{
    return on ? std::optional<QColor>(QColor::fromRgba(color)) : std::nullopt;
}
} // namespace

// The page parents both controllers and the timer, so they go when it goes. The client and session
// are held by reference and must outlive the page.
PosCashierPage::PosCashierPage(ErpApiClient &api, ErpSession &session, QWidget *parent)
    : ErpPage(QStringLiteral("收银台"), QStringLiteral("POS"), parent)
    , m_api(api)
    , m_session(session)
    , m_shift(new ShiftController(api, this))
    , m_holds(new PosHoldController(api, this))
    , m_holdTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("posCashierPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("POS"), QStringLiteral("收银台")});

    auto *sale = erpButton(QStringLiteral("开单"), QStringLiteral("shopping_cart"), ErpButtonKind::filled, this);
    sale->setObjectName(QStringLiteral("posCashierSale"));
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on after its
    // handle is gone.
    connect(sale, &QPushButton::clicked, this, [this] { openSale(); });
    m_refresh = list_parts::refreshButton(QStringLiteral("posCashierRefresh"), this);
    connect(m_refresh, &QPushButton::clicked, this, [this] { refresh(); });
    setActions({sale, m_refresh});
    // Has to come before the connections and the rebuild() below, since it fills the card, label
    // and layout pointers they write to.
    setBody(buildBody());
    setBodyScrollsWhenShort(true);

    connect(m_shift, &ShiftController::changed, this, &PosCashierPage::rebuild);
    connect(m_holds, &PosHoldController::changed, this, &PosCashierPage::rebuild);
    // Puts text into the still empty widgets now instead of waiting for the first changed signal.
    rebuild();

    // The "挂单数" card promises a reload every 15 seconds: the held orders keep to it, the shift does not move.
    m_holdTimer->setObjectName(QStringLiteral("posCashierHoldPoll"));
    m_holdTimer->setInterval(PosHoldController::pollInterval());
    connect(m_holdTimer, &QTimer::timeout, this, [this] { m_holds->load(); });
    m_holdTimer->start();
    // The zero delay puts the first load off until control is back in the event loop, when the
    // constructor has finished. With the page as context, the call is dropped if the page is
    // deleted first.
    QTimer::singleShot(0, this, [this] { refresh(); });
}

PosCashierPage::~PosCashierPage()
{
    // The timer is a child and is deleted only by the base destructor; stopping it here ends the
    // polling first.
    m_holdTimer->stop();
}

bool PosCashierPage::firstLoad() const
{
    // While the shift counts as loaded this is false even during a poll, so the cards do not fall
    // back to their loading look every time the held orders are read. Before that, a held-orders
    // load alone is enough to make it true.
    return (m_shift->loading() || m_holds->loading()) && !m_shift->loaded();
}

QCoro::Task<void> PosCashierPage::refresh()
{
    // Both in flight at once: a task runs from the moment it is made.
    auto shift = m_shift->load();
    auto holds = m_holds->load();
    // Waiting in turn does not make the loads run in turn: if the shift takes 300 ms and the held
    // orders 500 ms, the task ends after about 500 ms, not 800. The controllers are reached before
    // the first suspension; code added after a co_await must allow for the page having been
    // deleted meanwhile.
    co_await std::move(shift);
    co_await std::move(holds);
}

// Creates the widgets that rebuild() later fills and keeps pointers to the changing ones in
// members. It is meant to run once, from the constructor; a second call would overwrite those
// pointers and append eight more labels to m_shiftValues.
QWidget *PosCashierPage::buildBody()
{
    auto *content = new QWidget(this);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(12);

    // A failed load keeps what was shown and says so; figures never read show "—", not zeros.
    m_failure = new ErpBanner(content);
    m_failure->setObjectName(QStringLiteral("posCashierFailure"));
    col->addWidget(m_failure);

    m_statShift = list_parts::statCard(QStringLiteral("当前班次"), QStringLiteral("badge"), std::nullopt,
                                       QStringLiteral("posCashierStatShift"), content);
    m_statSales = list_parts::statCard(QStringLiteral("本班销售额"), QStringLiteral("payments"), std::nullopt,
                                       QStringLiteral("posCashierStatSales"), content);
    m_statHolds = list_parts::statCard(QStringLiteral("挂单数"), QStringLiteral("pause_circle"), std::nullopt,
                                       QStringLiteral("posCashierStatHolds"), content);
    // The seconds are fixed text, while the timer takes its interval from
    // PosHoldController::pollInterval(); a change to one must be made in the other.
    m_statHolds->setSuffix(QStringLiteral("每 15 秒自动刷新"));
    m_statHoldAmount = list_parts::statCard(QStringLiteral("挂单金额"), QStringLiteral("account_balance_wallet"),
                                            std::nullopt, QStringLiteral("posCashierStatHoldAmount"), content);
    col->addWidget(list_parts::figureRow({m_statShift, m_statSales, m_statHolds, m_statHoldAmount},
                                         QStringLiteral("posCashierStats"), content));

    auto *panels = new QHBoxLayout;
    panels->setSpacing(12);
    // Equal stretch factors share the width evenly between the two panels, whichever has the
    // longer text.
    panels->addWidget(buildShiftPanel(), 1);
    panels->addWidget(buildHoldPanel(), 1);
    col->addLayout(panels);
    col->addWidget(buildLaunchPanel());
    col->addStretch(1);
    return content;
}

// Builds three faces for the shift card up front: open, idle and unknown. They sit in one stack,
// and rebuild() only picks the current face and fills the value labels, so no widget here is made
// again later.
ErpCard *PosCashierPage::buildShiftPanel()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *card = new ErpCard(this);
    card->setObjectName(QStringLiteral("posCashierShiftPanel"));
    m_shiftFaces = new QStackedWidget(card);

    m_shiftOpen = new QWidget(m_shiftFaces);
    m_shiftOpen->setObjectName(QStringLiteral("posCashierShiftOpen"));
    auto *open = new QVBoxLayout(m_shiftOpen);
    open->setContentsMargins(0, 0, 0, 0);
    open->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(heading(QStringLiteral("当前班次"), m_shiftOpen));
    auto *badge = new ErpStatusBadge(QStringLiteral("进行中"), ErpStatusKind::active, m_shiftOpen);
    badge->setDense(true);
    head->addWidget(badge);
    head->addStretch(1);
    open->addLayout(head);
    open->addWidget(erpDivider(Qt::Horizontal, m_shiftOpen));

    // Labels, object names and the values in rebuild() are matched by index alone. A new line must
    // take the same place in all three lists, and one inserted before index 4 also moves the tests
    // on i == 3 and i == 4, which place the divider and pick out 销售额.
    const QStringList labels{QStringLiteral("收银员"),   QStringLiteral("收银仓库"),  QStringLiteral("开班时间"),
                             QStringLiteral("销售单数"), QStringLiteral("销售额"),    QStringLiteral("现金收款"),
                             QStringLiteral("线上收款"), QStringLiteral("备用金合计")};
    const QStringList names{QStringLiteral("posCashierShiftUser"),   QStringLiteral("posCashierShiftWarehouse"),
                            QStringLiteral("posCashierShiftStart"),  QStringLiteral("posCashierShiftCount"),
                            QStringLiteral("posCashierShiftSales"),  QStringLiteral("posCashierShiftCash"),
                            QStringLiteral("posCashierShiftOnline"), QStringLiteral("posCashierShiftFloat")};
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    // Counted apart from i because the divider takes a grid row of its own: i = 2 sits in row 2,
    // the divider in row 3, i = 3 in row 4 and the last, i = 7, in row 8. It moves on only after
    // the value cell, since the label cell shares the row.
    int row = 0;
    for (int i = 0; i < labels.size(); ++i) {
        if (i == 3) // the shift's who and where, then its money
            grid->addWidget(erpDivider(Qt::Horizontal, m_shiftOpen), row++, 0, 1, 2);
        grid->addWidget(erpLabel(labels[i], ErpText::bodySmall(), c.textMuted, m_shiftOpen), row, 0);
        const bool sales = i == 4;
        // Starts empty; rebuild() sets the text once a shift is known. The sales figure alone is
        // bold and green.
        QLabel *value = erpLabel(QString(), ErpText::mono(13).withWeight(sales ? 700 : 400),
                                 sales ? QColor::fromRgba(kGreen) : ErpTheme::current().text, m_shiftOpen);
        value->setObjectName(names[i]);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(value, row++, 1);
        m_shiftValues.append(value);
    }
    open->addLayout(grid);
    m_shiftFaces->addWidget(m_shiftOpen);

    m_shiftIdle = new QWidget(m_shiftFaces);
    m_shiftIdle->setObjectName(QStringLiteral("posCashierShiftIdle"));
    auto *idle = new QVBoxLayout(m_shiftIdle);
    idle->setContentsMargins(0, 0, 0, 0);
    idle->setSpacing(10);
    idle->addWidget(heading(QStringLiteral("当前班次"), m_shiftIdle));
    idle->addWidget(notice(QStringLiteral("bedtime"), c.textFaint, QStringLiteral("今天还没有开班"),
                           QStringLiteral("开班后才能统计当班的销售额与备用金，交班时才能核对现金。"), m_shiftIdle));
    idle->addStretch(1);
    m_shiftFaces->addWidget(m_shiftIdle);

    // A status that never read may hide an open shift: it is said as not known, never as no shift.
    m_shiftUnknown = new QWidget(m_shiftFaces);
    m_shiftUnknown->setObjectName(QStringLiteral("posCashierShiftUnknown"));
    auto *unknown = new QVBoxLayout(m_shiftUnknown);
    unknown->setContentsMargins(0, 0, 0, 0);
    unknown->setSpacing(10);
    unknown->addWidget(heading(QStringLiteral("当前班次"), m_shiftUnknown));
    unknown->addWidget(notice(QStringLiteral("cloud_off"), c.textFaint, QStringLiteral("班次状态未知"),
                              QStringLiteral("班次状态读取成功后，才能知道今天是否已开班。"), m_shiftUnknown));
    unknown->addStretch(1);
    m_shiftFaces->addWidget(m_shiftUnknown);

    card->setBody(m_shiftFaces);
    return card;
}

// Builds the parts that stay, namely the heading, the stale badge, the empty notice and the "more"
// line, around a row layout left empty for rebuildHolds() to fill.
ErpCard *PosCashierPage::buildHoldPanel()
{
    auto *card = new ErpCard(this);
    card->setObjectName(QStringLiteral("posCashierHoldPanel"));
    auto *body = new QWidget(card);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(heading(QStringLiteral("挂单中"), body));
    head->addStretch(1);
    // Has neither text nor a preset colour yet: the custom kind takes its amber from setColor()
    // below, and rebuildHolds() writes the count.
    m_staleBadge = new ErpStatusBadge(QString(), ErpStatusKind::custom, body);
    m_staleBadge->setObjectName(QStringLiteral("posCashierStaleBadge"));
    m_staleBadge->setColor(QColor::fromRgba(kAmber));
    m_staleBadge->setDense(true);
    head->addWidget(m_staleBadge);
    col->addLayout(head);
    col->addWidget(erpDivider(Qt::Horizontal, body));

    m_holdEmpty = notice(QStringLiteral("check_circle"), ErpTheme::semantic().successColor,
                         QStringLiteral("没有挂单，柜台没有积压"), QString(), body);
    m_holdEmpty->setObjectName(QStringLiteral("posCashierHoldEmpty"));
    col->addWidget(m_holdEmpty);
    // A layout of its own lets rebuildHolds() clear the rows without touching the notice above
    // them or the "more" line below.
    m_holdRows = new QVBoxLayout;
    m_holdRows->setSpacing(6);
    col->addLayout(m_holdRows);
    m_holdMore = erpLabel(QString(), ErpText::bodySmall(), ErpTheme::semantic().textMuted, body);
    m_holdMore->setObjectName(QStringLiteral("posCashierHoldMore"));
    col->addWidget(m_holdMore);
    col->addStretch(1);
    card->setBody(body);
    return card;
}

// Fixed content: no pointer is kept and rebuild() does not touch it. The copy button is its only
// active part.
ErpCard *PosCashierPage::buildLaunchPanel()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *card = new ErpCard(this);
    card->setObjectName(QStringLiteral("posCashierLaunchPanel"));
    auto *body = new QWidget(card);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(erpIconLabel(QStringLiteral("desktop_windows"), c.infoColor, 32, body), 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(6);
    col->addWidget(heading(QStringLiteral("真正的收银在「收银台」独立应用中进行"), body));
    QLabel *text = erpLabel(QStringLiteral("收银需要全屏、扫码枪、小票与钱箱联动。请在收银电脑上运行 TARVIC "
                                           "收银台应用（同一企业账号登录），这里的数字会实时同步过来。"),
                            ErpText::bodySmall(), c.textMuted, body);
    // Without wrapping, the label would ask for the whole text on one line and force the page to
    // that width.
    text->setWordWrap(true);
    col->addWidget(text);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    QPushButton *copy =
        erpButton(QStringLiteral("复制应用标识"), QStringLiteral("content_copy"), ErpButtonKind::outlined, body);
    copy->setObjectName(QStringLiteral("posCashierCopyAppId"));
    connect(copy, &QPushButton::clicked, this, &PosCashierPage::copyAppId);
    actions->addWidget(copy);
    actions->addWidget(erpLabel(QStringLiteral("分店使用账套隔离，无需额外配置"), ErpText::micro().withWeight(400),
                                c.textFaint, body));
    actions->addStretch(1);
    col->addLayout(actions);
    row->addLayout(col, 1);
    card->setBody(body);
    return card;
}

// Rewrites every changing figure from the controllers' current state, so it does not matter which
// of them signalled or how often it runs.
void PosCashierPage::rebuild()
{
    const ShiftStatus status = m_shift->status();
    const bool waiting = firstLoad();
    // Disabled only during the first load; later polls leave the button usable.
    m_refresh->setEnabled(!waiting);
    for (ErpStatCard *card : {m_statShift, m_statSales, m_statHolds, m_statHoldAmount})
        card->setLoading(waiting);

    // The banner has room for one message, and the shift's error goes first: if both loads failed,
    // the held orders' error is not shown. With no error the banner is given an empty string.
    const std::optional<QString> failure = m_shift->error() ? m_shift->error() : m_holds->error();
    m_failure->showMessage(failure ? QStringLiteral("刷新失败：") + *failure : QString());

    const bool open = status.hasOpenShift;
    const bool known = m_shift->statusLoaded();
    // Whether the status was read is tested before whether a shift is open, or an unread status
    // would be shown as 未开班.
    m_statShift->setValue(!known ? QStringLiteral("—") : open ? QStringLiteral("值班中") : QStringLiteral("未开班"));
    m_statShift->setSuffix(!known         ? QString()
                           : status.shift ? status.shift->userName
                                          : QStringLiteral("开班后开始统计"));
    m_statShift->setAccent(QColor::fromRgba(open ? kGreen : kAmber));
    // The icon is made in a given colour, so it has to be made again whenever the accent changes.
    m_statShift->setIcon(ErpIcons::icon(QStringLiteral("badge"), QColor::fromRgba(open ? kGreen : kAmber), 18));
    m_statSales->setValue(open ? ErpMoney::formatNumber(m_shift->liveAmount()) : QStringLiteral("—"));
    const int stale = m_holds->staleCount();
    // The held figures wait for their own load, not the shift's. A dash means not read yet, while
    // 0 means read and none held.
    const bool holdsKnown = m_holds->loaded();
    m_statHolds->setValue(holdsKnown ? QString::number(m_holds->items().size()) : QStringLiteral("—"));
    m_statHolds->setAccent(accentIf(stale >= 1, kAmber));
    m_statHolds->setIcon(
        ErpIcons::icon(QStringLiteral("pause_circle"), stale >= 1 ? QColor::fromRgba(kAmber) : ErpTheme::brand(), 18));
    m_statHoldAmount->setValue(holdsKnown ? ErpMoney::formatNumber(m_holds->totalAmount()) : QStringLiteral("—"));

    // The flag alone is not enough for the open face, because the values below are read out of
    // status.shift, which may be empty.
    const bool showsShift = open && status.shift;
    m_shiftFaces->setCurrentWidget(!known ? m_shiftUnknown : showsShift ? m_shiftOpen : m_shiftIdle);
    if (known && showsShift) {
        // Refers into the local copy of the status, so it stays valid to the end of this call
        // only.
        const StaffShift &s = *status.shift;
        // Same order as the labels in buildShiftPanel(). A missing cashier name or start time
        // becomes a dash, so no value cell looks forgotten.
        const QStringList values{s.userName.isEmpty() ? QStringLiteral("—") : s.userName,
                                 s.displayWarehouse(),
                                 s.startTime.value_or(QStringLiteral("—")),
                                 QString::number(s.effectiveSalesCount()),
                                 ErpMoney::formatNumber(s.effectiveSalesAmount()),
                                 ErpMoney::formatNumber(s.totalCash),
                                 ErpMoney::formatNumber(s.onlineTakings()),
                                 ErpMoney::formatNumber(s.totalStartCash())};
        // The bound is the values list, so m_shiftValues must hold at least as many labels; both
        // have eight now, and a ninth value without its label would index past the end.
        for (int i = 0; i < values.size(); ++i)
            m_shiftValues[i]->setText(values[i]);
    }
    rebuildHolds();
}

// Does not update rows in place: it clears the layout and makes the rows again from a fresh list,
// so nothing should keep a pointer to a row between calls.
void PosCashierPage::rebuildHolds()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    const QList<PosHold> items = m_holds->items();
    const int stale = m_holds->staleCount();
    // Uses the same staleCount() as the amber on the 挂单数 card, so badge and card agree. At zero
    // the text is still written, but the badge is hidden.
    m_staleBadge->setVisible(stale > 0);
    m_staleBadge->setLabel(QString::number(stale) + QStringLiteral(" 单超 1 小时"));

    // The notice and the loop below both ask isEmpty(), so the no-orders line and the rows do not
    // appear together.
    m_holdEmpty->setVisible(m_holds->isEmpty());
    erpClearLayout(m_holdRows);
    if (!m_holds->isEmpty()) {
        for (int i = 0; i < qMin<qsizetype>(kHeldShown, items.size()); ++i) {
            const PosHold &h = items[i];
            // Made without a parent; adding it to m_holdRows at the end of the loop hands it to
            // the panel's body.
            auto *row = new QWidget;
            row->setObjectName(QStringLiteral("posCashierHoldRow"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(10);
            auto *customer = new ErpElidedLabel(h.displayCustomer(), row);
            customer->setTextStyle(ErpText::bodySmall().withWeight(500));
            line->addWidget(customer, 1);
            line->addWidget(
                erpLabel(QString::number(h.items.size()) + QStringLiteral(" 项"), ErpText::micro(), c.textMuted, row));
            QLabel *amount =
                erpLabel(ErpMoney::formatNumber(h.totalAmount), ErpText::mono(12), ErpTheme::current().text, row);
            amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Each row is a separate widget with its own layout, so columns do not align by
            // themselves. The minimum widths here and on the minutes keep the figures in line,
            // while the customer name takes the remaining width.
            amount->setMinimumWidth(80);
            line->addWidget(amount);
            // A negative count is shown as a dash, so -1 does not appear as "-1分", while 75 reads
            // "75分". Amber begins at kStaleMinutes itself, not one minute later.
            const int minutes = h.heldMinutes();
            const bool old = minutes >= PosHold::kStaleMinutes;
            QLabel *held = erpLabel(minutes < 0 ? QStringLiteral("—") : QString::number(minutes) + QStringLiteral("分"),
                                    ErpText::mono(11), old ? QColor::fromRgba(kAmber) : c.textFaint, row);
            held->setObjectName(QStringLiteral("posCashierHoldMinutes"));
            held->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            held->setMinimumWidth(48);
            line->addWidget(held);
            m_holdRows->addWidget(row);
        }
    }
    erpShowAdded(m_holdRows);
    // The size is signed, so a short list gives a negative number instead of wrapping round. With
    // 9 held orders, 6 rows are listed and 3 counted; with 4, the result is -2 and the line is
    // hidden.
    const qsizetype more = items.size() - kHeldShown;
    m_holdMore->setVisible(more > 0);
    m_holdMore->setText(
        more > 0 ? QStringLiteral("还有 ") + QString::number(more) + QStringLiteral(" 单，见「挂单管理」") : QString());
}

// Suspends while the order entry is open and resumes with its answer. Only a true answer leads to
// a reload, so leaving without saving costs no request.
QCoro::Task<void> PosCashierPage::openSale()
{
    // The page can be destroyed while the order entry is open. The pointer then turns null, and
    // the check after the wait returns before any member is used.
    QPointer<PosCashierPage> self(this);
    const QVariant answer = co_await ErpPageRoute::push(this, new OrderCreatePage(m_api, m_session, OrderKind::sale));
    // The type is tested first because toBool() would also turn a non-zero number or most strings
    // into true. An invalid QVariant stops here as well.
    if (!self || answer.typeId() != QMetaType::Bool || !answer.toBool())
        co_return;
    // Reloads the shift along with the held orders, since the timer covers only the latter and the
    // new sale may have changed the shift's figures.
    co_await refresh();
}

// Clipboard and toast read the same constant, so the message names exactly what was copied.
void PosCashierPage::copyAppId()
{
    QGuiApplication::clipboard()->setText(kAppId);
    ErpToast::snack(this, QStringLiteral("已复制应用标识 ") + kAppId);
}
