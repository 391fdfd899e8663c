/*
 * Lists the store's market orders as painted cards and carries a payment from the button to its QR
 * dialog. The controller holds the orders and knows which of them are being paid; its change
 * signal runs sync(), which turns that state into the list body's and repaints. Row height,
 * painting and the button's place all come from layoutOf(), so what is drawn and what can be
 * pressed agree. pay() is a coroutine that asks the controller for a code, awaits the dialog and
 * then ends the payment there, checking after each wait that the tab still exists.
 */
#include "cloud_orders_tab.h"

#include "app/models/cloud_readers.h"
#include "app/screens/cloud/cloud_card_paint.h"
#include "app/screens/cloud/cloud_pay_qr_dialog.h"
#include "app/screens/cloud/cloud_status_tag.h"
#include "app/screens/list/card_list_view.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/qr_code_view.h"
#include "app/state/cloud/cloud_order_list_controller.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

using namespace cloud_paint;

namespace {
// Measured in layoutOf() and drawn in paintCard(), so both must use this one text.
const QString kPay = QStringLiteral("去支付");

// A missing and an empty seller both read "-", and the time is left out with its separator:
// itemCount 3 with neither gives "- · 3 件".
QString metaOf(const CloudOrderItem &o)
{
    QString text = (o.seller && !o.seller->isEmpty() ? *o.seller : QStringLiteral("-")) + QStringLiteral(" · ") +
                   QString::number(o.itemCount) + QStringLiteral(" 件");
    if (o.createdAt && !o.createdAt->isEmpty())
        text += QStringLiteral(" · ") + *o.createdAt;
    return text;
}
// layoutOf() sizes the amount's column from this text and paintCard() draws the same one; a format
// changed in one place alone would no longer fit.
QString amountText(double amount)
{
    return QStringLiteral("¥") + ErpMoney::formatNumber(amount);
}
} // namespace

CloudOrdersTab::CloudOrdersTab(ErpApiClient &api, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_list(new CloudOrderListController(api, this))
{
    setObjectName(QStringLiteral("cloudOrdersTab"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 12, 0, 0);
    // The view gets callbacks, not orders: each call reads the controller's row as it is at that
    // moment.
    CardListView::Source source;
    source.count = [this] { return m_list->count(); };
    // The rect has no height yet. layoutOf() reads its left, right and top, never its bottom, so
    // the height can be worked out from the width alone.
    source.height = [this](int row, int width) { return layoutOf(m_list->at(row), QRect(0, 0, width, 0)).height; };
    source.paint = [this](QPainter &p, const QRect &rect, int row, int hovered) {
        paintCard(p, rect, m_list->at(row), hovered);
    };
    // The action captures a copy of the order, not the row number, so a press pays the order that
    // was shown even if a new read has moved the rows.
    source.buttons = [this](int row, const QRect &rect) -> QList<CardButton> {
        const CloudOrderItem order = m_list->at(row);
        const CardLayout l = layoutOf(order, rect);
        if (!l.pay.isValid())
            return {};
        return {CardButton{l.pay, [this, order] { pay(order); }, !m_list->isPaying(order.id)}};
    };
    ListPageConfig config;
    config.area = QStringLiteral("cloudOrder");
    config.refreshByPage = true; // the market page's "刷新" reads the tab shown
    config.cardSource = std::move(source);
    config.empty = {QStringLiteral("receipt_long"), QStringLiteral("还没有云采购单"), QString(), {}, {}};
    m_parts = new ListPageScaffold(this, m_list, std::move(config));
    m_cards = m_parts->cards();
    m_body = m_parts->cardBody();
    connect(m_body, &ErpPagedListBody::retryRequested, this, [this] { load(); });
    col->addWidget(m_body, 1);
    connect(m_list, &PaginatedListBase::changed, this, &CloudOrdersTab::sync);
    // Gives the body a first state before any read has started.
    sync();
    // Runs once control is back in the event loop, after the constructor is done; with the tab as
    // context it is dropped if the tab is destroyed first.
    QTimer::singleShot(0, this, [this] { m_list->load(); });
}

CloudOrdersTab::~CloudOrdersTab()
{
    // The controller is a child, deleted by the base class's destructor after this one. It is told
    // here, while the tab's own members still stand.
    m_list->dispose();
}

QList<CloudOrderItem> CloudOrdersTab::orders() const
{
    return m_list->items();
}

bool CloudOrdersTab::isLoading() const
{
    return m_list->loading();
}

std::optional<QString> CloudOrdersTab::error() const
{
    return m_list->lastError();
}

bool CloudOrdersTab::isPaying(qint64 orderId) const
{
    return m_list->isPaying(orderId);
}

QCoro::Task<void> CloudOrdersTab::load()
{
    return m_list->refresh();
}

void CloudOrdersTab::sync()
{
    const std::optional<QString> error = m_list->lastError();
    m_parts->rebuild();
    ErpPagedState s;
    s.loading = m_list->loading();
    // A failed read counts as loaded too, since it has an outcome to show.
    s.loaded = m_list->loaded() || error.has_value();
    s.error = error;
    s.held = m_list->count();
    // A failed read takes the list's place, even over orders read before.
    s.shown = error ? 0 : s.held;
    // The list is read whole, so the total is what is held. After a failed read over 3 orders the
    // state is shown 0, held 3, total 3.
    s.total = s.held;
    // An empty list being read again is reported like a first read, not as a finished list without
    // orders.
    if (s.loading && s.held == 0 && !error) {
        s.loaded = false;
    }
    m_body->setState(s);
    m_cards->viewport()->update();
}

// Two columns: number, pill and meta line on the left, amount and button on the right. The right
// one is as wide as the wider of its two parts, and the left one ends 12 px before it.
CloudOrdersTab::CardLayout CloudOrdersTab::layoutOf(const CloudOrderItem &o, const QRect &rect)
{
    CardLayout l;
    const int left = rect.left() + kInset + 4;
    const int right = rect.right() - kInset - 4;
    const int top = rect.top() + kInset;
    const QFontMetrics name(nameFont());
    const QFontMetrics small(smallFont());
    const QFontMetrics money(priceFont());
    const int amountW = money.horizontalAdvance(amountText(o.amount)) + 4;
    int rightCol = amountW;
    if (o.canPay)
        rightCol = qMax(rightCol, buttonWidth(kPay, false));
    const int textRight = right - rightCol - 12;
    // Keeps 60 px for the pill beside a long number, but never goes below a limit of 40: a text
    // column of 300 allows 240, one of 80 allows 40.
    const int noW = qMin(name.horizontalAdvance(o.orderNo) + 2, qMax(40, textRight - left - 60));
    l.orderNo = QRect(left, top, noW, name.height());
    const QSize pill = CloudStatusTag::sizeOf(o.statusLabel);
    // QRect::right() is the last pixel inside, so +9 leaves a gap of 8.
    l.pill = QRect(QPoint(l.orderNo.right() + 9, top + (name.height() - pill.height()) / 2), pill);
    l.meta = QRect(left, l.orderNo.bottom() + 5, qMax(0, textRight - left), small.height());
    l.amount = QRect(right - amountW + 1, top, amountW, money.height());
    int bottom = l.meta.bottom();
    // Without payment l.pay stays a default, invalid rect; the button source and paintCard() both
    // test that instead of canPay.
    if (o.canPay) {
        const int w = buttonWidth(kPay, false);
        l.pay = QRect(right - w + 1, l.amount.bottom() + 6, w, 28);
        bottom = qMax(bottom, l.pay.bottom());
    }
    // bottom is the last pixel row used, hence the +1. With the rect's top at 100 and bottom at
    // 159 the height is 60 + kInset.
    l.height = bottom + 1 + kInset - rect.top();
    return l;
}

void CloudOrdersTab::paintCard(QPainter &p, const QRect &rect, const CloudOrderItem &o, int hovered)
{
    const ErpThemeData &th = ErpTheme::current();
    const ErpSemanticColors &sem = th.semantic;
    const CardLayout l = layoutOf(o, rect);
    card(p, rect, sem.borderColor);
    drawLine(p, l.orderNo, o.orderNo, nameFont(), th.text);
    CloudStatusTag::paint(p, l.pill.topLeft(), o.statusLabel, o.canPay ? sem.warningColor : sem.textFaint);
    drawLine(p, l.meta, metaOf(o), smallFont(), sem.textMuted);
    drawLine(p, l.amount, amountText(o.amount), priceFont(), th.text, Qt::AlignRight);
    // A card has at most one button, so index 0 is the one to compare. The enabled test matches
    // the one in the button source.
    if (l.pay.isValid())
        button(p, l.pay, kPay, ButtonKind::filled, !m_list->isPaying(o.id), hovered == 0);
}

// Takes the order by value: the coroutine goes on after its caller has returned, when a reference
// could dangle.
QCoro::Task<void> CloudOrdersTab::pay(CloudOrderItem order)
{
    // The tab can be destroyed during any of the waits, and m_list, its child, goes with it; no
    // member may be touched before self is tested.
    QPointer<CloudOrdersTab> self(this);
    // One code and one dialog per order at a time.
    const CloudOrderListController::PayCode answer = co_await m_list->askPayCode(order.id);
    if (!self || !answer.sent)
        co_return;
    if (answer.failure) {
        ErpToast::error(this, *answer.failure);
        co_return;
    }
    // A data address that does not decode is no code either: nothing to scan.
    if (!answer.code || (answer.dataAddress && !QrCodeView::drawable(*answer.code))) {
        // No dialog was opened, so the payment ends with false; the end of this method passes true
        // after a dialog.
        m_list->endPayment(order.id, false);
        ErpToast::error(this, QStringLiteral("未获取到收款码，请重试"));
        co_return;
    }
    // The dialog's result is not looked at: paid or put off, the payment is ended the same way.
    co_await erpAsk(new CloudPayQrDialog(m_api, order.id, *answer.code, order.orderNo, order.amount, this));
    if (!self)
        co_return;
    co_await m_list->endPayment(order.id, true);
}
